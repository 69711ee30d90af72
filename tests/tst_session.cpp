// The server session end to end: the real window against a fixture server on
// a loopback port, checking the bytes on the wire and the list they produce.

#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/bookingparamdlg.h"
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
#include <QWheelEvent>

using namespace testsupport;

namespace {

// A request as "command second-field", a fare query as "command QUERYTYPE=n".
QByteArray Summary(const QByteArray &request)
{
    // Splits the request into fields. A start query without any QUERYTYPE= field falls through to
    // the general summary below.
    const QByteArrayList fields = Fields(request);
    if (fields.value(0) == "##STARTQUERY") {
        for (const QByteArray &field : fields) {
            if (field.startsWith("QUERYTYPE="))
                return fields[0] + ' ' + field;
        }
    }
    // For example, "##GETFAREBLOCK~2~~" gives "##GETFAREBLOCK 2", and a one-field request gives
    // only its command, such as "##CLOSECONNECTION". An empty request gives an empty summary,
    // because value(0) returns an empty array.
    return fields.size() > 1 ? fields[0] + ' ' + fields[1] : fields.value(0);
}

// Presses a key where the window's focus is, as the keyboard would.
void PressKey(QWidget *window, int key)
{
    // Falls back to the window itself when no child has the focus. This happens after a pressed
    // button turns disabled, and the key then reaches the window's own handling.
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key));
}

// Gives target the focus as the keyboard does: Tab from the control before it.
void TabTo(QWidget *target)
{
    // Walks back past hidden, disabled and non-tabbable widgets to the nearest one Tab can start
    // from, so the Tab below moves the focus straight on to target.
    QWidget *before = target->previousInFocusChain();
    while (!before->isVisible() || !before->isEnabled() || !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    // The focus is set first so that the Tab key click starts from that widget.
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
}

// The step silentExchangesDoNotWarn takes before the answer arrives: none, a Tab into the result
// list, or a click on the block-mode control.
enum SilentAction { AnswerOnly, TabIntoList, ModeClick };
// Up moves to older history entries and Down to newer ones, as historySpinInput expects. Key,
// arrow click and wheel are the three ways of giving that input.
enum HistoryInput { KeyUp, KeyDown, ClickUp, ClickDown, WheelUp, WheelDown };
// How closeDuringConnect closes the window while the connect is still waiting.
enum CloseAction { CloseBox, Escape };
} // namespace

// Each private slot is a Qt Test function, and every one runs on a fresh window because Qt Test
// calls init before it and cleanup after it. A slot with a _data partner runs once per row that
// the partner adds. The fixture members m_dlg, m_server, m_notes, m_saved and m_settings come from
// WindowTest.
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
    void historySpinInput_data();
    void historySpinInput();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void returnWhereNoButtonHasTheFocus_data();
    void returnWhereNoButtonHasTheFocus();
    void keysAfterAButton_data();
    void keysAfterAButton();
    void echoKeepsWhatIsTyped_data();
    void echoKeepsWhatIsTyped();
    void refusedPortSendsNothing_data();
    void refusedPortSendsNothing();
    void silentExchangesDoNotWarn_data();
    void silentExchangesDoNotWarn();

private:
    // Connects to the fixture server and requires exactly one accepted connection and no message
    // box. Most tests start from this state.
    void connectWindow();
    QStringList lines() const;
    // Two lines in "&Get tariffs on block" mode: "&Next" and "&Previous" enabled.
    void enableBrowsing();
    // Sends one answer in NUL form and blocks until the window signals that the answer is
    // complete.
    void answerAndWait(const char *answer);
    // Needed before key and wheel input, which go only to the active window.
    void activateWindow();
    // Sends text from the console and expects it to arrive as the server's
    // first request on the first connection: nothing went out before it.
    void expectOnlyThisSent(const QByteArray &text);
    // Steps the history with the arrows of the up-down control.
    void stepHistory(HistoryInput input);
};

// Clears the business and first flags, the result mode and the currency. The expected echoes in
// flightQueryOnTheWire rely on this, for example "BUSINESS=0~FIRST=0" and "RETURNVALUETYPE=1" for
// result mode 0.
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
    // Drops the booking dialog answer that returnPressesTheFocusedButton sets, so it cannot carry
    // over into a later test, and then closes the window.
    SetBookingDialogAnswer({});
    closeWindow();
}

void TestSession::connectWindow()
{
    // The client side is checked as connected right after the call. The server side counts the
    // accepted connection only through its event loop, hence the QTRY wait.
    m_dlg->ConnectToServer();
    QVERIFY(m_dlg->m_pSocket && m_dlg->m_pSocket->isConnected());
    QTRY_COMPARE(m_server->connectionCount(), 1);
    QVERIFY(m_notes->messages.isEmpty());
}

QStringList TestSession::lines() const
{
    // Reads the result list back as Latin-1 text, one string per line, in list order.
    QStringList out;
    for (qsizetype i = 0; i < m_dlg->m_listResults->count(); ++i)
        out << QString::fromLatin1(m_dlg->m_listResults->text(i));
    return out;
}

