/*
 * Pairs each main-window control with the QueryForm member it fills, and reads the port field's
 * text. The three helpers build FieldBinding by kind. Text sets the byte-array member pointer,
 * Flag and Radio set the int member pointer, and Radio also sets the last id of its button group.
 * The Port entry carries only its id, because its text is read with ParsePort, not through a
 * member pointer. ExchangeBindings hands out the table in declaration order, which is the order
 * the exchange visits the fields.
 */
#include "form/exchangebindings.h"

#include "form/controlids.h"

namespace {

FieldBinding Text(int id, QByteArray QueryForm::*f)
{
    return {Binding::Text, id, f};
}
FieldBinding Flag(int id, int QueryForm::*f)
{
    return {Binding::Flag, id, nullptr, f};
}
FieldBinding Radio(int first, int last, int QueryForm::*f)
{
    // The group runs from the first to the last id, for example Oneway (1013) to RoundTrip (1014),
    // both stored in one int member.
    return {Binding::Radio, first, nullptr, f, last};
}

// The order in which the exchange visits the fields.
const FieldBinding kBindings[] = {
    Text(Ctrl::Departure, &QueryForm::m_strDeparture),
    Text(Ctrl::OJDeparture, &QueryForm::m_strOJDeparture),
    Text(Ctrl::OJArrival, &QueryForm::m_strOJArrival),
    Text(Ctrl::Arrival, &QueryForm::m_strArrival),
    Text(Ctrl::DepDate, &QueryForm::m_strDepDate),
    Text(Ctrl::Tolerance, &QueryForm::m_strTolerance),
    Flag(Ctrl::Economy, &QueryForm::m_bEconomy),
    Flag(Ctrl::Business, &QueryForm::m_bBusiness),
    Flag(Ctrl::First, &QueryForm::m_bFirst),
    Text(Ctrl::RTDepDate, &QueryForm::m_strRTDepDate),
    Text(Ctrl::Airline1, &QueryForm::m_strAirline1),
    Text(Ctrl::Airline2, &QueryForm::m_strAirline2),
    Text(Ctrl::Airline3, &QueryForm::m_strAirline3),
    Text(Ctrl::Stops1, &QueryForm::m_strStops1),
    Text(Ctrl::Stops2, &QueryForm::m_strStops2),
    Text(Ctrl::Stops3, &QueryForm::m_strStops3),
    Radio(Ctrl::Oneway, Ctrl::RoundTrip, &QueryForm::m_nTripType),
    Flag(Ctrl::TTNormal, &QueryForm::m_bTTNormal),
    Flag(Ctrl::TTYouth, &QueryForm::m_bTTYouth),
    Flag(Ctrl::TTSenior, &QueryForm::m_bTTSenior),
    Flag(Ctrl::TTPartner, &QueryForm::m_bTTPartner),
    Flag(Ctrl::TTEthnic, &QueryForm::m_bTTEthnic),
    Flag(Ctrl::TTAgent, &QueryForm::m_bTTAgent),
    Flag(Ctrl::AutoQuery, &QueryForm::m_bAutoQuery),
    Text(Ctrl::ServerIP, &QueryForm::m_strServerIP),
    {Binding::Port, Ctrl::ServerPort},
    Radio(Ctrl::RecordsetsOnly, Ctrl::TariffsOnBlock, &QueryForm::m_nResultMode),
    Text(Ctrl::Supplier, &QueryForm::m_strSupplier),
    Text(Ctrl::Message, &QueryForm::m_strMessage),
    Text(Ctrl::Currency, &QueryForm::m_strCurrency),
    Text(Ctrl::UseCRS, &QueryForm::m_strUseCRS),
    Text(Ctrl::Elapsed, &QueryForm::m_strElapsed),
};

} // namespace

std::span<const FieldBinding> ExchangeBindings()
{
    return kBindings;
}

bool ParsePort(const QString &text, quint32 &port)
{
    // Only blanks and tabs are stripped. Newlines and other whitespace stay and then fail the
    // digit check below.
    QString t = text;
    while (!t.isEmpty() && (t.front() == u' ' || t.front() == u'\t'))
        t.remove(0, 1);
    while (!t.isEmpty() && (t.back() == u' ' || t.back() == u'\t'))
        t.chop(1);
    if (t.isEmpty())
        return false;
    // Every character must be a decimal digit, so "-1", "+80" and "80 80" are all rejected before
    // any conversion.
    for (const QChar c : std::as_const(t)) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    const qulonglong value = t.toULongLong(&ok);
    // ok is false when the digits overflow 64 bits. The bound then caps the value at 4294967295,
    // so "4294967296" fails. No 16-bit port range is checked here.
    if (!ok || value > 0xFFFFFFFFull)
        return false;
    // port is written only on success and stays untouched on every failing path.
    port = quint32(value);
    return true;
}
