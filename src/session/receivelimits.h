#pragma once

// How much of one answer and one field the receive path keeps in memory.

#include <QtGlobal>

struct ReceiveLimits
{
    static constexpr qint64 kDefaultAnswerBytes = qint64(1) << 30;
    static constexpr qint64 kDefaultFieldBytes = qint64(256) << 20;
    // The result list records a line's length in 32 bits.
    static constexpr qint64 kLargestFieldBytes = 0xFFFFFFFF;

    qint64 maxAnswerBytes = kDefaultAnswerBytes;
    qint64 maxFieldBytes = kDefaultFieldBytes;

    // Non-positive limits become the defaults; a field limit beyond what a
    // line can hold becomes that largest size.
    ReceiveLimits sanitised() const;
    bool operator==(const ReceiveLimits &) const = default;
};
