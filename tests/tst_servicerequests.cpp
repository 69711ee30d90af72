// The service requests composed in console notation, the return day of the
// available-fares request and the scripted run's fixed texts.

#include "queries/farerequests.h"
#include "requests/servicerequests.h"
#include "session/framing.h"
#include "testsupport.h"

#include <QTest>

#include <functional>

using testsupport::EmptyForm;
using testsupport::Form;

namespace {

// The fields that a console text puts on the wire.
CStringArray WireFields(const QByteArray &text, bool convertBackslashZero = true)
{
    // The flag is handed to ConvertConsoleText unchanged; emailPassengerFieldStaysWhole passes
    // false because its passenger value holds a backslash followed by "0", and the test shows that
    // conversion then changes the fields.
    CStringArray fields;
    SplitFieldBlock(ConvertConsoleText(text, convertBackslashZero), fields);
    return fields;
}

// Every byte value but NUL and the "~" that the notation reserves.
QByteArray NotationBytes()
{
    // Goes from 0x01 through 0xFF, which is 255 values; leaving out '~' gives the 254 bytes that
    // everyByteValuePassesThrough checks for.
    QByteArray bytes;
    // The counter is an int, so the bound 0xFF ends the loop instead of wrapping the way a char
    // counter could.
    for (int b = 0x01; b <= 0xFF; ++b) {
        if (b != '~')
            bytes += char(b);
    }
    return bytes;
}

// Oneway FRA to NYC on 15052000, Economy, DEM, tariff type Normal.
QueryForm FaresForm(const std::function<void(QueryForm &)> &change = {})
{
    // The preset fields produce kOneWayFares. The optional change runs last, so it can override or
    // clear any of them, as the rows that clear the currency or set the trip type to -1 do.
    return Form([&](QueryForm &f) {
        f.m_strDeparture = "FRA";
        f.m_strArrival = "NYC";
        f.m_strDepDate = "15052000";
        f.m_bEconomy = 1;
        f.m_strCurrency = "DEM";
        f.m_bTTNormal = 1;
        if (change)
            change(f);
    });
}

// These ten fields fill indexes 0 to 9. In every expected fares list, PASTYPE therefore sits at
// index 10, CURRENCY at 11 when present, and FLIGHTTYPE right after them.
const CStringArray kFaresHead{"##GETAVAILABLEFARES", "AMOUNTOFFARES=6",      "AMOUNTOFPUBLFARES=2",
                              "MAXIMUMFARES=8",      "SIMULTANEOUSAVAILS=6", "CHECKAVAILABILITY=1",
                              "CHECKTAX=1",          "STARTFARE=1",          "NEWPAS=1",
                              "PASAMOUNT=1"};

// Each leg starts with the same five fields, with the time fixed at 0800. The tail adds the cabin,
// supplier and airline fields, in the order the request must list them.
CStringArray Leg(const QByteArray &n, const QByteArray &from, const QByteArray &to,
                 const QByteArray &date, const CStringArray &tail)
{
    return CStringArray{"NEWLEG=" + n, "DEPARTURE=" + from, "ARRIVAL=" + to,
                        "DEPARTUREDATE=" + date, "DEPARTURETIME=0800"} +
           tail;
}

// Nineteen fields in all: the 10 head fields, PASTYPE, CURRENCY, FLIGHTTYPE=1, the five leg fields
// and ECONOMY=1. typeOnly replaces index 10 and the "no currency" row removes index 11.
const CStringArray kOneWayFares = kFaresHead +
                                  CStringArray{"PASTYPE=ADT", "CURRENCY=DEM", "FLIGHTTYPE=1"} +
                                  Leg("1", "FRA", "NYC", "15052000", {"ECONOMY=1"});

// FLIGHTTYPE=2 marks the round trip. Only the first leg's tail varies, and callers build the whole
// second leg, because route, date and airline can all differ on the return.
CStringArray RoundTripFares(const CStringArray &leg1Tail, const CStringArray &leg2)
{
    return kFaresHead + CStringArray{"PASTYPE=ADT", "CURRENCY=DEM", "FLIGHTTYPE=2"} +
           Leg("1", "FRA", "NYC", "15052000", leg1Tail) + leg2;
}

// The 80 column names of the output mask, in wire order. specialTestOutputMask expects each one
// once plain and then again with an "IN_" prefix, 80 places further on.
const QByteArray kColumns[80] = {"RECORDSET",
                                 "FARENUMBER",
                                 "DEPARTURE",
                                 "ARRIVAL",
                                 "FEEDER",
                                 "LONGHAUL",
                                 "ADDON",
                                 "VIA1",
                                 "VIA2",
                                 "VIA3",
                                 "DEPARTURECODE",
                                 "ARRIVALCODE",
                                 "FEEDERCODE",
                                 "LONGHAULCODE",
                                 "ADDONCODE",
                                 "VIA1CODE",
                                 "VIA2CODE",
                                 "VIA3CODE",
                                 "STOP",
                                 "VICEVERSA",
                                 "PASSTYPE",
                                 "VALIDFROM",
                                 "VALIDTO",
                                 "PRICEOW",
                                 "PRICERT",
                                 "ERATEOW",
                                 "ERATERT",
                                 "TAX",
                                 "FLEXFOC",
                                 "RESCLASS",
                                 "CHILDINFO",
                                 "INFANTINFO",
                                 "ADDWE",
                                 "ATIX",
                                 "BTIX",
                                 "NOSHOW",
                                 "OPENJAW",
                                 "RAILFLY",
                                 "TOD",
                                 "WEEKDAYSE",
                                 "WEEKDAYSW",
                                 "MIN",
                                 "MAX",
                                 "CABINECLASS",
                                 "CABINECLASSCODE",
                                 "SUPPLIER",
                                 "SUPPLIERCODE",
                                 "DEPARTUREDATEOW",
                                 "DEPARTUREDATERT",
                                 "AIRLINE",
                                 "AIRLINECODE",
                                 "FLIGHTNUMBEROW",
                                 "FLIGHTNUMBERRT",
                                 "VALIDAT",
                                 "TIMEDEP",
                                 "TIMEARR",
                                 "CURRENCY",
                                 "PLANETYPE",
                                 "WDSURBUY",
                                 "WDSURSELL",
                                 "WDSURDAYBUY",
                                 "WDSURDAYSELL",
                                 "PRICEWDOW",
                                 "PRICEWDRT",
                                 "BRATEWDOW",
                                 "BRATEWDRT",
                                 "MATCHCODE",
                                 "VFTAXADT",
                                 "VFTAXCHD",
                                 "VFTAXINF",
                                 "BLACKOUTDATES",
                                 "LASTBOOKINGDATE",
                                 "LASTTKTDATE",
                                 "MAXTKTBEFOREBOOKING",
                                 "MINBOOKINGBEFOREDEP",
                                 "MINTKTBEFOREDEP",
                                 "FIRSTTKTDATE",
                                 "FIRSTBOOKINGDATE",
                                 "TKTDAYSAFTERBOOKING",
                                 "BLACKOUTFLIGHTNUMBERS"};

} // namespace

