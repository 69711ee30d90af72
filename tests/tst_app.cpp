// Start-up and shut-down: what the settings store holds before, during and
// after a run of the program.

#include "app/queryapp.h"
#include "form/settingsstore.h"
#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/widgets.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

using namespace testsupport;

class TestApp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartShowsStoreDefaults();
    void valuesComeBackAfterRestart();
    void historyKeepsTheTenNewest();
    void serverAddressOnlyFromConnect();
    void closeTakesWhatWasTypedSilently();
    void windowKeysBeforeApplicationKeys();
    void closeWithSessionSendsCloseRequestFirst();
    void exitOfTheApplicationRunsTheCloseStep();
    void unreadableOrOddStore_data();
    void unreadableOrOddStore();
    void unwritableStoreIsReportedOnce_data();
    void unwritableStoreIsReportedOnce();
    void placementComesBackAfterRestart_data();
    void placementComesBackAfterRestart();
    void storedPlacement_data();
    void storedPlacement();

private:
    // Start-up up to the shown window.
    CQueryDlg *start();
    // Close the window as the operator does and finish the run.
    void finish();
    // Destroyed in cleanup() in reverse: window before application, settings override last.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<NotifierRecorder> m_notes;
    std::unique_ptr<CQueryApp> m_app;
    std::unique_ptr<CQueryDlg> m_dlg;
};

// Each test starts on an empty settings file and a fresh recorder, so message counts and stored
// keys belong to that test alone.
void TestApp::init()
{
    m_settings = std::make_unique<TempSettings>();
    m_notes = std::make_unique<NotifierRecorder>();
}

void TestApp::cleanup()
{
    m_dlg.reset();
    m_app.reset();
    m_notes.reset();
    m_settings.reset();
}

CQueryDlg *TestApp::start()
{
    m_app = std::make_unique<CQueryApp>();
    // InitInstance hands back the window, which this test class then owns.
    m_dlg.reset(m_app->InitInstance());
    m_dlg->show();
    return m_dlg.get();
}

void TestApp::finish()
{
    // The window must report itself closed before it is destroyed and the application's exit step
    // runs.
    m_dlg->reject(); // Escape or the close box
    QVERIFY(m_dlg->isClosed());
    m_dlg.reset();
    m_app->ExitInstance();
    m_app.reset();
}

static QString Edit(CQueryDlg *dlg, int id)
{
    // Read from the controls, not the window's members, so the tests check what the operator sees.
    return dlg->control<CFormEdit>(id)->text();
}

static bool Checked(CQueryDlg *dlg, int id)
{
    return dlg->control<QAbstractButton>(id)->isChecked();
}

void TestApp::firstStartShowsStoreDefaults()
{
    CQueryDlg *dlg = start();
    QCOMPARE(Edit(dlg, Ctrl::ServerIP), QStringLiteral("127.0.0.1"));
    QCOMPARE(Edit(dlg, Ctrl::ServerPort), QStringLiteral("7000"));
    QCOMPARE(Edit(dlg, Ctrl::Departure), QStringLiteral("FRA"));
    QCOMPARE(Edit(dlg, Ctrl::Arrival), QStringLiteral("NYC"));
    QCOMPARE(Edit(dlg, Ctrl::DepDate), QString());
    QCOMPARE(Edit(dlg, Ctrl::Currency), QString());
    QCOMPARE(Edit(dlg, Ctrl::Message), QString());
    QVERIFY(Checked(dlg, Ctrl::Economy));
    QVERIFY(!Checked(dlg, Ctrl::Business));
    QVERIFY(!Checked(dlg, Ctrl::First));
    QVERIFY(Checked(dlg, Ctrl::RoundTrip));
    QVERIFY(Checked(dlg, Ctrl::TTNormal));
    for (int id : {Ctrl::TTYouth, Ctrl::TTSenior, Ctrl::TTPartner, Ctrl::TTEthnic, Ctrl::TTAgent})
        QVERIFY(!Checked(dlg, id));
    QVERIFY(Checked(dlg, Ctrl::RecordsetsOnly));
    // With an empty store the history holds ten empty entries and its index points at the last, 9.
    QCOMPARE(dlg->m_aMessageHistory, CStringArray(10));
    QCOMPARE(dlg->m_nHistoryIndex, 9);
}

