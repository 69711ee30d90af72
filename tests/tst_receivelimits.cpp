// The receive path's memory limits: what the assembler keeps of a field and
// of an answer, the exact counts in its note lines, the hand-over of long
// fields as blocks, and the "Limits" settings from start-up to the session.

#include "app/queryapp.h"
#include "form/settingsstore.h"
#include "session/answerassembler.h"
#include "session/inetsocket.h"
#include "testsupport.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/resultlist.h"
#include "ui/widgets.h"
#include "windowtest.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace testsupport;

namespace {

// Sizes are qint64 so they can be streamed straight into the qint64 limit columns and passed to
// ReceiveLimits without casts.
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * 1024;
constexpr int kWaitMs = 10000;
// Recorded in place of each answerComplete() call, so one list shows where each answer ended.
const QByteArray kEnd = "<end>";

// n bytes of text that differ along the way, so a cut in the wrong place
// shows; seed tells fields apart.
QByteArray Text(qsizetype n, int seed = 0)
{
    // Each byte is overwritten in the loop below, so the buffer needs no initial fill.
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char('a' + (i * 7 + seed * 3 + i / 26) % 26);
    return bytes;
}

// Turns every sink callback into one entry of a flat list, with kEnd for completion, so a whole
// stream's output compares against one expected list; lines and blocks look alike there, and
// blocks are counted apart.
struct Recorder : AnswerAssembler::Sink
{
    QByteArrayList events;
    int blocks = 0;
    qsizetype trimmedTo = -1; // usable size of the last block, where known
    void answerLine(QByteArrayView line) override { events.append(line.toByteArray()); }
    void answerBlock(HeapBytes bytes, qsizetype size) override
    {
        ++blocks;
#ifdef __GLIBC__
        // On glibc the allocator reports how much of the block is really reserved; elsewhere
        // trimmedTo stays -1 and the trim check below is compiled out.
        trimmedTo = qsizetype(malloc_usable_size(bytes.get()));
#endif
        // Only the first size bytes are copied; the block may hold more capacity than the field
        // uses.
        events.append(QByteArray(bytes.get(), size));
    }
    void answerComplete() override
    {
        events.append(kEnd);
    }
};

// Short and readable on failure: sizes and starts instead of megabytes.
QByteArray Describe(const QByteArrayList &events)
{
    QByteArrayList parts;
    for (const QByteArray &e : events)
        parts.append(e.size() > 40 ? e.first(12) + "..(" + QByteArray::number(e.size()) + ")" : e);
    return parts.join(" | ");
}

} // namespace

// Each test slot gets a fresh settings file and a fresh notifier recorder from init(), and
// cleanup() drops both again.
class TestReceiveLimits : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void assemblerKeepsWithinLimits_data();
    void assemblerKeepsWithinLimits();
    void longFieldIsHandedOverAsOneTrimmedBlock();
    void sanitisedLimits_data();
    void sanitisedLimits();
    void limitsFromSettings_data();
    void limitsFromSettings();
    void settingLimitsReachTheSession();

private:
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<NotifierRecorder> m_notes;
};

void TestReceiveLimits::init()
{
    m_settings = std::make_unique<TempSettings>();
    m_notes = std::make_unique<NotifierRecorder>();
}

void TestReceiveLimits::cleanup()
{
    // Released in the reverse order of their creation in init().
    m_notes.reset();
    m_settings.reset();
}

