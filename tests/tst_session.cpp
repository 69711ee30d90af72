// The server session end to end: the real window against a fixture server on
// a loopback port, checking the bytes on the wire and the list they produce.

#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/widgets.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace {

// A request as "command second-field", a fare query as "command QUERYTYPE=n".
QByteArray Summary(const QByteArray &request)
{
    const QByteArrayList fields = Fields(request);
    if (fields.value(0) == "##STARTQUERY") {
        for (const QByteArray &field : fields) {
            if (field.startsWith("QUERYTYPE="))
                return fields[0] + ' ' + field;
        }
    }
    return fields.value(0) + ' ' + fields.value(1);
}

// Presses a key where the window's focus is, as the keyboard would.
void PressKey(QWidget *window, int key)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key));
}

enum PortAction { SendMessage, FlightQuery, Connect, AnswerOnly, TabIntoList, ModeClick };
enum CloseAction { CloseBox, Escape };
} // namespace

class TestSession : public WindowTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectRefused();
    void closeDuringConnect_data();
    void closeDuringConnect();
    void connectWhileConnectedDropsOldSilently();
    void flightQueryOnTheWire_data();
    void flightQueryOnTheWire();
    void browsingNumbersAndLines();
    void fareAndRemarksOnEmptyList();
    void lineTooLongIsNotSent();
    void consoleTexts_data();
    void consoleTexts();
    void closeConnectionThenSend();
    void noSessionBehavesAsLostConnection();
    void answerSplitAnywhereGivesSameLines();
    void paddingAndTwoAnswersInOneReceive();
    void elapsedShownOnlyAtCompletion();
    void elapsedFormat_data();
    void elapsedFormat();
    void oneLineMinusFiveEnablesNavigation();
    void serverCloseMidFieldListsThePartialField();
    void resetMidAnswerReportsOnceAndStopsReading();
    void queryDuringReceiveIsDroppedWithBeep();
    void historySteps();
    void keysAfterAButton_data();
    void keysAfterAButton();
    void echoKeepsWhatIsTyped_data();
    void echoKeepsWhatIsTyped();
    void portThatDoesNotParse_data();
    void portThatDoesNotParse();

private:
    void connectWindow();
    QStringList lines() const;
    // Two lines in "&Get tariffs on block" mode: "&Next" and "&Previous" enabled.
    void enableBrowsing();
    void answerAndWait(const char *answer);
};

void TestSession::init()
{
    QVERIFY(openWindow(Peer::Fixture, {}, [](CQueryDlg &dlg) {
        dlg.m_bBusiness = 0;
        dlg.m_bFirst = 0;
        dlg.m_nResultMode = 0;
        dlg.m_strCurrency.clear();
    }));
}

void TestSession::cleanup()
{
    closeWindow();
}

void TestSession::connectWindow()
{
    m_dlg->ConnectToServer();
    QVERIFY(m_dlg->m_pSocket && m_dlg->m_pSocket->isConnected());
    QTRY_COMPARE(m_server->connectionCount(), 1);
    QVERIFY(m_notes->messages.isEmpty());
}

QStringList TestSession::lines() const
{
    QStringList out;
    for (qsizetype i = 0; i < m_dlg->m_listResults->count(); ++i)
        out << QString::fromLatin1(m_dlg->m_listResults->text(i));
    return out;
}

void TestSession::connectRefused()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(port));
    QVERIFY(!m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    m_dlg->ConnectToServer();
    QCOMPARE(m_notes->messages, QStringList{"Socket Fehler: 10061"});
    QVERIFY(m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    QCOMPARE(m_saved.m_nSavedPort, qint32(port)); // remembered before the attempt
    m_notes->messages.clear();
    m_dlg->control<CFormEdit>(Ctrl::ServerIP)->setText(QStringLiteral("no-such-host.invalid"));
    m_dlg->ConnectToServer();
    QCOMPARE(m_notes->messages, QStringList{"Socket Fehler: 10022"});
}

void TestSession::closeDuringConnect_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("close box") << int(CloseBox);
    QTest::newRow("Escape") << int(Escape);
}