void TestSession::connectRefused()
{
    // Port 0 lets the system pick a free port. Closing the listener afterwards leaves a port on
    // which any connect is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(port));
    // "Flight &query" is off before the first attempt, and a failed attempt turns it on.
    QVERIFY(!m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    m_dlg->ConnectToServer();
    QCOMPARE(m_notes->messages, QStringList{"Socket Fehler: 10061"});
    QVERIFY(m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    QCOMPARE(m_saved.m_nSavedPort, qint32(port)); // remembered before the attempt
    m_notes->messages.clear();
    // A name under the .invalid domain cannot resolve. The window then reports a different error
    // code than it does for the refused port.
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
    // A listener with a full backlog leaves a connect to its port pending. The trigger below needs
    // the socket to sit in ConnectingState.
    FullListenQueue queue;
    QVERIFY2(queue.isFull(), "no connect hangs here");
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(queue.port()));
    m_dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("LH"));
    // The close comes while the connect waits.
    QTimer trigger;
    // Polls every 10 ms and acts only once the socket is still connecting. The timer then stops
    // itself so that the close happens exactly once.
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
    // The timer fires while the connect started by this click is still pending.
    QTest::mouseClick(m_dlg->control(Ctrl::Connect), Qt::LeftButton);
    QTRY_VERIFY(m_dlg->isClosed());
    QVERIFY(!m_dlg->isVisible());
    // Closing during the connect reports no socket error.
    QCOMPARE(m_notes->messages, QStringList());
    // Reads the INI store the window writes to. The Airline1 value typed before the close shows
    // the settings were saved anyway.
    const QSettings store(m_settings->path(), QSettings::IniFormat);
    QCOMPARE(store.value("ServerSettings/Airline1").toString(), QStringLiteral("LH"));
}

void TestSession::connectWhileConnectedDropsOldSilently()
{
    connectWindow();
    // QPointer turns null if the server side deletes the old socket, and the checks below accept
    // that case.
    QPointer<QTcpSocket> first = m_server->client();
    m_dlg->ConnectToServer();
    QTRY_COMPARE(m_server->connectionCount(), 2);
    // First waits until the old connection is closed or has nothing left to read, then until it is
    // fully unconnected.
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
    // Trip type 1 gives "ROUNDTRIP=1~RETURN=1", and result mode 0 gives "RETURNVALUETYPE=1".
    QTest::newRow("first-run values")
        << false << QByteArray("FRA") << QByteArray() << QByteArray() << QByteArray() << 1 << 0
        << QByteArray("##STARTQUERY~DEPARTURE=FRA~ARRIVAL=NYC~ROUNDTRIP=1~RETURN=1~ECONOMY=1~"
                      "BUSINESS=0~FIRST=0~PASSTYPE=N~RETURNVALUETYPE=1~QUERYTYPE=1~~");
    // An inbound departure adds INBOUNDDEPARTURE and OPENJAW=1. The supplier "ABCDEFG" is cut into
    // three-letter SUPPLIER fields ABC, DEF and G, and result mode 1 gives RETURNVALUETYPE=2. The
    // star stops value does not appear in the request.
    QTest::newRow("open jaw, supplier, star stops, block mode")
        << false << QByteArray("FRA") << QByteArray("LAX") << QByteArray("ABCDEFG")
        << QByteArray("*1") << 0 << 1
        << QByteArray("##STARTQUERY~DEPARTURE=FRA~INBOUNDDEPARTURE=LAX~ARRIVAL=NYC~ROUNDTRIP=0~"
                      "OPENJAW=1~SUPPLIER=ABC~SUPPLIER=DEF~SUPPLIER=G~RETURN=0~ECONOMY=1~"
                      "BUSINESS=0~FIRST=0~PASSTYPE=N~RETURNVALUETYPE=2~QUERYTYPE=1~~");
    // A charter request carries QUERYTYPE=2 and none of the class or PASSTYPE fields. Trip type -1
    // gives ROUNDTRIP=0 and RETURN=0, and neither the supplier nor the stops appear.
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
    // The members are pushed into the controls before the click, because the click takes its
    // values from the window.
    m_dlg->UpdateData(false);
    m_dlg->m_listResults->addLine("old line");
    QTest::mouseClick(m_dlg->control(charter ? Ctrl::CharterQuery : Ctrl::FlightQuery),
                      Qt::LeftButton);
    // A query goes out as one block of exactly 8192 bytes.
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
    const QByteArray wire = m_server->received();
    QCOMPARE(Tilde(wire.first(echo.size())), echo);
    QCOMPARE(wire.count('\0'), wire.size() - echo.size() + echo.count('~'));
    QCOMPARE(m_dlg->m_strMessage, echo);
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    // While the answer is pending, the query button and "&Next" stay off.
    QVERIFY(!m_dlg->control(Ctrl::FlightQuery)->isEnabled());
    QVERIFY(!m_dlg->control(Ctrl::Next)->isEnabled());
    // The Stops1 control keeps the typed text as it was, including a leading "*".
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Stops1)->wireText(), stops1);
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0); // fixed blocks do not await
}

