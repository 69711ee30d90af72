// The "Exchanges" window beside the real main window: how it opens, that it
// follows the session live, what it shows of an entry, the log's bound from
// the settings, and the export of a session as a script that the real
// fareprobe-send runs against the demo server.

#include "app/queryapp.h"
#include "exchangelog/exchangelog.h"
#include "fareserver.h"
#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/bookingparamdlg.h"
#include "ui/exchangeswindow.h"
#include "ui/exchangetablemodel.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/resultlistmodel.h"
#include "ui/savename.h"
#include "ui/widgets.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#ifndef FAREPROBE_SEND_PATH
#error "FAREPROBE_SEND_PATH must name the built fareprobe-send program"
#endif

using namespace testsupport;

namespace {

// Time limit in milliseconds for each operator step in the export test to raise answerCompleted
// once. The steps run against a threaded demo server rather than the fixture.
constexpr int kWaitMs = 20000;

// With its defaults (exit code -1, empty output) it is also what RunScript returns when the
// program does not finish in time. A hung runner therefore fails every exit-code check below.
struct RunResult
{
    int exitCode = -1;
    QByteArray out;
};

// Starts the built fareprobe-send with --test, the script path and --port, then waits up to 60000
// ms. Standard output and standard error are joined in that order, so a failure message shows
// whichever stream the runner wrote to.
RunResult RunScript(const QString &path, quint16 port)
{
    QProcess process;
    process.start(
        QStringLiteral(FAREPROBE_SEND_PATH),
        {QStringLiteral("--test"), path, QStringLiteral("--port"), QString::number(port)});
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput() + process.readAllStandardError()};
}

// Reads the cell through the index's data() with the default role, so it compares the text the
// table shows, not any other role.
QString Cell(const ExchangeTableModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

} // namespace

// Every test starts with the main window open against the fixture peer and made active. Each also
// gets a temporary directory of its own for exported files.
class TestExchanges : public WindowTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shortcutOpensItWhereverTheFocusIs_data();
    void shortcutOpensItWhereverTheFocusIs();
    void shortcutIsNoStandardKey();
    void contextMenuOpensIt();
    void followsTheSessionLive();
    void boundFromTheSettings_data();
    void boundFromTheSettings();
    void sessionExportPassesTheRunner();

private:
    void connectTo(quint16 port);
    CExchangesWindow *openExchanges();

    // Created in init and dropped in cleanup, so exports of one test never reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The window must be active before a test sends key sequences, or the shortcut test's keys would
// not reach the focused control.
void TestExchanges::init()
{
    QVERIFY(openWindow(Peer::Fixture, "15052000"));
    QApplication::setActiveWindow(m_dlg.get());
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    m_dir = std::make_unique<QTemporaryDir>();
}

// Clears the save-name and booking-dialog hooks that the export test installs, so later tests get
// the normal dialogs back. The window is closed before the directory goes.
void TestExchanges::cleanup()
{
    SetSaveNameAsker({});
    SetBookingDialogAnswer({});
    closeWindow();
    m_dir.reset();
}

// The port is typed into the form first because ConnectToServer takes its target from the
// controls.
void TestExchanges::connectTo(quint16 port)
{
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(port));
    m_dlg->ConnectToServer();
    QVERIFY(m_dlg->m_pSocket && m_dlg->m_pSocket->isConnected());
}

// Calls the same handler as the shortcut and the menu entry, then hands back the window the dialog
// now holds.
CExchangesWindow *TestExchanges::openExchanges()
{
    m_dlg->OnShowExchanges();
    return m_dlg->exchangesWindow();
}

// Focus goes to two edit fields, a list and a button, so the shortcut is shown to work from each
// kind of control.
void TestExchanges::shortcutOpensItWhereverTheFocusIs_data()
{
    QTest::addColumn<int>("focus");
    QTest::newRow("message field") << int(Ctrl::Message);
    QTest::newRow("server address") << int(Ctrl::ServerIP);
    QTest::newRow("result list") << int(Ctrl::ResultList);
    QTest::newRow("Connect button") << int(Ctrl::Connect);
}

// The message text is recorded before the key press, so the last check can prove the key sequence
// was not typed into the field.
void TestExchanges::shortcutOpensItWhereverTheFocusIs()
{
    QFETCH(int, focus);
    QWidget *w = m_dlg->control(focus);
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
    const QString before = m_dlg->control<CFormEdit>(Ctrl::Message)->text();
    QVERIFY(!m_dlg->exchangesWindow());
    QTest::keySequence(w, CQueryDlg::kExchangesShortcut);
    QVERIFY(m_dlg->exchangesWindow());
    QTRY_VERIFY(m_dlg->exchangesWindow()->isVisible());
    // Modeless: the main window stays usable beside it.
    QVERIFY(!m_dlg->exchangesWindow()->isModal());
    QVERIFY(m_dlg->isEnabled());
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->text(), before);
}

