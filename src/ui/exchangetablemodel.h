#pragma once

// The exchange log as a table for a view. The log itself never signals: the
// model looks at it when refresh() is called (by a timer of the window), so
// the receive path pays nothing for the view.

#include <QAbstractTableModel>

class ExchangeLog;
struct ExchangeEntry;

class ExchangeTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Number,
        Time,
        Connection,
        Request,
        Written,
        FirstByte,
        End,
        AnswerBytes,
        Lines,
        Receives,
        Ending,
        ColumnCount
    };
    // A request is shown up to this many characters; the detail shows it whole.
    static constexpr qsizetype kShownRequestChars = 200;

    explicit ExchangeTableModel(const ExchangeLog &log, QObject *parent = nullptr);

    // Brings rows and figures up to the log; false when nothing changed.
    bool refresh();
    // The log index of a row, or -1 when the log no longer holds it.
    qsizetype logIndex(int row) const;
    const ExchangeEntry *entry(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const ExchangeLog &m_log;
    // The rows shown: entry numbers m_firstNumber onwards.
    qint64 m_firstNumber = 1;
    int m_rows = 0;
    quint64 m_revision = 0;
};