void TestSession::browsingNumbersAndLines()
{
    connectWindow();
    m_dlg->OnFlightQuery();
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
    // take() empties the received buffer, so each expectBlock sees only the next 100-byte request.
    m_server->take();
    const auto expectBlock = [this](const char *request) {
        QTRY_COMPARE(m_server->received().size(), qsizetype(100));
        QCOMPARE(Fields(m_server->take()), Fields(Nul(request)));
    };
    // A new query starts at block 1, and there is no lower bound. Previous gives 0 and then -1,
    // and Next goes back to 0. After the second query, Next gives 2.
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
    // Three answer lines, with "4711-2" in row 1.
    m_server->send(Nul("FARE A~4711-2~FARE C~~"));
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    QVERIFY(done.wait());
    // Selecting row 1 makes that line's text the key of the ##GETFARE request.
    m_dlg->m_listResults->setCurrentIndex(m_dlg->m_listResults->model()->index(1, 0));
    m_dlg->OnGetTariff();
    expectBlock("##GETFARE~4711-2~~");
    QCOMPARE(m_dlg->m_strMessage, QByteArray("##GETFARE~4711-2~~"));
    // A ##GETFARE request clears the result list.
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    m_dlg->m_listResults->addLine("4711-2");
    m_dlg->OnRemarks();
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    // The remarks request is longer than its first 38 bytes, which are compared in tilde form.
    QCOMPARE(Tilde(m_server->take()).first(38),
             QByteArray("##GETFAREFIELDFROMSET~4711-2~REMARKS~~"));
    // Neither the fare nor the remarks request moved the block counter: Next goes on from 2 to 3.
    m_dlg->OnNext();
    expectBlock("##GETFAREBLOCK~3~~");
}

void TestSession::fareAndRemarksOnEmptyList()
{
    connectWindow();
    m_dlg->OnGetTariff();
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    // With an empty list, the key field goes out empty. The 12th compared byte is already NUL
    // padding.
    QCOMPARE(Tilde(m_server->take()).first(12), QByteArray("##GETFARE~~~"));
    QCOMPARE(m_dlg->m_strMessage, QByteArray("##GETFARE~~"));
    m_dlg->OnRemarks();
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    const QByteArray wire = m_server->take();
    // On the wire the empty key is followed by REMARKS, but the echo in m_strMessage stops after
    // the empty key.
    QCOMPARE(Tilde(wire.first(31)), QByteArray("##GETFAREFIELDFROMSET~~REMARKS~"));
    QCOMPARE(m_dlg->m_strMessage, QByteArray("##GETFAREFIELDFROMSET~~"));
}

void TestSession::lineTooLongIsNotSent()
{
    connectWindow();
    // "##GETFARE~" plus the line plus "~~" must fit the 100-byte block. For 89 bytes that is 10 +
    // 89 + 2 = 101, one byte over, so nothing is sent and the message box names the 1 byte. For 88
    // bytes the total is exactly 100.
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
    // Typed lower case goes out in upper case. A text without the closing field goes out as typed,
    // and a typed backslash-zero becomes a NUL.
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
    // A console send is not padded to a fixed block: the bytes received equal the converted text
    // exactly.
    QTRY_COMPARE(m_server->received(), wire);
    // Unlike the fixed blocks, a console send waits for a reply.
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 1);
    // The history stores the upper-cased text as typed, with the backslash-zero still in it.
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), typed.toUpper().toLatin1());
}

void TestSession::closeConnectionThenSend()
{
    connectWindow();
    QTest::mouseClick(m_dlg->control(Ctrl::CloseConn), Qt::LeftButton);
    // Closing sends one 8192-byte block whose only field is ##CLOSECONNECTION, and then the
    // connection goes down.
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
    QCOMPARE(Fields(m_server->received()), QByteArrayList{"##CLOSECONNECTION"});
    QTRY_VERIFY(m_server->clientDisconnected());
    m_dlg->m_strMessage = "##GETFAREBLOCK~2~~";
    m_dlg->UpdateData(false);
    // After the close, both a console send and "&Next" report the lost connection, once each.
    m_dlg->OnSendMessage();
    m_dlg->OnNext();
    QCOMPARE(m_notes->messages, QStringList(2, kLostConnection));
}

void TestSession::noSessionBehavesAsLostConnection()
{
    // No connect at all. The query is still built into m_strMessage and the list is still cleared,
    // but the send reports the lost connection.
    m_dlg->m_listResults->addLine("x");
    m_dlg->OnFlightQuery();
    QCOMPARE(m_notes->messages, QStringList{kLostConnection});
    QVERIFY(m_dlg->m_strMessage.startsWith("##STARTQUERY~DEPARTURE=FRA~"));
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    m_dlg->m_strMessage = "HELLO~~";
    m_dlg->UpdateData(false);
    m_dlg->OnSendMessage();
    QCOMPARE(m_notes->messages.size(), 2);
    // A console send without a connection is still added to the history.
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), QByteArray("HELLO~~"));
    m_dlg->OnCloseConnection(); // nothing to close: no message, no crash
    QCOMPARE(m_notes->messages.size(), 2);
}