void TestApp::valuesComeBackAfterRestart()
{
    CQueryDlg *dlg = start();
    const QList<std::pair<int, QString>> texts{
        {Ctrl::Departure, "MUC"},   {Ctrl::Arrival, "LAX"},      {Ctrl::DepDate, "15052027"},
        {Ctrl::OJDeparture, "SFO"}, {Ctrl::OJArrival, "HAM"},    {Ctrl::RTDepDate, "14"},
        {Ctrl::Tolerance, "3"},     {Ctrl::Airline1, "LH"},      {Ctrl::Airline2, "UA"},
        {Ctrl::Airline3, "AF"},     {Ctrl::Stops1, "*"},         {Ctrl::Stops2, "1"},
        {Ctrl::Stops3, "2"},        {Ctrl::Supplier, "DERTOUR"}, {Ctrl::Currency, "EUR"},
        {Ctrl::UseCRS, "1A"},
    };
    for (const auto &[id, text] : texts)
        dlg->control<CFormEdit>(id)->setText(text);
    for (int id : {Ctrl::Business, Ctrl::TTAgent, Ctrl::Oneway, Ctrl::TariffsOnBlock})
        dlg->control<QAbstractButton>(id)->setChecked(true);
    dlg->control<QAbstractButton>(Ctrl::Economy)->setChecked(false);
    // Appended as the newest history entry, it is the one the message edit shows after the
    // restart.
    dlg->m_aMessageHistory.append("##GETFAREBLOCK~2~~");
    finish();

    dlg = start();
    for (const auto &[id, text] : texts)
        QCOMPARE(Edit(dlg, id), text);
    for (int id :
         {Ctrl::Business, Ctrl::TTAgent, Ctrl::Oneway, Ctrl::TariffsOnBlock, Ctrl::TTNormal})
        QVERIFY(Checked(dlg, id));
    QVERIFY(!Checked(dlg, Ctrl::Economy));
    QCOMPARE(Edit(dlg, Ctrl::Message), QStringLiteral("##GETFAREBLOCK~2~~"));
}