// Lets QueryForm serve as a QTest data column and be read back with QFETCH; without it,
// addColumn<QueryForm> does not compile.
Q_DECLARE_METATYPE(QueryForm)

class TestServiceRequests : public QObject
{
    Q_OBJECT

private slots:
    // Each slot with a _data twin runs once per row added there. The data function declares the
    // columns, and the test slot reads them with QFETCH under the same names.
    void codeLookups_data();
    void codeLookups();
    void durationRule_data();
    void durationRule();
    void availability_data();
    void availability();
    void emailBooking_data();
    void emailBooking();
    void emailPassengerFieldStaysWhole();
    void cancelBooking_data();
    void cancelBooking();
    void availableFares_data();
    void availableFares();
    void returnDay_data();
    void returnDay();
    void everyByteValuePassesThrough();
    void specialTestOptions();
    void specialTestOutputMask();
    void defaultStartQuery();
    void fareBlockTexts_data();
    void fareBlockTexts();
    void closeConnectionText();
};

// Only the departure feeds the airport filter and only airline 1 feeds the airline filter; each
// lookup ignores the other field. The filter is copied as typed, and a missing value still sends
// an empty FILTER=.
void TestServiceRequests::codeLookups_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    const QueryForm fra = Form([](QueryForm &f) { f.m_strDeparture = "FRA"; });
    const QueryForm lh = Form([](QueryForm &f) { f.m_strAirline1 = "LH"; });
    // Lower case and an inner blank show that nothing is uppercased, trimmed or validated before
    // the value is sent.
    const QueryForm typed = Form([](QueryForm &f) {
        f.m_strDeparture = "fr a";
        f.m_strAirline1 = "l";
    });
    // The trailing "~~" closes the request: the last field separator followed by an empty closing
    // field.
    QTest::newRow("airports FRA")
        << ComposeAirportCodes(fra)
        << QByteArray("##GETAIRPORTS~FILTER=FRA~MODE=3~WANTCITYCODE~WANTAIRPORTCODE~"
                      "WANTCITYNAME~WANTAIRPORTNAME~~");
    QTest::newRow("airports without filter")
        << ComposeAirportCodes(EmptyForm())
        << QByteArray("##GETAIRPORTS~FILTER=~MODE=3~WANTCITYCODE~WANTAIRPORTCODE~"
                      "WANTCITYNAME~WANTAIRPORTNAME~~");
    QTest::newRow("airports filter as typed")
        << ComposeAirportCodes(typed)
        << QByteArray("##GETAIRPORTS~FILTER=fr a~MODE=3~WANTCITYCODE~WANTAIRPORTCODE~"
                      "WANTCITYNAME~WANTAIRPORTNAME~~");
    QTest::newRow("airports ignore airline 1")
        << ComposeAirportCodes(lh)
        << QByteArray("##GETAIRPORTS~FILTER=~MODE=3~WANTCITYCODE~WANTAIRPORTCODE~"
                      "WANTCITYNAME~WANTAIRPORTNAME~~");
    QTest::newRow("airlines LH")
        << ComposeAirlineCodes(lh)
        << QByteArray("##GETAIRLINES~FILTER=LH~MODE=2~WANTAIRLINECODE~WANTAIRLINENAME~~");
    QTest::newRow("airlines without filter")
        << ComposeAirlineCodes(fra)
        << QByteArray("##GETAIRLINES~FILTER=~MODE=2~WANTAIRLINECODE~WANTAIRLINENAME~~");
    QTest::newRow("airlines filter as typed")
        << ComposeAirlineCodes(typed)
        << QByteArray("##GETAIRLINES~FILTER=l~MODE=2~WANTAIRLINECODE~WANTAIRLINENAME~~");
}

