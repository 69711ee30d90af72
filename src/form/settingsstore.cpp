/*
 * Reads and writes the program's settings through QSettings. It covers the form's text and number
 * fields from two tables, the saved connection copies, the receive limits, the window placement,
 * the exchange log's byte bound and the message history. Keys are joined as "section/key", and
 * StoreKeys lists the keys these functions use. Reads check the stored type first: integers go
 * through StoredInt, byte counts through ReadByteCount and text through TextToWire. A missing
 * value, a value of the wrong type or one that fails to convert falls back to the default.
 * OpenSettings uses an INI file when SetSettingsFileOverride gave a non-empty path, else the
 * native per-user store.
 */
#include "form/settingsstore.h"

#include "exchangelog/exchangelog.h"
#include "session/wiretext.h"

#include <QCoreApplication>
#include <QSettings>
#include <climits>
#include <optional>

namespace {

// Empty means OpenSettings uses the native store. It must be set before OpenSettings is called to
// take effect.
QString g_overridePath;

struct TextKey
{
    const char *key;
    QByteArray QueryForm::*field;
};

struct IntKey
{
    const char *key;
    int defaultValue;
    int QueryForm::*field;
};

// Read and written in this order.
const TextKey kTextKeys[] = {
    {"OJDeparture", &QueryForm::m_strOJDeparture}, {"OJArrival", &QueryForm::m_strOJArrival},
    {"RTDepDate", &QueryForm::m_strRTDepDate},     {"Tolerance", &QueryForm::m_strTolerance},
    {"Airline1", &QueryForm::m_strAirline1},       {"Airline2", &QueryForm::m_strAirline2},
    {"Airline3", &QueryForm::m_strAirline3},       {"Stops1", &QueryForm::m_strStops1},
    {"Stops2", &QueryForm::m_strStops2},           {"Stops3", &QueryForm::m_strStops3},
    {"Supplier", &QueryForm::m_strSupplier},       {"Currency", &QueryForm::m_strCurrency},
    {"UseCRS", &QueryForm::m_strUseCRS},
};

// The defaults apply when a key is missing or unreadable. The "Roundtrip" and "RecordsetsOnly"
// keys hold a radio group's member, not a single flag.
const IntKey kIntKeys[] = {
    {"Economy", 1, &QueryForm::m_bEconomy},
    {"Business", 0, &QueryForm::m_bBusiness},
    {"First", 0, &QueryForm::m_bFirst},
    {"Roundtrip", 1, &QueryForm::m_nTripType},
    {"TT_Normal", 1, &QueryForm::m_bTTNormal},
    {"TT_Youth", 0, &QueryForm::m_bTTYouth},
    {"TT_Senior", 0, &QueryForm::m_bTTSenior},
    {"TT_Partner", 0, &QueryForm::m_bTTPartner},
    {"TT_Ethnic", 0, &QueryForm::m_bTTEthnic},
    {"TT_Agent", 0, &QueryForm::m_bTTAgent},
    {"RecordsetsOnly", 0, &QueryForm::m_nResultMode},
};

// This overload places the key in the main section.
QString SectionKey(const char *key)
{
    return QStringLiteral("%1/%2").arg(QLatin1StringView(SettingsKeys::kSection),
                                       QLatin1StringView(key));
}

// History keys are the prefix followed by an index from 0 up, for example the prefix then "3".
QByteArray MessageKey(int i)
{
    return SettingsKeys::kMessagePrefix + QByteArray::number(i);
}

QString SectionKey(const char *section, const char *key)
{
    return QStringLiteral("%1/%2").arg(QLatin1StringView(section), QLatin1StringView(key));
}

QString WindowKey(const char *key)
{
    return SectionKey(SettingsKeys::kWindowSection, key);
}

QString LimitsKey(const char *key)
{
    return SectionKey(SettingsKeys::kLimitsSection, key);
}

// A 64-bit count of bytes; 0 when the value is not a whole number.
qint64 ReadByteCount(QSettings &store, const QString &key)
{
    const QVariant value = store.value(key);
    // Int, UInt and LongLong pass through unchanged. Any other non-string type gives 0. A string
    // is trimmed and parsed, so " 1048576 " gives 1048576 and "1MB" gives 0. A negative value is
    // passed on for the caller to judge.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::QString:
        break;
    default:
        return 0;
    }
    bool ok = false;
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

// A 32-bit integer as the store holds it: written as one, or as text.
std::optional<int> StoredInt(const QVariant &value)
{
    const auto type = value.metaType().id();
    if (type == QMetaType::Int)
        return value.toInt();
    if (type == QMetaType::UInt || type == QMetaType::LongLong) {
        // QVariant::toInt() would cut a wider number down to its low 32 bits.
        const qlonglong wide = value.toLongLong();
        // A UInt of 4294967295 lies beyond INT_MAX, so it reads as absent instead of wrapping to
        // -1.
        return wide >= INT_MIN && wide <= INT_MAX ? std::optional(int(wide)) : std::nullopt;
    }
    if (type != QMetaType::QString)
        return std::nullopt;
    // QString::toInt() stops at a NUL and would read "5\0x" as 5.
    const QString text = value.toString().trimmed();
    if (text.contains(QChar(0)))
        return std::nullopt;
    bool ok = false;
    const int parsed = text.toInt(&ok);
    return ok ? std::optional(parsed) : std::nullopt;
}

} // namespace

