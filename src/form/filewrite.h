#pragma once

// Writing files that must not end up half-written.

#include <QByteArrayView>
#include <QString>

class QIODevice;

// Writes every byte or fails. A write cut short (a disk that fills up) is
// continued; the write that takes nothing gives the system's reason.
bool WriteAll(QIODevice &device, QByteArrayView bytes, QString &error);
