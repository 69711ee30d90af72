/*
 * Presents the ExchangeLog as a flat table whose rows are consecutive entry numbers starting at
 * m_firstNumber. refresh compares the log's revision and count with what the model saw last. It
 * removes top rows for entries the log dropped, appends rows for new ones, then marks every cell
 * changed, since the figures of existing entries may have grown. Rows map to log indexes through
 * entry numbers, so a row whose entry is gone reads as empty instead of showing another entry.
 */
#include "ui/exchangetablemodel.h"

#include "exchangelog/exchangelog.h"
#include "exchangelog/transcript.h"

#include <algorithm>

namespace {

QVariant Ms(qint64 ms)
{
    // A negative time gives a null QVariant, which the view shows as a blank cell.
    return ms < 0 ? QVariant() : QVariant(ms);
}

// The first switch covers the columns that events share with requests. Events have no figures, so
// the remaining columns stay empty for them.
QVariant Cell(const ExchangeEntry &e, int column)
{
    using C = ExchangeTableModel::Column;
    const bool isEvent = e.kind == ExchangeEntry::Kind::Event;
    switch (column) {
    case C::Number:
        return e.number;
    case C::Time:
        return e.timeOfDay.toString(QStringLiteral("HH:mm:ss.zzz"));
    case C::Connection:
        return e.connection;
    case C::Request:
        if (isEvent)
            return QStringLiteral("(%1)").arg(EventText(e));
        if (e.kind == ExchangeEntry::Kind::Unrequested)
            return QStringLiteral("(no request)");
        return RequestNotation(e, ExchangeTableModel::kShownRequestChars);
    case C::Ending:
        return isEvent ? QVariant() : QVariant(EndingText(e.ending));
    default:
        break;
    }
    if (isEvent)
        return {};
    switch (column) {
    case C::Written:
        return e.requestBytes;
    case C::FirstByte:
        return Ms(e.firstByteMs);
    case C::End:
        return Ms(e.endMs);
    case C::AnswerBytes:
        return e.answerBytes;
    case C::Lines:
        return e.lines;
    case C::Receives:
        return e.receives;
    default:
        return {};
    }
}

} // namespace

ExchangeTableModel::ExchangeTableModel(const ExchangeLog &log, QObject *parent)
    : QAbstractTableModel(parent), m_log(log)
{
    refresh();
}

bool ExchangeTableModel::refresh()
{
    // No change only when the revision is the same and the row count already equals the log's
    // count.
    if (m_log.revision() == m_revision && m_rows == m_log.count())
        return false;
    m_revision = m_log.revision();
    // An empty log makes first equal to m_firstNumber + m_rows, so every row counts as dropped.
    const qint64 first = m_log.count() > 0 ? m_log.at(0).number : m_firstNumber + m_rows;
    // The clamp keeps the removal within the rows that exist. For example, with rows for entries 1
    // to 10 and a log that now starts at 4 and holds 12 entries, 3 rows are removed, 7 remain, and
    // rows 7 to 11 are inserted below.
    const int dropped = int(std::clamp<qint64>(first - m_firstNumber, 0, m_rows));
    if (dropped > 0) {
        beginRemoveRows({}, 0, dropped - 1);
        m_rows -= dropped;
        m_firstNumber += dropped;
        endRemoveRows();
    }
    // Taking the log's first number also covers a log that moved past every old row.
    m_firstNumber = first;
    const int rows = int(m_log.count());
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    // The view repaints only the rows it shows, however many there are.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1));
    return true;
}

qsizetype ExchangeTableModel::logIndex(int row) const
{
    if (row < 0 || row >= m_rows || m_log.count() == 0)
        return -1;
    // For example, with m_firstNumber 4 and a log that starts at entry 4, row 2 is entry 6, which
    // is log index 2.
    const qint64 index = m_firstNumber + row - m_log.at(0).number;
    return index >= 0 && index < m_log.count() ? qsizetype(index) : -1;
}

const ExchangeEntry *ExchangeTableModel::entry(int row) const
{
    const qsizetype index = logIndex(row);
    return index < 0 ? nullptr : &m_log.at(index);
}

int ExchangeTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows;
}

int ExchangeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ExchangeTableModel::data(const QModelIndex &index, int role) const
{
    const ExchangeEntry *e = entry(index.row());
    if (!e)
        return {};
    if (role == Qt::DisplayRole)
        return Cell(*e, index.column());
    // Number columns align right; Request, Ending and Time keep the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != Request && index.column() != Ending &&
        index.column() != Time)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == Request &&
        e->kind == ExchangeEntry::Kind::Request)
        return RequestNotation(*e, 1000);
    return {};
}

QVariant ExchangeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // One title per column, in the order of the Column enum.
    static const char *const titles[ColumnCount] = {"#",       "Time",          "Conn.",  "Request",
                                                    "Written", "First byte ms", "End ms", "Bytes",
                                                    "Lines",   "Receives",      "Ending"};
    return QLatin1String(titles[section]);
}