void TestSession::answerSplitAnywhereGivesSameLines()
{
    connectWindow();
    // The last line holds two high bytes, which must come back as Latin-1 characters.
    const QByteArray answer = Nul("FARE 1\t@LH~FARE 2~\xe4\xff~~");
    const QStringList expected{"FARE 1\t@LH", "FARE 2", QString::fromLatin1("\xe4\xff")};
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    // Every cut from 0 to the full size is tried, including an empty first or last piece. Each
    // round must complete exactly once: after round cut, the spy holds cut + 1 signals.
    for (qsizetype cut = 0; cut <= answer.size(); ++cut) {
        m_dlg->m_listResults->resetContent();
        m_server->send(answer.first(cut));
        m_server->send(answer.sliced(cut));
        QTRY_COMPARE(done.size(), int(cut) + 1);
        QCOMPARE(lines(), expected);
    }
    m_dlg->m_listResults->resetContent();
    // Byte by byte is one more round, so an answer of n bytes ends with n + 1 + 1 signals in
    // total.
    m_server->sendBytewise(answer);
    QTRY_COMPARE(done.size(), int(answer.size()) + 2);
    QCOMPARE(lines(), expected);
}

void TestSession::paddingAndTwoAnswersInOneReceive()
{
    connectWindow();
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    // The leading "~~~~" is skipped as padding. "A~B~~" ends the first answer, and the "~~~"
    // before "C~~" is skipped again. The list is not reset between the two answers, so three lines
    // and no empty ones remain.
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
    // A line without the terminating field is listed, but the answer is not complete: the elapsed
    // field stays empty and the window still waits.
    m_server->send(Nul("LINE~"));
    QTRY_COMPARE(m_dlg->m_listResults->count(), qsizetype(1));
    QCOMPARE(elapsed->text(), QString());
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 1);
    // Whatever is typed elsewhere survives the completion.
    m_dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("LH"));
    // The single "~" completes "LINE~~". Elapsed time is shown as hh:mm:ss, with the milliseconds
    // in the tooltip.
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
    // Hours wrap at a day, so 86405000 ms (24 h and 5 s) shows as 00:00:05. Parts of a second are
    // dropped, and negative times show as zero.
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
    // In block mode (result mode 1), a single answer line whose text ends in "-5" turns "&Next",
    // "&Previous" and the query button on. A plain single line such as "X~~" turns the two
    // navigation buttons off.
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
    // After a clean close in the middle of a field, the partial "HAL" is still listed, the wait
    // ends, and no message box appears.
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
    // The reset comes after the half-received "TW". It gives exactly one lost-connection message
    // and keeps the partial line.
    m_server->reset();
    QTRY_COMPARE(m_notes->messages, QStringList{kLostConnection});
    QCOMPARE(lines(), (QStringList{"ONE", "TW"}));
    QCOMPARE(m_dlg->m_pSocket->m_bReading, 1); // this session reads nothing more
    // A new Connect works afterwards.
    m_dlg->ConnectToServer();
    // A second Connect gives a new connection, and answers sent on it are read again.
    QTRY_COMPARE(m_server->connectionCount(), 2);
    m_dlg->m_listResults->resetContent();
    m_server->send(Nul("AGAIN~~"));
    QTRY_COMPARE(lines(), QStringList{"AGAIN"});
}

void TestSession::queryDuringReceiveIsDroppedWithBeep()
{
    connectWindow();
    // A query while the receive path is active is dropped with one beep. Once the flag is clear,
    // the same query goes out.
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
    // Ten empty entries with the index on the last one, so the index arithmetic below starts at 9.
    m_dlg->m_aMessageHistory = CStringArray(10);
    m_dlg->m_nHistoryIndex = 9;
    const auto send = [this](const QByteArray &text) {
        m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText(text);
        m_dlg->OnSendMessage();
    };
    // A send equal to the newest entry is not added again: the size goes from 10 to 11, not 12.
    // After "B~~" there are 12 entries, and the index points at the newest one, 11.
    send("A~~");
    send("A~~");
    QCOMPARE(m_dlg->m_aMessageHistory.size(), qsizetype(11));
    send("B~~");
    QCOMPARE(m_dlg->m_nHistoryIndex, 11);
    m_dlg->control<CFormEdit>(Ctrl::Airline1)->setText(QStringLiteral("TYPED"));
    // Stepping up shows entry 10 ("A~~") in the message field only. The text typed in another
    // field stays.
    stepHistory(KeyUp);
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->wireText(), QByteArray("A~~"));
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Airline1)->text(), QStringLiteral("TYPED"));
    // A send from an older position is appended even when the text repeats, so the size becomes 13
    // and the index 12.
    m_dlg->OnSendMessage(); // resent from an older position: appended again
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), QByteArray("A~~"));
    QCOMPARE(m_dlg->m_nHistoryIndex, 12);
    // Down at the newest entry beeps and leaves the index unchanged.
    stepHistory(KeyDown);
    QCOMPARE(m_notes->beeps, 1);
    QCOMPARE(m_dlg->m_nHistoryIndex, 12);
    // Twelve steps from 12 reach 0 without a beep. One more step beeps and stays at 0.
    for (int i = 0; i < 12; ++i)
        stepHistory(KeyUp);
    QCOMPARE(m_dlg->m_nHistoryIndex, 0);
    QCOMPARE(m_notes->beeps, 1);
    stepHistory(KeyUp);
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
    // The spy exists before the send, so a completion that arrives at once is not missed.
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    m_server->send(Nul(answer));
    QVERIFY(done.wait());
}