// Walks every StandardKey value from HelpContents to Cancel and checks each platform binding. The
// failure message carries the enum number that clashed.
void TestExchanges::shortcutIsNoStandardKey()
{
    const QKeySequence key = CQueryDlg::kExchangesShortcut;
    for (int k = QKeySequence::HelpContents; k <= QKeySequence::Cancel; ++k) {
        const auto standard = QKeySequence::StandardKey(k);
        QVERIFY2(!QKeySequence::keyBindings(standard).contains(key),
                 qPrintable(QString::number(k)));
    }
    // Nothing else in the window answers to it.
    int holders = 0;
    // Counts the window's actions that carry the key. Exactly one holder means the shortcut is not
    // ambiguous.
    for (const QAction *action : m_dlg->findChildren<QAction *>())
        holders += action->shortcuts().contains(key);
    QCOMPARE(holders, 1);
}

void TestExchanges::contextMenuOpensIt()
{
    QStringList texts;
    // The zero-delay timer fires once the event loop turns while the popup is open. It records
    // each entry's text, closes the menu and triggers the entry named showExchangesAction. If no
    // popup is active it does nothing, and the text checks then fail.
    QTimer::singleShot(0, this, [&texts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *exchanges = nullptr;
        for (QAction *a : menu->actions()) {
            texts << a->text();
            if (a->objectName() == QLatin1String("showExchangesAction"))
                exchanges = a;
        }
        menu->close();
        if (exchanges)
            exchanges->trigger();
    });
    // The event carries both the local point and its global position from mapToGlobal, as a real
    // right-click would.
    const QPoint pos(2, 2); // the window's own background
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, m_dlg->mapToGlobal(pos));
    QApplication::sendEvent(m_dlg.get(), &event);
    QVERIFY(texts.contains(QStringLiteral("&Exchanges...")));
    QVERIFY(texts.contains(QStringLiteral("Inf&o über Fareprobe...")));
    QVERIFY(m_dlg->exchangesWindow());
    QTRY_VERIFY(m_dlg->exchangesWindow()->isVisible());
}

void TestExchanges::followsTheSessionLive()
{
    // The window is opened before connecting, so every row below has to arrive while it is
    // showing.
    CExchangesWindow *window = openExchanges();
    QVERIFY(window);
    const ExchangeTableModel *model = window->model();
    connectTo(m_server->port());
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(Cell(model, 0, ExchangeTableModel::Request), QStringLiteral("(connected)"));

    // The fixture answers with this text: two lines separated by "~" and closed by "~~".
    m_server->autoAnswer = "LH@LUFTHANSA~LX@SWISS~~";
    m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText("##GETAIRLINES~FILTER=L~~");
    m_dlg->OnSendMessage();
    QTRY_COMPARE(model->rowCount(), 2);
    QTRY_COMPARE(Cell(model, 1, ExchangeTableModel::Ending), QStringLiteral("complete"));
    QCOMPARE(Cell(model, 1, ExchangeTableModel::Request),
             QStringLiteral("##GETAIRLINES~FILTER=L~~"));
    // 24 bytes is "##GETAIRLINES", "FILTER=L" and the closing empty field with their NULs: 14 + 9
    // + 1. The answer counts 12 + 1 + 8 + 2 = 23 bytes in two lines.
    QCOMPARE(Cell(model, 1, ExchangeTableModel::Written), QStringLiteral("24"));
    QCOMPARE(Cell(model, 1, ExchangeTableModel::Lines), QStringLiteral("2"));
    QCOMPARE(Cell(model, 1, ExchangeTableModel::AnswerBytes), QStringLiteral("23"));
    QCOMPARE(Cell(model, 1, ExchangeTableModel::Connection), QStringLiteral("1"));
    QVERIFY(model->index(1, ExchangeTableModel::End).data().toLongLong() >= 0);

    // A request of a mebibyte is one entry, cut in the table and whole in
    // the detail.
    m_server->autoAnswer = "OK~~";
    // The request is "##PING~", 1 MiB of 'X' and two NUL bytes, sent raw past the form. The table
    // cuts it to kShownRequestChars plus one character, while the detail keeps it whole.
    QByteArray huge = "##PING~" + QByteArray(1 << 20, 'X') + QByteArray(2, '\0');
    m_dlg->m_pSocket->SendRequest(huge.constData(), huge.size());
    QTRY_COMPARE(model->rowCount(), 3);
    QTRY_COMPARE(Cell(model, 2, ExchangeTableModel::Ending), QStringLiteral("complete"));
    QCOMPARE(Cell(model, 2, ExchangeTableModel::Request).size(),
             ExchangeTableModel::kShownRequestChars + 1);
    // Selecting a row is what fills the detail text checked next.
    window->table()->selectRow(2);
    QVERIFY(
        window->detailText().contains(QString(1 << 20, QLatin1Char('X')) + QStringLiteral("~~")));
    QVERIFY(window->detailText().endsWith(QStringLiteral("< OK\n")));

    window->table()->selectRow(1);
    QCOMPARE(window->detailText().split(QLatin1Char('\n')).mid(1, 4),
             (QStringList{"> ##GETAIRLINES~FILTER=L~~",
                          window->detailText().split(QLatin1Char('\n')).at(2), "< LH@LUFTHANSA",
                          "< LX@SWISS"}));
    QVERIFY(window->detailText()
                .split(QLatin1Char('\n'))
                .at(2)
                .startsWith(QStringLiteral("  written 24 bytes, first byte ")));

    // Close Conn.: the close request goes out, the operator's close follows.
    m_dlg->OnCloseConnection();
    // Closing adds two rows: the close request itself and the operator's close marker.
    QTRY_COMPARE(model->rowCount(), 5);
    QVERIFY(Cell(model, 3, ExchangeTableModel::Request)
                .startsWith(QStringLiteral("##CLOSECONNECTION~~")));
    // The close request is the fixed block of 8192 bytes, so that is the count written.
    QCOMPARE(Cell(model, 3, ExchangeTableModel::Written), QStringLiteral("8192"));
    QCOMPARE(Cell(model, 4, ExchangeTableModel::Request),
             QStringLiteral("(closed by the operator)"));
}