void TestReceiveLimits::assemblerKeepsWithinLimits_data()
{
    QTest::addColumn<qint64>("maxField");
    QTest::addColumn<qint64>("maxAnswer");
    QTest::addColumn<QByteArray>("stream");
    // When true, finish() is called after the last byte, as if the connection had closed
    // mid-answer.
    QTest::addColumn<bool>("closed"); // the stream ends there: finish()
    QTest::addColumn<QByteArrayList>("expected");

    // Field limit 1 KiB, answer limit 4 KiB; every line costs 16 bytes more.
    const qint64 f = kKiB, a = 4 * kKiB;
    // 1024 bytes fit exactly: no note, and the terminator closes the answer.
    QTest::newRow("field at the limit")
        << f << a << Text(1024) + Nul("~~") << false << QByteArrayList{Text(1024), kEnd};
    // 1025 - 1024 = 1, so the note reports one byte; it follows the kept part as a line of its
    // own.
    QTest::newRow("field one byte over") << f << a << Text(1025) + Nul("~~") << false
                                         << QByteArrayList{Text(1024), LeftOutNote(1), kEnd};
    // 5120 - 1024 = 4096 bytes left out; the next answer starts with fresh counts, so OK and MORE
    // arrive whole.
    QTest::newRow("field five times the limit, then a normal answer")
        << f << a << Text(5120) + Nul("~~OK~MORE~~") << false
        << QByteArrayList{Text(1024), LeftOutNote(4096), kEnd, "OK", "MORE", kEnd};

    // 1000 fields of 10 bytes cost 26 each: 157 fit (4082 bytes), the
    // 158th would need 4108.
    QByteArray shortFields;
    // 157 × 26 = 4082 ≤ 4096; the note counts only payload bytes of the dropped fields, 843 × 10 =
    // 8430, not their per-line cost.
    QByteArrayList kept;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray field = "FIELD" + QByteArray::number(10000 + i);
        shortFields += field + '\0';
        if (i < 157)
            kept.append(field);
    }
    QTest::newRow("answer of short fields, several times the limit, then a normal answer")
        << f << a << shortFields + Nul("~OK~~") << false
        << kept + QByteArrayList{LeftOutNote(843 * 10), kEnd, "OK", kEnd};

    // Four fields of 1000 bytes cost 4064; the fifth keeps 16 bytes.
    QByteArray thousands;
    // 4 × 1016 = 4064 leaves 32; the fifth field's 16-byte line cost leaves 16 bytes of it; its
    // other 984 and the whole sixth field share one note.
    for (int i = 0; i < 6; ++i)
        thousands += Text(1000, i) + '\0';
    QTest::newRow("answer limit inside a field")
        << f << a << thousands + Nul("~") << false
        << QByteArrayList{Text(1000, 0), Text(1000, 1),           Text(1000, 2), Text(1000, 3),
                          Text(16, 4),   LeftOutNote(984 + 1000), kEnd};
    // Without a closing terminator no kEnd is recorded; finish() still emits the note, now also
    // counting the open field's 500 bytes.
    QTest::newRow("server closes with the answer full, a field open")
        << f << a << thousands + Text(500, 9) << true
        << QByteArrayList{Text(1000, 0), Text(1000, 1), Text(1000, 2),
                          Text(1000, 3), Text(16, 4),   LeftOutNote(984 + 1000 + 500)};

    // Three fields cut at 1 KiB (1040 each), the fourth meets the answer
    // limit after 960 bytes.
    QByteArray cutFields;
    // Note lines are not charged against the answer: 3 × 1040 = 3120, and 4096 - 3120 - 16 = 960
    // bytes of the fourth field, leaving 3000 - 960 = 2040 out.
    for (int i = 0; i < 4; ++i)
        cutFields += Text(3000, i) + '\0';
    QTest::newRow("fields cut, then the answer full")
        << f << a << cutFields + Nul("~") << false
        << QByteArrayList{Text(1024, 0),     LeftOutNote(1976), Text(1024, 1),
                          LeftOutNote(1976), Text(1024, 2),     LeftOutNote(1976),
                          Text(960, 3),      LeftOutNote(2040), kEnd};
    // "A" and the first 1024 bytes are kept; finish() reports the remaining 1976 even though the
    // field never ended.
    QTest::newRow("server closes in a field past its limit")
        << f << a << Nul("A~") + Text(3000) << true
        << QByteArrayList{"A", Text(1024), LeftOutNote(1976)};
    // 17 bytes a line: three fit into 64.
    QTest::newRow("tiny fields are charged per line")
        << f << qint64(64) << Nul("A~A~A~A~A~A~A~A~A~A~~") << false
        << QByteArrayList{"A", "A", "A", LeftOutNote(7), kEnd};
    // Empty fields outside an answer are skipped: the leading and extra terminators produce no
    // kEnd of their own.
    QTest::newRow("padding and an answer well within")
        << f << a << Nul("~~A~B~~~~C~~") << false << QByteArrayList{"A", "B", kEnd, "C", kEnd};

    // Long enough to be collected in a block of its own.
    const qint64 bigField = 3 * kMiB;
    // The kept 3 MiB arrives as one block; the other 2 MiB are counted in the note.
    QTest::newRow("long field past its limit, then a normal answer")
        << bigField << 16 * kMiB << Text(5 * kMiB) + Nul("~~OK~~") << false
        << QByteArrayList{Text(bigField), LeftOutNote(2 * kMiB), kEnd, "OK", kEnd};
    QTest::newRow("long field within its limit")
        << bigField << 16 * kMiB << Text(2 * kMiB + 3) + Nul("~~") << false
        << QByteArrayList{Text(2 * kMiB + 3), kEnd};
    // The answer limit takes the 16-byte line cost from the field: 2 MiB - 16 kept and 5 MiB - (2
    // MiB - 16) = 3 MiB + 16 reported.
    QTest::newRow("long field cut by the answer limit")
        << bigField << 2 * kMiB << Text(5 * kMiB) + Nul("~~") << false
        << QByteArrayList{Text(2 * kMiB - 16), LeftOutNote(3 * kMiB + 16), kEnd};
}