void TestSession::stepHistory(HistoryInput input)
{
    auto *spin = m_dlg->control<CHistorySpin>(Ctrl::HistorySpin);
    // The spin's arrows are child widgets named "up" and "down".
    auto *arrow = spin->findChild<QWidget *>(
        input == KeyUp || input == ClickUp || input == WheelUp ? "up" : "down");
    switch (input) {
    case KeyUp:
    case KeyDown:
        spin->setFocus(Qt::TabFocusReason);
        // The keys act only while the spin has the focus, so it is given the focus first.
        QTest::keyClick(spin, input == KeyUp ? Qt::Key_Up : Qt::Key_Down);
        break;
    case ClickUp:
    case ClickDown:
        QTest::mouseClick(arrow, Qt::LeftButton);
        break;
    case WheelUp:
    case WheelDown: {
        // Over the arrow, then on to its parents while nobody accepts it, as
        // the application passes on a wheel turned over a control.
        const QPointF at = QRectF(arrow->rect()).center();
        // A delta of 120 is one wheel notch: positive for up, negative for down.
        QWheelEvent wheel(at, arrow->mapToGlobal(at), {}, {0, input == WheelUp ? 120 : -120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        for (QWidget *w = arrow; w; w = w->parentWidget()) {
            // Each widget gets the event marked as accepted. The walk stops at the first widget
            // that keeps it accepted, as the application's own propagation does.
            wheel.setAccepted(true);
            QApplication::sendEvent(w, &wheel);
            if (wheel.isAccepted())
                break;
        }
        break;
    }
    }
}

void TestSession::historySpinInput_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("shown");
    // The history starts at index 1 of three entries. Up and Down move one step and show that
    // entry. The wheel changes neither the index nor the typed text, and none of the inputs beeps.
    QTest::newRow("up key: older") << int(KeyUp) << 0 << QByteArray("A~~");
    QTest::newRow("down key: newer") << int(KeyDown) << 2 << QByteArray("C~~");
    QTest::newRow("up arrow: older") << int(ClickUp) << 0 << QByteArray("A~~");
    QTest::newRow("down arrow: newer") << int(ClickDown) << 2 << QByteArray("C~~");
    QTest::newRow("wheel up: nothing") << int(WheelUp) << 1 << QByteArray("TYPED");
    QTest::newRow("wheel down: nothing") << int(WheelDown) << 1 << QByteArray("TYPED");
}

void TestSession::historySpinInput()
{
    QFETCH(int, input);
    QFETCH(int, index);
    QFETCH(QByteArray, shown);
    m_dlg->m_aMessageHistory = {"A~~", "B~~", "C~~"};
    m_dlg->m_nHistoryIndex = 1;
    auto *message = m_dlg->control<CFormEdit>(Ctrl::Message);
    message->setText(QStringLiteral("TYPED"));
    activateWindow();
    stepHistory(HistoryInput(input));
    QCOMPARE(m_dlg->m_nHistoryIndex, index);
    QCOMPARE(message->wireText(), shown);
    QCOMPARE(m_notes->beeps, 0);
}

void TestSession::activateWindow()
{
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
}

void TestSession::returnPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("request"); // the first request after Return; empty: none
    QTest::addColumn<int>("connections");
    // Connect opens a second connection and sends nothing. The scripted special test also opens a
    // second connection, and its first request is ##SETOPTIONS.
    QTest::newRow("connect") << int(Ctrl::Connect) << QByteArray() << 2;
    QTest::newRow("flight query") << int(Ctrl::FlightQuery)
                                  << QByteArray("##STARTQUERY QUERYTYPE=1") << 1;
    QTest::newRow("charter query")
        << int(Ctrl::CharterQuery) << QByteArray("##STARTQUERY QUERYTYPE=2") << 1;
    QTest::newRow("close connection")
        << int(Ctrl::CloseConn) << QByteArray("##CLOSECONNECTION") << 1;
    QTest::newRow("next") << int(Ctrl::Next) << QByteArray("##GETFAREBLOCK 2") << 1;
    QTest::newRow("previous") << int(Ctrl::Previous) << QByteArray("##GETFAREBLOCK 0") << 1;
    // Row 0, "4711-2", is selected, so every request that carries a fare key carries that one.
    QTest::newRow("get tariff") << int(Ctrl::GetTariff) << QByteArray("##GETFARE 4711-2") << 1;
    QTest::newRow("remarks") << int(Ctrl::Remarks) << QByteArray("##GETFAREFIELDFROMSET 4711-2")
                             << 1;
    QTest::newRow("booking") << int(Ctrl::Booking)
                             << QByteArray("##CRSBOOKING PASSENGER=SAMPLE\\TRAVELLER\\M\\ADT\\"
                                           "09011967")
                             << 1;
    QTest::newRow("airport codes")
        << int(Ctrl::AirportCodes) << QByteArray("##GETAIRPORTS FILTER=FRA") << 1;
    // The airline filter goes out empty, while the airport filter carries the departure FRA.
    QTest::newRow("airline codes")
        << int(Ctrl::AirlineCodes) << QByteArray("##GETAIRLINES FILTER=") << 1;
    QTest::newRow("availability") << int(Ctrl::Availability)
                                  << QByteArray("##CRSGETAVAILABILITY RECORDSET=4711-2") << 1;
    QTest::newRow("e-mail booking")
        << int(Ctrl::EmailBooking) << QByteArray("##EMAILBOOKING TARIFFOUT=0") << 1;
    QTest::newRow("cancel booking")
        << int(Ctrl::CancelBooking) << QByteArray("##CRSCANCELBOOKING FILEKEY=4711-2") << 1;
    QTest::newRow("available fares")
        << int(Ctrl::AvailableFares) << QByteArray("##GETAVAILABLEFARES AMOUNTOFFARES=6") << 1;
    QTest::newRow("special test") << int(Ctrl::SpecialTest)
                                  << QByteArray("##SETOPTIONS MAXHITS=500") << 2;
    QTest::newRow("send message") << int(Ctrl::SendMessage) << QByteArray("##PING") << 1;
}

