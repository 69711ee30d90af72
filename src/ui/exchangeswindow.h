#pragma once

// "Exchanges": the exchange log beside the main window. A table of every
// request and connection event with its timings and ending, the selected
// entry's whole request and answer below it, and the export of the selected
// or of all entries as a test script or a plain-text transcript. It looks
// at the log on a timer while it is shown, so a busy receive path never
// waits for it.

#include <QList>
#include <QTimer>
#include <QWidget>

class ExchangeLog;
class ExchangeTableModel;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class CExchangesWindow : public QWidget
{
    Q_OBJECT
public:
    // How often a shown window looks at the log.
    static constexpr int kRefreshMs = 250;
    // The detail shows at most this many answer lines; the exports hold all.
    static constexpr qsizetype kShownLines = 2000;

    CExchangesWindow(const ExchangeLog &log, QWidget *parent);

    // Looks at the log now rather than at the next tick.
    void refresh();
    void exportScript();
    void exportTranscript();

    ExchangeTableModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QString detailText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showDetail();
    void updateStatus();
    // Log indexes of the entries to export, oldest first.
    QList<qsizetype> exportIndexes() const;
    void save(const QString &caption, const QByteArray &bytes);

    const ExchangeLog &m_log;
    ExchangeTableModel *m_model;
    QTableView *m_table;
    QPlainTextEdit *m_detail;
    QLabel *m_status;
    QCheckBox *m_selectedOnly;
    QPushButton *m_exportScript;
    QPushButton *m_exportTranscript;
    QTimer m_refresh;
    // What the detail shows, to tell whether it must be rebuilt.
    struct DetailKey
    {
        qint64 number = 0;
        qint64 answerBytes = 0;
        qint64 lines = 0;
        int ending = 0;
        bool answerHeld = false;
        bool requestHeld = false;
        bool operator==(const DetailKey &) const = default;
    };
    DetailKey m_detailKey;
};