void TestSession::closeDuringConnect()
{
    QFETCH(int, action);
    FullListenQueue queue;
    QVERIFY2(queue.isFull(), "no connect hangs here");
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(queue.port()));
    m_dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("LH"));
    // The close comes while the connect waits.
    QTimer trigger;
    connect(&trigger, &QTimer::timeout, this, [&] {
        if (!m_dlg->m_pSocket ||
            m_dlg->m_pSocket->socket().state() != QAbstractSocket::ConnectingState)
            return;
        trigger.stop();
        if (action == CloseBox)
            m_dlg->close();
        else
            QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    });
    trigger.start(10);
    QTest::mouseClick(m_dlg->control(Ctrl::Connect), Qt::LeftButton);
    QTRY_VERIFY(m_dlg->isClosed());
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_notes->messages, QStringList());
    const QSettings store(m_settings->path(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/Airline1").toString(), QStringLiteral("LH"));
}

void TestSession::connectWhileConnectedDropsOldSilently()
{
    connectWindow();
    QPointer<QTcpSocket> first = m_server->client();
    m_dlg->ConnectToServer();
    QTRY_COMPARE(m_server->connectionCount(), 2);
    QTRY_VERIFY(!first || first->state() == QAbstractSocket::UnconnectedState ||
                first->bytesAvailable() == 0);
    QTRY_VERIFY(!first || first->state() == QAbstractSocket::UnconnectedState);
    QVERIFY(m_server->requests.isEmpty()); // no close request on the old connection
}

void TestSession::flightQueryOnTheWire_data()
{
    QTest::addColumn<bool>("charter");
    QTest::addColumn<QByteArray>("departure");
    QTest::addColumn<QByteArray>("ojDeparture");
    QTest::addColumn<QByteArray>("supplier");
    QTest::addColumn<QByteArray>("stops1");
    QTest::addColumn<int>("tripType");
    QTest::addColumn<int>("resultMode");
    QTest::addColumn<QByteArray>("echo");
    QTest::newRow("first-run values")
        << false << QByteArray("FRA") << QByteArray() << QByteArray() << QByteArray() << 1 << 0
        << QByteArray("##STARTQUERY~DEPARTURE=FRA~ARRIVAL=NYC~ROUNDTRIP=1~RETURN=1~ECONOMY=1~"
                      "BUSINESS=0~FIRST=0~PASSTYPE=N~RETURNVALUETYPE=1~QUERYTYPE=1~~");
    QTest::newRow("open jaw, supplier, star stops, block mode")
        << false << QByteArray("FRA") << QByteArray("LAX") << QByteArray("ABCDEFG")
        << QByteArray("*1") << 0 << 1
        << QByteArray("##STARTQUERY~DEPARTURE=FRA~INBOUNDDEPARTURE=LAX~ARRIVAL=NYC~ROUNDTRIP=0~"
                      "OPENJAW=1~SUPPLIER=ABC~SUPPLIER=DEF~SUPPLIER=G~RETURN=0~ECONOMY=1~"
                      "BUSINESS=0~FIRST=0~PASSTYPE=N~RETURNVALUETYPE=2~QUERYTYPE=1~~");
    QTest::newRow("charter, no trip type")
        << true << QByteArray("FRA") << QByteArray() << QByteArray("ABC") << QByteArray("1") << -1
        << 0
        << QByteArray("##STARTQUERY~DEPARTURE=FRA~ARRIVAL=NYC~ROUNDTRIP=0~RETURN=0~"
                      "RETURNVALUETYPE=1~QUERYTYPE=2~~");
}

void TestSession::flightQueryOnTheWire()
{
    QFETCH(bool, charter);
    QFETCH(QByteArray, departure);
    QFETCH(QByteArray, ojDeparture);
    QFETCH(QByteArray, supplier);
    QFETCH(QByteArray, stops1);
    QFETCH(int, tripType);
    QFETCH(int, resultMode);
    QFETCH(QByteArray, echo);
    connectWindow();
    m_dlg->m_strDeparture = departure;
    m_dlg->m_strOJDeparture = ojDeparture;
    m_dlg->m_strSupplier = supplier;
    m_dlg->m_strStops1 = stops1;
    m_dlg->m_nTripType = tripType;
    m_dlg->m_nResultMode = resultMode;
    m_dlg->UpdateData(false);
    m_dlg->m_listResults->addLine("old line");
    QTest::mouseClick(m_dlg->control(charter ? Ctrl::CharterQuery : Ctrl::FlightQuery),
                      Qt::LeftButton);
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
    const QByteArray wire = m_server->received();
    QCOMPARE(Tilde(wire.first(echo.size())), echo);
    QCOMPARE(wire.count('\0'), wire.size() - echo.size() + echo.count('~'));
    QCOMPARE(m_dlg->m_strMessage, echo);
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    QVERIFY(!m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    QVERIFY(!m_dlg->control(Ctrl::Next)->isEnabled());
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Stops1)->wireText(), stops1);
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0); // fixed blocks do not await
}