void TestServiceRequests::codeLookups()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(text, expected);
    // Whatever the text, the converted bytes must end in two NUL bytes, which is what the closing
    // "~~" turns into on the wire.
    QVERIFY(ConvertConsoleText(text).endsWith(QByteArray(2, '\0')));
}

// Trip type 1 is round trip, 0 is one-way and -1 is none checked. The rows fix the rule: on a
// round trip, an empty stay or one of four or more characters becomes "14", while one to three
// characters, even a blank, stay. Other trip types leave the field alone.
void TestServiceRequests::durationRule_data()
{
    QTest::addColumn<int>("tripType");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("round trip, empty") << 1 << QByteArray() << QByteArray("14");
    QTest::newRow("round trip, eight digits") << 1 << QByteArray("15062000") << QByteArray("14");
    QTest::newRow("round trip, four") << 1 << QByteArray("1234") << QByteArray("14");
    QTest::newRow("round trip, three") << 1 << QByteArray("123") << QByteArray("123");
    QTest::newRow("round trip, 7") << 1 << QByteArray("7") << QByteArray("7");
    QTest::newRow("round trip, blank kept") << 1 << QByteArray(" ") << QByteArray(" ");
    QTest::newRow("oneway, empty") << 0 << QByteArray() << QByteArray();
    QTest::newRow("oneway, eight digits") << 0 << QByteArray("15062000") << QByteArray("15062000");
    QTest::newRow("none checked, empty") << -1 << QByteArray() << QByteArray();
}

// Only the stay field may change: the departure day and the trip type must come out exactly as
// they went in.
void TestServiceRequests::durationRule()
{
    QFETCH(int, tripType);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QueryForm form = Form([&](QueryForm &f) {
        f.m_nTripType = tripType;
        f.m_strRTDepDate = before;
        f.m_strDepDate = "15052000";
    });
    ApplyDurationRule(form);
    QCOMPARE(form.m_strRTDepDate, after);
    QCOMPARE(form.m_strDepDate, QByteArray("15052000"));
    QCOMPARE(form.m_nTripType, tripType);
}

// The stayAfter column holds the stay field after ApplyDurationRule, because availability()
// applies that rule before composing. The field order the rows fix is RECORDSET, CRS, DEPDATE,
// DEPARTURE, ARRIVAL, open-jaw pair, DURATION, ROUNDTRIP, then VIA=***.
void TestServiceRequests::availability_data()
{
    QTest::addColumn<QueryForm>("form");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("stayAfter");

    // Unlike FaresForm, this helper calls change without checking it, so every row passes a
    // lambda, even an empty one. Calling an empty std::function would throw.
    const auto base = [](const std::function<void(QueryForm &)> &change) {
        return Form([&](QueryForm &f) {
            f.m_strDeparture = "FRA";
            f.m_strArrival = "JFK";
            f.m_strDepDate = "15052000";
            change(f);
        });
    };
    const QByteArray line = "4711-2";
    const QByteArray head = "##CRSGETAVAILABILITY~RECORDSET=4711-2";
    const QByteArray route = "~DEPDATE=15052000~DEPARTURE=FRA~ARRIVAL=JFK";

    QTest::newRow("round trip, empty stay")
        << base([](QueryForm &f) { f.m_nTripType = 1; }) << line
        << head + route + "~DURATION=14~ROUNDTRIP=1~VIA=***~~" << QByteArray("14");
    QTest::newRow("round trip, eight-digit stay") << base([](QueryForm &f) {
        f.m_nTripType = 1;
        f.m_strRTDepDate = "15062000";
    }) << line << head + route + "~DURATION=14~ROUNDTRIP=1~VIA=***~~"
                                                  << QByteArray("14");
    QTest::newRow("round trip, stay 7") << base([](QueryForm &f) {
        f.m_nTripType = 1;
        f.m_strRTDepDate = "7";
    }) << line << head + route + "~DURATION=7~ROUNDTRIP=1~VIA=***~~"
                                        << QByteArray("7");
    // DURATION and ROUNDTRIP=1 follow the stay field, not the trip type. A one-way form with the
    // stay "7" still sends both, because the duration rule leaves one-way forms untouched.
    QTest::newRow("oneway, stay 7 still sent")
        << base([](QueryForm &f) { f.m_strRTDepDate = "7"; }) << line
        << head + route + "~DURATION=7~ROUNDTRIP=1~VIA=***~~" << QByteArray("7");
    QTest::newRow("oneway, no stay")
        << base([](QueryForm &) {}) << line << head + route + "~VIA=***~~" << QByteArray();
    QTest::newRow("with CRS") << base([](QueryForm &f) { f.m_strUseCRS = "1A"; }) << line
                              << head + "~CRS=1A" + route + "~VIA=***~~" << QByteArray();
    // The open-jaw cities reuse the DEPARTURE and ARRIVAL keys after the main route. Each one
    // appears only when set, as the arrival-only row shows.
    QTest::newRow("open-jaw pair second") << base([](QueryForm &f) {
        f.m_strOJDeparture = "LAX";
        f.m_strOJArrival = "MUC";
    }) << line << head + route + "~DEPARTURE=LAX~ARRIVAL=MUC~VIA=***~~"
                                          << QByteArray();
    QTest::newRow("open-jaw arrival only")
        << base([](QueryForm &f) { f.m_strOJArrival = "MUC"; }) << line
        << head + route + "~ARRIVAL=MUC~VIA=***~~" << QByteArray();
    QTest::newRow("everything")
        << base([](QueryForm &f) {
               f.m_strUseCRS = "1A";
               f.m_strOJDeparture = "LAX";
               f.m_strOJArrival = "MUC";
               f.m_nTripType = 1;
           })
        << line
        << head + "~CRS=1A" + route + "~DEPARTURE=LAX~ARRIVAL=MUC~DURATION=14~ROUNDTRIP=1~VIA=***~~"
        << QByteArray("14");
    // The recordset line is sent even when it is empty, and the route keys appear even with empty
    // values, as the empty-form row confirms.
    QTest::newRow("empty list") << base([](QueryForm &) {}) << QByteArray()
                                << "##CRSGETAVAILABILITY~RECORDSET=" + route + "~VIA=***~~"
                                << QByteArray();
    // The line is not parsed: '=', '@' and blanks inside it all go into RECORDSET unchanged.
    QTest::newRow("line taken whole")
        << base([](QueryForm &) {}) << QByteArray("A=B@C D")
        << "##CRSGETAVAILABILITY~RECORDSET=A=B@C D" + route + "~VIA=***~~" << QByteArray();
    QTest::newRow("empty form") << EmptyForm() << QByteArray()
                                << QByteArray("##CRSGETAVAILABILITY~RECORDSET=~DEPDATE=~"
                                              "DEPARTURE=~ARRIVAL=~VIA=***~~")
                                << QByteArray();
}

