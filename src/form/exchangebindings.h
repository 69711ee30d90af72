#pragma once

// Which field of the form record each control of the main window holds, in
// the order the exchange visits them, and how the port field's text is read.

#include "form/queryform.h"

#include <QString>
#include <span>

enum class Binding { Text, Flag, Radio, Port };

struct FieldBinding
{
    Binding kind;
    int id;
    QByteArray QueryForm::*text = nullptr;
    int QueryForm::*number = nullptr;
    int lastId = 0; // last button of a radio group
};

std::span<const FieldBinding> ExchangeBindings();

// Unsigned decimal with blanks and tabs around it; nothing else.
bool ParsePort(const QString &text, quint32 &port);
