// The main window's service requests end to end: a button press, then the
// exact bytes that reach a fixture server, the message field, the history
// and the result list. The texts themselves are checked piece by piece in
// tst_servicerequests; here they have to survive the window and the console.

#include "fareserver.h"
#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/bookingparamdlg.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/widgets.h"
#include "windowtest.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace testsupport;

namespace {

using FormEdit = std::function<void(QueryForm &)>;

// Returns its argument unchanged. Wrapping a lambda this way gives the value streamed into a test
// row the FormEdit type that the edit column declares, which a bare lambda type would not have.
FormEdit Edit(FormEdit edit)
{
    return edit;
}

// Availability answer lines that split on '@' into ten pieces. The rows expect the CRS booking to
// drop the first five characters (OUT01AV12345… becomes AV12345…) and to take the ninth piece as
// the reservation class: M here, K in kInLine. The e-mail booking sends the line whole.
const QByteArray kOutLine = "OUT01AV12345@LH@400@FRA@JFK@15052000@1010@1305@M@9";
const QByteArray kInLine = "INB01AV67890@LH@401@JFK@FRA@29052000@1700@0705@K@9";

// Fixed start of every fare request in the rows, whatever the form holds. Passenger type,
// currency, flight type and the legs follow it.
const QByteArray kFaresHead = "##GETAVAILABLEFARES~AMOUNTOFFARES=6~AMOUNTOFPUBLFARES=2~"
                              "MAXIMUMFARES=8~SIMULTANEOUSAVAILS=6~CHECKAVAILABILITY=1~"
                              "CHECKTAX=1~STARTFARE=1~NEWPAS=1~PASAMOUNT=1~";

// The six fields every CRS booking in the rows starts with, untouched by any form value the rows
// change. The leg fields, the CRS code and the inbound fields are appended after them.
const QByteArrayList kBookingLead{"##CRSBOOKING",
                                  "PASSENGER=SAMPLE\\TRAVELLER\\M\\ADT\\09011967",
                                  "PASSENGER=SKYTRA\\MPER\\F\\ADT\\09011967",
                                  "QUEUE=80",
                                  "PHONEAGENCY=040-112233",
                                  "RECEIVEDFROM=INTERNETBACKEND"};

// A booking as it must be written: each field with its zero byte, the
// closing empty field, and one further zero byte.
QByteArray BookingBytes(const QByteArrayList &fields)
{
    QByteArray bytes;
    for (const QByteArray &field : fields)
        bytes += field + '\0';
    // For {"A", "B"} the loop gives "A\0B\0", and the two extra bytes make "A\0B\0\0\0". The
    // second-to-last zero is the empty closing field, and the last three bytes are all zero, which
    // crsBooking checks.
    return bytes + QByteArray(2, '\0');
}

} // namespace

// Registers the std::function type with Qt's meta-type system, so QTest::addColumn<FormEdit> and
// QFETCH can store it in test rows and return it.
Q_DECLARE_METATYPE(FormEdit)

class TestServiceRequestsE2E : public WindowTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void codeLookups_data();
    void codeLookups();
    void availability_data();
    void availability();
    void emailBooking_data();
    void emailBooking();
    void emailBookingTextSentByHandIsConverted();
    void cancelBooking_data();
    void cancelBooking();
    void crsBooking_data();
    void crsBooking();
    void crsBookingDialog();
    void crsBookingTooLongIsNotWritten();
    void availableFares_data();
    void availableFares();
    void bookingRoadAgainstDemoServer();
    void emailBookingAgainstDemoServer();

private:
    // Fails the current test unless a socket exists, reports itself connected and no note was
    // raised while connecting.
    void connectTo(quint16 port);
    // Known values in every field, then the row's changes; through the
    // controls, since every handler reads them.
    void setForm(const FormEdit &edit = {});
    // Replaces the result list with the given lines and selects row current. An out-of-range
    // current, such as 0 on an empty list, leaves nothing selected.
    void setLines(const QByteArrayList &lines, int current = 0);
    QByteArrayList lines() const;
    // Clicks the button, then checks that the request went out as tildeText and left the window in
    // the state of a typed and sent message.
    void expectSent(int button, const QByteArray &tildeText);
    // Proves that nothing was written before: a later request arrives alone.
    void expectNothingWritten();
};

void TestServiceRequestsE2E::init()
{
    // Each test starts from this window and setForm's known values, then changes the port, the
    // form and the list itself.
    QVERIFY(openWindow(Peer::Fixture, "15052000"));
    setForm();
}

void TestServiceRequestsE2E::cleanup()
{
    // Clears the dialog answer before the window closes. Some answers capture the locals of the
    // test that set them by reference, and they must not be called once that test has returned.
    SetBookingDialogAnswer({});
    closeWindow();
}

void TestServiceRequestsE2E::connectTo(quint16 port)
{
    // The port goes into its control before ConnectToServer, which takes no argument and so
    // connects to what the window shows.
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QString::number(port));
    m_dlg->ConnectToServer();
    QVERIFY(m_dlg->m_pSocket && m_dlg->m_pSocket->isConnected());
    QVERIFY(m_notes->messages.isEmpty());
}

void TestServiceRequestsE2E::setForm(const FormEdit &edit)
{
    // Reads the controls into the members first. Members this method does not reset, such as
    // m_nResultMode, then keep what the window shows when everything is written back at the end.
    m_dlg->UpdateData(true);
    QueryForm &f = *m_dlg;
    f.m_strDeparture = "FRA";
    f.m_strArrival = "NYC";
    f.m_strOJDeparture.clear();
    f.m_strOJArrival.clear();
    f.m_strDepDate = "15052000";
    f.m_strRTDepDate.clear();
    // 1 is a round trip and 0 is one-way, as the row names in the data functions show.
    f.m_nTripType = 1;
    f.m_bEconomy = 1;
    f.m_bBusiness = f.m_bFirst = 0;
    f.m_bTTNormal = 1;
    f.m_bTTYouth = f.m_bTTSenior = f.m_bTTPartner = f.m_bTTEthnic = f.m_bTTAgent = 0;
    f.m_strAirline1.clear();
    f.m_strAirline2.clear();
    f.m_strAirline3.clear();
    f.m_strSupplier.clear();
    f.m_strCurrency = "DEM";
    f.m_strUseCRS.clear();
    // A default-constructed FormEdit is empty, so rows passing FormEdit() keep exactly these
    // values.
    if (edit)
        edit(f);
    // Writes the members back into the controls, which is where the button handlers read them.
    m_dlg->UpdateData(false);
}

