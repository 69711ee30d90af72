#pragma once

// What the window benchmarks share: the process's memory figures and a
// message-box stand-in that prints instead of waiting for a click.

#include "ui/notify.h"

#include <QFile>
#include <QString>
#include <cstdio>

namespace benchsupport {

// A line of /proc/self/status such as "VmHWM:", in KiB; -1 when missing.
inline qint64 StatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

inline double Mb(qint64 kb)
{
    return kb / 1024.0;
}

struct PrintingNotifier : Notifier
{
    void messageBox(QWidget *, const QString &text) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    void beep() override {}
};

} // namespace benchsupport