void TestServiceRequests::availability()
{
    QFETCH(QueryForm, form);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, stayAfter);

    // The form is a per-row copy from QFETCH, so the rule can change it here without touching
    // other rows. The stay field is then checked after composing.
    ApplyDurationRule(form);
    QCOMPARE(ComposeAvailability(form, line), expected);
    QCOMPARE(form.m_strRTDepDate, stayAfter);
}

// Everything up to RECORDSET= is fixed text. The two lines are put in verbatim and are empty
// before any availability request, which still gives empty RECORDSET and AVAILABILITYIDOUT values.
void TestServiceRequests::emailBooking_data()
{
    QTest::addColumn<QByteArray>("recordset");
    QTest::addColumn<QByteArray>("secondLine");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray head = "##EMAILBOOKING~TARIFFOUT=0~ROUNDTRIP=0~RESCLASSOUT=X~"
                            "PASSENGER=TEST\\TESTER\\M\\ADT\\09011967~NAMECLIENT=Chief~"
                            "PHONECLIENT=1111~RECORDSET=";
    QTest::newRow("before any availability request")
        << QByteArray() << QByteArray() << head + "~AVAILABILITYIDOUT=~~";
    QTest::newRow("after an availability request")
        << QByteArray("4711-2") << QByteArray("AV001@LH@400")
        << head + "4711-2~AVAILABILITYIDOUT=AV001@LH@400~~";
    QTest::newRow("lines taken whole")
        << QByteArray("A=B C") << QByteArray(" X=Y ") << head + "A=B C~AVAILABILITYIDOUT= X=Y ~~";
}

void TestServiceRequests::emailBooking()
{
    QFETCH(QByteArray, recordset);
    QFETCH(QByteArray, secondLine);
    QFETCH(QByteArray, expected);
    QCOMPARE(ComposeEmailBooking(recordset, secondLine), expected);
}

void TestServiceRequests::emailPassengerFieldStaysWhole()
{
    const QByteArray text = ComposeEmailBooking("4711-2", "AV001");
    const CStringArray expected{"##EMAILBOOKING",
                                "TARIFFOUT=0",
                                "ROUNDTRIP=0",
                                "RESCLASSOUT=X",
                                "PASSENGER=TEST\\TESTER\\M\\ADT\\09011967",
                                "NAMECLIENT=Chief",
                                "PHONECLIENT=1111",
                                "RECORDSET=4711-2",
                                "AVAILABILITYIDOUT=AV001"};
    // Splitting without the backslash-zero conversion gives nine fields with the passenger value
    // whole; the default conversion must give something else.
    QCOMPARE(WireFields(text, false), expected);
    // Why the composed request must skip the backslash-zero conversion.
    QVERIFY(WireFields(text, true) != expected);
}