void TestServiceRequestsE2E::setLines(const QByteArrayList &lines, int current)
{
    m_dlg->m_listResults->resetContent();
    for (const QByteArray &line : lines)
        m_dlg->m_listResults->addLine(line);
    // The list is filled and flushed before a row is selected, so the index built from the model
    // refers to a row that exists.
    m_dlg->m_listResults->flushAndUpdate();
    if (current < lines.size())
        m_dlg->m_listResults->setCurrentIndex(m_dlg->m_listResults->model()->index(current, 0));
}

QByteArrayList TestServiceRequestsE2E::lines() const
{
    QByteArrayList out;
    for (qsizetype i = 0; i < m_dlg->m_listResults->count(); ++i)
        out << m_dlg->m_listResults->text(i);
    return out;
}

void TestServiceRequestsE2E::expectSent(int button, const QByteArray &tildeText)
{
    // Discards whatever the server received earlier, so that afterwards received() holds only this
    // click's bytes.
    m_server->take();
    QTest::mouseClick(m_dlg->control(button), Qt::LeftButton);
    // Waits until the bytes match, with their zero bytes shown as tildes. The next line then pins
    // the exact bytes, so a literal tilde where a zero-byte separator belongs fails there even
    // though the tilde form looks the same.
    QTRY_COMPARE(Tilde(m_server->received()), tildeText);
    QCOMPARE(m_server->received(), Nul(tildeText));
    // Composed like typed text: shown, recorded and awaited as such.
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->wireText(), tildeText);
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), tildeText);
    // The history index points at the entry just added, that is size minus one.
    QCOMPARE(m_dlg->m_nHistoryIndex, int(m_dlg->m_aMessageHistory.size()) - 1);
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 1);
    // Each caller filled the list with an old line beforehand, so a count of zero shows that the
    // click emptied it for the coming answer.
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
}

void TestServiceRequestsE2E::expectNothingWritten()
{
    // Puts a ping into the message field and sends it as typed. Callers take() the server's bytes
    // before their click, so any earlier write would still sit in front of the ping and the tilde
    // comparison would fail.
    m_dlg->m_strMessage = "##PING~~";
    m_dlg->UpdateData(false);
    m_dlg->OnSendMessage();
    // QTRY_COMPARE also waits for the ping itself, so a socket that no longer writes at all fails
    // here too.
    QTRY_COMPARE(Tilde(m_server->received()), QByteArray("##PING~~"));
}

void TestServiceRequestsE2E::codeLookups_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<FormEdit>("edit");
    QTest::addColumn<QByteArray>("sent");
    // The airport filter comes from the departure field. This row sets an airline code and still
    // sends FILTER=FRA, the departure that setForm puts in.
    QTest::newRow("airports FRA")
        << int(Ctrl::AirportCodes) << Edit([](QueryForm &f) { f.m_strAirline1 = "LH"; })
        << QByteArray("##GETAIRPORTS~FILTER=FRA~MODE=3~WANTCITYCODE~WANTAIRPORTCODE~"
                      "WANTCITYNAME~WANTAIRPORTNAME~~");
    // With the departure cleared, the filter field stays in the request with an empty value.
    QTest::newRow("airports, no filter")
        << int(Ctrl::AirportCodes) << Edit([](QueryForm &f) { f.m_strDeparture.clear(); })
        << QByteArray("##GETAIRPORTS~FILTER=~MODE=3~WANTCITYCODE~WANTAIRPORTCODE~"
                      "WANTCITYNAME~WANTAIRPORTNAME~~");
    // Airline lookups filter by the first airline field and use MODE=2, where airports use MODE=3.
    QTest::newRow("airlines LH") << int(Ctrl::AirlineCodes) << Edit([](QueryForm &f) {
        f.m_strAirline1 = "LH";
    }) << QByteArray("##GETAIRLINES~FILTER=LH~MODE=2~WANTAIRLINECODE~WANTAIRLINENAME~~");
    // FormEdit() leaves the airline fields empty from setForm, so FILTER= goes out empty.
    QTest::newRow("airlines, no filter")
        << int(Ctrl::AirlineCodes) << FormEdit()
        << QByteArray("##GETAIRLINES~FILTER=~MODE=2~WANTAIRLINECODE~WANTAIRLINENAME~~");
}

void TestServiceRequestsE2E::codeLookups()
{
    QFETCH(int, button);
    QFETCH(FormEdit, edit);
    QFETCH(QByteArray, sent);
    connectTo(m_server->port());
    setForm(edit);
    // The old line lets expectSent prove that the click empties the list.
    setLines({"OLD ANSWER"});
    // Taken just before the click, so the comparison below proves that the click added exactly one
    // history entry.
    const qsizetype before = m_dlg->m_aMessageHistory.size();
    expectSent(button, sent);
    QCOMPARE(m_dlg->m_aMessageHistory.size(), before + 1);
}