void TestApp::historyKeepsTheTenNewest()
{
    CQueryDlg *dlg = start();
    dlg->m_aMessageHistory.clear();
    // Twelve entries M1 to M12; only the newest ten are stored, so Message0 is M3 and Message9 is
    // M12.
    for (int i = 1; i <= 12; ++i)
        dlg->m_aMessageHistory.append("M" + QByteArray::number(i));
    finish();
    QSettings store(m_settings->path(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/Message9").toString(), QStringLiteral("M12"));
    QCOMPARE(store.value("ServerSettings/Message0").toString(), QStringLiteral("M3"));
    dlg = start();
    // The message edit starts from the newest entry, and the history from the oldest kept one.
    QCOMPARE(dlg->m_strMessage, QByteArray("M12"));
    QCOMPARE(dlg->m_aMessageHistory.first(), QByteArray("M3"));
}

void TestApp::serverAddressOnlyFromConnect()
{
    {
        QSettings store(m_settings->path(), QSettings::IniFormat);
        store.setValue("ServerSettings/ServerIP", "10.9.8.7");
        store.setValue("ServerSettings/Port", 4711);
    }
    CQueryDlg *dlg = start();
    dlg->control<CFormEdit>(Ctrl::ServerIP)->setText(QStringLiteral("192.0.2.1"));
    dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QStringLiteral("9999"));
    // Even after UpdateData has taken the typed address into the window, the store keeps the
    // address written before the start.
    dlg->UpdateData(true);
    finish();
    QSettings store(m_settings->path(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/ServerIP").toString(), QStringLiteral("10.9.8.7"));
    QCOMPARE(store.value("ServerSettings/Port").toInt(), 4711);
}

void TestApp::closeTakesWhatWasTypedSilently()
{
    CQueryDlg *dlg = start();
    dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("LH"));
    // A port that is no number must not stop the later fields from being stored, nor raise a
    // message.
    dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QStringLiteral("bad"));
    dlg->control<CFormEdit>(Ctrl::Supplier)->setText(QStringLiteral("AFTERPORT"));
    finish();
    QVERIFY(m_notes->messages.isEmpty());
    QSettings store(m_settings->path(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/Airline1").toString(), QStringLiteral("LH"));
    QCOMPARE(store.value("ServerSettings/Supplier").toString(), QStringLiteral("AFTERPORT"));
    // The bad port leaves the port stored at start-up, 7000, in place.
    QCOMPARE(store.value("ServerSettings/Port").toInt(), 7000);
}

void TestApp::windowKeysBeforeApplicationKeys()
{
    CQueryDlg *dlg = start();
    dlg->reject();
    {
        // The window's close step has stored its keys; the application's
        // five come only with its exit step.
        QSettings store(m_settings->path(), QSettings::IniFormat);
        QVERIFY(store.contains("ServerSettings/Economy"));
        QVERIFY(store.contains("ServerSettings/Message9"));
        // The application's keys, Port among them, are missing until ExitInstance runs.
        QVERIFY(!store.contains("ServerSettings/Port"));
    }
    // The window is destroyed first, as finish() does, before the application's exit step.
    m_dlg.reset();
    m_app->ExitInstance();
    QSettings store(m_settings->path(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/Port").toInt(), 7000);
    QCOMPARE(store.value("ServerSettings/Departure").toString(), QStringLiteral("FRA"));
}

void TestApp::closeWithSessionSendsCloseRequestFirst()
{
    FixtureServer server;
    CQueryDlg *dlg = start();
    dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(server.port()));
    dlg->ConnectToServer();
    QTRY_COMPARE(server.connectionCount(), 1);
    // The write of the close request happens before any key is stored.
    bool storedBeforeRequest = true;
    // Reads the store at the moment the close request is written; the Economy key appears only
    // with the window's close step.
    connect(&dlg->m_pSocket->socket(), &QTcpSocket::bytesWritten, this, [&] {
        storedBeforeRequest =
            QSettings(m_settings->path(), QSettings::IniFormat).contains("ServerSettings/Economy");
    });
    dlg->reject();
    QTRY_COMPARE(server.requests.size(), 1);
    QCOMPARE(Fields(server.requests.first()), QByteArrayList{"##CLOSECONNECTION"});
    // Exactly 8192 bytes arrive for the single close request.
    QCOMPARE(server.received().size(), qsizetype(8192));
    QVERIFY(!storedBeforeRequest);
    QVERIFY(QSettings(m_settings->path(), QSettings::IniFormat).contains("ServerSettings/Economy"));
}

void TestApp::exitOfTheApplicationRunsTheCloseStep()
{
    CQueryApp app;
    // An exit ends every event loop, the window's modal run with it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCOMPARE(app.Run(), 0);
    const QSettings store(m_settings->path(), QSettings::IniFormat);
    QVERIFY(store.contains("ServerSettings/Economy"));
    QVERIFY(store.contains("ServerSettings/Message9"));
    QCOMPARE(store.value("ServerSettings/Port").toInt(), 7000);
}

void TestApp::unreadableOrOddStore_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("departure");
    QTest::addColumn<bool>("economy");
    // A null byte array writes no file at all, unlike an empty one.
    QTest::newRow("missing file") << QByteArray() << "7000"
                                  << "FRA" << true;
    QTest::newRow("garbage") << QByteArray("\x01\xff[[[=\n\0\0zz", 12) << "7000"
                             << "FRA" << true;
    QTest::newRow("wrong types") << QByteArray(
                                        "[ServerSettings]\nPort=abc\nEconomy=x\nDeparture=a, b\n")
                                 << "7000"
                                 << "FRA" << true;
    QTest::newRow("number cut by NUL")
        << QByteArray("[ServerSettings]\nPort=5\\0x\nEconomy=@Variant("
                      "\\0\\0\\0\\x4\\0\\0\\0\\x1\\0\\0\\0\\0)\n")
        << "7000"
        << "FRA" << true;
    // The only row whose values differ from the defaults, showing the file is actually read.
    QTest::newRow("good values") << QByteArray(
                                        "[ServerSettings]\nPort=8080\nEconomy=0\nDeparture=HAM\n")
                                 << "8080"
                                 << "HAM" << false;
}

void TestApp::unreadableOrOddStore()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, port);
    QFETCH(QString, departure);
    QFETCH(bool, economy);
    if (!contents.isNull()) {
        QFile file(m_settings->path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    CQueryDlg *dlg = start();
    QCOMPARE(Edit(dlg, Ctrl::ServerPort), port);
    QCOMPARE(Edit(dlg, Ctrl::Departure), departure);
    QCOMPARE(Checked(dlg, Ctrl::Economy), economy);
    finish();
}

void TestApp::unwritableStoreIsReportedOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("settings path is a folder")
        << "folder" << QString::fromLocal8Bit(strerror(EISDIR));
    QTest::newRow("settings folder is a file")
        << "parent file" << QString::fromLocal8Bit(strerror(ENOTDIR));
    // A full disk: the old file fits, the new one does not.
    QTest::newRow("file size limit") << "size limit" << QString::fromLocal8Bit(strerror(EFBIG));
    QTest::newRow("read-only folder") << "read-only" << QString::fromLocal8Bit(strerror(EACCES));
}

void TestApp::unwritableStoreIsReportedOnce()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    if (fault == QLatin1String("read-only") && geteuid() == 0)
        QSKIP("root writes into a read-only folder");
    // Just below the size limit below, so that the window's keys and the
    // application's five both go beyond it.
    QByteArray before("[ServerSettings]\nAirline1=LH\nMessage9=OLD\nMessage0=");
    // The old file is 4040 bytes in all: the header, X filler and a newline, 56 bytes under the
    // 4096-byte limit.
    before += QByteArray(4040 - before.size() - 1, 'X') + '\n';
    QFile old(m_settings->path());
    QVERIFY(old.open(QIODevice::WriteOnly));
    QCOMPARE(old.write(before), before.size());
    old.close();
    const QString folder = QFileInfo(m_settings->path()).path();
    QString path = m_settings->path();
    CQueryDlg *dlg = start();
    dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("UA"));
    // A 64 KiB history entry makes the new file far larger than the limit.
    dlg->m_aMessageHistory.append(QByteArray(64 * 1024, 'M'));

    std::optional<FileSizeLimit> limit;
    // Each fault is set up after start-up, so the start reads the old file normally and only the
    // writes at close fail.
    if (fault == QLatin1String("folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(folder).mkdir(QFileInfo(path).fileName()));
    } else if (fault == QLatin1String("parent file")) {
        // The old file is renamed to "old", so a path inside "old" has a file where a folder
        // should be.
        path = folder + QStringLiteral("/old/fareprobe.conf");
        QVERIFY(QFile::rename(m_settings->path(), folder + QStringLiteral("/old")));
        SetSettingsFileOverride(path);
    } else if (fault == QLatin1String("size limit")) {
        limit.emplace(4096);
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    finish();
    // Lifted before the checks, so reading the kept file back is not bound by it.
    limit.reset();
    // Write access back, so the temporary folder can be removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // One message, naming the file and the reason, however many steps failed.
    QCOMPARE(m_notes->messages,
             QStringList(QStringLiteral("Die Einstellungen konnten nicht in %1 gespeichert "
                                        "werden: %2")
                             .arg(QDir::toNativeSeparators(path), reason)));
    // Whatever stood there before still does, and nothing half-written is left.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    if (fault == QLatin1String("folder")) {
        QVERIFY(QFileInfo(path).isDir());
        // The folder holds only the directory that took the file's place.
        QCOMPARE(left, QStringList(QFileInfo(path).fileName()));
    } else {
        QFile kept(fault == QLatin1String("parent file") ? folder + QStringLiteral("/old") : path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
        // Only the old file remains; no temporary or partial file is left next to it.
        QCOMPARE(left.size(), 1);
    }
}

void TestApp::placementComesBackAfterRestart_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void TestApp::placementComesBackAfterRestart()
{
    QFETCH(bool, maximised);
    // A rectangle inside the offscreen platform's 800 x 800 screen, so fitting it changes nothing.
    const QRect placed(30, 20, 720, 520);
    CQueryDlg *dlg = start();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    dlg->setGeometry(placed);
    QTRY_COMPARE(dlg->geometry(), placed);
    if (maximised) {
        dlg->showMaximized();
        QTRY_VERIFY(dlg->isMaximized());
    }
    finish();
    {
        QSettings store(m_settings->path(), QSettings::IniFormat);
        QCOMPARE(store.value("Window/X").toInt(), 30);
        QCOMPARE(store.value("Window/Y").toInt(), 20);
        QCOMPARE(store.value("Window/Width").toInt(), 720);
        QCOMPARE(store.value("Window/Height").toInt(), 520);
        // The stored rectangle is the normal geometry, also for a maximised window.
        QCOMPARE(store.value("Window/Maximized").toInt(), int(maximised));
    }
    dlg = start();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QTRY_COMPARE(dlg->isMaximized(), maximised);
    // A window restored maximised still keeps the stored rectangle as its normal geometry.
    QCOMPARE(dlg->normalGeometry(), placed);
    finish();
}

void TestApp::storedPlacement_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QRect>("expected"); // null: nothing restored, the default size
    QTest::addColumn<bool>("maximised");
    const auto window = [](const char *x, const char *y, const char *width, const char *height) {
        return QByteArray("[Window]\nX=") + x + "\nY=" + y + "\nWidth=" + width +
               "\nHeight=" + height + "\n";
    };
    // Drawn for the offscreen platform's screen of 800 x 800 pixels. The
    // platform keeps a window's frame corner on the screen, as a window
    // manager does: a window placed at the screen's corner moves by its
    // 2-pixel frame.
    QTest::newRow("nothing stored") << QByteArray() << QRect() << false;
    QTest::newRow("on the screen")
        << window("50", "40", "700", "500") << QRect(50, 40, 700, 500) << false;
    QTest::newRow("off to the right and below")
        << window("5000", "3000", "700", "500") << QRect(100, 300, 700, 500) << false;
    QTest::newRow("off to the left and above")
        << window("-3000", "-2000", "700", "500") << QRect(2, 2, 700, 500) << false;
    QTest::newRow("larger than the screen")
        << window("10", "10", "3000", "2000") << QRect(2, 2, 800, 800) << false;
    QTest::newRow("smaller than the default size")
        << window("10", "10", "100", "100") << QRect(10, 10, 660, 466) << false;
    QTest::newRow("maximised") << window("50", "40", "700", "500") + "Maximized=1\n"
                               << QRect(50, 40, 700, 500) << true;
    QTest::newRow("maximised is text") << window("50", "40", "700", "500") + "Maximized=yes\n"
                                       << QRect(50, 40, 700, 500) << false;
    QTest::newRow("width is text") << window("50", "40", "wide", "500") << QRect() << false;
    QTest::newRow("height missing")
        << QByteArray("[Window]\nX=50\nY=40\nWidth=700\n") << QRect() << false;
    QTest::newRow("zero width") << window("50", "40", "0", "500") << QRect() << false;
    QTest::newRow("negative height") << window("50", "40", "700", "-500") << QRect() << false;
    QTest::newRow("beyond a million pixels")
        << window("2000000", "40", "700", "500") << QRect() << false;
    QTest::newRow("beyond 32 bits") << window("50", "40", "4294967996", "500") << QRect() << false;
    QTest::newRow("number cut by NUL") << window("50", "40", "700\\0x", "500") << QRect() << false;
    QTest::newRow("binary garbage") << QByteArray("\x01\xff[[[=\n\0\0zz", 12) << QRect() << false;
}

void TestApp::storedPlacement()
{
    QFETCH(QByteArray, contents);
    QFETCH(QRect, expected);
    QFETCH(bool, maximised);
    if (!contents.isNull()) {
        QFile file(m_settings->path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    CQueryDlg *dlg = start();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    // The expected rectangles in the table assume this area.
    QCOMPARE(dlg->screen()->availableGeometry(), QRect(0, 0, 800, 800));
    QTRY_COMPARE(dlg->isMaximized(), maximised);
    if (expected.isNull())
        QCOMPARE(dlg->size(), QSize(660, 466));
    else
        QCOMPARE(dlg->normalGeometry(), expected);
    finish();
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
