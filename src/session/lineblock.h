#pragma once

// Heap blocks that carry a line's bytes from the receive path into the
// result list without a copy. A field too long to grow by copying is
// collected in one block reserved at the size it may reach: the system makes
// pages resident only when they are first written, so memory grows with the
// bytes received and nothing already held is ever moved. At the field's end
// the block is trimmed to its length and the list keeps it as it is.

#include <QByteArrayView>

#include <cstdlib>
#include <memory>

struct FreeBytes
{
    void operator()(char *bytes) const noexcept { std::free(bytes); }
};
using HeapBytes = std::unique_ptr<char[], FreeBytes>;

// size bytes, uninitialised; throws std::bad_alloc when there is no memory.
HeapBytes AllocateBytes(qsizetype size);

class LineBlock
{
public:
    LineBlock() = default;
    // Reserves room for capacity bytes; throws std::bad_alloc.
    explicit LineBlock(qsizetype capacity);

    bool isNull() const { return !m_bytes; }
    qsizetype size() const { return m_size; }
    qsizetype room() const { return m_capacity - m_size; }
    QByteArrayView view() const { return {m_bytes.get(), m_size}; }
    // Appends as many of the bytes as there is room for; returns how many.
    qsizetype append(QByteArrayView bytes);
    // The bytes, trimmed to their length (in place: the unused pages are
    // given back, nothing is copied); the block is null afterwards.
    HeapBytes release();

private:
    HeapBytes m_bytes;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