void TestServiceRequestsE2E::availability_data()
{
    QTest::addColumn<FormEdit>("edit");
    QTest::addColumn<QByteArrayList>("listed");
    QTest::addColumn<int>("current");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("rtDepDateAfter");
    // RECORDSET carries the selected list line. Every row except the empty list selects row 1, the
    // fare, not "FIRST LINE" above it.
    const QByteArray fare = "4711-2@FRA@JFK@LH@Y@ADT@15052000@RT@459.00@EUR@0";
    const QByteArrayList fares{"FIRST LINE", fare};
    const QByteArray tail = "~DEPDATE=15052000~DEPARTURE=FRA~ARRIVAL=NYC";
    const QByteArray head = "##CRSGETAVAILABILITY~RECORDSET=" + fare;
    // A round trip with an empty return field sends a stay of 14 and also writes 14 back into the
    // field, as rtDepDateAfter expects.
    QTest::newRow("round trip, empty stay becomes 14")
        << FormEdit() << fares << 1 << head + tail + "~DURATION=14~ROUNDTRIP=1~VIA=***~~"
        << QByteArray("14");
    // An eight-digit return date does not go out as a date: it becomes 14 both on the wire and in
    // the field.
    QTest::newRow("round trip, eight digits become 14")
        << Edit([](QueryForm &f) { f.m_strRTDepDate = "29052000"; }) << fares << 1
        << head + tail + "~DURATION=14~ROUNDTRIP=1~VIA=***~~" << QByteArray("14");
    // A short number is taken as the stay and is sent and kept unchanged.
    QTest::newRow("round trip, 7 stays")
        << Edit([](QueryForm &f) { f.m_strRTDepDate = "7"; }) << fares << 1
        << head + tail + "~DURATION=7~ROUNDTRIP=1~VIA=***~~" << QByteArray("7");
    // The trip type alone does not decide: a stay in the field still adds DURATION and ROUNDTRIP=1
    // to a one-way request.
    QTest::newRow("one-way with a day still sends it") << Edit([](QueryForm &f) {
        f.m_nTripType = 0;
        f.m_strRTDepDate = "7";
    }) << fares << 1 << head + tail + "~DURATION=7~ROUNDTRIP=1~VIA=***~~"
                                                       << QByteArray("7");
    // One-way with an empty field sends neither DURATION nor ROUNDTRIP and leaves the field empty.
    // The later one-way rows rely on this.
    QTest::newRow("one-way without a day") << Edit([](QueryForm &f) { f.m_nTripType = 0; }) << fares
                                           << 1 << head + tail + "~VIA=***~~" << QByteArray();
    // The CRS code goes right after RECORDSET, before the date and route fields.
    QTest::newRow("CRS code") << Edit([](QueryForm &f) {
        f.m_nTripType = 0;
        f.m_strUseCRS = "1A";
    }) << fares << 1 << head + "~CRS=1A" + tail + "~VIA=***~~"
                              << QByteArray();
    // The open-jaw pair follows the outbound pair and comes before the stay. The round trip's
    // empty stay still becomes 14.
    QTest::newRow("open-jaw pair after the outbound pair") << Edit([](QueryForm &f) {
        f.m_strOJDeparture = "LAX";
        f.m_strOJArrival = "MUC";
    }) << fares << 1 << head + tail + "~DEPARTURE=LAX~ARRIVAL=MUC~DURATION=14~ROUNDTRIP=1~VIA=***~~"
                                                           << QByteArray("14");
    // Only the filled half of the open-jaw pair is sent.
    QTest::newRow("open-jaw arrival only") << Edit([](QueryForm &f) {
        f.m_nTripType = 0;
        f.m_strOJArrival = "MUC";
    }) << fares << 1 << head + tail + "~ARRIVAL=MUC~VIA=***~~"
                                           << QByteArray();
    // With an empty list, row 0 is not selected. RECORDSET= therefore goes out empty, and the
    // stored recordset is empty too.
    QTest::newRow("empty list") << Edit([](QueryForm &f) { f.m_nTripType = 0; }) << QByteArrayList()
                                << 0 << "##CRSGETAVAILABILITY~RECORDSET=" + tail + "~VIA=***~~"
                                << QByteArray();
    // The selected line is sent in capitals.
    QTest::newRow("line in small letters goes out in capitals")
        << Edit([](QueryForm &f) { f.m_nTripType = 0; }) << QByteArrayList{"x", "lh 400 fra"} << 1
        << "##CRSGETAVAILABILITY~RECORDSET=LH 400 FRA" + tail + "~VIA=***~~" << QByteArray();
}

void TestServiceRequestsE2E::availability()
{
    QFETCH(FormEdit, edit);
    QFETCH(QByteArrayList, listed);
    QFETCH(int, current);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, rtDepDateAfter);
    connectTo(m_server->port());
    setForm(edit);
    setLines(listed, current);
    expectSent(Ctrl::Availability, sent);
    // The handler keeps the line it sent in m_strAvailRecordset, which a later e-mail booking
    // reuses. For the empty list, listed.value(current) is an empty array, matching the empty
    // RECORDSET.
    QCOMPARE(m_dlg->m_strAvailRecordset, listed.value(current));
    // Both the field and the member hold the stay that the request used.
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::RTDepDate)->wireText(), rtDepDateAfter);
    QCOMPARE(m_dlg->m_strRTDepDate, rtDepDateAfter);
}

