/*
 * Stores result lines as bytes packed into 4 MiB chunks, plus a chunk-offset-length record per
 * line, and reveals them to views in batches. appendLine copies into the chunk being filled
 * through reserve; adoptLine keeps the caller's block as a chunk of its own. Both go through
 * addEntry, which tracks the longest length and starts a single-shot timer. flush, run by that
 * timer or called directly, announces every line stored since the last flush as inserted rows, so
 * rowCount lags lineCount until then. clear drops every chunk and record inside a model reset.
 */
#include "ui/resultlistmodel.h"

#include "session/wiretext.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// Chunks of fixed size: growing one big buffer by doubling would copy it and
// stall the event loop once it holds tens of megabytes.
constexpr qsizetype kChunkSize = 4 * 1024 * 1024;
// Lines arriving in a burst within 40 ms reach the view as one insertion.
constexpr int kFlushDelayMs = 40;
} // namespace

ResultListModel::ResultListModel(QObject *parent) : QAbstractListModel(parent)
{
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &ResultListModel::flush);
}

ResultListModel::~ResultListModel() = default;

char *ResultListModel::reserve(qsizetype length, quint32 &chunk, quint32 &offset)
{
    // m_current of -1 means no chunk yet. A line that does not fit starts a new chunk and leaves
    // the rest of the old one unused; a line longer than 4 MiB gets a chunk of its own size, full
    // at once.
    const bool fitsCurrent = m_current >= 0 && m_chunkUsed + length <= m_currentSize;
    if (!fitsCurrent) {
        const qsizetype size = std::max(kChunkSize, length);
        m_chunks.push_back(AllocateBytes(size));
        m_currentSize = size;
        m_current = qsizetype(m_chunks.size()) - 1;
        m_chunkUsed = 0;
    }
    chunk = quint32(m_current);
    offset = quint32(m_chunkUsed);
    m_chunkUsed += length;
    return m_chunks[size_t(m_current)].get() + offset;
}

void ResultListModel::appendLine(QByteArrayView line)
{
    // Rows are addressed as int; lines beyond that count are dropped without notice.
    if (m_lines.size() >= size_t(std::numeric_limits<int>::max()))
        return; // a view cannot address more rows
    Line entry{0, 0, quint32(line.size())};
    // An empty line takes no space; its record says chunk 0, and lineView returns empty for length
    // 0 without reading m_chunks.
    if (!line.isEmpty())
        std::memcpy(reserve(line.size(), entry.chunk, entry.offset), line.data(),
                    size_t(line.size()));
    addEntry(entry);
}

void ResultListModel::adoptLine(HeapBytes bytes, qsizetype size)
{
    if (m_lines.size() >= size_t(std::numeric_limits<int>::max()))
        return;
    m_chunks.push_back(std::move(bytes));
    // The record points at offset 0 of the adopted block, with the length the caller gives.
    addEntry(Line{quint32(m_chunks.size() - 1), 0, quint32(size)});
}

void ResultListModel::addEntry(const Line &entry)
{
    m_lines.push_back(entry);
    m_longest = std::max(m_longest, qsizetype(entry.length));
    // The timer starts only when idle and is not restarted, so a steady stream still flushes every
    // 40 ms rather than being put off.
    if (!m_flushTimer.isActive())
        m_flushTimer.start(kFlushDelayMs);
}

void ResultListModel::clear()
{
    m_flushTimer.stop();
    beginResetModel();
    m_lines.clear();
    // clear() alone would keep the deque's memory; shrink_to_fit releases it.
    m_lines.shrink_to_fit();
    m_chunks.clear();
    m_current = -1;
    m_currentSize = 0;
    m_chunkUsed = 0;
    m_shown = 0;
    m_longest = 0;
    endResetModel();
}

void ResultListModel::flush()
{
    m_flushTimer.stop();
    const int total = int(m_lines.size());
    // No new lines: no empty insertion is announced.
    if (total == m_shown)
        return;
    // Only the lines not yet shown are inserted: with 100 shown and 250 stored, rows 100 to 249.
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

QByteArrayView ResultListModel::lineView(qsizetype i) const
{
    if (i < 0 || i >= lineCount())
        return {};
    const Line &entry = m_lines[size_t(i)];
    if (entry.length == 0)
        return {};
    return QByteArrayView(m_chunks[entry.chunk].get() + entry.offset, entry.length);
}

int ResultListModel::rowCount(const QModelIndex &parent) const
{
    // Only flushed lines exist for the view.
    return parent.isValid() ? 0 : m_shown;
}

QVariant ResultListModel::data(const QModelIndex &index, int role) const
{
    // Rows not yet shown are answered as empty.
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    if (role == Qt::DisplayRole)
        return DisplayText(lineView(index.row()));
    return {};
}

QString ResultListModel::DisplayText(QByteArrayView line)
{
    // The cut comes before decoding, so at most kMaxShownChars bytes are converted.
    const bool cut = line.size() > kMaxShownChars;
    QString text = WireToText(cut ? line.first(kMaxShownChars) : line);
    // A control character would break the row into several text lines or
    // vanish; each shows as its symbol from the control pictures block.
    bool tabs = false;
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        // Tabs are marked for a second pass; any other code below 0x20 becomes U+2400 plus its
        // value, so 0x0D shows as U+240D.
        if (u == u'\t')
            tabs = true;
        else if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
    }
    if (tabs) {
        QString expanded;
        expanded.reserve(text.size() + 16);
        for (const QChar c : std::as_const(text)) {
            if (c == QLatin1Char('\t')) {
                // The column is counted in the expanded text: a tab at column 13 adds 3 spaces,
                // reaching 16.
                const qsizetype spaces = 8 - expanded.size() % 8;
                expanded.append(QString(spaces, QLatin1Char(' ')));
            } else {
                expanded.append(c);
            }
        }
        text.swap(expanded);
    }
    // Tab expansion can pass the limit again: 10,000 characters with one leading tab become
    // 10,007, cut back to 10,000 with an ellipsis.
    if (text.size() > kMaxShownChars) {
        text.truncate(kMaxShownChars);
        return text + QChar(0x2026);
    }
    // Bytes cut before decoding also get the ellipsis, even when the text ends up shorter.
    return cut ? text + QChar(0x2026) : text;
}