// The rows fix how FileKeyOf works. It takes the text after the first '=' up to the next '='
// ("A=B=C" gives B, "=K1" gives K1). If there is no '=', or nothing follows it ("KEY="), it keeps
// the whole line. An empty line stays empty.
void TestServiceRequests::cancelBooking_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("crs");
    QTest::addColumn<QByteArray>("fileKey");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("KEY=VALUE") << QByteArray("FILEKEY=ABC123") << QByteArray()
                               << QByteArray("ABC123")
                               << QByteArray("##CRSCANCELBOOKING~FILEKEY=ABC123~~");
    QTest::newRow("no separator") << QByteArray("ABC123") << QByteArray() << QByteArray("ABC123")
                                  << QByteArray("##CRSCANCELBOOKING~FILEKEY=ABC123~~");
    QTest::newRow("two separators") << QByteArray("A=B=C") << QByteArray() << QByteArray("B")
                                    << QByteArray("##CRSCANCELBOOKING~FILEKEY=B~~");
    // Here CRS comes after FILEKEY, whereas the availability request puts it before the route.
    QTest::newRow("with CRS") << QByteArray("FILEKEY=ABC123") << QByteArray("1A")
                              << QByteArray("ABC123")
                              << QByteArray("##CRSCANCELBOOKING~FILEKEY=ABC123~CRS=1A~~");
    QTest::newRow("empty list") << QByteArray() << QByteArray() << QByteArray()
                                << QByteArray("##CRSCANCELBOOKING~FILEKEY=~~");
    QTest::newRow("trailing separator") << QByteArray("KEY=") << QByteArray() << QByteArray("KEY=")
                                        << QByteArray("##CRSCANCELBOOKING~FILEKEY=KEY=~~");
    QTest::newRow("leading separator") << QByteArray("=K1") << QByteArray() << QByteArray("K1")
                                       << QByteArray("##CRSCANCELBOOKING~FILEKEY=K1~~");
}

void TestServiceRequests::cancelBooking()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, crs);
    QFETCH(QByteArray, fileKey);
    QFETCH(QByteArray, expected);

    // The key is checked on its own first, so a wrong key is reported apart from the request text
    // that carries it.
    QCOMPARE(FileKeyOf(line), fileKey);
    const QueryForm form = Form([&](QueryForm &f) { f.m_strUseCRS = crs; });
    QCOMPARE(ComposeCancelBooking(form, line), expected);
}

