#include "session/lineblock.h"

#include <algorithm>
#include <cstring>
#include <new>

HeapBytes AllocateBytes(qsizetype size)
{
    HeapBytes bytes(static_cast<char *>(std::malloc(size_t(std::max<qsizetype>(size, 1)))));
    if (!bytes)
        throw std::bad_alloc();
    return bytes;
}

LineBlock::LineBlock(qsizetype capacity) : m_bytes(AllocateBytes(capacity)), m_capacity(capacity) {}

qsizetype LineBlock::append(QByteArrayView bytes)
{
    const qsizetype n = std::min(bytes.size(), room());
    if (n > 0)
        std::memcpy(m_bytes.get() + m_size, bytes.data(), size_t(n));
    m_size += n;
    return n;
}

HeapBytes LineBlock::release()
{
    HeapBytes bytes = std::move(m_bytes);
    // A block this large lives in pages of its own (glibc maps it apart from
    // the heap), so shrinking it unmaps the tail and keeps the data in place.
    if (m_size < m_capacity) {
        if (auto *trimmed = static_cast<char *>(
                std::realloc(bytes.get(), size_t(std::max<qsizetype>(m_size, 1))))) {
            (void)bytes.release();
            bytes.reset(trimmed);
        }
    }
    m_size = 0;
    m_capacity = 0;
    return bytes;
}
