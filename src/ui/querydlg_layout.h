/*
 * Declares the main window's fixed size and its table of control specifications.
 */
#pragma once

#include "form/controlids.h"
#include "ui/controltable.h"

inline constexpr int kMainWindowWidth = 377;
inline constexpr int kMainWindowHeight = 287;

std::span<const ControlSpec> MainWindowControls();