void TestSession::returnPressesTheFocusedButton()
{
    QFETCH(int, button);
    QFETCH(QByteArray, request);
    QFETCH(int, connections);
    connectWindow();
    enableBrowsing();
    m_dlg->m_listResults->setCurrentIndex(m_dlg->m_listResults->model()->index(0, 0));
    m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText("##PING~~");
    // The booking dialog is accepted without being shown, so the booking request goes out.
    SetBookingDialogAnswer([](CBookingParamDlg &) { return true; });
    // The scripted run holds the key press until it stops: it is stopped and
    // answered once its first request is in.
    QTimer stopRun;
    // Polls every 5 ms. Once the scripted run is active and its first request has arrived, it
    // stops the run and answers, so the Return key press can return.
    connect(&stopRun, &QTimer::timeout, this, [this] {
        if (m_dlg->m_bSpecialTestRunning && !m_server->requests.isEmpty()) {
            m_dlg->OnSpecialTest();
            m_server->send(Nul("X~~"));
        }
    });
    stopRun.start(5);
    activateWindow();
    QWidget *target = m_dlg->control(button);
    TabTo(target);
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key_Return);
    QTRY_COMPARE(m_server->connectionCount(), connections);
    // An empty expected request means nothing may be sent at all.
    if (request.isEmpty()) {
        QVERIFY(m_server->requests.isEmpty());
        return;
    }
    QTRY_VERIFY(!m_server->requests.isEmpty());
    QCOMPARE(Summary(m_server->requests.constFirst()), request);
}

void TestSession::returnWhereNoButtonHasTheFocus_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("queryEnabled");
    // Return or keypad Enter in any control that is not a button starts the window's default
    // action, the flight query. This happens only while "Flight &query" is on; when it is off, the
    // key sends nothing.
    QTest::newRow("message field") << int(Ctrl::Message) << int(Qt::Key_Return) << true;
    QTest::newRow("departure field") << int(Ctrl::Departure) << int(Qt::Key_Return) << true;
    QTest::newRow("port field, keypad Enter")
        << int(Ctrl::ServerPort) << int(Qt::Key_Enter) << true;
    QTest::newRow("result list") << int(Ctrl::ResultList) << int(Qt::Key_Return) << true;
    QTest::newRow("check box") << int(Ctrl::Economy) << int(Qt::Key_Return) << true;
    QTest::newRow("history control") << int(Ctrl::HistorySpin) << int(Qt::Key_Return) << true;
    QTest::newRow("message field, flight query off")
        << int(Ctrl::Message) << int(Qt::Key_Return) << false;
    QTest::newRow("result list, flight query off")
        << int(Ctrl::ResultList) << int(Qt::Key_Return) << false;
}

void TestSession::returnWhereNoButtonHasTheFocus()
{
    QFETCH(int, control);
    QFETCH(int, key);
    QFETCH(bool, queryEnabled);
    const QByteArray flight = "##STARTQUERY QUERYTYPE=1";
    connectWindow();
    m_dlg->m_listResults->addLine("A");
    m_dlg->m_listResults->addLine("B");
    // The two lines are added and shown before the keys, so the list row has content to hold the
    // focus.
    m_dlg->m_listResults->flushAndUpdate();
    activateWindow();
    QByteArrayList expected;
    if (!queryEnabled) {
        // A query switches "Flight &query" off until its answer.
        QTest::mouseClick(m_dlg->control(Ctrl::FlightQuery), Qt::LeftButton);
        QTRY_COMPARE(m_server->requests.size(), qsizetype(1));
        QVERIFY(!m_dlg->control(Ctrl::FlightQuery)->isEnabled());
        expected << flight;
    }
    QWidget *target = m_dlg->control(control);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    if (queryEnabled)
        expected << flight;
    else
        answerAndWait("X~~");
    // Requests arrive in order: one sent by the key comes before this one.
    m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText("##MARK~~");
    QTest::mouseClick(m_dlg->control(Ctrl::SendMessage), Qt::LeftButton);
    expected << "##MARK";
    QTRY_COMPARE(m_server->requests.size(), expected.size());
    QByteArrayList seen;
    for (const QByteArray &request : std::as_const(m_server->requests))
        seen << Summary(request);
    QCOMPARE(seen, expected);
}

