#pragma once

// Reassembles the server's byte stream into answer lines. TCP keeps no
// receive boundaries, so a field becomes a line when its NUL arrives, however
// the bytes were cut; an answer is complete when its closing empty field
// arrives; bytes after it start the next answer; NUL bytes where an answer
// would begin (padding, stray zeros) add no line and complete nothing.
//
// Memory is bounded: a field keeps at most ReceiveLimits::maxFieldBytes, an
// answer at most maxAnswerBytes (its lines' bytes plus kLineCost for each
// line). What lies beyond is counted, not kept: a cut field is listed with
// its first bytes and followed by a note line saying how many bytes of it
// were left out; an answer past its limit lists no further line and ends
// with one note line for everything it left out. NULs are still read, so the
// answer's end is recognised, and the next answer starts afresh.

#include "session/lineblock.h"
#include "session/receivelimits.h"

#include <QByteArray>
#include <QByteArrayView>

// The line listed in place of bytes that were not kept; %1 is their number.
inline constexpr char kLeftOutNote[] = "... %1 Byte ausgelassen (Speichergrenze erreicht)";
QByteArray LeftOutNote(qint64 bytes);

class AnswerAssembler
{
public:
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void answerLine(QByteArrayView line) = 0;
        // A long line in a block of its own; a sink that can keep the block
        // takes it over instead of copying the bytes.
        virtual void answerBlock(HeapBytes bytes, qsizetype size)
        {
            answerLine(QByteArrayView(bytes.get(), size));
        }
        virtual void answerComplete() = 0;
    };

    // What one answer is charged for each line besides its bytes: the
    // result list's record of the line, rounded up.
    static constexpr qint64 kLineCost = 16;
    // A field up to this size grows in an ordinary array; a longer one moves
    // once into a block reserved at the size it may reach.
    static constexpr qsizetype kSmallFieldBytes = 1 << 20;

    AnswerAssembler() = default;
    explicit AnswerAssembler(const ReceiveLimits &limits) { setLimits(limits); }
    // Set before the stream starts.
    void setLimits(const ReceiveLimits &limits) { m_limits = limits.sanitised(); }
    const ReceiveLimits &limits() const { return m_limits; }

    void feed(QByteArrayView bytes, Sink &sink);
    // The stream ended: lists the field still waiting for its NUL (as much
    // of it as was kept) and the note lines for what was left out.
    void finish(Sink &sink);
    // A field is waiting for its NUL.
    bool hasPartial() const { return m_fieldBytes > 0; }
    // The kept bytes of that field, without any note; finish() is the whole
    // ending.
    QByteArray takePartial();
    bool inAnswer() const { return m_inAnswer; }
    // Inside answerComplete(): how many bytes of the piece being fed belong
    // to the answer that just ended, its closing NUL included.
    qsizetype answerEndOffset() const { return m_answerEndOffset; }
    void reset();

private:
    // Fixes how many bytes the field that starts now may keep (0 or less
    // once the answer is full) and which limit that is.
    void startField();
    void endField(QByteArrayView tail, Sink &sink);
    void collect(QByteArrayView bytes);
    void keep(QByteArrayView bytes);
    qint64 kept() const { return m_block.isNull() ? m_partial.size() : m_block.size(); }
    // Lists the kept part of the field in progress and forgets it.
    void listKept(Sink &sink);
    // Books the field that just ended: its cost, and what it left out.
    void account(qint64 keptBytes, Sink &sink);
    void endAnswer(Sink &sink);
    void clearField();

    ReceiveLimits m_limits;
    // The field in progress: every byte seen, the allowance fixed at its
    // start, and the bytes kept (in m_partial, or in m_block once long).
    qint64 m_fieldBytes = 0;
    qint64 m_allowance = 0;
    bool m_answerBound = false;
    QByteArray m_partial;
    LineBlock m_block;
    // The answer in progress: what its lines cost and what it left out
    // after it was full.
    qint64 m_answerCost = 0;
    qint64 m_answerLeftOut = 0;
    bool m_inAnswer = false;
    const char *m_feedStart = nullptr;
    qsizetype m_answerEndOffset = 0;
};