void TestSession::browsingNumbersAndLines()
{
    connectWindow();
    m_dlg->OnFlightQuery();
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
    m_server->take();
    const auto expectBlock = [this](const char *request) {
        QTRY_COMPARE(m_server->received().size(), qsizetype(100));
        QCOMPARE(Fields(m_server->take()), Fields(Nul(request)));
    };
    m_dlg->OnPrevious();
    expectBlock("##GETFAREBLOCK~0~~");
    m_dlg->OnPrevious();
    expectBlock("##GETFAREBLOCK~-1~~");
    m_dlg->OnNext();
    expectBlock("##GETFAREBLOCK~0~~");
    m_dlg->OnFlightQuery();
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
    m_server->take();
    m_dlg->OnNext();
    expectBlock("##GETFAREBLOCK~2~~");
    QCOMPARE(m_dlg->m_strMessage, QByteArray("##GETFAREBLOCK~2~~"));
    m_server->send(Nul("FARE A~4711-2~FARE C~~"));
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    QVERIFY(done.wait());
    m_dlg->m_listResults->setCurrentIndex(m_dlg->m_listResults->model()->index(1, 0));
    m_dlg->OnGetTariff();
    expectBlock("##GETFARE~4711-2~~");
    QCOMPARE(m_dlg->m_strMessage, QByteArray("##GETFARE~4711-2~~"));
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    m_dlg->m_listResults->addLine("4711-2");
    m_dlg->OnRemarks();
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    QCOMPARE(Tilde(m_server->take()).first(38),
             QByteArray("##GETFAREFIELDFROMSET~4711-2~REMARKS~~"));
    m_dlg->OnNext();
    expectBlock("##GETFAREBLOCK~3~~");
}

void TestSession::fareAndRemarksOnEmptyList()
{
    connectWindow();
    m_dlg->OnGetTariff();
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    QCOMPARE(Tilde(m_server->take()).first(12), QByteArray("##GETFARE~~~"));
    QCOMPARE(m_dlg->m_strMessage, QByteArray("##GETFARE~~"));
    m_dlg->OnRemarks();
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    const QByteArray wire = m_server->take();
    QCOMPARE(Tilde(wire.first(31)), QByteArray("##GETFAREFIELDFROMSET~~REMARKS~"));
    QCOMPARE(m_dlg->m_strMessage, QByteArray("##GETFAREFIELDFROMSET~~"));
}

void TestSession::lineTooLongIsNotSent()
{
    connectWindow();
    m_dlg->m_listResults->addLine(QByteArray(89, 'L'));
    m_dlg->m_strMessage = "UNCHANGED";
    m_dlg->UpdateData(false);
    m_dlg->OnGetTariff();
    QCOMPARE(m_notes->messages,
             QStringList{"Die Anfrage ist um 1 Byte zu lang und wurde nicht gesendet."});
    m_dlg->m_listResults->addLine(QByteArray(88, 'L'));
    m_dlg->OnGetTariff();
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    QCOMPARE(Fields(m_server->received()).value(1), QByteArray(88, 'L'));
}

void TestSession::consoleTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("fare block") << "##getfareblock~2~~" << Nul("##GETFAREBLOCK~2~~");
    QTest::newRow("no closing field") << "##X~A" << Nul("##X~A");
    QTest::newRow("backslash zero") << "A\\0B~~" << Nul("A~B~~");
}

