/*
 * Splits each fed piece at its NUL bytes: each NUL ends a field, an empty field ends the answer in
 * progress, and bytes after the last NUL wait in the field in progress for a later piece or
 * finish(). A field found whole in one piece is listed straight from it; one spread over pieces is
 * kept in m_partial or a LineBlock until its NUL. startField() turns the answer's remaining room
 * into each field's allowance, and account() books what was listed and left out.
 */
#include "session/answerassembler.h"

#include <algorithm>
#include <cstring>
#include <new>

QByteArray LeftOutNote(qint64 bytes)
{
    // Every %1 in the note becomes the decimal count, e.g. 5000.
    return QByteArray(kLeftOutNote).replace("%1", QByteArray::number(bytes));
}

void AnswerAssembler::feed(QByteArrayView bytes, Sink &sink)
{
    m_feedStart = bytes.data();
    while (!bytes.isEmpty()) {
        const auto *nul =
            static_cast<const char *>(std::memchr(bytes.data(), '\0', size_t(bytes.size())));
        if (!nul) {
            collect(bytes);
            return;
        }
        const qsizetype n = nul - bytes.data();
        endField(bytes.first(n), sink);
        // Skips the NUL too; a piece ending in NUL leaves bytes empty, so no empty field is
        // collected.
        bytes = bytes.sliced(n + 1);
    }
}

void AnswerAssembler::startField()
{
    // Example: limits 1000 and 4096 with cost 900 give room 84 < 4096, so the answer bounds this
    // field to 84 bytes; with cost 990 room is -6 and nothing is kept.
    const qint64 answerRoom = m_limits.maxAnswerBytes - m_answerCost - kLineCost;
    m_answerBound = answerRoom < m_limits.maxFieldBytes;
    m_allowance = m_answerBound ? answerRoom : m_limits.maxFieldBytes;
}

void AnswerAssembler::endField(QByteArrayView tail, Sink &sink)
{
    if (m_fieldBytes > 0) {
        collect(tail);
        const qint64 keptBytes = kept();
        listKept(sink);
        account(keptBytes, sink);
        return;
    }
    if (tail.isEmpty()) {
        // A NUL with no field and no answer in progress is padding and does nothing.
        if (m_inAnswer) {
            // Offset just past this NUL, measured from the piece's start and read by the sink
            // inside answerComplete.
            m_answerEndOffset = tail.data() - m_feedStart + 1;
            endAnswer(sink);
        }
        return;
    }
    // The whole field lies in this piece: it is listed straight from it.
    startField();
    m_fieldBytes = tail.size();
    // A negative allowance clamps to 0, so the field is only counted.
    const qint64 keptBytes = std::clamp<qint64>(m_allowance, 0, tail.size());
    if (keptBytes > 0)
        sink.answerLine(tail.first(keptBytes));
    account(keptBytes, sink);
}

void AnswerAssembler::collect(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_fieldBytes == 0)
        startField();
    m_fieldBytes += bytes.size();
    const qint64 room = m_allowance - kept();
    if (room > 0)
        keep(bytes.first(std::min<qint64>(room, bytes.size())));
}

void AnswerAssembler::keep(QByteArrayView bytes)
{
    if (!m_block.isNull()) {
        m_block.append(bytes);
        return;
    }
    // Below kSmallFieldBytes growth by copying is cheap; beyond it, one block at the full
    // allowance keeps held bytes from moving.
    if (m_partial.size() + bytes.size() <= kSmallFieldBytes) {
        m_partial.append(bytes);
        return;
    }
    try {
        // On bad_alloc the allowance shrinks to what is held, so these and all later bytes count
        // as left out.
        m_block = LineBlock(m_allowance);
    } catch (const std::bad_alloc &) {
        // No room for a block this size: the field keeps what it has.
        m_allowance = m_partial.size();
        return;
    }
    m_block.append(m_partial);
    m_partial = QByteArray();
    m_block.append(bytes);
}

void AnswerAssembler::listKept(Sink &sink)
{
    if (!m_block.isNull()) {
        const qsizetype size = m_block.size();
        sink.answerBlock(m_block.release(), size);
    } else if (!m_partial.isEmpty()) {
        sink.answerLine(m_partial);
    }
    m_partial.clear();
}

void AnswerAssembler::account(qint64 keptBytes, Sink &sink)
{
    m_inAnswer = true;
    if (keptBytes > 0)
        m_answerCost += keptBytes + kLineCost;
    const qint64 leftOut = m_fieldBytes - keptBytes;
    if (leftOut > 0) {
        // A field cut at its own limit says so at once; what an answer past
        // its limit leaves out is told at the answer's end.
        if (m_answerBound)
            m_answerLeftOut += leftOut;
        else
            sink.answerLine(LeftOutNote(leftOut));
    }
    m_fieldBytes = 0;
    m_allowance = 0;
    m_answerBound = false;
}

void AnswerAssembler::endAnswer(Sink &sink)
{
    if (m_answerLeftOut > 0)
        sink.answerLine(LeftOutNote(m_answerLeftOut));
    m_answerCost = 0;
    m_answerLeftOut = 0;
    m_inAnswer = false;
    sink.answerComplete();
}

void AnswerAssembler::finish(Sink &sink)
{
    if (m_fieldBytes > 0) {
        const qint64 keptBytes = kept();
        listKept(sink);
        account(keptBytes, sink);
    }
    // No answerComplete is sent here and m_inAnswer stays as it is.
    if (m_answerLeftOut > 0) {
        sink.answerLine(LeftOutNote(m_answerLeftOut));
        m_answerLeftOut = 0;
    }
}

QByteArray AnswerAssembler::takePartial()
{
    QByteArray partial;
    if (!m_block.isNull())
        partial = m_block.view().toByteArray();
    else
        partial.swap(m_partial);
    if (m_fieldBytes > 0)
        m_inAnswer = true;
    clearField();
    return partial;
}

void AnswerAssembler::clearField()
{
    m_fieldBytes = 0;
    m_allowance = 0;
    m_answerBound = false;
    m_partial.clear();
    m_block = LineBlock();
}

void AnswerAssembler::reset()
{
    clearField();
    m_answerCost = 0;
    m_answerLeftOut = 0;
    m_inAnswer = false;
}