void TestSession::keysAfterAButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("keyWhileWaiting"); // 0: none
    QTest::addColumn<QByteArrayList>("answers");
    QTest::addColumn<QList<int>>("keysAfter");
    QTest::addColumn<QByteArrayList>("requests");
    const QByteArray flight = "##STARTQUERY QUERYTYPE=1";
    const QByteArray charter = "##STARTQUERY QUERYTYPE=2";
    // One line puts "&Next" and "&Previous" off; two more put them on again.
    const QByteArrayList off{"X~~"};
    const QByteArrayList offAndOn{"X~~", "A~B~~"};
    // A key pressed while the query waits sends nothing, so the two flight requests come from the
    // click and from the key after the answer.
    QTest::newRow("flight query, Return while disabled and after")
        << int(Ctrl::FlightQuery) << int(Qt::Key_Return) << off << QList<int>{Qt::Key_Return}
        << QByteArrayList{flight, flight};
    QTest::newRow("flight query, Space while disabled and after")
        << int(Ctrl::FlightQuery) << int(Qt::Key_Space) << off << QList<int>{Qt::Key_Space}
        << QByteArrayList{flight, flight};
    QTest::newRow("charter query, Return")
        << int(Ctrl::CharterQuery) << 0 << off << QList<int>{Qt::Key_Return}
        << QByteArrayList{charter, charter};
    // With one answer line, "&Next" is off and the window holds the focus. Return then starts the
    // default flight query.
    QTest::newRow("next off, Return: the window's default")
        << int(Ctrl::Next) << 0 << off << QList<int>{Qt::Key_Return}
        << QByteArrayList{"##GETFAREBLOCK 2", flight};
    QTest::newRow("previous off, Return: the window's default")
        << int(Ctrl::Previous) << 0 << off << QList<int>{Qt::Key_Return}
        << QByteArrayList{"##GETFAREBLOCK 0", flight};
    QTest::newRow("next off, Space then Return")
        << int(Ctrl::Next) << 0 << off << QList<int>{Qt::Key_Space, Qt::Key_Return}
        << QByteArrayList{"##GETFAREBLOCK 2", flight};
    // The second answer, with two lines, turns the button on again and gives it the focus back.
    // The key then sends the following block: 3 after 2, or -1 after 0 for "&Previous".
    QTest::newRow("next off and on again, Return")
        << int(Ctrl::Next) << 0 << offAndOn << QList<int>{Qt::Key_Return}
        << QByteArrayList{"##GETFAREBLOCK 2", "##GETFAREBLOCK 3"};
    QTest::newRow("next off and on again, Space")
        << int(Ctrl::Next) << 0 << offAndOn << QList<int>{Qt::Key_Space}
        << QByteArrayList{"##GETFAREBLOCK 2", "##GETFAREBLOCK 3"};
    QTest::newRow("previous off and on again, Return")
        << int(Ctrl::Previous) << 0 << offAndOn << QList<int>{Qt::Key_Return}
        << QByteArrayList{"##GETFAREBLOCK 0", "##GETFAREBLOCK -1"};
}

void TestSession::keysAfterAButton()
{
    QFETCH(int, button);
    QFETCH(int, keyWhileWaiting);
    QFETCH(QByteArrayList, answers);
    QFETCH(QList<int>, keysAfter);
    QFETCH(QByteArrayList, requests);
    connectWindow();
    enableBrowsing();
    activateWindow();
    QWidget *pressed = m_dlg->control(button);
    // A mouse click moves the focus to the button as well as pressing it.
    QTest::mouseClick(pressed, Qt::LeftButton);
    if (keyWhileWaiting != 0)
        PressKey(m_dlg.get(), keyWhileWaiting);
    QTRY_VERIFY(!m_server->requests.isEmpty());
    for (const QByteArray &answer : std::as_const(answers))
        answerAndWait(answer.constData());
    // Enabled, the button has the focus back; disabled, the window holds it.
    QCOMPARE(QApplication::focusWidget(), pressed->isEnabled() ? pressed : m_dlg.get());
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
    // Typed lower case is shown in upper case in the field.
    QTest::keyClicks(airline, QStringLiteral("lh"));
    QTest::mouseClick(m_dlg->control(button), Qt::LeftButton);
    QTRY_COMPARE(m_server->received().size(), qsizetype(100));
    // The wire must be exactly the echo with NUL for "~", padded with NUL to 100 bytes.
    QByteArray wire = Nul(echo.constData());
    wire.resize(100, '\0');
    QCOMPARE(m_server->received(), wire);
    // The request's echo replaces the message field's text.
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->wireText(), echo);
    QCOMPARE(airline->text(), QStringLiteral("LH"));
    QCOMPARE(m_dlg->m_strAirline1, QByteArray()); // no exchange: taken by the next one
}