void TestSession::consoleTexts()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, wire);
    connectWindow();
    auto *message = m_dlg->control<CFormEdit>(Ctrl::Message);
    message->clear();
    message->setFocus();
    QTest::keyClicks(message, typed);
    QTest::mouseClick(m_dlg->control(Ctrl::SendMessage), Qt::LeftButton);
    QTRY_COMPARE(m_server->received(), wire);
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 1);
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), typed.toUpper().toLatin1());
}

void TestSession::closeConnectionThenSend()
{
    connectWindow();
    QTest::mouseClick(m_dlg->control(Ctrl::CloseConn), Qt::LeftButton);
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
    QCOMPARE(Fields(m_server->received()), QByteArrayList{"##CLOSECONNECTION"});
    QTRY_VERIFY(m_server->clientDisconnected());
    m_dlg->m_strMessage = "##GETFAREBLOCK~2~~";
    m_dlg->UpdateData(false);
    m_dlg->OnSendMessage();
    m_dlg->OnNext();
    QCOMPARE(m_notes->messages, QStringList(2, kLostConnection));
}

void TestSession::noSessionBehavesAsLostConnection()
{
    m_dlg->m_listResults->addLine("x");
    m_dlg->OnFlightQuery();
    QCOMPARE(m_notes->messages, QStringList{kLostConnection});
    QVERIFY(m_dlg->m_strMessage.startsWith("##STARTQUERY~DEPARTURE=FRA~"));
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    m_dlg->m_strMessage = "HELLO~~";
    m_dlg->UpdateData(false);
    m_dlg->OnSendMessage();
    QCOMPARE(m_notes->messages.size(), 2);
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), QByteArray("HELLO~~"));
    m_dlg->OnCloseConnection(); // nothing to close: no message, no crash
    QCOMPARE(m_notes->messages.size(), 2);
}

void TestSession::answerSplitAnywhereGivesSameLines()
{
    connectWindow();
    const QByteArray answer = Nul("FARE 1\t@LH~FARE 2~\xe4\xff~~");
    const QStringList expected{"FARE 1\t@LH", "FARE 2", QString::fromLatin1("\xe4\xff")};
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    for (qsizetype cut = 0; cut <= answer.size(); ++cut) {
        m_dlg->m_listResults->resetContent();
        m_server->send(answer.first(cut));
        m_server->send(answer.sliced(cut));
        QTRY_COMPARE(done.size(), int(cut) + 1);
        QCOMPARE(lines(), expected);
    }
    m_dlg->m_listResults->resetContent();
    m_server->sendBytewise(answer);
    QTRY_COMPARE(done.size(), int(answer.size()) + 2);
    QCOMPARE(lines(), expected);
}

void TestSession::paddingAndTwoAnswersInOneReceive()
{
    connectWindow();
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    m_server->send(Nul("~~~~A~B~~~~~C~~"));
    QTRY_COMPARE(done.size(), 2);
    QCOMPARE(lines(), (QStringList{"A", "B", "C"}));
}

void TestSession::elapsedShownOnlyAtCompletion()
{
    connectWindow();
    m_dlg->m_strMessage = "##PING~~";
    m_dlg->UpdateData(false);
    m_dlg->OnSendMessage();
    auto *elapsed = m_dlg->control<CFormEdit>(Ctrl::Elapsed);
    m_server->send(Nul("LINE~"));
    QTRY_COMPARE(m_dlg->m_listResults->count(), qsizetype(1));
    QCOMPARE(elapsed->text(), QString());
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 1);
    // Whatever is typed elsewhere survives the completion.
    m_dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("LH"));
    m_server->send(Nul("~"));
    QTRY_COMPARE(elapsed->text(), QStringLiteral("00:00:00"));
    QVERIFY(elapsed->toolTip().endsWith(QLatin1String(" ms")));
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Airline1)->text(), QStringLiteral("LH"));
}

void TestSession::elapsedFormat_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("65 s") << qint64(65000) << "00:01:05";
    QTest::newRow("1 h 1 min 5 s") << qint64(3665000) << "01:01:05";
    QTest::newRow("a day and 5 s") << qint64(86405000) << "00:00:05";
    QTest::newRow("under a second") << qint64(999) << "00:00:00";
    QTest::newRow("negative") << qint64(-5000) << "00:00:00";
}

void TestSession::elapsedFormat()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(FormatElapsed(ms), text);
}