void TestServiceRequestsE2E::emailBooking_data()
{
    QTest::addColumn<QByteArray>("availabilityFor");
    QTest::addColumn<QByteArrayList>("answer");
    QTest::addColumn<QByteArray>("sent");
    // Tariff, round-trip flag, class, passenger and client fields are fixed in all rows. Only
    // RECORDSET and AVAILABILITYIDOUT change with the window's state.
    const QByteArray head = "##EMAILBOOKING~TARIFFOUT=0~ROUNDTRIP=0~RESCLASSOUT=X~"
                            "PASSENGER=TEST\\TESTER\\M\\ADT\\09011967~NAMECLIENT=CHIEF~"
                            "PHONECLIENT=1111~RECORDSET=";
    const QByteArray fare = "4711-2@FRA@JFK@LH@Y@ADT@15052000@RT@459.00@EUR@0";
    QTest::newRow("before any availability request")
        << QByteArray() << QByteArrayList{"TARIFF=3", kOutLine}
        << head + "~AVAILABILITYIDOUT=" + kOutLine + "~~";
    // RECORDSET repeats the line the availability request sent, not a line of the answer now
    // listed.
    QTest::newRow("after an availability request")
        << fare << QByteArrayList{"TARIFF=3", kOutLine, "CRS=1A", kInLine}
        << head + fare + "~AVAILABILITYIDOUT=" + kOutLine + "~~";
    // An answer of only one line leaves AVAILABILITYIDOUT empty.
    QTest::newRow("answer without a second line")
        << fare << QByteArrayList{"ERROR=NO VALID ROUTE"} << head + fare + "~AVAILABILITYIDOUT=~~";
    // Both the stored recordset and the list line go out in capitals.
    QTest::newRow("small letters go out in capitals")
        << QByteArray("fare 1") << QByteArrayList{"t", "out01av@lh"}
        << head + "FARE 1~AVAILABILITYIDOUT=OUT01AV@LH~~";
}

void TestServiceRequestsE2E::emailBooking()
{
    QFETCH(QByteArray, availabilityFor);
    QFETCH(QByteArrayList, answer);
    QFETCH(QByteArray, sent);
    connectTo(m_server->port());
    // Without a prior request, the answer lines are listed directly. Otherwise the availability
    // request goes out for the given line and the server's reply fills the list, so the e-mail
    // booking reads a received answer and the stored recordset.
    if (availabilityFor.isEmpty()) {
        setLines(answer);
    } else {
        setLines({availabilityFor});
        QTest::mouseClick(m_dlg->control(Ctrl::Availability), Qt::LeftButton);
        QTRY_VERIFY(Tilde(m_server->received()).startsWith("##CRSGETAVAILABILITY~"));
        QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
        // The answer lines, joined with tildes and closed with "~~", go out as the server's reply,
        // and the list must then show exactly those lines.
        m_server->send(Nul(answer.join('~') + "~~"));
        QVERIFY(done.wait());
        QCOMPARE(lines(), answer);
    }
    expectSent(Ctrl::EmailBooking, sent);
    // The birth date's backslash-zero pair is no field end here.
    QVERIFY(Fields(m_server->received()).contains("PASSENGER=TEST\\TESTER\\M\\ADT\\09011967"));
}

void TestServiceRequestsE2E::emailBookingTextSentByHandIsConverted()
{
    connectTo(m_server->port());
    setLines({"TARIFF=3", kOutLine});
    QTest::mouseClick(m_dlg->control(Ctrl::EmailBooking), Qt::LeftButton);
    // Waits until the composed request has arrived whole, ending in its two zero bytes, before
    // taking it.
    QTRY_VERIFY(m_server->received().endsWith(QByteArray(2, '\0')));
    const QByteArray composed = m_server->take();
    // The message field still holds the composed text, which the next click sends as if it had
    // been typed.
    const QByteArray text = m_dlg->control<CFormEdit>(Ctrl::Message)->wireText();
    const qsizetype historySize = m_dlg->m_aMessageHistory.size();
    // The operator sends the same text again from the message field.
    QTest::mouseClick(m_dlg->control(Ctrl::SendMessage), Qt::LeftButton);
    // Sent by hand, each backslash-zero pair becomes one zero byte. The birth date "\09011967"
    // yields a zero byte followed by "9011967", so the request is one byte shorter, because the
    // composed request holds exactly one such pair.
    const QByteArray converted = QByteArray(composed).replace("\\0", QByteArray(1, '\0'));
    QCOMPARE(converted.size(), composed.size() - 1);
    QTRY_COMPARE(Tilde(m_server->received()), Tilde(converted));
    const QByteArray byHand = m_server->received();
    // Here the passenger splits in two at the converted zero byte, unlike the composed request
    // checked in emailBooking.
    const QByteArrayList fields = Fields(byHand);
    QVERIFY(fields.contains("PASSENGER=TEST\\TESTER\\M\\ADT"));
    QVERIFY(fields.contains("9011967"));
    QCOMPARE(m_dlg->m_aMessageHistory.size(), historySize); // same text, no new entry
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), text);
}

void TestServiceRequestsE2E::cancelBooking_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("crs");
    QTest::addColumn<QByteArray>("sent");
    // The file key is the value after "=" on the current line.
    QTest::newRow("KEY=VALUE") << QByteArray("FILEKEY=ABC123") << QByteArray()
                               << QByteArray("##CRSCANCELBOOKING~FILEKEY=ABC123~~");
    // A line without "=" is taken whole as the key.
    QTest::newRow("no =") << QByteArray("ABC123") << QByteArray()
                          << QByteArray("##CRSCANCELBOOKING~FILEKEY=ABC123~~");
    // With two "=", the key is the piece between them: KEY1 from A=KEY1=C.
    QTest::newRow("two =") << QByteArray("A=KEY1=C") << QByteArray()
                           << QByteArray("##CRSCANCELBOOKING~FILEKEY=KEY1~~");
    // The CRS code follows the key.
    QTest::newRow("with CRS code") << QByteArray("FILEKEY=ABC123") << QByteArray("1A")
                                   << QByteArray("##CRSCANCELBOOKING~FILEKEY=ABC123~CRS=1A~~");
    // The key's value goes out in capitals.
    QTest::newRow("small letters") << QByteArray("filekey=abc123") << QByteArray()
                                   << QByteArray("##CRSCANCELBOOKING~FILEKEY=ABC123~~");
}

void TestServiceRequestsE2E::cancelBooking()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, crs);
    QFETCH(QByteArray, sent);
    connectTo(m_server->port());
    // In the rows without a code the form's CRS field is empty, so the list's CRS=1A line is never
    // sent; the code comes only from the form.
    setForm([&](QueryForm &f) { f.m_strUseCRS = crs; });
    // The key comes from the current line, not from the first one.
    setLines({"STATUS=CONFIRMED", line, "CRS=1A"}, 1);
    expectSent(Ctrl::CancelBooking, sent);
}

