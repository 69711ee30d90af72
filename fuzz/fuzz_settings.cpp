// The settings reader on arbitrary file contents: every value read is the
// stored one when it is valid and the default otherwise, the window's place
// is a rectangle within bounds or none, and what the program stores reads
// back identically.

#include "form/settingsstore.h"
#include "fuzzcheck.h"
#include "session/wiretext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>

namespace {

// Every value the program reads from a store, flattened so two reads compare with ==: texts holds
// the 17 saved and form texts, then the ten message history entries, and ints the 12 numbers, in
// the order of kTextKeys and kIntKeys.
struct Snapshot
{
    QList<QByteArray> texts;
    QList<int> ints;
    QRect window;
    bool maximized = false;
    bool operator==(const Snapshot &) const = default;
};

// In the order Read() lists the values.
const char *const kTextKeys[] = {
    "ServerIP",  "Departure", "Arrival",  "DepDate",  "OJDeparture", "OJArrival", "RTDepDate",
    "Tolerance", "Airline1",  "Airline2", "Airline3", "Stops1",      "Stops2",    "Stops3",
    "Supplier",  "Currency",  "UseCRS",   "Message0", "Message1",    "Message2",  "Message3",
    "Message4",  "Message5",  "Message6", "Message7", "Message8",    "Message9"};
// Index i here names the key that Snapshot::ints[i] is read from.
const char *const kIntKeys[] = {"Port",       "Economy",   "Business", "First",
                                "Roundtrip",  "TT_Normal", "TT_Youth", "TT_Senior",
                                "TT_Partner", "TT_Ethnic", "TT_Agent", "RecordsetsOnly"};

// Reads through the program's own readers into fresh objects, so any field the store lacks keeps
// the value those objects start with.
Snapshot Read(QSettings &store)
{
    SavedCopies saved;
    QueryForm f;
    ReadSavedCopies(store, saved);
    ReadWindowSettings(store, f);
    const CStringArray history = ReadMessageHistory(store);
    // Ten entries fill texts[17] to texts[26], matching Message0 to Message9.
    FUZZ_CHECK(history.size() == 10);
    Snapshot s;
    s.texts = {saved.m_strSavedServerIP,
               saved.m_strSavedDeparture,
               saved.m_strSavedArrival,
               saved.m_strSavedDepDate,
               f.m_strOJDeparture,
               f.m_strOJArrival,
               f.m_strRTDepDate,
               f.m_strTolerance,
               f.m_strAirline1,
               f.m_strAirline2,
               f.m_strAirline3,
               f.m_strStops1,
               f.m_strStops2,
               f.m_strStops3,
               f.m_strSupplier,
               f.m_strCurrency,
               f.m_strUseCRS};
    s.texts += history;
    s.ints = {saved.m_nSavedPort, f.m_bEconomy,  f.m_bBusiness, f.m_bFirst,
              f.m_nTripType,      f.m_bTTNormal, f.m_bTTYouth,  f.m_bTTSenior,
              f.m_bTTPartner,     f.m_bTTEthnic, f.m_bTTAgent,  f.m_nResultMode};
    const WindowPlacement placement = ReadWindowPlacement(store);
    s.window = placement.normal;
    s.maximized = placement.maximized;
    return s;
}

// The inverse of Read: ints[0] is the port, texts[0] to texts[3] the saved copies, texts[4] to
// texts[16] the thirteen form texts, ints[1] to ints[11] the eleven form numbers, and texts from
// 17 on the history.
void Write(QSettings &store, const Snapshot &s)
{
    SavedCopies saved;
    saved.m_nSavedPort = s.ints[0];
    saved.m_strSavedServerIP = s.texts[0];
    saved.m_strSavedDeparture = s.texts[1];
    saved.m_strSavedArrival = s.texts[2];
    saved.m_strSavedDepDate = s.texts[3];
    QueryForm f;
    QByteArray *texts[] = {&f.m_strOJDeparture, &f.m_strOJArrival, &f.m_strRTDepDate,
                           &f.m_strTolerance,   &f.m_strAirline1,  &f.m_strAirline2,
                           &f.m_strAirline3,    &f.m_strStops1,    &f.m_strStops2,
                           &f.m_strStops3,      &f.m_strSupplier,  &f.m_strCurrency,
                           &f.m_strUseCRS};
    for (int i = 0; i < 13; ++i)
        *texts[i] = s.texts[4 + i];
    int *ints[] = {&f.m_bEconomy,  &f.m_bBusiness, &f.m_bFirst,     &f.m_nTripType,
                   &f.m_bTTNormal, &f.m_bTTYouth,  &f.m_bTTSenior,  &f.m_bTTPartner,
                   &f.m_bTTEthnic, &f.m_bTTAgent,  &f.m_nResultMode};
    for (int i = 0; i < 11; ++i)
        *ints[i] = s.ints[1 + i];
    WriteSavedCopies(store, saved);
    WriteWindowSettings(store, f);
    WriteWindowPlacement(store, {s.window, s.maximized});
    WriteMessageHistory(store, s.texts.mid(17));
    // sync writes the file before the next OpenSettings reads it; a failed write fails the input
    // through the status check.
    store.sync();
    FUZZ_CHECK(store.status() == QSettings::NoError);
}

// The value as QSettings parsed it from the file, bypassing the program's readers, so it serves as
// the independent expectation.
QVariant Raw(QSettings &store, const char *key)
{
    return store.value(QStringLiteral("ServerSettings/") + QLatin1StringView(key));
}

QVariant RawWindow(QSettings &store, const char *key)
{
    return store.value(QStringLiteral("Window/") + QLatin1StringView(key));
}

// A stored text is taken when it is a string of Windows-1252 characters.
std::optional<QByteArray> ValidText(const QVariant &raw)
{
    // Only a string counts; a list or any other type QSettings made of the entry means the
    // default.
    if (raw.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString text = raw.toString();
    QByteArray bytes;
    for (const QChar c : text) {
        if (!IsWireChar(c))
            return std::nullopt;
    }
    bytes = TextToWire(text);
    // Every accepted text must survive the trip to wire bytes and back.
    FUZZ_CHECK(WireToText(bytes) == text);
    return bytes;
}

// A stored integer is taken when it is one, or a string holding an optional
// sign and decimal digits, blanks around it allowed, within the int range.
std::optional<int> ValidInt(const QVariant &raw)
{
    switch (raw.metaType().id()) {
    case QMetaType::Int:
        return raw.value<int>();
    case QMetaType::UInt: {
        const uint v = raw.value<uint>();
        // A uint above INT_MAX is rejected, not wrapped to a negative value.
        return v <= uint(INT_MAX) ? std::optional<int>(int(v)) : std::nullopt;
    }
    case QMetaType::LongLong: {
        const qlonglong v = raw.value<qlonglong>();
        return v >= INT_MIN && v <= INT_MAX ? std::optional<int>(int(v)) : std::nullopt;
    }
    case QMetaType::QString:
        break;
    default:
        return std::nullopt;
    }
    const QString text = raw.toString().trimmed();
    for (const QChar c : text) {
        // Anything outside ASCII is refused before the conversion to std::string, so only ASCII
        // text reaches from_chars.
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    std::string s = text.toStdString();
    // from_chars takes no leading plus, so one is dropped: "+42" becomes "42" and gives 42, while
    // "+-5" keeps its plus and fails, and so does a lone "+".
    if (s.size() > 1 && s[0] == '+' && s[1] != '-')
        s.erase(0, 1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Empty text, a number outside the int range, or trailing characters such as "12abc" all mean
    // the default.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// Set once in LLVMFuzzerInitialize: g_dir is the working directory, g_defaults the snapshot of a
// store without keys, and g_serial makes each file name new.
QTemporaryDir *g_dir = nullptr;
Snapshot g_defaults;
int g_serial = 0;

QString NextPath(const char *what)
{
    // For example "in-7.ini" on the seventh call.
    return g_dir->filePath(QStringLiteral("%1-%2.ini").arg(what).arg(++g_serial));
}

void RemoveStore(const QString &path)
{
    // The lock file QSettings makes beside the store goes too, so the directory does not fill up
    // over a run.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    // Static, because QCoreApplication keeps references to argc and argv for its whole life.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    static QCoreApplication app(qtArgc, qtArgv);
    // Every store write ends in an fsync: on a RAM disk that costs nothing,
    // on a real disk it would cap the run at a few dozen inputs a second.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_settings-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_settings-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    g_dir = &dir;
    // The defaults, as the program reads them from a store without keys.
    SetSettingsFileOverride(NextPath("missing"));
    g_defaults = Read(*OpenSettings());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The fuzz input becomes the store file byte for byte.
    const QString in = NextPath("in");
    {
        QFile file(in);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    SetSettingsFileOverride(in);
    Snapshot first;
    {
        // The store lives only in this block, so it is destroyed before the output file is
        // written.
        const auto store = OpenSettings();
        first = Read(*store);
        for (int i = 0; i < first.texts.size(); ++i) {
            const std::optional<QByteArray> valid = ValidText(Raw(*store, kTextKeys[i]));
            // Each text is the stored one if ValidText accepts it, otherwise what a store without
            // keys gives.
            FUZZ_CHECK(first.texts[i] == valid.value_or(g_defaults.texts[i]));
        }
        for (int i = 0; i < first.ints.size(); ++i) {
            const QVariant raw = Raw(*store, kIntKeys[i]);
            const int expected = ValidInt(raw).value_or(g_defaults.ints[i]);
            // Printed before the check, so a failing input shows the key, the stored type and the
            // raw value percent-encoded.
            if (first.ints[i] != expected)
                std::fprintf(stderr, "%s: read %d, expected %d from %s %s\n", kIntKeys[i],
                             first.ints[i], expected, raw.metaType().name(),
                             qPrintable(raw.toString().toUtf8().toPercentEncoding()));
            FUZZ_CHECK(first.ints[i] == expected);
        }
        // The window's place: four valid integers within a million pixels,
        // width and height above 0, or no rectangle at all.
        const auto x = ValidInt(RawWindow(*store, "X")), y = ValidInt(RawWindow(*store, "Y"));
        const auto w = ValidInt(RawWindow(*store, "Width"));
        const auto h = ValidInt(RawWindow(*store, "Height"));
        const auto within = [](std::optional<int> v, int low) {
            return v && *v >= low && *v <= 1000000;
        };
        const bool whole =
            within(x, -1000000) && within(y, -1000000) && within(w, 1) && within(h, 1);
        // With X 10, Y 20, Width 0 and Height 5 the width is under 1, so no rectangle is expected
        // at all.
        FUZZ_CHECK(first.window == (whole ? QRect(*x, *y, *w, *h) : QRect()));
        // Only a value that reads as the integer 1 counts; "true" or 2 gives false.
        FUZZ_CHECK(first.maximized == (ValidInt(RawWindow(*store, "Maximized")) == 1));
    }

    const QString out = NextPath("out");
    SetSettingsFileOverride(out);
    // Writes what was read to a fresh file, and reading that back must give the same snapshot.
    Write(*OpenSettings(), first);
    FUZZ_CHECK(Read(*OpenSettings()) == first);

    // Both stores are removed so each input starts with no files left over.
    RemoveStore(in);
    RemoveStore(out);
    return 0;
}