void TestServiceRequests::availableFares_data()
{
    QTest::addColumn<QueryForm>("form");
    QTest::addColumn<CStringArray>("expected");

    // Round-trip rows set trip type 1 and then apply their own change, so a change may still
    // override the trip type or any fare default.
    const auto roundTrip = [](const std::function<void(QueryForm &)> &change) {
        return FaresForm([&](QueryForm &f) {
            f.m_nTripType = 1;
            change(f);
        });
    };
    // Index 10 of kOneWayFares is the PASTYPE field; only that field differs among the tariff-type
    // rows.
    const auto typeOnly = [](const QByteArray &passType) {
        CStringArray fields = kOneWayFares;
        fields[10] = passType;
        return fields;
    };

    QTest::newRow("oneway") << FaresForm() << kOneWayFares;
    QTest::newRow("round trip, computed return day")
        << roundTrip([](QueryForm &) {})
        << RoundTripFares({"ECONOMY=1"}, Leg("2", "NYC", "FRA", "15062000", {"ECONOMY=1"}));
    // With youth and senior both checked, YTH wins. Any other mix, including partner, ethnic or
    // agent without normal, falls back to ADT.
    QTest::newRow("youth before senior")
        << FaresForm([](QueryForm &f) { f.m_bTTYouth = f.m_bTTSenior = 1; })
        << typeOnly("PASTYPE=YTH");
    QTest::newRow("senior") << FaresForm([](QueryForm &f) { f.m_bTTSenior = 1; })
                            << typeOnly("PASTYPE=SCR");
    QTest::newRow("other tariff types are adults") << FaresForm([](QueryForm &f) {
        f.m_bTTPartner = f.m_bTTEthnic = f.m_bTTAgent = 1;
        f.m_bTTNormal = 0;
    }) << typeOnly("PASTYPE=ADT");
    // Index 11 is CURRENCY. An empty currency drops the whole field rather than sending CURRENCY=
    // with no value.
    CStringArray noCurrency = kOneWayFares;
    noCurrency.removeAt(11);
    QTest::newRow("no currency") << FaresForm([](QueryForm &f) { f.m_strCurrency.clear(); })
                                 << noCurrency;
    QTest::newRow("no trip type checked is one-way")
        << FaresForm([](QueryForm &f) { f.m_nTripType = -1; }) << kOneWayFares;
    // When only airline 1 is set, it goes on both legs. Airline 2 replaces it on the return leg
    // only, appears there alone when airline 1 is empty, and is ignored on one-way trips.
    QTest::newRow("airline 1 on both legs")
        << roundTrip([](QueryForm &f) { f.m_strAirline1 = "LH"; })
        << RoundTripFares({"ECONOMY=1", "AIRLINE=LH"},
                          Leg("2", "NYC", "FRA", "15062000", {"ECONOMY=1", "AIRLINE=LH"}));
    QTest::newRow("airline 2 on the return leg only")
        << roundTrip([](QueryForm &f) {
               f.m_strAirline1 = "LH";
               f.m_strAirline2 = "UA";
           })
        << RoundTripFares({"ECONOMY=1", "AIRLINE=LH"},
                          Leg("2", "NYC", "FRA", "15062000", {"ECONOMY=1", "AIRLINE=UA"}));
    QTest::newRow("airline 2 without airline 1")
        << roundTrip([](QueryForm &f) { f.m_strAirline2 = "UA"; })
        << RoundTripFares({"ECONOMY=1"},
                          Leg("2", "NYC", "FRA", "15062000", {"ECONOMY=1", "AIRLINE=UA"}));
    QTest::newRow("oneway ignores airline 2")
        << FaresForm([](QueryForm &f) { f.m_strAirline2 = "UA"; }) << kOneWayFares;
    // Open-jaw cities replace the return leg's route one by one. With only a departure given, the
    // return arrival falls back to the outbound departure, FRA.
    QTest::newRow("open-jaw return leg") << roundTrip([](QueryForm &f) {
        f.m_strOJDeparture = "LAX";
        f.m_strOJArrival = "MUC";
    }) << RoundTripFares({"ECONOMY=1"}, Leg("2", "LAX", "MUC", "15062000", {"ECONOMY=1"}));
    QTest::newRow("open-jaw departure only")
        << roundTrip([](QueryForm &f) { f.m_strOJDeparture = "LAX"; })
        << RoundTripFares({"ECONOMY=1"}, Leg("2", "LAX", "FRA", "15062000", {"ECONOMY=1"}));
    // An explicit return day is used as it stands, even with eight digits. When it is empty, the
    // day comes from ComputeReturnDay on the departure day, so 15052000 gives 15062000.
    QTest::newRow("return day as given")
        << roundTrip([](QueryForm &f) { f.m_strRTDepDate = "01062000"; })
        << RoundTripFares({"ECONOMY=1"}, Leg("2", "NYC", "FRA", "01062000", {"ECONOMY=1"}));
    // With no departure day, leg 1 sends an empty DEPARTUREDATE, while leg 2 still gets
    // ComputeReturnDay's result for empty input, "010000".
    QTest::newRow("no days at all")
        << roundTrip([](QueryForm &f) { f.m_strDepDate.clear(); })
        << kFaresHead + CStringArray{"PASTYPE=ADT", "CURRENCY=DEM", "FLIGHTTYPE=2"} +
               Leg("1", "FRA", "NYC", "", {"ECONOMY=1"}) +
               Leg("2", "NYC", "FRA", "010000", {"ECONOMY=1"});
    QTest::newRow("December departure")
        << roundTrip([](QueryForm &f) { f.m_strDepDate = "15122000"; })
        << kFaresHead + CStringArray{"PASTYPE=ADT", "CURRENCY=DEM", "FLIGHTTYPE=2"} +
               Leg("1", "FRA", "NYC", "15122000", {"ECONOMY=1"}) +
               Leg("2", "NYC", "FRA", "15012001", {"ECONOMY=1"});
    // With no cabin box checked, the legs carry no cabin field at all, not ECONOMY=0.
    QTest::newRow("no cabin class") << roundTrip([](QueryForm &f) { f.m_bEconomy = 0; })
                                    << RoundTripFares({}, Leg("2", "NYC", "FRA", "15062000", {}));
    QTest::newRow("all cabins, supplier and airline in order")
        << roundTrip([](QueryForm &f) {
               f.m_bBusiness = f.m_bFirst = 1;
               f.m_strSupplier = "DERTUI";
               f.m_strAirline1 = "LH";
           })
        << RoundTripFares(
               {"ECONOMY=1", "BUSINESS=1", "FIRST=1", "SUPPLIER=DERTUI", "AIRLINE=LH"},
               Leg("2", "NYC", "FRA", "15062000",
                   {"ECONOMY=1", "BUSINESS=1", "FIRST=1", "SUPPLIER=DERTUI", "AIRLINE=LH"}));
    // Even an empty form gets PASTYPE=ADT and FLIGHTTYPE=1. CURRENCY is left out, and the single
    // leg carries empty route and date values but still the fixed 0800 time.
    QTest::newRow("empty form") << EmptyForm()
                                << kFaresHead + CStringArray{"PASTYPE=ADT", "FLIGHTTYPE=1"} +
                                       Leg("1", "", "", "", {});
}

void TestServiceRequests::availableFares()
{
    QFETCH(QueryForm, form);
    QFETCH(CStringArray, expected);

    const QByteArray text = ComposeAvailableFares(form);
    // The default conversion is fine here, since these values hold no backslash-zero sequence.
    QCOMPARE(WireFields(text), expected);
    // Exactly the fields and the closing empty field, nothing behind it.
    QCOMPARE(text, FieldsToNotation(expected));
}