void TestServiceRequestsE2E::crsBooking_data()
{
    QTest::addColumn<QByteArrayList>("listed");
    QTest::addColumn<int>("tripType");
    QTest::addColumn<QByteArray>("crs");
    QTest::addColumn<QByteArrayList>("dialogShows"); // ResClass Out, In, Tariff Out, In
    QTest::addColumn<QByteArrayList>("fields");      // empty: nothing written
    const QByteArray outId = "AVAILABILITYIDOUT=AV12345@LH@400@FRA@JFK@15052000@1010@1305@M@9";
    const QByteArrayList inbound{"AVAILABILITYIDIN=AV67890@LH@401@JFK@FRA@29052000@1700@0705@K@9",
                                 "RESCLASSIN=K", "TARIFFIN=3", "ROUNDTRIP=1"};
    const QByteArrayList roundTrip{"TARIFF=3", kOutLine, "CRS=1A", kInLine};
    // One-way ignores the inbound values: the dialog shows them empty and only outbound fields are
    // written. The outbound tariff is 0 in every row.
    QTest::newRow("one-way, class from the ninth piece")
        << roundTrip << 0 << QByteArray() << QByteArrayList{"M", "", "0", ""}
        << kBookingLead + QByteArrayList{outId, "RESCLASSOUT=M", "TARIFFOUT=0"};
    // CRS=1A follows TARIFFOUT and comes before any inbound field.
    QTest::newRow("one-way with CRS code")
        << roundTrip << 0 << QByteArray("1A") << QByteArrayList{"M", "", "0", ""}
        << kBookingLead + QByteArrayList{outId, "RESCLASSOUT=M", "TARIFFOUT=0", "CRS=1A"};
    QTest::newRow("round trip with the fourth line")
        << roundTrip << 1 << QByteArray() << QByteArrayList{"M", "K", "0", "3"}
        << kBookingLead + QByteArrayList{outId, "RESCLASSOUT=M", "TARIFFOUT=0"} + inbound;
    QTest::newRow("round trip with CRS code")
        << roundTrip << 1 << QByteArray("1A") << QByteArrayList{"M", "K", "0", "3"}
        << kBookingLead + QByteArrayList{outId, "RESCLASSOUT=M", "TARIFFOUT=0", "CRS=1A"} + inbound;
    QTest::newRow("round trip without the fourth line")
        << roundTrip.first(3) << 1 << QByteArray() << QByteArrayList{"M", "", "0", "3"}
        << kBookingLead + QByteArrayList{outId, "RESCLASSOUT=M", "TARIFFOUT=0"};
    // Lines of fewer than nine '@' pieces give class Y. A tariff line without "=" is taken whole.
    // The ids are still cut after five characters, so OUT01AV1@LH@400 becomes AV1@LH@400.
    QTest::newRow("fewer than nine pieces give Y")
        << QByteArrayList{"TARIFF", "OUT01AV1@LH@400", "", "INB01AV2@LH"} << 1 << QByteArray()
        << QByteArrayList{"Y", "Y", "0", "TARIFF"}
        << kBookingLead + QByteArrayList{"AVAILABILITYIDOUT=AV1@LH@400",
                                         "RESCLASSOUT=Y",
                                         "TARIFFOUT=0",
                                         "AVAILABILITYIDIN=AV2@LH",
                                         "RESCLASSIN=Y",
                                         "TARIFFIN=TARIFF",
                                         "ROUNDTRIP=1"};
    // The tariff is the piece between the two "=", 42 from A=42=B. OUT01 leaves an empty id once
    // its five characters are cut, and IN, shorter than five, also gives an empty id.
    QTest::newRow("tariff between two =, short lines")
        << QByteArrayList{"A=42=B", "OUT01", "", "IN"} << 1 << QByteArray()
        << QByteArrayList{"Y", "Y", "0", "42"}
        << kBookingLead + QByteArrayList{"AVAILABILITYIDOUT=", "RESCLASSOUT=Y", "TARIFFOUT=0",
                                         "AVAILABILITYIDIN=",  "RESCLASSIN=Y",  "TARIFFIN=42",
                                         "ROUNDTRIP=1"};
    // With no lines, the outbound class falls back to Y, while the inbound class and tariff stay
    // empty and no inbound field is written.
    QTest::newRow("empty list") << QByteArrayList() << 1 << QByteArray()
                                << QByteArrayList{"Y", "", "0", ""}
                                << kBookingLead +
                                       QByteArrayList{"AVAILABILITYIDOUT=", "RESCLASSOUT=Y",
                                                      "TARIFFOUT=0"};
    // An empty fields list makes the dialog answer return false, as if cancelled, and then nothing
    // may be written.
    QTest::newRow("Cancel") << roundTrip << 1 << QByteArray("1A")
                            << QByteArrayList{"M", "K", "0", "3"} << QByteArrayList();
}