void TestReceiveLimits::assemblerKeepsWithinLimits()
{
    QFETCH(qint64, maxField);
    QFETCH(qint64, maxAnswer);
    QFETCH(QByteArray, stream);
    QFETCH(bool, closed);
    QFETCH(QByteArrayList, expected);

    // However TCP cuts the stream, the outcome is the same.
    for (const qsizetype piece : {stream.size(), qsizetype(7), qsizetype(64 * kKiB)}) {
        // The answer limit comes first in the braces, the field limit second.
        AnswerAssembler assembler(ReceiveLimits{maxAnswer, maxField});
        Recorder recorder;
        for (qsizetype pos = 0; pos < stream.size(); pos += piece)
            assembler.feed(QByteArrayView(stream).sliced(pos, std::min(piece, stream.size() - pos)),
                           recorder);
        if (closed)
            assembler.finish(recorder);
        QVERIFY2(recorder.events == expected, "pieces of " + QByteArray::number(piece) + ": " +
                                                  Describe(recorder.events) +
                                                  "\nexpected: " + Describe(expected));
        // After finish() nothing may be left half-assembled; for open streams a pending field is
        // allowed.
        QVERIFY(!assembler.hasPartial() || !closed);
    }
}

// A field of 3 MiB + 5 bytes, fed in 64 KiB pieces, must reach the sink only at its terminator, as
// exactly one block holding all its bytes.
void TestReceiveLimits::longFieldIsHandedOverAsOneTrimmedBlock()
{
    AnswerAssembler assembler; // the default limits
    Recorder recorder;
    const QByteArray field = Text(3 * kMiB + 5);
    for (qsizetype pos = 0; pos < field.size(); pos += 64 * kKiB)
        assembler.feed(QByteArrayView(field).sliced(pos, std::min(64 * kKiB, field.size() - pos)),
                       recorder);
    // Nothing is emitted while the field is still open, however many pieces arrive.
    QVERIFY(recorder.events.isEmpty());
    assembler.feed(Nul("~~"), recorder);
    QCOMPARE(recorder.blocks, 1);
    QVERIFY(recorder.events == (QByteArrayList{field, kEnd}));
#ifdef __GLIBC__
    // Reserved at the field limit (256 MiB), handed over trimmed to its length.
    QVERIFY2(recorder.trimmedTo >= field.size() && recorder.trimmedTo < field.size() + 8 * kKiB,
             QByteArray::number(recorder.trimmedTo));
#endif
    // A short field that spans pieces is still an ordinary line.
    assembler.feed("SHO", recorder);
    assembler.feed(Nul("RT~~"), recorder);
    QCOMPARE(recorder.blocks, 1);
    QCOMPARE(recorder.events.mid(2), (QByteArrayList{"SHORT", kEnd}));
}

void TestReceiveLimits::sanitisedLimits_data()
{
    QTest::addColumn<qint64>("answer");
    QTest::addColumn<qint64>("field");
    QTest::addColumn<qint64>("expectedAnswer");
    QTest::addColumn<qint64>("expectedField");
    const qint64 da = ReceiveLimits::kDefaultAnswerBytes, df = ReceiveLimits::kDefaultFieldBytes;
    // Also pins the default values themselves: 1 GiB for an answer, 256 MiB for a field.
    QTest::newRow("defaults") << da << df << (qint64(1) << 30) << qint64(256) * kMiB;
    QTest::newRow("small") << qint64(1) << qint64(1) << qint64(1) << qint64(1);
    // Zero and negative values fall back to the defaults rather than blocking every byte.
    QTest::newRow("zero") << qint64(0) << qint64(0) << da << df;
    QTest::newRow("negative") << qint64(-1) << qint64(-5000000000) << da << df;
    // The field limit is capped at 4294967295 while the answer limit keeps its full 64-bit value.
    QTest::newRow("beyond 32 bits")
        << qint64(5000000000) << qint64(5000000000) << qint64(5000000000) << qint64(4294967295);
}

void TestReceiveLimits::sanitisedLimits()
{
    QFETCH(qint64, answer);
    QFETCH(qint64, field);
    QFETCH(qint64, expectedAnswer);
    QFETCH(qint64, expectedField);
    // sanitised() returns corrected values; the braces again give answer first, then field.
    const ReceiveLimits limits = ReceiveLimits{answer, field}.sanitised();
    QCOMPARE(limits.maxAnswerBytes, expectedAnswer);
    QCOMPARE(limits.maxFieldBytes, expectedField);
}