// The rows fix the rule. The text is read like a C integer, with leading whitespace, one sign and
// digits, stopping at the first non-digit. Then 10000 is added, so 15052000 gives 15062000. A
// December day rolls over to January of the next year, 15122000 to 15012001. A result below eight
// digits gets one leading "0", so empty input, read as 0, gives 010000.
void TestServiceRequests::returnDay_data()
{
    QTest::addColumn<QByteArray>("depDate");
    QTest::addColumn<QByteArray>("returnDay");

    QTest::newRow("empty") << QByteArray() << QByteArray("010000");
    QTest::newRow("mid-month") << QByteArray("15052000") << QByteArray("15062000");
    QTest::newRow("day below ten") << QByteArray("05052000") << QByteArray("05062000");
    QTest::newRow("day below ten, zero missing") << QByteArray("5052000") << QByteArray("05062000");
    QTest::newRow("November") << QByteArray("15112000") << QByteArray("15122000");
    QTest::newRow("December") << QByteArray("15122000") << QByteArray("15012001");
    QTest::newRow("December, day below ten") << QByteArray("05122000") << QByteArray("05012001");
    QTest::newRow("December, zero missing") << QByteArray("5122000") << QByteArray("05012001");
    QTest::newRow("December, century") << QByteArray("31121999") << QByteArray("31012000");
    // The rollover builds the new year without clamping it, so the year 9999 becomes 10000 and the
    // result grows to nine digits.
    QTest::newRow("December of year 9999") << QByteArray("31129999") << QByteArray("310110000");
    // 120000 does not roll over like a December day: it just gains 10000 and a leading zero,
    // giving 0130000.
    QTest::newRow("month 12 in a short number") << QByteArray("120000") << QByteArray("0130000");
    QTest::newRow("nine digits") << QByteArray("151220000") << QByteArray("151230000");
    // 9990000 plus 10000 is 10000000, which has eight digits and so gets no zero. One less,
    // 9999999, gets one.
    QTest::newRow("sum reaches eight digits") << QByteArray("9990000") << QByteArray("10000000");
    QTest::newRow("sum just below eight digits") << QByteArray("9989999") << QByteArray("09999999");
    QTest::newRow("leading blanks") << QByteArray(" \t\n\v\f\r15052000") << QByteArray("15062000");
    QTest::newRow("plus sign") << QByteArray("+5") << QByteArray("010005");
    // Negative input is not rejected: -5 plus 10000 is 9995, which gets the leading zero. A sum
    // below zero keeps its minus sign after that zero.
    QTest::newRow("negative") << QByteArray("-5") << QByteArray("09995");
    QTest::newRow("negative sum") << QByteArray("-20000") << QByteArray("0-10000");
    QTest::newRow("trailing text ignored") << QByteArray("15052000 X") << QByteArray("15062000");
    // The reading stops at the first dot, so only 15 counts: 15 plus 10000 gives 010015.
    QTest::newRow("dotted day reads its first number")
        << QByteArray("15.05.2000") << QByteArray("010015");
    // A leading non-digit, a lone sign, a blank after the sign or a second sign all read as 0,
    // which gives the same result as empty input.
    QTest::newRow("no digits") << QByteArray("X15052000") << QByteArray("010000");
    QTest::newRow("sign without digits") << QByteArray("-") << QByteArray("010000");
    QTest::newRow("blank after sign") << QByteArray("- 5") << QByteArray("010000");
    QTest::newRow("two signs") << QByteArray("+-5") << QByteArray("010000");
    QTest::newRow("many leading zeros")
        << QByteArray("000000000000015052000") << QByteArray("15062000");
    // Input above the int range is clamped to 2147483647 before the 10000 is added. The sum,
    // 2147493647, is not wrapped, so the rows above int give this same text.
    QTest::newRow("largest int") << QByteArray("2147483647") << QByteArray("2147493647");
    QTest::newRow("saturates above int") << QByteArray("2147483648") << QByteArray("2147493647");
    QTest::newRow("saturates far above int")
        << QByteArray("999999999999999999999999") << QByteArray("2147493647");
    // The lower end works the same way: anything below the int range is clamped to -2147483648,
    // and adding 10000 gives -2147473648, written after the leading zero.
    QTest::newRow("smallest int") << QByteArray("-2147483648") << QByteArray("0-2147473648");
    QTest::newRow("saturates below int")
        << QByteArray("-99999999999999") << QByteArray("0-2147473648");
}

void TestServiceRequests::returnDay()
{
    QFETCH(QByteArray, depDate);
    QFETCH(QByteArray, returnDay);
    QCOMPARE(ComputeReturnDay(depDate), returnDay);
}

// Composing only concatenates: every byte the notation can carry arrives.
void TestServiceRequests::everyByteValuePassesThrough()
{
    // The size check makes sure no '~' slipped into the bytes, since it would split a field and
    // shift every index below.
    const QByteArray bytes = NotationBytes();
    QCOMPARE(bytes.size(), 254);
    const QueryForm form = Form([&](QueryForm &f) {
        f.m_strDeparture = bytes;
        f.m_strAirline1 = bytes;
    });
    // QList::value returns an empty array for a missing index, so a shifted or missing field fails
    // the comparison instead of reading out of range.
    QCOMPARE(WireFields(ComposeAirportCodes(form)).value(1), "FILTER=" + bytes);
    QCOMPARE(WireFields(ComposeAirlineCodes(form)).value(1), "FILTER=" + bytes);
    QCOMPARE(WireFields(ComposeAvailability(form, bytes)).value(1), "RECORDSET=" + bytes);
    // Index 7 is RECORDSET in the email booking. The conversion is skipped because the bytes
    // contain a backslash followed by '0'.
    QCOMPARE(WireFields(ComposeEmailBooking(bytes, bytes), false).value(7), "RECORDSET=" + bytes);
    // The form sets no currency, so the CURRENCY field is absent and leg 1's DEPARTURE moves up
    // from index 14 to index 13.
    QCOMPARE(WireFields(ComposeAvailableFares(form)).value(13), "DEPARTURE=" + bytes);
}