void TestSession::oneLineMinusFiveEnablesNavigation()
{
    connectWindow();
    m_dlg->m_nResultMode = 1;
    m_dlg->UpdateData(false);
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    m_server->send(Nul("BLOCK 1 OF 3-5~~"));
    QVERIFY(done.wait());
    QVERIFY(m_dlg->control(Ctrl::Next)->isEnabled());
    QVERIFY(m_dlg->control(Ctrl::Previous)->isEnabled());
    QVERIFY(m_dlg->control(Ctrl::FlightQuery)->isEnabled());
}

void TestSession::serverCloseMidFieldListsThePartialField()
{
    connectWindow();
    m_dlg->m_strMessage = "##PING~~";
    m_dlg->UpdateData(false);
    m_dlg->OnSendMessage();
    m_server->send(Nul("WHOLE~HAL"));
    m_server->closeClean();
    QTRY_COMPARE(lines(), (QStringList{"WHOLE", "HAL"}));
    QTRY_COMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QVERIFY(m_notes->messages.isEmpty());
}

void TestSession::resetMidAnswerReportsOnceAndStopsReading()
{
    connectWindow();
    m_server->send(Nul("ONE~TW"));
    QTRY_COMPARE(m_dlg->m_listResults->count(), qsizetype(1));
    m_server->reset();
    QTRY_COMPARE(m_notes->messages, QStringList{kLostConnection});
    QCOMPARE(lines(), (QStringList{"ONE", "TW"}));
    QCOMPARE(m_dlg->m_pSocket->m_bReading, 1); // this session reads nothing more
    // A new Connect works afterwards.
    m_dlg->ConnectToServer();
    QTRY_COMPARE(m_server->connectionCount(), 2);
    m_dlg->m_listResults->resetContent();
    m_server->send(Nul("AGAIN~~"));
    QTRY_COMPARE(lines(), QStringList{"AGAIN"});
}

void TestSession::queryDuringReceiveIsDroppedWithBeep()
{
    connectWindow();
    m_dlg->m_pSocket->m_bInReceive = 1; // as inside a modal box of the receive path
    m_dlg->OnFlightQuery();
    QCOMPARE(m_notes->beeps, 1);
    m_dlg->m_pSocket->m_bInReceive = 0;
    m_dlg->OnFlightQuery();
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
}

void TestSession::historySteps()
{
    connectWindow();
    m_dlg->m_aMessageHistory = CStringArray(10);
    m_dlg->m_nHistoryIndex = 9;
    const auto send = [this](const QByteArray &text) {
        m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText(text);
        m_dlg->OnSendMessage();
    };
    send("A~~");
    send("A~~");
    QCOMPARE(m_dlg->m_aMessageHistory.size(), qsizetype(11));
    send("B~~");
    QCOMPARE(m_dlg->m_nHistoryIndex, 11);
    m_dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("TYPED"));
    m_dlg->OnHistorySpin(-1);
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->wireText(), QByteArray("A~~"));
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Airline1)->text(), QStringLiteral("TYPED"));
    m_dlg->OnSendMessage(); // resent from an older position: appended again
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), QByteArray("A~~"));
    QCOMPARE(m_dlg->m_nHistoryIndex, 12);
    m_dlg->OnHistorySpin(+1);
    QCOMPARE(m_notes->beeps, 1);
    QCOMPARE(m_dlg->m_nHistoryIndex, 12);
    for (int i = 0; i < 12; ++i)
        m_dlg->OnHistorySpin(-1);
    QCOMPARE(m_dlg->m_nHistoryIndex, 0);
    QCOMPARE(m_notes->beeps, 1);
    m_dlg->OnHistorySpin(-1);
    QCOMPARE(m_notes->beeps, 2);
    QCOMPARE(m_dlg->m_nHistoryIndex, 0);
    // Sending the newest entry's text from an older position adds nothing.
    m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText("A~~");
    m_dlg->OnSendMessage();
    QCOMPARE(m_dlg->m_nHistoryIndex, 0);
    QCOMPARE(m_dlg->m_aMessageHistory.size(), qsizetype(13));
}