void TestReceiveLimits::limitsFromSettings_data()
{
    QTest::addColumn<QByteArray>("section"); // the file's "Limits" lines
    QTest::addColumn<qint64>("expectedAnswer");
    QTest::addColumn<qint64>("expectedField");
    const qint64 da = ReceiveLimits::kDefaultAnswerBytes, df = ReceiveLimits::kDefaultFieldBytes;
    QTest::newRow("missing") << QByteArray() << da << df;
    QTest::newRow("small") << QByteArray("MaxAnswerBytes=4096\nMaxFieldBytes=1024\n")
                           << qint64(4096) << qint64(1024);
    // Both values exceed 32 bits and must be read as 64-bit numbers.
    QTest::newRow("64-bit") << QByteArray("MaxAnswerBytes=8589934592\nMaxFieldBytes=3000000000\n")
                            << qint64(8589934592) << qint64(3000000000);
    QTest::newRow("field beyond a line's size")
        << QByteArray("MaxFieldBytes=8589934592\n") << da << qint64(4294967295);
    QTest::newRow("zero and negative")
        << QByteArray("MaxAnswerBytes=0\nMaxFieldBytes=-1024\n") << da << df;
    // Text that is not a plain integer falls back to the default for that key.
    QTest::newRow("not numbers") << QByteArray("MaxAnswerBytes=1GB\nMaxFieldBytes=@Invalid()\n")
                                 << da << df;
    // Overflow affects only its own key: the answer falls back while the field keeps 2048.
    QTest::newRow("too large for 64 bits")
        << QByteArray("MaxAnswerBytes=99999999999999999999\nMaxFieldBytes=2048\n") << da
        << qint64(2048);
}

void TestReceiveLimits::limitsFromSettings()
{
    QFETCH(QByteArray, section);
    QFETCH(qint64, expectedAnswer);
    QFETCH(qint64, expectedField);
    {
        // Scoped so QFile's destructor closes the file before the application reads it.
        QFile file(m_settings->path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A Port line in another section is written too, to check below that write-back leaves it
        // alone.
        file.write("[ServerSettings]\nPort=7001\n[Limits]\n" + section);
    }
    CQueryApp app;
    std::unique_ptr<CQueryDlg> dlg(app.InitInstance());
    QVERIFY(dlg);
    QCOMPARE(dlg->m_limits.maxAnswerBytes, expectedAnswer);
    QCOMPARE(dlg->m_limits.maxFieldBytes, expectedField);
    dlg->show();
    dlg->reject();
    QVERIFY(dlg->isClosed());
    dlg.reset();
    app.ExitInstance();

    // Written back at the close, as read, in their own section.
    QSettings store(m_settings->path(), QSettings::IniFormat);
    // Compared as strings so 64-bit values are checked digit for digit.
    QCOMPARE(store.value("Limits/MaxAnswerBytes").toString(), QString::number(expectedAnswer));
    QCOMPARE(store.value("Limits/MaxFieldBytes").toString(), QString::number(expectedField));
    QVERIFY(!store.contains("ServerSettings/MaxAnswerBytes"));
    QVERIFY(!store.contains("ServerSettings/MaxFieldBytes"));
    QCOMPARE(store.value("ServerSettings/Port").toInt(), 7001);
}

void TestReceiveLimits::settingLimitsReachTheSession()
{
    // Settings point the application at this local server, with limits of 4096 and 1024 bytes.
    FixtureServer server;
    {
        QFile file(m_settings->path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[ServerSettings]\nServerIP=127.0.0.1\nPort=" + QByteArray::number(server.port()) +
            "\n[Limits]\nMaxAnswerBytes=4096\nMaxFieldBytes=1024\n");
    }
    CQueryApp app;
    std::unique_ptr<CQueryDlg> dlg(app.InitInstance());
    QVERIFY(dlg);
    dlg->show();
    // Connects through the real socket, so the limits travel from start-up settings through the
    // dialog into the session.
    dlg->ConnectToServer();
    QVERIFY(dlg->m_pSocket && dlg->m_pSocket->isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(server.client(), kWaitMs);
    // A 3000-byte field cut at 1024 leaves 1976 for the note, as in the assembler rows.
    server.send(Text(3000) + Nul("~~"));
    QTRY_COMPARE_WITH_TIMEOUT(dlg->m_listResults->count(), qsizetype(2), kWaitMs);
    QCOMPARE(dlg->m_listResults->text(0), Text(1024));
    QCOMPARE(dlg->m_listResults->text(1), LeftOutNote(1976));
    // Pins the literal wording of the note as the list shows it.
    QCOMPARE(dlg->m_listResults->text(1),
             QByteArray("... 1976 Byte ausgelassen (Speichergrenze erreicht)"));
    QTRY_COMPARE_WITH_TIMEOUT(dlg->control<CFormEdit>(Ctrl::Elapsed)->text(),
                              QStringLiteral("00:00:00"), kWaitMs);
    // The cut is reported only in the list, never through the notifier.
    QVERIFY(m_notes->messages.isEmpty());
    dlg->reject();
}

QTEST_MAIN(TestReceiveLimits)
#include "tst_receivelimits.moc"