void TestServiceRequestsE2E::crsBooking()
{
    QFETCH(QByteArrayList, listed);
    QFETCH(int, tripType);
    QFETCH(QByteArray, crs);
    QFETCH(QByteArrayList, dialogShows);
    QFETCH(QByteArrayList, fields);
    connectTo(m_server->port());
    setForm([&](QueryForm &f) {
        f.m_nTripType = tripType;
        f.m_strUseCRS = crs;
    });
    setLines(listed, 2);
    QByteArrayList shown;
    int asked = 0;
    // Records the four edits the dialog shows, looked up by object name, and returns whether the
    // dialog is accepted.
    SetBookingDialogAnswer([&](CBookingParamDlg &dlg) {
        ++asked;
        for (const char *id : {"1049", "1050", "1051", "1052"})
            shown << dlg.findChild<CFormEdit *>(QLatin1String(id))->wireText();
        return !fields.isEmpty();
    });
    const QByteArray messageBefore = m_dlg->m_strMessage;
    m_server->take();
    QTest::mouseClick(m_dlg->control(Ctrl::Booking), Qt::LeftButton);
    // The dialog ran exactly once, and during the click itself, since these checks do not wait.
    QCOMPARE(asked, 1);
    QCOMPARE(shown, dialogShows);
    // Checked before the branch, so the list is emptied even when the dialog is cancelled.
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    if (fields.isEmpty()) {
        expectNothingWritten();
        return;
    }
    const QByteArray expected = BookingBytes(fields);
    // Waits for the full length first, then compares the content in tilde form.
    QTRY_COMPARE(m_server->received().size(), expected.size());
    QCOMPARE(Tilde(m_server->received()), Tilde(expected));
    // These are the last field's own zero, the empty closing field's zero, and the extra one.
    QCOMPARE(m_server->received().last(3), QByteArray(3, '\0'));
    // Its own block: neither the console's history nor its reply flag.
    QCOMPARE(m_dlg->m_pSocket->m_bAwaitingReply, 0);
    QCOMPARE(m_dlg->m_strMessage, messageBefore);
    QVERIFY(m_notes->messages.isEmpty());
    // The answer lands in the emptied list.
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    // The fixture's reply to the booking fills the list even though the reply flag was never set.
    m_server->send(Nul("FILEKEY=ABC123~STATUS=CONFIRMED~~"));
    QVERIFY(done.wait());
    QCOMPARE(lines(), (QByteArrayList{"FILEKEY=ABC123", "STATUS=CONFIRMED"}));
}

void TestServiceRequestsE2E::crsBookingDialog()
{
    connectTo(m_server->port());
    setForm([](QueryForm &f) { f.m_nTripType = 0; });
    setLines({"TARIFF=3", kOutLine});
    QString caption;
    SetBookingDialogAnswer([&caption](CBookingParamDlg &dlg) {
        caption = dlg.windowTitle();
        auto *resOut = dlg.findChild<CFormEdit *>(QStringLiteral("1049"));
        auto *tariffOut = dlg.findChild<CFormEdit *>(QStringLiteral("1051"));
        // Each edit is cleared before typing, so the prefilled class M and tariff 0 are replaced
        // rather than extended.
        resOut->clear();
        QTest::keyClicks(resOut, QStringLiteral("c"));
        tariffOut->clear();
        QTest::keyClicks(tariffOut, QStringLiteral("7x2"));
        // One-way: what is typed for the inbound leg goes nowhere.
        dlg.findChild<CFormEdit *>(QStringLiteral("1050"))->setText(QStringLiteral("Q"));
        dlg.findChild<CFormEdit *>(QStringLiteral("1052"))->setText(QStringLiteral("9"));
        return true;
    });
    m_server->take();
    QTest::mouseClick(m_dlg->control(Ctrl::Booking), Qt::LeftButton);
    // The caption was read inside the answer, while the dialog still existed.
    QCOMPARE(caption, QStringLiteral("Booking Parameter"));
    // Typed as typed (no capitals), and the tariff takes digits only.
    const QByteArray expected = BookingBytes(
        kBookingLead +
        QByteArrayList{"AVAILABILITYIDOUT=AV12345@LH@400@FRA@JFK@15052000@1010@1305@M@9",
                       "RESCLASSOUT=c", "TARIFFOUT=72"});
    QTRY_COMPARE(m_server->received().size(), expected.size());
    QCOMPARE(Tilde(m_server->received()), Tilde(expected));
}

void TestServiceRequestsE2E::crsBookingTooLongIsNotWritten()
{
    connectTo(m_server->port());
    setForm([](QueryForm &f) { f.m_nTripType = 0; });
    // Every dialog is accepted unchanged.
    SetBookingDialogAnswer([](CBookingParamDlg &) { return true; });
    // An outbound line without "@" books class Y; find the length that fills
    // the 8192 bytes exactly.
    const QByteArrayList tail{"AVAILABILITYIDOUT=", "RESCLASSOUT=Y", "TARIFFOUT=0"};
    // The room is 8192 minus the bytes of a booking with an empty outbound id. The list line adds
    // five characters that are cut off, so room A's make the booking exactly 8192 bytes.
    const qsizetype room = 8192 - BookingBytes(kBookingLead + tail).size();
    const QByteArray fitting = "OUT01" + QByteArray(room, 'A');
    setLines({"TARIFF=3", fitting});
    m_server->take();
    QTest::mouseClick(m_dlg->control(Ctrl::Booking), Qt::LeftButton);
    QTRY_COMPARE(m_server->received().size(), qsizetype(8192));
    // Field 6 is the outbound id, after the six lead fields. It holds the A's without the OUT01
    // prefix.
    QCOMPARE(Fields(m_server->received()).value(6), "AVAILABILITYIDOUT=" + fitting.sliced(5));
    QVERIFY(m_notes->messages.isEmpty());

    m_server->take();
    // One more character makes the booking 8193 bytes. A note is raised, the list is still
    // emptied, and nothing is written.
    setLines({"TARIFF=3", fitting + "B"});
    QTest::mouseClick(m_dlg->control(Ctrl::Booking), Qt::LeftButton);
    QCOMPARE(m_notes->messages, QStringList{TooLongMessage(1)});
    QCOMPARE(m_dlg->m_listResults->count(), qsizetype(0));
    expectNothingWritten();
}