void TestSession::expectOnlyThisSent(const QByteArray &text)
{
    // The text goes into the message field as wire text, and the click sends it.
    m_dlg->control<CFormEdit>(Ctrl::Message)->setWireText(text);
    QTest::mouseClick(m_dlg->control(Ctrl::SendMessage), Qt::LeftButton);
    QTRY_COMPARE(m_server->requests.size(), qsizetype(1));
    QCOMPARE(Tilde(m_server->requests.constFirst()), text);
    QCOMPARE(m_server->connectionCount(), 1);
}

void TestSession::refusedPortSendsNothing_data()
{
    // The port field is emptied, so each of these actions fails on the port check.
    QTest::addColumn<int>("control"); // the button pressed, or the list double-clicked
    QTest::newRow("connect") << int(Ctrl::Connect);
    QTest::newRow("flight query") << int(Ctrl::FlightQuery);
    QTest::newRow("charter query") << int(Ctrl::CharterQuery);
    QTest::newRow("airport codes") << int(Ctrl::AirportCodes);
    QTest::newRow("airline codes") << int(Ctrl::AirlineCodes);
    QTest::newRow("availability") << int(Ctrl::Availability);
    QTest::newRow("e-mail booking") << int(Ctrl::EmailBooking);
    QTest::newRow("cancel booking") << int(Ctrl::CancelBooking);
    QTest::newRow("available fares") << int(Ctrl::AvailableFares);
    QTest::newRow("send message") << int(Ctrl::SendMessage);
    QTest::newRow("double-click on a line") << int(Ctrl::ResultList);
}

void TestSession::refusedPortSendsNothing()
{
    QFETCH(int, control);
    connectWindow();
    m_dlg->m_strMessage = "##PREV~~";
    m_dlg->UpdateData(false);
    m_dlg->m_listResults->addLine("A");
    m_dlg->m_listResults->addLine("B");
    m_dlg->m_listResults->flushAndUpdate();
    // A copy to show later that the history is unchanged.
    const CStringArray history = m_dlg->m_aMessageHistory;
    activateWindow();
    auto *message = m_dlg->control<CFormEdit>(Ctrl::Message);
    auto *port = m_dlg->control<CFormEdit>(Ctrl::ServerPort);
    message->setText(QStringLiteral("##TYPED~~"));
    port->clear();
    if (control == Ctrl::ResultList) {
        auto *view = m_dlg->m_listResults;
        const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
        // Press, release, then the double-click of a real mouse.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at, 1000);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::mouseClick(m_dlg->control(control), Qt::LeftButton);
    }
    // Every action gives the same single prompt for a positive whole number and moves the focus to
    // the port field. The list, the history, the message text and the empty port all stay
    // unchanged.
    QCOMPARE(m_notes->messages, QStringList{"Geben Sie bitte eine positive ganze Zahl ein."});
    QTRY_COMPARE(QApplication::focusWidget(), port);
    QCOMPARE(lines(), (QStringList{"A", "B"}));
    QCOMPARE(m_dlg->m_aMessageHistory, history);
    QCOMPARE(message->wireText(), QByteArray("##TYPED~~"));
    QCOMPARE(port->text(), QString());
    // With a valid port, the marker must be the first request on the first connection. That shows
    // the failed action neither sent nor reconnected.
    port->setText(QString::number(m_server->port()));
    expectOnlyThisSent("##MARK~~");
}

void TestSession::silentExchangesDoNotWarn_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("answer completion") << int(AnswerOnly);
    QTest::newRow("tab into the list") << int(TabIntoList);
    QTest::newRow("result mode click") << int(ModeClick);
}

void TestSession::silentExchangesDoNotWarn()
{
    QFETCH(int, action);
    connectWindow();
    m_dlg->m_listResults->addLine("A");
    m_dlg->m_listResults->addLine("B");
    m_dlg->m_listResults->flushAndUpdate();
    activateWindow();
    m_dlg->control<CFormEdit>(Ctrl::Message)->setText(QStringLiteral("##TYPED~~"));
    // The port field is emptied here as well. None of the steps below, nor the arriving answer,
    // may show the port prompt.
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->clear();
    switch (action) {
    case AnswerOnly:
        break;
    case TabIntoList:
        m_dlg->control(Ctrl::SendMessage)->setFocus();
        QTest::keyClick(m_dlg->control(Ctrl::SendMessage), Qt::Key_Tab);
        QTRY_VERIFY(m_dlg->m_listResults->hasFocus());
        break;
    case ModeClick:
        // The click lands at a point inside the block-mode control.
        QTest::mouseClick(m_dlg->control(Ctrl::TariffsOnBlock), Qt::LeftButton, {}, QPoint(5, 5));
        break;
    }
    answerAndWait("ANSWER~~");
    QVERIFY(m_notes->messages.isEmpty());
    // The answer leaves the typed console text in place.
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->wireText(), QByteArray("##TYPED~~"));
}

// QTEST_MAIN creates the application and runs every test slot. The moc output is included after it
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestSession)
#include "tst_session.moc"