void TestExchanges::boundFromTheSettings_data()
{
    QTest::addColumn<QByteArray>("section"); // the file's "ExchangeLog" lines
    QTest::addColumn<qint64>("expected");
    QTest::newRow("missing") << QByteArray() << ExchangeLog::kDefaultHeldBytes;
    QTest::newRow("small") << QByteArray("MaxKeptBytes=80\n") << qint64(80);
    QTest::newRow("garbage") << QByteArray("MaxKeptBytes=lots\n") << ExchangeLog::kDefaultHeldBytes;
    QTest::newRow("negative") << QByteArray("MaxKeptBytes=-5\n") << ExchangeLog::kDefaultHeldBytes;
}

void TestExchanges::boundFromTheSettings()
{
    QFETCH(QByteArray, section);
    QFETCH(qint64, expected);
    // The fixture's window is closed and fresh settings are made because the bound is read only at
    // InitInstance. The file must therefore be written before the application starts.
    closeWindow();
    m_settings = std::make_unique<TempSettings>();
    m_notes = std::make_unique<NotifierRecorder>();
    FixtureServer server;
    // 18 'A' plus "~~" is an answer of 20 bytes in one line, the numbers checked below.
    server.autoAnswer = QByteArray(18, 'A') + "~~";
    {
        QFile file(m_settings->path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[ServerSettings]\nServerIP=127.0.0.1\nPort=" +
                   QByteArray::number(server.port()) + "\n[ExchangeLog]\n" + section);
    }
    CQueryApp app;
    std::unique_ptr<CQueryDlg> dlg(app.InitInstance());
    QVERIFY(dlg);
    QCOMPARE(dlg->m_exchangeLog.maxHeldBytes(), expected);
    dlg->show();
    dlg->ConnectToServer();
    QSignalSpy done(dlg.get(), &CQueryDlg::answerCompleted);
    // Each ping waits for its own answerCompleted, so the four exchanges never overlap.
    for (int i = 0; i < 4; ++i) {
        dlg->control<CFormEdit>(Ctrl::Message)->setWireText("##PING~~");
        dlg->OnSendMessage();
        QTRY_COMPARE(done.size(), i + 1);
    }
    // Four answers of 20 bytes and requests holding 6: a bound of 80 keeps
    // the two newer answers only.
    const ExchangeLog &log = dlg->m_exchangeLog;
    // Five entries: the connection entry plus four pings. Four exchanges of 20 + 6 = 26 bytes make
    // 104, so a bound of 80 drops the two older answers, while the default keeps all of them.
    QCOMPARE(log.count(), 5);
    QCOMPARE(log.at(1).answerHeld, expected >= 4 * (20 + 6));
    QCOMPARE(log.at(2).answerHeld, expected >= 4 * (20 + 6));
    QVERIFY(log.at(3).answerHeld);
    QVERIFY(log.at(4).answerHeld);
    QCOMPARE(log.at(1).answerBytes, 20);
    QCOMPARE(log.at(1).lines, 1);
    // The dialog is closed and destroyed before ExitInstance, which writes the settings read back
    // below.
    dlg->reject();
    QVERIFY(dlg->isClosed());
    dlg.reset();
    app.ExitInstance();

    // Written back at the close, in a section of its own.
    QSettings store(m_settings->path(), QSettings::IniFormat);
    // The value stored is the bound in effect, so the garbage and negative rows read back the
    // default.
    QCOMPARE(store.value("ExchangeLog/MaxKeptBytes").toString(), QString::number(expected));
    QVERIFY(!store.contains("ServerSettings/MaxKeptBytes"));
}

