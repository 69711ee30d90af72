#pragma once

// The main window's size and position between runs: brought back onto a
// screen that can show it.

#include "form/settingsstore.h"

#include <QRect>

class QWidget;

// A stored window rectangle fitted into a screen's available area: no larger
// than the area nor smaller than minimum, and moved wholly inside it (its
// top-left corner first, where the title bar is, when it cannot fit).
QRect FitOnScreen(const QRect &stored, const QRect &available, QSize minimum);

// Gives a window that is not shown yet its stored place, fitted onto the
// screen it was on, or onto the primary screen when that one is gone. With
// no stored rectangle the window keeps its size and the window manager
// places it.
void RestorePlacement(QWidget *window, const WindowPlacement &placement);

WindowPlacement PlacementOf(const QWidget *window);