QStringList StoreKeys()
{
    using namespace SettingsKeys;
    QStringList keys;
    for (const char *key : {kPort, kServerIP, kDeparture, kArrival, kDepDate})
        keys << SectionKey(key);
    for (const TextKey &k : kTextKeys)
        keys << SectionKey(k.key);
    for (const IntKey &k : kIntKeys)
        keys << SectionKey(k.key);
    // History keys run from 0 to kHistoryKeys - 1, matching both ReadMessageHistory and
    // WriteMessageHistory.
    for (int i = 0; i < kHistoryKeys; ++i)
        keys << SectionKey(MessageKey(i).constData());
    keys << LimitsKey(kMaxAnswerBytes) << LimitsKey(kMaxFieldBytes);
    for (const char *key : {kWindowX, kWindowY, kWindowWidth, kWindowHeight, kWindowMaximized})
        keys << WindowKey(key);
    keys << SectionKey(kExchangeLogSection, kExchangeLogBytes);
    return keys;
}

void SetSettingsFileOverride(const QString &path)
{
    g_overridePath = path;
}

std::unique_ptr<QSettings> OpenSettings()
{
    if (!g_overridePath.isEmpty())
        return std::make_unique<QSettings>(g_overridePath, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QLatin1StringView(SettingsKeys::kOrganisation),
                                       QCoreApplication::applicationName());
}

int ReadProfileInt(QSettings &store, const char *key, int defaultValue)
{
    // A missing value, a wrong type or an out-of-range value all give defaultValue.
    return StoredInt(store.value(SectionKey(key))).value_or(defaultValue);
}

QByteArray ReadProfileText(QSettings &store, const char *key, const QByteArray &defaultValue)
{
    const QVariant value = store.value(SectionKey(key));
    // Only a string is accepted. A number stored under a text key is ignored in favour of the
    // default.
    if (value.metaType().id() != QMetaType::QString)
        return defaultValue;
    QByteArray bytes;
    // Text that TextToWire rejects also falls back to the default.
    return TextToWire(value.toString(), bytes) ? bytes : defaultValue;
}

void WriteProfileInt(QSettings &store, const char *key, int value)
{
    store.setValue(SectionKey(key), value);
}

void WriteProfileText(QSettings &store, const char *key, const QByteArray &value)
{
    store.setValue(SectionKey(key), WireToText(value));
}

void ReadSavedCopies(QSettings &store, SavedCopies &saved)
{
    using namespace SettingsKeys;
    saved.m_nSavedPort = ReadProfileInt(store, kPort, 7000);
    saved.m_strSavedServerIP = ReadProfileText(store, kServerIP, "127.0.0.1");
    saved.m_strSavedDeparture = ReadProfileText(store, kDeparture, "FRA");
    saved.m_strSavedArrival = ReadProfileText(store, kArrival, "NYC");
    saved.m_strSavedDepDate = ReadProfileText(store, kDepDate, {});
}

void WriteSavedCopies(QSettings &store, const SavedCopies &saved)
{
    using namespace SettingsKeys;
    WriteProfileInt(store, kPort, saved.m_nSavedPort);
    WriteProfileText(store, kServerIP, saved.m_strSavedServerIP);
    WriteProfileText(store, kDeparture, saved.m_strSavedDeparture);
    WriteProfileText(store, kArrival, saved.m_strSavedArrival);
    WriteProfileText(store, kDepDate, saved.m_strSavedDepDate);
    // sync writes the saved copies out at once instead of waiting for the store to be destroyed.
    store.sync();
}

void ReadWindowSettings(QSettings &store, QueryForm &form)
{
    for (const TextKey &k : kTextKeys)
        form.*k.field = ReadProfileText(store, k.key, {});
    for (const IntKey &k : kIntKeys)
        form.*k.field = ReadProfileInt(store, k.key, k.defaultValue);
}

