/*
 * Builds a tool window around ExchangeTableModel: a table and a read-only detail pane in a
 * splitter, a status line and export buttons. A timer runs only while the window is shown and
 * calls refresh. refresh asks the model to catch up with the log; only if something changed does
 * it keep the view at the bottom when it was there, update the status and rebuild the detail. The
 * detail follows the table's current row and is rebuilt only when a DetailKey taken from the
 * entry's figures differs from the last one. Exports refresh the model, gather log indexes, build
 * a script or transcript and write it through QSaveFile.
 */
#include "ui/exchangeswindow.h"

#include "exchangelog/exchangelog.h"
#include "exchangelog/scriptexport.h"
#include "exchangelog/transcript.h"
#include "session/wiretext.h"
#include "ui/exchangetablemodel.h"
#include "ui/notify.h"
#include "ui/savename.h"

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An event entry gives one line. Any other entry gives a header with its number and ending, the
// request notation or a marker, its figures, and then answer lines prefixed "< ".
QString DetailText(const ExchangeEntry &e)
{
    if (e.kind == ExchangeEntry::Kind::Event)
        return QStringLiteral("#%1: %2").arg(e.number).arg(EventText(e));
    QString text = QStringLiteral("#%1: %2\n").arg(e.number).arg(EndingText(e.ending));
    text += e.kind == ExchangeEntry::Kind::Request
                ? QStringLiteral("> ") + RequestNotation(e) + QLatin1Char('\n')
                : QStringLiteral("> (no request)\n");
    text += QStringLiteral("  ") + FiguresText(e) + QLatin1Char('\n');
    if (!e.answerHeld)
        return text +
               QStringLiteral("  (answer no longer held: the log's memory bound dropped it)");
    // Asking for one line more than can be shown reveals whether the answer is longer. The total
    // in the note comes from e.lines, not from this list. For example, a 5000-line answer shows
    // 2000 lines and reports "2000 of 5000".
    const QByteArrayList lines = AnswerLines(e.answer(), CExchangesWindow::kShownLines + 1);
    const qsizetype shown = std::min(lines.size(), CExchangesWindow::kShownLines);
    for (qsizetype i = 0; i < shown; ++i)
        text += QStringLiteral("< ") + WireToText(lines[i]) + QLatin1Char('\n');
    if (shown < lines.size())
        text += QStringLiteral("  ... the first %1 of %2 lines shown; the exports hold them all\n")
                    .arg(shown)
                    .arg(e.lines);
    return text;
}

// Not auto-default, so a button that has focus does not become the one Enter presses.
QPushButton *Button(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

CExchangesWindow::CExchangesWindow(const ExchangeLog &log, QWidget *parent)
    : QWidget(parent, Qt::Window), m_log(log), m_model(new ExchangeTableModel(log, this))
{
    setObjectName(QStringLiteral("exchangesWindow"));
    setWindowTitle(QStringLiteral("Exchanges"));
    resize(900, 520);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("exchangeTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Word wrap is off, so every row is one text line high plus 4 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    // The figures keep their width; the request takes what is left and is
    // elided there (its tooltip and the detail show more).
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(ExchangeTableModel::Request,
                                                      QHeaderView::Stretch);

    m_detail = new QPlainTextEdit(this);
    m_detail->setObjectName(QStringLiteral("exchangeDetail"));
    m_detail->setReadOnly(true);
    m_detail->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_detail->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("exchangeSplitter"));
    split->addWidget(m_table);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("exchangeStatus"));
    m_selectedOnly = new QCheckBox(QStringLiteral("&Selected entries only"), this);
    m_selectedOnly->setObjectName(QStringLiteral("exportSelectedOnly"));
    m_exportScript = Button("exportScriptButton", QStringLiteral("Export &script..."), this);
    m_exportTranscript =
        Button("exportTranscriptButton", QStringLiteral("Export &transcript..."), this);
    QPushButton *close = Button("closeExchangesButton", QStringLiteral("&Close"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_selectedOnly);
    buttons->addWidget(m_exportScript);
    buttons->addWidget(m_exportTranscript);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CExchangesWindow::showDetail);
    connect(m_exportScript, &QPushButton::clicked, this, &CExchangesWindow::exportScript);
    connect(m_exportTranscript, &QPushButton::clicked, this, &CExchangesWindow::exportTranscript);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The timer is wired and given its interval here, but only showEvent starts it.
    connect(&m_refresh, &QTimer::timeout, this, &CExchangesWindow::refresh);
    m_refresh.setInterval(kRefreshMs);
    updateStatus();
}