void TestServiceRequestsE2E::availableFares_data()
{
    QTest::addColumn<FormEdit>("edit");
    QTest::addColumn<QByteArray>("sent");
    // The outbound leg as every row expects it from setForm's values. DEPARTURETIME=0800 appears
    // in every leg, although the form sets no time.
    const QByteArray leg1 = "NEWLEG=1~DEPARTURE=FRA~ARRIVAL=NYC~DEPARTUREDATE=15052000~"
                            "DEPARTURETIME=0800~ECONOMY=1~";
    // Round trips send FLIGHTTYPE=2, and one-way requests send FLIGHTTYPE=1.
    const QByteArray rt = kFaresHead + "PASTYPE=ADT~CURRENCY=DEM~FLIGHTTYPE=2~";
    // Sets the trip type to one-way and then applies the row's own change, so each row states only
    // what it adds.
    const auto oneWay = [](const FormEdit &more) {
        return Edit([more](QueryForm &f) {
            f.m_nTripType = 0;
            more(f);
        });
    };
    // A one-way request has a single leg. leg1 ends in a tilde, so the extra tilde closes the
    // request.
    QTest::newRow("one-way") << oneWay([](QueryForm &) {})
                             << kFaresHead + "PASTYPE=ADT~CURRENCY=DEM~FLIGHTTYPE=1~" + leg1 + "~";
    // Without a return day, the return leg runs the route backwards one month later: 15052000
    // gives 15062000.
    QTest::newRow("round trip, return day computed")
        << FormEdit()
        << rt + leg1 +
               "NEWLEG=2~DEPARTURE=NYC~ARRIVAL=FRA~DEPARTUREDATE=15062000~DEPARTURETIME=0800~"
               "ECONOMY=1~~";
    // A given return day is used as it is, and the open-jaw pair replaces the reversed route on
    // the return leg.
    QTest::newRow("round trip, return day given, open-jaw leg")
        << Edit([](QueryForm &f) {
               f.m_strRTDepDate = "29052000";
               f.m_strOJDeparture = "LAX";
               f.m_strOJArrival = "MUC";
           })
        << rt + leg1 +
               "NEWLEG=2~DEPARTURE=LAX~ARRIVAL=MUC~DEPARTUREDATE=29052000~DEPARTURETIME=0800~"
               "ECONOMY=1~~";
    // With youth and senior both ticked, youth wins and YTH is sent.
    QTest::newRow("youth before senior") << oneWay([](QueryForm &f) {
        f.m_bTTYouth = 1;
        f.m_bTTSenior = 1;
    }) << kFaresHead + "PASTYPE=YTH~CURRENCY=DEM~FLIGHTTYPE=1~" + leg1 + "~";
    QTest::newRow("senior") << oneWay([](QueryForm &f) { f.m_bTTSenior = 1; })
                            << kFaresHead + "PASTYPE=SCR~CURRENCY=DEM~FLIGHTTYPE=1~" + leg1 + "~";
    // Partner, ethnic and agent give ADT, and an empty currency drops the CURRENCY field entirely.
    QTest::newRow("other tariff types are adults, no currency") << oneWay([](QueryForm &f) {
        f.m_bTTNormal = 0;
        f.m_bTTPartner = f.m_bTTEthnic = f.m_bTTAgent = 1;
        f.m_strCurrency.clear();
    }) << kFaresHead + "PASTYPE=ADT~FLIGHTTYPE=1~" + leg1 + "~";
    // With only the first airline set, it goes on both legs, after the cabin fields.
    QTest::newRow("airline 1 on both legs")
        << Edit([](QueryForm &f) {
               f.m_strAirline1 = "LH";
               f.m_strRTDepDate = "29052000";
           })
        << rt + "NEWLEG=1~DEPARTURE=FRA~ARRIVAL=NYC~DEPARTUREDATE=15052000~DEPARTURETIME=0800~"
                "ECONOMY=1~AIRLINE=LH~NEWLEG=2~DEPARTURE=NYC~ARRIVAL=FRA~"
                "DEPARTUREDATE=29052000~DEPARTURETIME=0800~ECONOMY=1~AIRLINE=LH~~";
    // A second airline replaces the first on the return leg. Each ticked cabin gets its own field,
    // and SUPPLIER comes between the cabins and the airline in each leg.
    QTest::newRow("airline 2 on the return leg, cabins, supplier")
        << Edit([](QueryForm &f) {
               f.m_strAirline1 = "LH";
               f.m_strAirline2 = "BA";
               f.m_strRTDepDate = "29052000";
               f.m_bEconomy = 0;
               f.m_bBusiness = f.m_bFirst = 1;
               f.m_strSupplier = "DER";
           })
        << rt + "NEWLEG=1~DEPARTURE=FRA~ARRIVAL=NYC~DEPARTUREDATE=15052000~DEPARTURETIME=0800~"
                "BUSINESS=1~FIRST=1~SUPPLIER=DER~AIRLINE=LH~NEWLEG=2~DEPARTURE=NYC~ARRIVAL=FRA~"
                "DEPARTUREDATE=29052000~DEPARTURETIME=0800~BUSINESS=1~FIRST=1~SUPPLIER=DER~"
                "AIRLINE=BA~~";
    // An empty departure day is sent empty, yet the return leg still gets a computed 010000. With
    // no cabin ticked, no cabin field is sent.
    QTest::newRow("empty departure day, no cabin")
        << Edit([](QueryForm &f) {
               f.m_strDepDate.clear();
               f.m_bEconomy = 0;
           })
        << rt + "NEWLEG=1~DEPARTURE=FRA~ARRIVAL=NYC~DEPARTUREDATE=~DEPARTURETIME=0800~"
                "NEWLEG=2~DEPARTURE=NYC~ARRIVAL=FRA~DEPARTUREDATE=010000~DEPARTURETIME=0800~~";
    // The month after December is January of the next year: 15122000 gives 15012001.
    QTest::newRow("December returns in January")
        << Edit([](QueryForm &f) { f.m_strDepDate = "15122000"; })
        << rt + "NEWLEG=1~DEPARTURE=FRA~ARRIVAL=NYC~DEPARTUREDATE=15122000~DEPARTURETIME=0800~"
                "ECONOMY=1~NEWLEG=2~DEPARTURE=NYC~ARRIVAL=FRA~DEPARTUREDATE=15012001~"
                "DEPARTURETIME=0800~ECONOMY=1~~";
    // A one-digit day keeps its leading zero in the computed return: 05052000 gives 05062000.
    QTest::newRow("day 5 keeps its zero")
        << Edit([](QueryForm &f) { f.m_strDepDate = "05052000"; })
        << rt + "NEWLEG=1~DEPARTURE=FRA~ARRIVAL=NYC~DEPARTUREDATE=05052000~DEPARTURETIME=0800~"
                "ECONOMY=1~NEWLEG=2~DEPARTURE=NYC~ARRIVAL=FRA~DEPARTUREDATE=05062000~"
                "DEPARTURETIME=0800~ECONOMY=1~~";
}

