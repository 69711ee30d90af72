// The fixed-block requests, checked byte for byte: the fields on the wire,
// the zero padding and the exact length.

#include "queries/farerequests.h"
#include "session/framing.h"
#include "testsupport.h"

#include <QTest>

#include <climits>
#include <functional>

using testsupport::ByteRange;
using testsupport::EmptyForm;
using testsupport::Fields;
using testsupport::Form;

namespace {

// Selects which of the two 100-byte builders BuildBrowse calls, so one data table covers both.
enum class Browse { Fare, Remarks };

// Bytes that the fields take with their NULs.
qsizetype Needed(const CStringArray &fields)
{
    // For {"##GETFARE", "4711-2"} this gives 10 + 7 = 17 bytes.
    qsizetype n = 0;
    for (const QByteArray &f : fields)
        n += f.size() + 1;
    return n;
}

// The fields end to end, each with its NUL, then zero bytes up to size.
QByteArray Laid(const CStringArray &fields, qsizetype size)
{
    // Laid({"##GETFARE", "4711-2"}, 100) is those 17 bytes followed by 83 zero bytes. Callers pass
    // a size of at least Needed(fields).
    QByteArray bytes;
    for (const QByteArray &f : fields) {
        bytes += f;
        bytes += '\0';
    }
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// Everything filled in, so that the order of all fields shows.
QueryForm FullForm()
{
    // Every flag is 1 and every text is distinct, so a swapped or misplaced field shows in the
    // expected list.
    return Form([](QueryForm &f) {
        f.m_strDeparture = "FRA";
        f.m_strOJDeparture = "LAX";
        f.m_strOJArrival = "MUC";
        f.m_strArrival = "JFK";
        f.m_strDepDate = "15052000";
        f.m_strAirline1 = "LH";
        f.m_strAirline2 = "UA";
        f.m_strAirline3 = "AA";
        f.m_strStops1 = "0";
        f.m_strStops2 = "1";
        f.m_strStops3 = "2";
        f.m_strTolerance = "3";
        f.m_strRTDepDate = "30";
        f.m_bEconomy = f.m_bBusiness = f.m_bFirst = 1;
        f.m_nTripType = 1;
        f.m_bTTNormal = f.m_bTTYouth = f.m_bTTSenior = 1;
        f.m_bTTPartner = f.m_bTTEthnic = f.m_bTTAgent = 1;
        f.m_nResultMode = 1;
        f.m_strSupplier = "DERTUI";
        f.m_strCurrency = "DEM";
    });
}

// What an empty form produces: the trip, return, cabin, return-value and query-type fields always
// go out, even as zero. The eight fields need 93 bytes.
const CStringArray kEmptyFlightQuery{"##STARTQUERY",      "ROUNDTRIP=0", "RETURN=0",
                                     "ECONOMY=0",         "BUSINESS=0",  "FIRST=0",
                                     "RETURNVALUETYPE=1", "QUERYTYPE=1"};

// Both builders take the list line unchanged. The returned request carries the bytes or an
// overflow count.
BuiltRequest BuildBrowse(Browse kind, const QByteArray &line)
{
    return kind == Browse::Fare ? BuildFareRequest(line) : BuildRemarksRequest(line);
}

// The six fields every CRS booking starts with, whatever the values.
const CStringArray kBookingHead{"##CRSBOOKING",
                                "PASSENGER=SAMPLE\\TRAVELLER\\M\\ADT\\09011967",
                                "PASSENGER=SKYTRA\\MPER\\F\\ADT\\09011967",
                                "QUEUE=80",
                                "PHONEAGENCY=040-112233",
                                "RECEIVEDFROM=INTERNETBACKEND"};

// Appends the per-case fields after the fixed head, in the order the booking expects.
CStringArray BookingFields(const CStringArray &tail)
{
    return kBookingHead + tail;
}

// An availability line of ten "@" pieces whose ninth is the given class.
QByteArray AvailabilityLine(const QByteArray &resClass)
{
    // The first five bytes "AV001" are what the booking strips: mid(5) leaves the identifier
    // starting with "@LH@400".
    return "AV001@LH@400@FRA@JFK@15052000@1010@1250@" + resClass + "@9";
}

} // namespace

// Registration lets these types serve as QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(QueryForm)
Q_DECLARE_METATYPE(CrsBookingValues)
Q_DECLARE_METATYPE(Browse)

class TestFareRequests : public QObject
{
    Q_OBJECT

private slots:
    void flightQuery_data();
    void flightQuery();
    void charterQuery_data();
    void charterQuery();
    void firstRunEcho();
    void queryParamsFromForm();
    void tripTypeToRoundTrip_data();
    void tripTypeToRoundTrip();
    void startQueryLimit_data();
    void startQueryLimit();
    void fareBlock_data();
    void fareBlock();
    void fareAndRemarks_data();
    void fareAndRemarks();
    void browseLimits_data();
    void browseLimits();
    void closeRequest();
    void everyByteValuePassesThrough_data();
    void everyByteValuePassesThrough();
    void reservationClass_data();
    void reservationClass();
    void inboundTariff_data();
    void inboundTariff();
    void bookingPresets_data();
    void bookingPresets();
    void crsBooking_data();
    void crsBooking();
    void crsBookingLimit_data();
    void crsBookingLimit();
};

void TestFareRequests::flightQuery_data()
{
    QTest::addColumn<QueryForm>("form");
    QTest::addColumn<CStringArray>("expected");

    // With nothing filled in, only the always-present fields go out.
    QTest::newRow("all empty") << EmptyForm() << kEmptyFlightQuery;
    // Trip type 1 sets both ROUNDTRIP=1 and RETURN=1, and the normal passenger type becomes
    // PASSTYPE=N.
    QTest::newRow("first run values") << Form([](QueryForm &f) {
        f.m_strDeparture = "FRA";
        f.m_strArrival = "NYC";
        f.m_nTripType = 1;
        f.m_bEconomy = 1;
        f.m_bTTNormal = 1;
    }) << CStringArray{"##STARTQUERY", "DEPARTURE=FRA",     "ARRIVAL=NYC", "ROUNDTRIP=1",
                       "RETURN=1",     "ECONOMY=1",         "BUSINESS=0",  "FIRST=0",
                       "PASSTYPE=N",   "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    // An open-jaw departure equal to the departure is dropped and no OPENJAW marker is written.
    QTest::newRow("open-jaw departure equal to departure")
        << Form([](QueryForm &f) { f.m_strDeparture = f.m_strOJDeparture = "FRA"; })
        << CStringArray{"##STARTQUERY", "DEPARTURE=FRA",     "ROUNDTRIP=0",
                        "RETURN=0",     "ECONOMY=0",         "BUSINESS=0",
                        "FIRST=0",      "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    QTest::newRow("open-jaw departure differs") << Form([](QueryForm &f) {
        f.m_strDeparture = "FRA";
        f.m_strOJDeparture = "LAX";
        f.m_strArrival = "JFK";
    }) << CStringArray{"##STARTQUERY", "DEPARTURE=FRA",     "INBOUNDDEPARTURE=LAX",
                       "ARRIVAL=JFK",  "ROUNDTRIP=0",       "OPENJAW=1",
                       "RETURN=0",     "ECONOMY=0",         "BUSINESS=0",
                       "FIRST=0",      "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    QTest::newRow("open-jaw arrival equal to arrival")
        << Form([](QueryForm &f) { f.m_strArrival = f.m_strOJArrival = "JFK"; })
        << CStringArray{"##STARTQUERY", "ARRIVAL=JFK",       "ROUNDTRIP=0",
                        "RETURN=0",     "ECONOMY=0",         "BUSINESS=0",
                        "FIRST=0",      "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    QTest::newRow("open-jaw arrival differs") << Form([](QueryForm &f) {
        f.m_strDeparture = "FRA";
        f.m_strArrival = "JFK";
        f.m_strOJArrival = "MUC";
    }) << CStringArray{"##STARTQUERY", "DEPARTURE=FRA", "INBOUNDARRIVAL=MUC", "ARRIVAL=JFK",
                       "ROUNDTRIP=0",  "OPENJAW=1",     "RETURN=0",           "ECONOMY=0",
                       "BUSINESS=0",   "FIRST=0",       "RETURNVALUETYPE=1",  "QUERYTYPE=1"};
    // Both inbound points go out, but the OPENJAW=1 marker appears once.
    QTest::newRow("both open-jaw sides differ, one marker") << Form([](QueryForm &f) {
        f.m_strDeparture = "FRA";
        f.m_strOJDeparture = "LAX";
        f.m_strOJArrival = "MUC";
        f.m_strArrival = "JFK";
        f.m_nTripType = 1;
    }) << CStringArray{"##STARTQUERY",       "DEPARTURE=FRA", "INBOUNDDEPARTURE=LAX",
                       "INBOUNDARRIVAL=MUC", "ARRIVAL=JFK",   "ROUNDTRIP=1",
                       "OPENJAW=1",          "RETURN=1",      "ECONOMY=0",
                       "BUSINESS=0",         "FIRST=0",       "RETURNVALUETYPE=1",
                       "QUERYTYPE=1"};
    // "fra" differs from "FRA" in the comparison, so it goes out as INBOUNDDEPARTURE.
    QTest::newRow("open-jaw comparison is case-sensitive") << Form([](QueryForm &f) {
        f.m_strDeparture = "FRA";
        f.m_strOJDeparture = "fra";
    }) << CStringArray{"##STARTQUERY",      "DEPARTURE=FRA", "INBOUNDDEPARTURE=fra",
                       "ROUNDTRIP=0",       "OPENJAW=1",     "RETURN=0",
                       "ECONOMY=0",         "BUSINESS=0",    "FIRST=0",
                       "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    // An empty departure counts as different, so the open-jaw departure still goes out.
    QTest::newRow("open-jaw departure without departure")
        << Form([](QueryForm &f) { f.m_strOJDeparture = "LAX"; })
        << CStringArray{"##STARTQUERY",      "INBOUNDDEPARTURE=LAX",
                        "ROUNDTRIP=0",       "OPENJAW=1",
                        "RETURN=0",          "ECONOMY=0",
                        "BUSINESS=0",        "FIRST=0",
                        "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    // The supplier is cut into pieces of three: "ABCDEFG" gives ABC, DEF and G. These follow the
    // open-jaw marker and come before the date.
    QTest::newRow("supplier of seven after the open-jaw marker") << Form([](QueryForm &f) {
        f.m_strOJDeparture = "LAX";
        f.m_strSupplier = "ABCDEFG";
        f.m_strDepDate = "15052000";
    }) << CStringArray{"##STARTQUERY",      "INBOUNDDEPARTURE=LAX",
                       "ROUNDTRIP=0",       "OPENJAW=1",
                       "SUPPLIER=ABC",      "SUPPLIER=DEF",
                       "SUPPLIER=G",        "DEPARTUREDATE=15052000",
                       "RETURN=0",          "ECONOMY=0",
                       "BUSINESS=0",        "FIRST=0",
                       "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    // Six letters make exactly two pieces; no empty SUPPLIER= follows.
    QTest::newRow("supplier of six, no empty piece")
        << Form([](QueryForm &f) { f.m_strSupplier = "DERTUI"; })
        << CStringArray{"##STARTQUERY",      "ROUNDTRIP=0", "SUPPLIER=DER", "SUPPLIER=TUI",
                        "RETURN=0",          "ECONOMY=0",   "BUSINESS=0",   "FIRST=0",
                        "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    // The five bytes " AB C" split as " AB" and " C"; blanks are neither trimmed nor skipped.
    QTest::newRow("supplier pieces keep blanks")
        << Form([](QueryForm &f) { f.m_strSupplier = " AB C"; })
        << CStringArray{"##STARTQUERY",      "ROUNDTRIP=0", "SUPPLIER= AB", "SUPPLIER= C",
                        "RETURN=0",          "ECONOMY=0",   "BUSINESS=0",   "FIRST=0",
                        "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    // Only the first stops field is dropped when it starts with '*', as the next two rows show.
    QTest::newRow("stops 1 starting with star is left out") << Form([](QueryForm &f) {
        f.m_strStops1 = "*1";
        f.m_strStops2 = "2";
        f.m_strStops3 = "3";
    }) << CStringArray{"##STARTQUERY", "ROUNDTRIP=0", "RETURN=0",
                       "STOP=2",       "STOP=3",      "ECONOMY=0",
                       "BUSINESS=0",   "FIRST=0",     "RETURNVALUETYPE=1",
                       "QUERYTYPE=1"};
    QTest::newRow("star later in stops 1 is sent")
        << Form([](QueryForm &f) { f.m_strStops1 = "1*"; })
        << CStringArray{"##STARTQUERY", "ROUNDTRIP=0",       "RETURN=0",
                        "STOP=1*",      "ECONOMY=0",         "BUSINESS=0",
                        "FIRST=0",      "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    QTest::newRow("star in stops 2 is sent")
        << Form([](QueryForm &f) { f.m_strStops2 = "*"; })
        << CStringArray{"##STARTQUERY", "ROUNDTRIP=0",       "RETURN=0",
                        "STOP=*",       "ECONOMY=0",         "BUSINESS=0",
                        "FIRST=0",      "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    // A trip type of -1 is sent like one-way, the same bytes as the empty form.
    QTest::newRow("no trip type checked counts as one-way")
        << Form([](QueryForm &f) { f.m_nTripType = -1; }) << kEmptyFlightQuery;
    // mid(0, 6) keeps the fields up to FIRST=0. Result modes 1 and 2 both send RETURNVALUETYPE=2,
    // while mode 0 sends 1.
    QTest::newRow("result mode 1")
        << Form([](QueryForm &f) { f.m_nResultMode = 1; })
        << kEmptyFlightQuery.mid(0, 6) + CStringArray{"RETURNVALUETYPE=2", "QUERYTYPE=1"};
    QTest::newRow("result mode 2")
        << Form([](QueryForm &f) { f.m_nResultMode = 2; })
        << kEmptyFlightQuery.mid(0, 6) + CStringArray{"RETURNVALUETYPE=2", "QUERYTYPE=1"};
    // Any non-zero flag, including 5 and -1, is sent as 1.
    QTest::newRow("cabin flags with any non-zero value") << Form([](QueryForm &f) {
        f.m_bEconomy = 5;
        f.m_bBusiness = -1;
    }) << CStringArray{"##STARTQUERY", "ROUNDTRIP=0", "RETURN=0",          "ECONOMY=1",
                       "BUSINESS=1",   "FIRST=0",     "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    QTest::newRow("partner only") << Form([](QueryForm &f) { f.m_bTTPartner = 1; })
                                  << kEmptyFlightQuery.mid(0, 6) + CStringArray{"PASSTYPE=P",
                                                                                "RETURNVALUETYPE=1",
                                                                                "QUERYTYPE=1"};
    // Texts keep their case and blanks; nothing is trimmed or uppercased.
    QTest::newRow("texts go out as typed") << Form([](QueryForm &f) {
        f.m_strDeparture = "fra ";
        f.m_strTolerance = " 3";
        f.m_strCurrency = "dem";
    }) << CStringArray{"##STARTQUERY", "DEPARTURE=fra ",    "ROUNDTRIP=0", "TOLERANCE= 3",
                       "RETURN=0",     "CURRENCY=dem",      "ECONOMY=0",   "BUSINESS=0",
                       "FIRST=0",      "RETURNVALUETYPE=1", "QUERYTYPE=1"};
    // The full order: DURATION comes from the return date field, and the six passenger types
    // follow in the order N, Y, S, E, A, P.
    QTest::newRow("every field, in order") << FullForm()
                                           << CStringArray{"##STARTQUERY",
                                                           "DEPARTURE=FRA",
                                                           "INBOUNDDEPARTURE=LAX",
                                                           "INBOUNDARRIVAL=MUC",
                                                           "ARRIVAL=JFK",
                                                           "ROUNDTRIP=1",
                                                           "OPENJAW=1",
                                                           "SUPPLIER=DER",
                                                           "SUPPLIER=TUI",
                                                           "DEPARTUREDATE=15052000",
                                                           "AIRLINE=LH",
                                                           "AIRLINE=UA",
                                                           "AIRLINE=AA",
                                                           "TOLERANCE=3",
                                                           "DURATION=30",
                                                           "RETURN=1",
                                                           "CURRENCY=DEM",
                                                           "STOP=0",
                                                           "STOP=1",
                                                           "STOP=2",
                                                           "ECONOMY=1",
                                                           "BUSINESS=1",
                                                           "FIRST=1",
                                                           "PASSTYPE=N",
                                                           "PASSTYPE=Y",
                                                           "PASSTYPE=S",
                                                           "PASSTYPE=E",
                                                           "PASSTYPE=A",
                                                           "PASSTYPE=P",
                                                           "RETURNVALUETYPE=2",
                                                           "QUERYTYPE=1"};
}

void TestFareRequests::flightQuery()
{
    QFETCH(QueryForm, form);
    QFETCH(CStringArray, expected);

    // The request is always the full 8192-byte block. Comparing with Laid proves every byte after
    // the fields is zero.
    const BuiltRequest request = BuildStartQuery(FlightQueryParams(form));
    QVERIFY(request.fits());
    QCOMPARE(request.overflow, 0);
    QCOMPARE(Fields(request.bytes), expected);
    QCOMPARE(request.bytes.size(), 8192);
    QCOMPARE(request.bytes, Laid(expected, 8192));
}

void TestFareRequests::charterQuery_data()
{
    QTest::addColumn<QueryForm>("form");
    QTest::addColumn<CStringArray>("expected");

    // A charter query carries QUERYTYPE=2 and no cabin flags.
    QTest::newRow("all empty") << EmptyForm()
                               << CStringArray{"##STARTQUERY", "ROUNDTRIP=0", "RETURN=0",
                                               "RETURNVALUETYPE=1", "QUERYTYPE=2"};
    // With the charter parameters, stops, cabin flags and passenger types stay off the wire, and
    // supplier and currency are already empty. The open-jaw, date, airline, tolerance and duration
    // fields still go out.
    QTest::newRow("flight-only values never go out") << FullForm()
                                                     << CStringArray{"##STARTQUERY",
                                                                     "DEPARTURE=FRA",
                                                                     "INBOUNDDEPARTURE=LAX",
                                                                     "INBOUNDARRIVAL=MUC",
                                                                     "ARRIVAL=JFK",
                                                                     "ROUNDTRIP=1",
                                                                     "OPENJAW=1",
                                                                     "DEPARTUREDATE=15052000",
                                                                     "AIRLINE=LH",
                                                                     "AIRLINE=UA",
                                                                     "AIRLINE=AA",
                                                                     "TOLERANCE=3",
                                                                     "DURATION=30",
                                                                     "RETURN=1",
                                                                     "RETURNVALUETYPE=2",
                                                                     "QUERYTYPE=2"};
}

void TestFareRequests::charterQuery()
{
    QFETCH(QueryForm, form);
    QFETCH(CStringArray, expected);

    const BuiltRequest request = BuildStartQuery(CharterQueryParams(form));
    QVERIFY(request.fits());
    QCOMPARE(Fields(request.bytes), expected);
    QCOMPARE(request.bytes, Laid(expected, 8192));
}

void TestFareRequests::firstRunEcho()
{
    const QueryForm form = Form([](QueryForm &f) {
        f.m_strDeparture = "FRA";
        f.m_strArrival = "NYC";
        f.m_nTripType = 1;
        f.m_bEconomy = 1;
        f.m_bTTNormal = 1;
    });
    const BuiltRequest request = BuildStartQuery(FlightQueryParams(form));
    // The notation joins the fields with '~' and ends with "~~" for the closing empty field.
    QCOMPARE(FieldsToNotation(Fields(request.bytes)),
             QByteArray("##STARTQUERY~DEPARTURE=FRA~ARRIVAL=NYC~ROUNDTRIP=1~RETURN=1~ECONOMY=1~"
                        "BUSINESS=0~FIRST=0~PASSTYPE=N~RETURNVALUETYPE=1~QUERYTYPE=1~~"));
}

// Distinct values everywhere, so a swapped parameter shows.
void TestFareRequests::queryParamsFromForm()
{
    QueryForm f;
    f.m_strDeparture = "dep";
    f.m_strOJDeparture = "ojdep";
    f.m_strOJArrival = "ojarr";
    f.m_strArrival = "arr";
    f.m_strDepDate = "date";
    f.m_strAirline1 = "a1";
    f.m_strAirline2 = "a2";
    f.m_strAirline3 = "a3";
    f.m_strStops1 = "*s1";
    f.m_strStops2 = "s2";
    f.m_strStops3 = "s3";
    f.m_strTolerance = "tol";
    f.m_strRTDepDate = "dur";
    f.m_bEconomy = 2;
    f.m_bBusiness = 3;
    f.m_bFirst = 4;
    // Trip type 1 must appear as roundTrip 1 in both parameter sets.
    f.m_nTripType = 1;
    f.m_bTTNormal = 5;
    f.m_bTTYouth = 6;
    f.m_bTTSenior = 7;
    f.m_bTTPartner = 8;
    f.m_bTTEthnic = 9;
    f.m_bTTAgent = 10;
    f.m_nResultMode = 11;
    f.m_strSupplier = "sup";
    f.m_strCurrency = "cur";

    const StartQueryParams flight = FlightQueryParams(f);
    const StartQueryParams charter = CharterQueryParams(f);
    for (const StartQueryParams *p : {&flight, &charter}) {
        QCOMPARE(p->departure, QByteArray("dep"));
        QCOMPARE(p->ojDeparture, QByteArray("ojdep"));
        QCOMPARE(p->ojArrival, QByteArray("ojarr"));
        QCOMPARE(p->arrival, QByteArray("arr"));
        QCOMPARE(p->depDate, QByteArray("date"));
        QCOMPARE(p->airline1, QByteArray("a1"));
        QCOMPARE(p->airline2, QByteArray("a2"));
        QCOMPARE(p->airline3, QByteArray("a3"));
        QCOMPARE(p->stops2, QByteArray("s2"));
        QCOMPARE(p->stops3, QByteArray("s3"));
        QCOMPARE(p->tolerance, QByteArray("tol"));
        QCOMPARE(p->duration, QByteArray("dur"));
        QCOMPARE(p->economy, 2);
        QCOMPARE(p->business, 3);
        QCOMPARE(p->first, 4);
        QCOMPARE(p->roundTrip, 1);
        QCOMPARE(p->ttNormal, 5);
        QCOMPARE(p->ttYouth, 6);
        QCOMPARE(p->ttSenior, 7);
        QCOMPARE(p->ttPartner, 8);
        QCOMPARE(p->ttEthnic, 9);
        QCOMPARE(p->ttAgent, 10);
        QCOMPARE(p->resultMode, 11);
    }
    // Only the flight conversion drops a stops value starting with '*'. Only it carries supplier
    // and currency; charter leaves them empty.
    QCOMPARE(flight.stops1, QByteArray());
    QCOMPARE(flight.flightQuery, 1);
    QCOMPARE(flight.supplier, QByteArray("sup"));
    QCOMPARE(flight.currency, QByteArray("cur"));
    QCOMPARE(charter.stops1, QByteArray("*s1"));
    QCOMPARE(charter.flightQuery, 0);
    QCOMPARE(charter.supplier, QByteArray());
    QCOMPARE(charter.currency, QByteArray());
    // The form keeps its "*s1": the conversion does not change its argument.
    QCOMPARE(f.m_strStops1, QByteArray("*s1"));
}

void TestFareRequests::tripTypeToRoundTrip_data()
{
    // Only a trip type of 1 gives a round trip; -1 and the out-of-range 2 both give 0.
    QTest::addColumn<int>("tripType");
    QTest::addColumn<int>("roundTrip");
    QTest::newRow("Oneway") << 0 << 0;
    QTest::newRow("RoundTrip") << 1 << 1;
    QTest::newRow("none checked") << -1 << 0;
    QTest::newRow("out of range") << 2 << 0;
}

void TestFareRequests::tripTypeToRoundTrip()
{
    QFETCH(int, tripType);
    QFETCH(int, roundTrip);
    const QueryForm form = Form([&](QueryForm &f) { f.m_nTripType = tripType; });
    QCOMPARE(FlightQueryParams(form).roundTrip, roundTrip);
    QCOMPARE(CharterQueryParams(form).roundTrip, roundTrip);
}

void TestFareRequests::startQueryLimit_data()
{
    QTest::addColumn<qsizetype>("departureLength");
    QTest::addColumn<QByteArray>("supplier");
    QTest::addColumn<qsizetype>("overflow");

    // The empty query plus "DEPARTURE=" and its NUL, with the closing zero
    // byte, leave this much for the airport text.
    const qsizetype room = 8192 - Needed(kEmptyFlightQuery) - 11 - 1;
    // Needed is 93 here, so the room is 8087. "DEPARTURE=" plus 8087 bytes and a NUL takes 8098,
    // and 93 + 8098 + 1 = 8192.
    QTest::newRow("exactly fills the area") << room << QByteArray() << qsizetype(0);
    QTest::newRow("one byte short of the limit") << room - 1 << QByteArray() << qsizetype(0);
    QTest::newRow("one byte too long") << room + 1 << QByteArray() << qsizetype(1);
    QTest::newRow("ten bytes too long") << room + 10 << QByteArray() << qsizetype(10);
    // 1000 supplier fields of 13 bytes each on top of the departure field.
    QTest::newRow("many supplier fields") << qsizetype(3) << QByteArray(3000, 'S')
                                          << Needed(kEmptyFlightQuery) + 14 + 13000 + 1 - 8192;
}

void TestFareRequests::startQueryLimit()
{
    QFETCH(qsizetype, departureLength);
    QFETCH(QByteArray, supplier);
    QFETCH(qsizetype, overflow);

    const QueryForm form = Form([&](QueryForm &f) {
        f.m_strDeparture = QByteArray(departureLength, 'D');
        f.m_strSupplier = supplier;
    });
    const BuiltRequest request = BuildStartQuery(FlightQueryParams(form));
    // The overflow is the count of bytes beyond 8192. An overflowing request has no bytes at all,
    // never a cut block.
    QCOMPARE(request.overflow, overflow);
    QCOMPARE(request.fits(), overflow == 0);
    if (overflow != 0) {
        QVERIFY(request.bytes.isEmpty());
        return;
    }
    CStringArray expected = kEmptyFlightQuery;
    // The departure field goes right after the command, in front of ROUNDTRIP.
    expected.insert(1, "DEPARTURE=" + form.m_strDeparture);
    QCOMPARE(request.bytes, Laid(expected, 8192));
}

void TestFareRequests::fareBlock_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("text");

    // The number is written in signed decimal over the whole int range, without clamping
    // negatives.
    QTest::newRow("first next") << 2 << QByteArray("2");
    QTest::newRow("first previous") << 0 << QByteArray("0");
    QTest::newRow("below zero") << -1 << QByteArray("-1");
    QTest::newRow("further below zero") << -2 << QByteArray("-2");
    QTest::newRow("two digits") << 10 << QByteArray("10");
    QTest::newRow("largest") << INT_MAX << QByteArray("2147483647");
    QTest::newRow("smallest") << INT_MIN << QByteArray("-2147483648");
}

void TestFareRequests::fareBlock()
{
    QFETCH(int, number);
    QFETCH(QByteArray, text);

    // A fare-block request is a 100-byte block holding the command and the number.
    const BuiltRequest request = BuildFareBlockRequest(number);
    QVERIFY(request.fits());
    QCOMPARE(request.bytes.size(), 100);
    QCOMPARE(request.bytes, Laid({"##GETFAREBLOCK", text}, 100));
    QCOMPARE(FieldsToNotation(Fields(request.bytes)), "##GETFAREBLOCK~" + text + "~~");
}

void TestFareRequests::fareAndRemarks_data()
{
    QTest::addColumn<Browse>("kind");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<CStringArray>("laid");
    QTest::addColumn<QByteArray>("echo");

    QTest::newRow("fare") << Browse::Fare << QByteArray("4711-2")
                          << CStringArray{"##GETFARE", "4711-2"}
                          << QByteArray("##GETFARE~4711-2~~");
    // An empty line still takes an empty field in the block. The notation stops at the first empty
    // field, so it reads "##GETFARE~~".
    QTest::newRow("fare, empty list") << Browse::Fare << QByteArray()
                                      << CStringArray{"##GETFARE", ""} << QByteArray("##GETFARE~~");
    QTest::newRow("remarks") << Browse::Remarks << QByteArray("4711-2")
                             << CStringArray{"##GETFAREFIELDFROMSET", "4711-2", "REMARKS"}
                             << QByteArray("##GETFAREFIELDFROMSET~4711-2~REMARKS~~");
    // REMARKS still lies behind the closing empty field.
    QTest::newRow("remarks, empty list")
        << Browse::Remarks << QByteArray() << CStringArray{"##GETFAREFIELDFROMSET", "", "REMARKS"}
        << QByteArray("##GETFAREFIELDFROMSET~~");
    // The separators '=' and '@' and the blanks pass through inside a single field.
    QTest::newRow("fare, line with blanks and separators")
        << Browse::Fare << QByteArray(" A=B@C ") << CStringArray{"##GETFARE", " A=B@C "}
        << QByteArray("##GETFARE~ A=B@C ~~");
}

void TestFareRequests::fareAndRemarks()
{
    QFETCH(Browse, kind);
    QFETCH(QByteArray, line);
    QFETCH(CStringArray, laid);
    QFETCH(QByteArray, echo);

    const BuiltRequest request = BuildBrowse(kind, line);
    QVERIFY(request.fits());
    QCOMPARE(request.bytes.size(), 100);
    // Both sides go through the same testsupport::Tilde before they are compared.
    QCOMPARE(testsupport::Tilde(request.bytes), testsupport::Tilde(Laid(laid, 100)));
    QCOMPARE(FieldsToNotation(Fields(request.bytes)), echo);
}

void TestFareRequests::browseLimits_data()
{
    QTest::addColumn<Browse>("kind");
    QTest::addColumn<qsizetype>("lineLength");
    QTest::addColumn<qsizetype>("overflow");

    // A fare request needs 10 bytes for its command, one NUL after the line and one closing zero
    // byte. A line may therefore be 88 bytes, and 500 overflows by 412.
    QTest::newRow("fare 88 fits") << Browse::Fare << qsizetype(88) << qsizetype(0);
    QTest::newRow("fare 89 one too long") << Browse::Fare << qsizetype(89) << qsizetype(1);
    QTest::newRow("fare 90") << Browse::Fare << qsizetype(90) << qsizetype(2);
    QTest::newRow("fare 500") << Browse::Fare << qsizetype(500) << qsizetype(412);
    // A remarks request adds 22 bytes for the command, the line's NUL, 8 for "REMARKS" and one
    // closing byte, leaving 68. A line of 88 overflows by 20.
    QTest::newRow("remarks 68 fits") << Browse::Remarks << qsizetype(68) << qsizetype(0);
    QTest::newRow("remarks 69 one too long") << Browse::Remarks << qsizetype(69) << qsizetype(1);
    QTest::newRow("remarks 88") << Browse::Remarks << qsizetype(88) << qsizetype(20);
}

void TestFareRequests::browseLimits()
{
    QFETCH(Browse, kind);
    QFETCH(qsizetype, lineLength);
    QFETCH(qsizetype, overflow);

    const QByteArray line(lineLength, 'L');
    const BuiltRequest request = BuildBrowse(kind, line);
    QCOMPARE(request.overflow, overflow);
    QCOMPARE(request.fits(), overflow == 0);
    if (overflow != 0) {
        QVERIFY(request.bytes.isEmpty());
        return;
    }
    const CStringArray fields = kind == Browse::Fare
                                    ? CStringArray{"##GETFARE", line}
                                    : CStringArray{"##GETFAREFIELDFROMSET", line, "REMARKS"};
    QCOMPARE(request.bytes, Laid(fields, 100));
    // A line at the limit leaves exactly the closing zero byte.
    QCOMPARE(request.bytes.at(98), '\0');
    QCOMPARE(request.bytes.at(99), '\0');
    // At 88 the fare line fills bytes 10 to 97; at 68 byte 97 is the last letter of REMARKS.
    // Either way only the two trailing bytes are zero.
    QVERIFY(request.bytes.at(97) != '\0');
}

void TestFareRequests::closeRequest()
{
    // The close request is a full 8192-byte block with the command as its only field.
    const BuiltRequest request = BuildCloseRequest();
    QVERIFY(request.fits());
    QCOMPARE(request.bytes.size(), 8192);
    QCOMPARE(request.bytes.left(18), QByteArray("##CLOSECONNECTION\0", 18));
    // 8192 - 17 = 8175 zero bytes: the command's NUL and all the padding.
    QCOMPARE(request.bytes.count('\0'), 8192 - 17);
    QCOMPARE(Fields(request.bytes), CStringArray{"##CLOSECONNECTION"});
}

void TestFareRequests::everyByteValuePassesThrough_data()
{
    QTest::addColumn<QByteArray>("text");
    // No range includes zero, because a NUL would end the field. The quarters hold 68, 68, 68 and
    // 51 bytes, which is within the remarks limit.
    QTest::newRow("0x01-0x44") << ByteRange(0x01, 0x44);
    QTest::newRow("0x45-0x88") << ByteRange(0x45, 0x88);
    QTest::newRow("0x89-0xCC") << ByteRange(0x89, 0xCC);
    QTest::newRow("0xCD-0xFF") << ByteRange(0xCD, 0xFF);
    QTest::newRow("0x01-0xFF") << ByteRange(0x01, 0xFF);
}

// No builder translates, trims or escapes anything.
void TestFareRequests::everyByteValuePassesThrough()
{
    QFETCH(QByteArray, text);

    const BuiltRequest query =
        BuildStartQuery(FlightQueryParams(Form([&](QueryForm &f) { f.m_strDeparture = text; })));
    QCOMPARE(Fields(query.bytes).value(1), "DEPARTURE=" + text);

    CrsBookingValues values;
    // The five leading bytes are stripped from the line, so the identifier is exactly the text. It
    // lands at field 6, after the six head fields.
    values.outLine = "12345" + text;
    values.resClassOut = text;
    const BuiltRequest booking = BuildCrsBooking(values);
    QCOMPARE(Fields(booking.bytes).value(6), "AVAILABILITYIDOUT=" + text);
    QCOMPARE(Fields(booking.bytes).value(7), "RESCLASSOUT=" + text);

    // The whole range of 255 bytes exceeds both browse limits, so only the quarter rows check
    // those builders.
    if (text.size() <= 88)
        QCOMPARE(Fields(BuildFareRequest(text).bytes).value(1), text);
    if (text.size() <= 68)
        QCOMPARE(Fields(BuildRemarksRequest(text).bytes).value(1), text);
}

void TestFareRequests::reservationClass_data()
{
    // The class is the ninth '@' piece. With fewer than nine pieces it is "Y", as is a trailing
    // '@' that adds no piece.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("resClass");

    QTest::newRow("ten pieces, ninth M") << AvailabilityLine("M") << QByteArray("M");
    QTest::newRow("nine pieces") << QByteArray("1@2@3@4@5@6@7@8@K") << QByteArray("K");
    QTest::newRow("eight pieces") << QByteArray("1@2@3@4@5@6@7@8") << QByteArray("Y");
    QTest::newRow("trailing separator adds no piece")
        << QByteArray("1@2@3@4@5@6@7@8@") << QByteArray("Y");
    // A separator right at the start of the ninth piece stays in it, giving "@9".
    QTest::newRow("double separator starts the next piece")
        << QByteArray("1@2@3@4@5@6@7@8@@9") << QByteArray("@9");
    QTest::newRow("no separator") << QByteArray("AVAILABILITY") << QByteArray("Y");
    QTest::newRow("empty line") << QByteArray() << QByteArray("Y");
    // The class is taken whole, blanks and case included.
    QTest::newRow("class taken whole") << AvailabilityLine("q x") << QByteArray("q x");
}

void TestFareRequests::reservationClass()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, resClass);
    QCOMPARE(ReservationClass(line), resClass);
}

void TestFareRequests::inboundTariff_data()
{
    // The tariff is the piece after the first '='. Without a usable separator the line comes back
    // whole: "TARIFF" stays "TARIFF" and "A=" stays "A=".
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("tariff");

    QTest::newRow("KEY=VALUE") << QByteArray("TARIFF=7") << QByteArray("7");
    QTest::newRow("no separator") << QByteArray("TARIFF") << QByteArray("TARIFF");
    QTest::newRow("two separators") << QByteArray("A=B=C") << QByteArray("B");
    QTest::newRow("leading separator") << QByteArray("=5") << QByteArray("5");
    QTest::newRow("trailing separator is one piece") << QByteArray("A=") << QByteArray("A=");
    // As with the class, a separator right after the first one stays in the piece, giving "=B".
    QTest::newRow("double separator") << QByteArray("A==B") << QByteArray("=B");
    QTest::newRow("empty line") << QByteArray() << QByteArray();
}

void TestFareRequests::inboundTariff()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, tariff);
    QCOMPARE(InboundTariff(line), tariff);
}

void TestFareRequests::bookingPresets_data()
{
    QTest::addColumn<QByteArray>("outLine");
    QTest::addColumn<QByteArray>("inLine");
    QTest::addColumn<QByteArray>("resClassOut");
    QTest::addColumn<QByteArray>("resClassIn");

    QTest::newRow("round trip") << AvailabilityLine("M") << AvailabilityLine("B") << QByteArray("M")
                                << QByteArray("B");
    QTest::newRow("short inbound line")
        << AvailabilityLine("M") << QByteArray("AV002") << QByteArray("M") << QByteArray("Y");
    QTest::newRow("one-way") << AvailabilityLine("M") << QByteArray() << QByteArray("M")
                             << QByteArray();
    QTest::newRow("no outbound line")
        << QByteArray() << QByteArray() << QByteArray("Y") << QByteArray();
}

void TestFareRequests::bookingPresets()
{
    QFETCH(QByteArray, outLine);
    QFETCH(QByteArray, inLine);
    QFETCH(QByteArray, resClassOut);
    QFETCH(QByteArray, resClassIn);

    // Lines and CRS are copied; each class is taken from its line. The inbound class stays empty
    // without an inbound line and falls back to "Y" for a short one. The outbound tariff is always
    // "0", while the inbound one is the passed value.
    const CrsBookingValues v = BookingPresets(outLine, "1A", inLine, "5");
    QCOMPARE(v.outLine, outLine);
    QCOMPARE(v.crs, QByteArray("1A"));
    QCOMPARE(v.inLine, inLine);
    QCOMPARE(v.resClassOut, resClassOut);
    QCOMPARE(v.resClassIn, resClassIn);
    QCOMPARE(v.tariffOut, QByteArray("0"));
    QCOMPARE(v.tariffIn, QByteArray("5"));
}

void TestFareRequests::crsBooking_data()
{
    QTest::addColumn<CrsBookingValues>("values");
    QTest::addColumn<CStringArray>("expected");

    const QByteArray out = AvailabilityLine("M");
    const QByteArray in = AvailabilityLine("B");
    // The identifier is the line without its first five bytes.
    const QByteArray outId = out.mid(5);
    const QByteArray inId = in.mid(5);

    // The values run: outbound line, CRS, inbound line, the two classes, the two tariffs. CRS=1A
    // goes after TARIFFOUT only when the CRS is not empty.
    QTest::newRow("one-way") << CrsBookingValues{out, "", "", "M", "", "0", ""}
                             << BookingFields(
                                    {"AVAILABILITYIDOUT=" + outId, "RESCLASSOUT=M", "TARIFFOUT=0"});
    QTest::newRow("one-way with CRS")
        << CrsBookingValues{out, "1A", "", "M", "", "0", ""}
        << BookingFields({"AVAILABILITYIDOUT=" + outId, "RESCLASSOUT=M", "TARIFFOUT=0", "CRS=1A"});
    // With no inbound line, the inbound class and tariff are left out however they were filled.
    QTest::newRow("one-way ignores inbound dialog values")
        << CrsBookingValues{out, "", "", "M", "C", "0", "9"}
        << BookingFields({"AVAILABILITYIDOUT=" + outId, "RESCLASSOUT=M", "TARIFFOUT=0"});
    QTest::newRow("round trip") << CrsBookingValues{out, "", in, "M", "B", "0", "5"}
                                << BookingFields({"AVAILABILITYIDOUT=" + outId, "RESCLASSOUT=M",
                                                  "TARIFFOUT=0", "AVAILABILITYIDIN=" + inId,
                                                  "RESCLASSIN=B", "TARIFFIN=5", "ROUNDTRIP=1"});
    QTest::newRow("round trip with CRS")
        << CrsBookingValues{out, "1A", in, "M", "B", "0", "5"}
        << BookingFields({"AVAILABILITYIDOUT=" + outId, "RESCLASSOUT=M", "TARIFFOUT=0", "CRS=1A",
                          "AVAILABILITYIDIN=" + inId, "RESCLASSIN=B", "TARIFFIN=5", "ROUNDTRIP=1"});
    // Dialog values go out as typed; empty inbound values still produce "RESCLASSIN=" and
    // "TARIFFIN=".
    QTest::newRow("dialog values as typed")
        << CrsBookingValues{out, "", in, "m ", "", "007", ""}
        << BookingFields({"AVAILABILITYIDOUT=" + outId, "RESCLASSOUT=m ", "TARIFFOUT=007",
                          "AVAILABILITYIDIN=" + inId, "RESCLASSIN=", "TARIFFIN=", "ROUNDTRIP=1"});
    // A line of five bytes or fewer, or an empty one, gives an empty identifier.
    QTest::newRow("outbound line of five")
        << CrsBookingValues{"AV001", "", "", "Y", "", "0", ""}
        << BookingFields({"AVAILABILITYIDOUT=", "RESCLASSOUT=Y", "TARIFFOUT=0"});
    QTest::newRow("outbound line of six")
        << CrsBookingValues{"AV001X", "", "", "Y", "", "0", ""}
        << BookingFields({"AVAILABILITYIDOUT=X", "RESCLASSOUT=Y", "TARIFFOUT=0"});
    QTest::newRow("no outbound line")
        << CrsBookingValues{"", "", "", "Y", "", "0", ""}
        << BookingFields({"AVAILABILITYIDOUT=", "RESCLASSOUT=Y", "TARIFFOUT=0"});
    QTest::newRow("short inbound line")
        << CrsBookingValues{out, "", "AV2", "M", "Y", "0", "5"}
        << BookingFields({"AVAILABILITYIDOUT=" + outId, "RESCLASSOUT=M", "TARIFFOUT=0",
                          "AVAILABILITYIDIN=", "RESCLASSIN=Y", "TARIFFIN=5", "ROUNDTRIP=1"});
    // Built through the same presets and tariff parsing the booking dialog starts from.
    QTest::newRow("from the dialog's presets")
        << BookingPresets(out, "", in, InboundTariff("TARIFF=5"))
        << BookingFields({"AVAILABILITYIDOUT=@LH@400@FRA@JFK@15052000@1010@1250@M@9",
                          "RESCLASSOUT=M", "TARIFFOUT=0",
                          "AVAILABILITYIDIN=@LH@400@FRA@JFK@15052000@1010@1250@B@9", "RESCLASSIN=B",
                          "TARIFFIN=5", "ROUNDTRIP=1"});
}

void TestFareRequests::crsBooking()
{
    QFETCH(CrsBookingValues, values);
    QFETCH(CStringArray, expected);

    // Unlike the query, the booking is sized by its content rather than padded to a fixed block.
    const BuiltRequest request = BuildCrsBooking(values);
    QVERIFY(request.fits());
    QCOMPARE(Fields(request.bytes), expected);
    // The fields, the closing empty field and exactly one more zero byte.
    QCOMPARE(request.bytes.size(), Needed(expected) + 2);
    QCOMPARE(request.bytes, Laid(expected, Needed(expected) + 2));
}

void TestFareRequests::crsBookingLimit_data()
{
    QTest::addColumn<qsizetype>("extra");
    QTest::newRow("exactly at the limit") << qsizetype(0);
    QTest::newRow("one byte below") << qsizetype(-1);
    QTest::newRow("one byte too long") << qsizetype(1);
    QTest::newRow("seven bytes too long") << qsizetype(7);
}

void TestFareRequests::crsBookingLimit()
{
    QFETCH(qsizetype, extra);

    // The head needs 153 bytes and this tail 33, so Needed is 186 and the room is 8192 - 186 - 19
    // - 2 = 7985 identifier bytes.
    const CStringArray tail{"RESCLASSOUT=Y", "TARIFFOUT=0", "CRS=1A"};
    // Room for the identifier: all fields, "AVAILABILITYIDOUT=" and its NUL,
    // the closing empty field and the further zero byte in 8192 bytes.
    const qsizetype room = 8192 - Needed(BookingFields(tail)) - 19 - 2;
    const QByteArray id(room + extra, 'I');
    const BuiltRequest request = BuildCrsBooking({"AV001" + id, "1A", "", "Y", "", "0", ""});

    // A shorter identifier gives no overflow; only bytes beyond 8192 count.
    QCOMPARE(request.overflow, extra > 0 ? extra : 0);
    if (extra > 0) {
        QVERIFY(request.bytes.isEmpty());
        return;
    }
    const CStringArray expected = BookingFields(CStringArray{"AVAILABILITYIDOUT=" + id} + tail);
    // At the limit the request is exactly 8192 bytes; one byte less in the identifier makes it
    // 8191.
    QCOMPARE(request.bytes.size(), 8192 + extra);
    QCOMPARE(request.bytes, Laid(expected, 8192 + extra));
}

QTEST_APPLESS_MAIN(TestFareRequests)
#include "tst_farerequests.moc"