void TestExchanges::sessionExportPassesTheRunner()
{
    FareServerOptions options;
    // This server takes the recorded session and its booking. It is later rerun against to show
    // that a second booking gets a different file key.
    const auto used = std::make_unique<ThreadedFareServer>(options);
    connectTo(used->port());
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    // UpdateData(true) pulls the controls into the members. Two members are changed, then
    // UpdateData(false) pushes them back, so the queries use JFK and result mode 1.
    m_dlg->UpdateData(true);
    m_dlg->m_strArrival = "JFK";
    m_dlg->m_nResultMode = 1;
    m_dlg->UpdateData(false);

    // Queries, paging, a look-up and a booking, as an operator does them.
    const auto step = [&](const std::function<void()> &press) {
        const qsizetype before = done.size();
        press();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), before + 1, kWaitMs);
    };
    step([&] { m_dlg->OnFlightQuery(); });
    step([&] { m_dlg->OnNext(); });
    step([&] { m_dlg->OnPrevious(); });
    step([&] { m_dlg->OnAirportCodes(); });
    step([&] { m_dlg->OnFlightQuery(); });
    // Availability works on the current result line, so the first row is selected beforehand.
    m_dlg->m_listResults->setCurrentIndex(m_dlg->m_listResults->model()->index(0, 0));
    step([&] { m_dlg->OnAvailability(); });
    // The booking dialog is answered with acceptance without showing it.
    SetBookingDialogAnswer([](CBookingParamDlg &) { return true; });
    step([&] { m_dlg->OnBooking(); });
    QVERIFY2(m_dlg->m_listResults->text(0).startsWith("FILEKEY="),
             m_dlg->m_listResults->text(0).constData());
    // No notifier message means no step reported an error.
    QVERIFY(m_notes->messages.isEmpty());

    CExchangesWindow *window = openExchanges();
    const ExchangeTableModel *model = window->model();
    // Eight rows: the connection entry and the seven exchanges. Each of those must be complete
    // with an end time.
    QCOMPARE(model->rowCount(), 8);
    for (int row = 1; row < 8; ++row) {
        QCOMPARE(Cell(model, row, ExchangeTableModel::Ending), QStringLiteral("complete"));
        QVERIFY(model->index(row, ExchangeTableModel::End).data().toLongLong() >= 0);
    }

    const QString script = m_dir->filePath(QStringLiteral("session.fps"));
    const QString transcript = m_dir->filePath(QStringLiteral("session.txt"));
    // The asker returns whatever next holds at the time, so the first click saves the script and
    // the second, after next changes, saves the transcript.
    QString next = script;
    SetSaveNameAsker([&next](QWidget *, const QString &) { return next; });
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("exportScriptButton")),
                      Qt::LeftButton);
    next = transcript;
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("exportTranscriptButton")),
                      Qt::LeftButton);
    QVERIFY(QFile::exists(script));
    // Setting KEEP_EXPORT copies the script to that path for inspection.
    if (qEnvironmentVariableIsSet("KEEP_EXPORT"))
        QFile::copy(script, QString::fromLocal8Bit(qgetenv("KEEP_EXPORT")));
    QVERIFY(QFile::exists(transcript));

    // A demo server that has seen nothing gives the same answers, the
    // booking's file key included.
    {
        // The fresh server lives only inside this block. The script has seven checked exchanges,
        // so all seven must pass.
        const ThreadedFareServer fresh(options);
        const RunResult run = RunScript(script, fresh.port());
        qInfo("%s", run.out.constData());
        QVERIFY2(run.exitCode == 0, run.out.constData());
        QVERIFY2(run.out.contains("7 passed, 0 failed"), run.out.constData());
    }
    // The server that already booked once issues the next file key: the
    // script's check of that line fails, as it must.
    const RunResult again = RunScript(script, used->port());
    QVERIFY2(again.exitCode == 4, again.out.constData());
    QVERIFY2(again.out.contains("FILEKEY="), again.out.constData());

    QFile text(transcript);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray lines = text.readAll();
    // The transcript has one "> " line per request, seven in all, and records the connection line.
    QCOMPARE(lines.count("\n> "), 7);
    QVERIFY(lines.contains("> ##GETAIRPORTS~FILTER=FRA~"));
    QVERIFY(lines.contains("\n< FILEKEY="));
    QVERIFY(lines.contains("connection 1  connected\n"));
}

QTEST_MAIN(TestExchanges)
#include "tst_exchanges.moc"
