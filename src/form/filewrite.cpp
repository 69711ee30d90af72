/*
 * Writes a byte range to a device in a loop, moving past each partial write until every byte is
 * out or a write takes nothing.
 */
#include "form/filewrite.h"

#include <QIODevice>

bool WriteAll(QIODevice &device, QByteArrayView bytes, QString &error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.data() + done, bytes.size() - done);
        // Zero is treated as failure too, so the loop cannot spin forever on a device that accepts
        // no bytes.
        if (written <= 0) {
            error = device.errorString();
            return false;
        }
        done += qsizetype(written);
    }
    return true;
}