void WriteWindowSettings(QSettings &store, const QueryForm &form)
{
    for (const TextKey &k : kTextKeys)
        WriteProfileText(store, k.key, form.*k.field);
    for (const IntKey &k : kIntKeys)
        WriteProfileInt(store, k.key, form.*k.field);
}

ReceiveLimits ReadReceiveLimits(QSettings &store)
{
    using namespace SettingsKeys;
    ReceiveLimits limits;
    limits.maxAnswerBytes = ReadByteCount(store, LimitsKey(kMaxAnswerBytes));
    limits.maxFieldBytes = ReadByteCount(store, LimitsKey(kMaxFieldBytes));
    // A missing or unreadable limit reads as 0 here, and sanitised decides what that becomes.
    return limits.sanitised();
}

void WriteReceiveLimits(QSettings &store, const ReceiveLimits &limits)
{
    using namespace SettingsKeys;
    store.setValue(LimitsKey(kMaxAnswerBytes), limits.maxAnswerBytes);
    store.setValue(LimitsKey(kMaxFieldBytes), limits.maxFieldBytes);
}

WindowPlacement ReadWindowPlacement(QSettings &store)
{
    using namespace SettingsKeys;
    const auto read = [&store](const char *key) { return StoredInt(store.value(WindowKey(key))); };
    // No screen is a million pixels wide; the bound also keeps the corners of
    // the rectangle within an int.
    constexpr int kFar = 1'000'000;
    // Each value must be present and lie in [low, 1,000,000]. So x = -5 passes, width = 0 fails,
    // and x + width stays at most 2,000,000. If any of the four fails, normal keeps its default.
    const auto near = [](std::optional<int> v, int low) { return v && *v >= low && *v <= kFar; };
    const auto x = read(kWindowX), y = read(kWindowY);
    const auto width = read(kWindowWidth), height = read(kWindowHeight);
    WindowPlacement placement;
    if (near(x, -kFar) && near(y, -kFar) && near(width, 1) && near(height, 1))
        placement.normal = QRect(*x, *y, *width, *height);
    // The window counts as maximized only when exactly 1 is stored. A missing or unreadable value
    // means not maximized.
    placement.maximized = read(kWindowMaximized) == 1;
    return placement;
}

void WriteWindowPlacement(QSettings &store, const WindowPlacement &placement)
{
    using namespace SettingsKeys;
    // An empty rectangle writes nothing, so the earlier stored position stays in the store.
    if (!placement.normal.isEmpty()) {
        store.setValue(WindowKey(kWindowX), placement.normal.x());
        store.setValue(WindowKey(kWindowY), placement.normal.y());
        store.setValue(WindowKey(kWindowWidth), placement.normal.width());
        store.setValue(WindowKey(kWindowHeight), placement.normal.height());
    }
    store.setValue(WindowKey(kWindowMaximized), int(placement.maximized));
}

qint64 ReadExchangeLogBytes(QSettings &store)
{
    using namespace SettingsKeys;
    const qint64 bytes = ReadByteCount(store, SectionKey(kExchangeLogSection, kExchangeLogBytes));
    // Zero, negative or unreadable values give the log's default bound.
    return bytes > 0 ? bytes : ExchangeLog::kDefaultHeldBytes;
}

void WriteExchangeLogBytes(QSettings &store, qint64 bytes)
{
    using namespace SettingsKeys;
    store.setValue(SectionKey(kExchangeLogSection, kExchangeLogBytes), bytes);
}

CStringArray ReadMessageHistory(QSettings &store)
{
    CStringArray history;
    // The list always has kHistoryKeys entries, in key order, with missing keys read as empty.
    for (int i = 0; i < SettingsKeys::kHistoryKeys; ++i)
        history.append(ReadProfileText(store, MessageKey(i).constData(), {}));
    return history;
}

void WriteMessageHistory(QSettings &store, const CStringArray &history)
{
    const qsizetype n = history.size();
    // The newest entry goes to the highest key. Example: with 10 keys and 3 entries, keys 9, 8 and
    // 7 get entries 2, 1 and 0, and keys 0 to 6 keep what they held. When there are more than 10
    // entries, only the last 10 are written.
    for (int k = 0; k < SettingsKeys::kHistoryKeys && k < n; ++k) {
        const int key = SettingsKeys::kHistoryKeys - 1 - k;
        WriteProfileText(store, MessageKey(key).constData(), history.at(n - 1 - k));
    }
    // Flushes the history straight away, like WriteSavedCopies.
    store.sync();
}