void TestSession::enableBrowsing()
{
    m_dlg->m_nResultMode = 1;
    m_dlg->UpdateData(false);
    m_dlg->m_listResults->addLine("4711-2");
    m_dlg->m_listResults->addLine("4711-3");
    m_dlg->UpdateNavigationButtons();
    QVERIFY(m_dlg->control(Ctrl::Next)->isEnabled());
}

void TestSession::answerAndWait(const char *answer)
{
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    m_server->send(Nul(answer));
    QVERIFY(done.wait());
}

void TestSession::keysAfterAButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("keyWhileWaiting"); // 0: none
    QTest::addColumn<QList<int>>("keysAfter");
    QTest::addColumn<QByteArrayList>("requests");
    const QByteArray flight = "##STARTQUERY QUERYTYPE=1";
    const QByteArray charter = "##STARTQUERY QUERYTYPE=2";
    QTest::newRow("flight query, Return while disabled and after")
        << int(Ctrl::FlightQuery) << int(Qt::Key_Return) << QList<int>{Qt::Key_Return}
        << QByteArrayList{flight, flight};
    QTest::newRow("flight query, Space while disabled and after")
        << int(Ctrl::FlightQuery) << int(Qt::Key_Space) << QList<int>{Qt::Key_Space}
        << QByteArrayList{flight, flight};
    QTest::newRow("charter query, Return")
        << int(Ctrl::CharterQuery) << 0 << QList<int>{Qt::Key_Return}
        << QByteArrayList{charter, flight};
    QTest::newRow("next, Return") << int(Ctrl::Next) << 0 << QList<int>{Qt::Key_Return}
                                  << QByteArrayList{"##GETFAREBLOCK 2", flight};
    QTest::newRow("previous, Return") << int(Ctrl::Previous) << 0 << QList<int>{Qt::Key_Return}
                                      << QByteArrayList{"##GETFAREBLOCK 0", flight};
    QTest::newRow("next, Space then Return")
        << int(Ctrl::Next) << 0 << QList<int>{Qt::Key_Space, Qt::Key_Return}
        << QByteArrayList{"##GETFAREBLOCK 2", flight};
    QTest::newRow("connect, Return")
        << int(Ctrl::Connect) << 0 << QList<int>{Qt::Key_Return} << QByteArrayList{flight};
}

void TestSession::keysAfterAButton()
{
    QFETCH(int, button);
    QFETCH(int, keyWhileWaiting);
    QFETCH(QList<int>, keysAfter);
    QFETCH(QByteArrayList, requests);
    connectWindow();
    enableBrowsing();
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    QTest::mouseClick(m_dlg->control(button), Qt::LeftButton);
    if (keyWhileWaiting != 0)
        PressKey(m_dlg.get(), keyWhileWaiting);
    if (button != Ctrl::Connect) {
        QTRY_VERIFY(!m_server->requests.isEmpty());
        // One line: "&Next" and "&Previous" go off with the answer.
        answerAndWait("X~~");
        QVERIFY(!m_dlg->control(Ctrl::Next)->isEnabled());
    }
    for (const int key : std::as_const(keysAfter))
        PressKey(m_dlg.get(), key);
    // Requests arrive in order: one sent by a stray key comes before the last.
    QTRY_COMPARE(m_server->requests.size(), requests.size());
    QByteArrayList seen;
    for (const QByteArray &request : std::as_const(m_server->requests))
        seen << Summary(request);
    QCOMPARE(seen, requests);
}

void TestSession::echoKeepsWhatIsTyped_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("echo");
    QTest::newRow("next") << int(Ctrl::Next) << QByteArray("##GETFAREBLOCK~2~~");
    QTest::newRow("previous") << int(Ctrl::Previous) << QByteArray("##GETFAREBLOCK~0~~");
    QTest::newRow("get tariff") << int(Ctrl::GetTariff) << QByteArray("##GETFARE~4711-2~~");
    QTest::newRow("remarks") << int(Ctrl::Remarks)
                             << QByteArray("##GETFAREFIELDFROMSET~4711-2~REMARKS~~");
}