void TestServiceRequestsE2E::availableFares()
{
    QFETCH(FormEdit, edit);
    QFETCH(QByteArray, sent);
    connectTo(m_server->port());
    setForm(edit);
    // The old line lets expectSent prove that the click empties the list.
    setLines({"OLD ANSWER"});
    expectSent(Ctrl::AvailableFares, sent);
}

void TestServiceRequestsE2E::bookingRoadAgainstDemoServer()
{
    // A fare server on a local port the system picks, since listen is given port 0, runs the whole
    // road: fare query, availability, booking and two cancellations.
    FareServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connectTo(server.serverPort());
    setForm([](QueryForm &f) {
        f.m_strArrival = "JFK";
        f.m_nResultMode = 0;
    });
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);

    m_dlg->OnFlightQuery();
    QVERIFY(done.wait());
    // The first line must be a fare with at least ten '@', since it becomes the availability
    // request's recordset.
    const QByteArray fare = m_dlg->m_listResults->text(0);
    QVERIFY2(fare.count('@') >= 10, fare.constData());

    // Relisting the same lines selects row 0, so the availability request is made for that fare.
    setLines(lines(), 0);
    QTest::mouseClick(m_dlg->control(Ctrl::Availability), Qt::LeftButton);
    QVERIFY(done.wait());
    const QByteArrayList avail = lines();
    // The answer has the four lines the booking reads by position: tariff, outbound, a line in
    // between, and inbound.
    QCOMPARE(avail.size(), 4);
    QVERIFY2(avail[0].startsWith("TARIFF="), avail[0].constData());
    QVERIFY2(avail[1].startsWith("OUT01") && avail[1].count('@') == 9, avail[1].constData());
    QVERIFY2(avail[3].count('@') == 9, avail[3].constData());
    const QByteArray tariffIn = avail[0].sliced(7);

    QByteArrayList shown;
    SetBookingDialogAnswer([&](CBookingParamDlg &dlg) {
        for (const char *id : {"1049", "1050", "1051", "1052"})
            shown << dlg.findChild<CFormEdit *>(QLatin1String(id))->wireText();
        return true;
    });
    QTest::mouseClick(m_dlg->control(Ctrl::Booking), Qt::LeftButton);
    // The dialog shows the values the fixture rows expect: each leg's ninth piece as its class, 0
    // as the outbound tariff, and the tariff line's value.
    QCOMPARE(shown,
             (QByteArrayList{avail[1].split('@')[8], avail[3].split('@')[8], "0", tariffIn}));
    // The same spy serves every step, and each wait needs a fresh answerCompleted, here the
    // booking's reply.
    QVERIFY(done.wait());
    const QByteArrayList booked = lines();
    QVERIFY2(booked.value(0).startsWith("FILEKEY=") && booked.contains("STATUS=CONFIRMED"),
             booked.join(" | ").constData());
    QVERIFY(m_notes->messages.isEmpty());

    // The key is the first line after its eight characters "FILEKEY=".
    const QByteArray key = booked[0].sliced(8);
    setLines(booked, 0);
    QTest::mouseClick(m_dlg->control(Ctrl::CancelBooking), Qt::LeftButton);
    QVERIFY(done.wait());
    // Unlike the booking, the cancellation goes through the console's history.
    QCOMPARE(m_dlg->m_aMessageHistory.constLast(), "##CRSCANCELBOOKING~FILEKEY=" + key + "~~");
    QCOMPARE(lines(), (QByteArrayList{"FILEKEY=" + key, "STATUS=CANCELLED"}));

    // The same key a second time: the server has it cancelled already.
    setLines(booked, 0);
    // The handler is called directly this time, and the reply must be a single ERROR= line.
    m_dlg->OnCancelBooking();
    QVERIFY(done.wait());
    QCOMPARE(lines().size(), 1);
    QVERIFY2(lines()[0].startsWith("ERROR="), lines()[0].constData());
}

void TestServiceRequestsE2E::emailBookingAgainstDemoServer()
{
    FareServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connectTo(server.serverPort());
    setForm([](QueryForm &f) {
        f.m_strArrival = "JFK";
        f.m_nTripType = 0;
    });
    QSignalSpy done(m_dlg.get(), &CQueryDlg::answerCompleted);
    // An empty list leaves no row selected, so the availability request goes out with an empty
    // RECORDSET.
    setLines({});
    m_dlg->OnAvailability();
    QVERIFY(done.wait());
    QVERIFY2(lines().value(1).startsWith("OUT01"), lines().join(" | ").constData());
    m_dlg->OnEmailBooking();
    QVERIFY(done.wait());
    // The server accepts only a passenger of five pieces with an eight-digit
    // birth date: the field arrived whole.
    const QByteArrayList answer = lines();
    QVERIFY2(answer.value(0).startsWith("FILEKEY="), answer.join(" | ").constData());
    QVERIFY(answer.contains("STATUS=BOOKING REQUEST MAILED"));
    QVERIFY(answer.contains("PASSENGER=TEST\\TESTER\\M\\ADT\\09011967"));
}

// The test class is declared in this .cpp, so its moc output is included here for Q_OBJECT.
QTEST_MAIN(TestServiceRequestsE2E)
#include "tst_servicerequests_e2e.moc"