// The backslashes around EOS and the blank after the comma must reach the wire unchanged, and the
// text must close with "~~".
void TestServiceRequests::specialTestOptions()
{
    QCOMPARE(
        WireFields(kSpecialTestOptions),
        (CStringArray{"##SETOPTIONS", "MAXHITS=500", "FARESPERREQUEST=25", "DEPARTURESEPARATOR=, ",
                      "ENDOFSETTOKEN=\\EOS\\", "USEENDOFSETTOKEN=0", "ONLYMATCHINGAIRPORTS=1",
                      "DATEFORMAT=%d.%m.%Y", "WDSURCHARGESUFFIX=*", "MAKEDEFAULT=0"}));
    QVERIFY(kSpecialTestOptions.endsWith("~~"));
}

void TestServiceRequests::specialTestOutputMask()
{
    const QByteArray bytes = ConvertConsoleText(kSpecialTestOutputMask);
    CStringArray fields;
    // 162 fields: the command, MASKTYPE, 80 plain columns and 80 columns with the "IN_" prefix.
    // SplitFieldBlock's return value is this count.
    QCOMPARE(SplitFieldBlock(bytes, fields), 162);
    // Nothing after the closing empty field.
    QCOMPARE(bytes.size(), qsizetype(FieldsToNotation(fields).size()));
    QVERIFY(bytes.endsWith(QByteArray(2, '\0')));

    QCOMPARE(fields.at(0), QByteArray("##SETOUTPUTMASK"));
    QCOMPARE(fields.at(1), QByteArray("MASKTYPE=8"));
    // The plain names fill indexes 2 to 81 and the "IN_" names 82 to 161, both in kColumns order.
    for (int i = 0; i < 80; ++i) {
        QCOMPARE(fields.at(2 + i), kColumns[i]);
        QCOMPARE(fields.at(82 + i), "IN_" + kColumns[i]);
    }
}

// The fixed start query must split into exactly these fourteen fields.
void TestServiceRequests::defaultStartQuery()
{
    QCOMPARE(WireFields(kDefaultStartQuery),
             (CStringArray{"##STARTQUERY", "SUPPLIER=DER", "DEPARTURE=FRA", "ARRIVAL=JFK",
                           "DEPARTUREDATE=15052000", "DURATION=30", "ECONOMY=1", "BUSINESS=1",
                           "FIRST=1", "RETURNVALUETYPE=2", "CURRENCY=DEM", "INBOUNDDEPARTURE=LAX",
                           "INBOUNDARRIVAL=FRA", "OPENJAW=1"}));
    QVERIFY(kDefaultStartQuery.endsWith("~~"));
    // The text must end in exactly one closing "~~"; a third tilde would put an extra empty field
    // on the wire.
    QVERIFY(!kDefaultStartQuery.endsWith("~~~"));
}

void TestServiceRequests::fareBlockTexts_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("text");
    // char('0' + n) only gives a digit for 0 to 9, so the loop covers 2 to 9. Blocks 10 and -1 are
    // listed separately and must come out as plain decimal, sign included.
    for (int n = 2; n <= 9; ++n) {
        QTest::addRow("block %d", n)
            << n << "##GETFAREBLOCK~" + QByteArray(1, char('0' + n)) + "~~";
    }
    QTest::newRow("block 10") << 10 << QByteArray("##GETFAREBLOCK~10~~");
    QTest::newRow("block -1") << -1 << QByteArray("##GETFAREBLOCK~-1~~");
}

void TestServiceRequests::fareBlockTexts()
{
    QFETCH(int, number);
    QFETCH(QByteArray, text);

    QCOMPARE(FareBlockText(number), text);
    // Typed or fixed, the block request carries the same bytes, less padding.
    const QByteArray typed = ConvertConsoleText(FareBlockText(number));
    QCOMPARE(testsupport::Tilde(typed),
             testsupport::Tilde(BuildFareBlockRequest(number).bytes.left(typed.size())));
}

void TestServiceRequests::closeConnectionText()
{
    // "##CLOSECONNECTION~~" is 19 bytes long.
    QCOMPARE(kCloseConnectionText, QByteArray("##CLOSECONNECTION~~"));
    const QByteArray typed = ConvertConsoleText(kCloseConnectionText);
    // Conversion keeps the length at 19 here, which is what allows the byte-for-byte comparison
    // with the built request's first 19 bytes.
    QCOMPARE(typed.size(), 19);
    QCOMPARE(typed, BuildCloseRequest().bytes.left(19));
}

// These tests need no application object. The moc include is required because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestServiceRequests)
#include "tst_servicerequests.moc"