void TestSession::echoKeepsWhatIsTyped()
{
    QFETCH(int, button);
    QFETCH(QByteArray, echo);
    connectWindow();
    enableBrowsing();
    auto *airline = m_dlg->control<CFormEdit>(Ctrl::Airline1);
    airline->setFocus();
    QTest::keyClicks(airline, QStringLiteral("lh"));
    QTest::mouseClick(m_dlg->control(button), Qt::LeftButton);
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    QByteArray wire = Nul(echo.constData());
    wire.resize(100, '\0');
    QCOMPARE(m_server->received(), wire);
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->wireText(), echo);
    QCOMPARE(airline->text(), QStringLiteral("LH"));
    QCOMPARE(m_dlg->m_strAirline1, QByteArray()); // no exchange: taken by the next one
}

void TestSession::portThatDoesNotParse_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("sent");  // empty: nothing
    QTest::addColumn<QByteArray>("field"); // the message field at the end
    QTest::addColumn<int>("warnings");
    QTest::newRow("send message: the previous message goes, the field keeps its text")
        << int(SendMessage) << QByteArray("##PREV~~") << QByteArray("##OLDMSG~~") << 1;
    QTest::newRow("flight query: one warning")
        << int(FlightQuery) << QByteArray("##STARTQUERY QUERYTYPE=1")
        << QByteArray("##STARTQUERY~DEPARTURE=FRA~ARRIVAL=NYC~ROUNDTRIP=1~RETURN=1~ECONOMY=1~"
                      "BUSINESS=0~FIRST=0~PASSTYPE=N~RETURNVALUETYPE=1~QUERYTYPE=1~~")
        << 1;
    QTest::newRow("connect: one warning")
        << int(Connect) << QByteArray() << QByteArray("##OLDMSG~~") << 1;
    QTest::newRow("answer completion: none")
        << int(AnswerOnly) << QByteArray() << QByteArray("##OLDMSG~~") << 0;
    QTest::newRow("tab into the list: none")
        << int(TabIntoList) << QByteArray() << QByteArray("##OLDMSG~~") << 0;
    QTest::newRow("result mode click: none")
        << int(ModeClick) << QByteArray() << QByteArray("##OLDMSG~~") << 0;
}

void TestSession::portThatDoesNotParse()
{
    QFETCH(int, action);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, field);
    QFETCH(int, warnings);
    connectWindow();
    m_dlg->m_strMessage = "##PREV~~";
    m_dlg->UpdateData(false);
    m_dlg->m_listResults->addLine("A");
    m_dlg->m_listResults->addLine("B");
    m_dlg->m_listResults->flushAndUpdate();
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    m_dlg->control<CFormEdit>(Ctrl::Message)->setText(QStringLiteral("##OLDMSG~~"));
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->clear();
    switch (action) {
    case SendMessage:
        QTest::mouseClick(m_dlg->control(Ctrl::SendMessage), Qt::LeftButton);
        break;
    case FlightQuery:
        QTest::mouseClick(m_dlg->control(Ctrl::FlightQuery), Qt::LeftButton);
        break;
    case Connect:
        QTest::mouseClick(m_dlg->control(Ctrl::Connect), Qt::LeftButton);
        QTRY_COMPARE(m_server->connectionCount(), 2); // the port of the last exchange
        break;
    case TabIntoList:
        m_dlg->control(Ctrl::SendMessage)->setFocus();
        QTest::keyClick(m_dlg->control(Ctrl::SendMessage), Qt::Key_Tab);
        QTRY_VERIFY(m_dlg->m_listResults->hasFocus());
        break;
    case ModeClick:
        QTest::mouseClick(m_dlg->control(Ctrl::TariffsOnBlock), Qt::LeftButton, {}, QPoint(5, 5));
        break;
    }
    if (!sent.isEmpty()) {
        QTRY_COMPARE(m_server->requests.size(), qsizetype(1));
        const QByteArray request = m_server->requests.constFirst();
        QCOMPARE(sent.startsWith("##STARTQUERY") ? Summary(request) : Tilde(request), sent);
    }
    answerAndWait("ANSWER~~");
    QCOMPARE(
        m_notes->messages,
        QStringList(warnings, QStringLiteral("Geben Sie bitte eine positive ganze Zahl ein.")));
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->wireText(), field);
    if (action == SendMessage)
        QCOMPARE(m_dlg->m_aMessageHistory.constLast(), QByteArray("##PREV~~"));
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