void CExchangesWindow::showEvent(QShowEvent *event)
{
    // Refreshing before starting the timer makes a window that is shown again current at once
    // rather than after the first tick.
    refresh();
    m_refresh.start();
    QWidget::showEvent(event);
}

void CExchangesWindow::hideEvent(QHideEvent *event)
{
    // A hidden window stops reading the log.
    m_refresh.stop();
    QWidget::hideEvent(event);
}

void CExchangesWindow::refresh()
{
    QScrollBar *bar = m_table->verticalScrollBar();
    // Read before the model changes, because inserted rows raise the maximum; read afterwards, a
    // view that was at the end would seem scrolled back.
    const bool atEnd = bar->value() == bar->maximum();
    if (!m_model->refresh())
        return;
    // Following the newest entry unless the operator scrolled back.
    if (atEnd)
        m_table->scrollToBottom();
    updateStatus();
    // The current entry may have grown or been dropped, so the detail is checked again.
    showDetail();
}

void CExchangesWindow::showDetail()
{
    // With no current row the index is -1, entry gives null and the pane is cleared.
    const ExchangeEntry *e = m_model->entry(m_table->currentIndex().row());
    // Rebuilt only when what it shows changed: an answer may be megabytes.
    const DetailKey key = e ? DetailKey{e->number,      e->answerBytes, e->lines,
                                        int(e->ending), e->answerHeld,  e->requestHeld}
                            : DetailKey{};
    // An equal key still rebuilds while the pane is empty.
    if (key == m_detailKey && !m_detail->document()->isEmpty())
        return;
    m_detailKey = key;
    m_detail->setPlainText(e ? DetailText(*e) : QString());
}

QString CExchangesWindow::detailText() const
{
    return m_detail->toPlainText();
}

void CExchangesWindow::updateStatus()
{
    // With the C locale the sizes read the same on every system. The IEC format gives binary
    // units; the held size has one decimal and the bound has none.
    const QLocale c = QLocale::c();
    m_status->setText(
        QStringLiteral("%1 entries, %2 of %3 held")
            .arg(m_log.count())
            .arg(c.formattedDataSize(m_log.heldBytes(), 1, QLocale::DataSizeIecFormat),
                 c.formattedDataSize(m_log.maxHeldBytes(), 0, QLocale::DataSizeIecFormat)));
}

// Without the check box, every index from 0 to count - 1 is taken in order. With it, selected rows
// are mapped to log indexes, rows whose entries the log dropped are skipped, and the result is
// sorted so the selection order plays no part.
QList<qsizetype> CExchangesWindow::exportIndexes() const
{
    QList<qsizetype> indexes;
    if (!m_selectedOnly->isChecked()) {
        for (qsizetype i = 0; i < m_log.count(); ++i)
            indexes.append(i);
        return indexes;
    }
    for (const QModelIndex &row : m_table->selectionModel()->selectedRows()) {
        const qsizetype index = m_model->logIndex(row.row());
        if (index >= 0)
            indexes.append(index);
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void CExchangesWindow::exportScript()
{
    // Refreshing first lets the selected rows map to the log as it stands when the export is
    // built.
    m_model->refresh();
    save(QStringLiteral("Export script"), ExchangesScript(m_log, exportIndexes()).toUtf8());
}

void CExchangesWindow::exportTranscript()
{
    m_model->refresh();
    save(QStringLiteral("Export transcript"), Transcript(m_log, exportIndexes()));
}

void CExchangesWindow::save(const QString &caption, const QByteArray &bytes)
{
    const QString path = AskSaveName(this, caption);
    // An empty path means the operator cancelled the save dialog.
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any existing
    // file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ShowMessage(this, QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}
