/*
 * Replaces non-positive limits with their defaults and caps the field limit at kLargestFieldBytes.
 */
#include "session/receivelimits.h"

#include <algorithm>

ReceiveLimits ReceiveLimits::sanitised() const
{
    ReceiveLimits limits = *this;
    if (limits.maxAnswerBytes <= 0)
        limits.maxAnswerBytes = kDefaultAnswerBytes;
    if (limits.maxFieldBytes <= 0)
        limits.maxFieldBytes = kDefaultFieldBytes;
    limits.maxFieldBytes = std::min(limits.maxFieldBytes, kLargestFieldBytes);
    return limits;
}
