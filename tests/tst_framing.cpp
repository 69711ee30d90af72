// Framing helpers, the console conversion, the wire text table and the
// reassembly of the answer stream.

#include "session/answerassembler.h"
#include "session/framing.h"
#include "session/wiretext.h"
#include "testsupport.h"

#include <QTest>

using testsupport::Tilde;

namespace {

// Unit tests for the session framing layer, mostly table-driven with Qt Test data rows.
// SplitFieldBlock and SplitBySeparator split byte text into CStringArray lists, and
// ConvertConsoleText and FieldsToNotation build NUL-delimited request text. RequestArea fills a
// request buffer of fixed size, WireToText, TextToWire and WireUpper convert between wire bytes
// and QString, and AnswerAssembler rebuilds answers from a stream that arrives in chunks. Test
// data writes '~' where a NUL byte is meant, and Bytes swaps each one for '\0'. A single NUL ends
// a field, and an empty field, seen as two NULs in a row, ends a block or answer.
QByteArray Bytes(const char *tildeText)
{
    return QByteArray(tildeText).replace('~', '\0');
}

// Turns the assembler's two callbacks into one ordered list, so a whole run of lines and
// completions can be checked with a single compare.
struct Recorder : AnswerAssembler::Sink
{
    QList<QByteArray> events; // lines, and "<end>" for each completion
    void answerLine(QByteArrayView line) override { events.append(line.toByteArray()); }
    void answerComplete() override { events.append("<end>"); }
};

} // namespace

// Qt Test runs each private slot as a test, and each slot ending in _data supplies the rows for
// the slot of the same name.
class TestFraming : public QObject
{
    Q_OBJECT
private slots:
    void splitFieldBlock_data();
    void splitFieldBlock();
    void splitFieldBlockAppendsToEarlierItems();
    void splitBySeparator_data();
    void splitBySeparator();
    void splitBySeparatorCountsEarlierItems();
    void consoleConversion_data();
    void consoleConversion();
    void fieldsToNotation_data();
    void fieldsToNotation();
    void requestArea();
    void wireTextRoundTripsEveryByte();
    void wireUpper_data();
    void wireUpper();
    void assemblerSplits_data();
    void assemblerSplits();
    void assemblerEverySplitGivesSameResult();
    void assemblerPartialOnClose();
};

void TestFraming::splitFieldBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArrayList>("fields");
    // An empty first field ends the block at once, so the bytes after it are never read and the
    // count is zero.
    QTest::newRow("first byte NUL") << Bytes("~abc~~") << QByteArrayList{};
    QTest::newRow("fare block request")
        << Bytes("##GETFAREBLOCK~2~~") << QByteArrayList{"##GETFAREBLOCK", "2"};
    QTest::newRow("stops at first empty text") << Bytes("a~b~~c~~") << QByteArrayList{"a", "b"};
    // Bytes after the terminating empty field are ignored. A last field that runs to the end of
    // the view with no NUL still counts, and an empty view gives zero.
    QTest::newRow("padding after end") << Bytes("X~~~~~~~") << QByteArrayList{"X"};
    QTest::newRow("no terminator inside view") << QByteArray("abc") << QByteArrayList{"abc"};
    QTest::newRow("empty view") << QByteArray() << QByteArrayList{};
    QTest::newRow("high bytes") << Bytes("\xe4\xff~\x80~~") << QByteArrayList{"\xe4\xff", "\x80"};
}

void TestFraming::splitFieldBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArrayList, fields);
    CStringArray list;
    // With a fresh list, the return value equals the number of fields.
    QCOMPARE(SplitFieldBlock(block, list), int(fields.size()));
    QCOMPARE(list, fields);
}

void TestFraming::splitFieldBlockAppendsToEarlierItems()
{
    CStringArray list{"old"};
    // The return value is the list's total size, not the number added: "~" adds nothing and
    // returns 1 for "old", then two more fields make 3.
    QCOMPARE(SplitFieldBlock(Bytes("~"), list), 1);
    QCOMPARE(SplitFieldBlock(Bytes("a~b~~"), list), 3);
    QCOMPARE(list, (CStringArray{"old", "a", "b"}));
}

void TestFraming::splitBySeparator_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::newRow("a=b=c") << QByteArray("a=b=c") << QByteArray("=")
                           << QByteArrayList{"a", "b", "c"};
    // Empty text still gives one empty piece.
    QTest::newRow("empty text") << QByteArray() << QByteArray("=") << QByteArrayList{""};
    QTest::newRow("no separator") << QByteArray("abc") << QByteArray("=") << QByteArrayList{"abc"};
    QTest::newRow("=a") << QByteArray("=a") << QByteArray("=") << QByteArrayList{"", "a"};
    // A trailing separator adds no empty last piece, though a leading one (row "=a") does.
    QTest::newRow("a=") << QByteArray("a=") << QByteArray("=") << QByteArrayList{"a"};
    // A separator that directly follows a match stays as text in the next piece, so "a==" gives
    // "a" and "=" rather than empty pieces.
    QTest::newRow("a==b") << QByteArray("a==b") << QByteArray("=") << QByteArrayList{"a", "=b"};
    QTest::newRow("a==") << QByteArray("a==") << QByteArray("=") << QByteArrayList{"a", "="};
    QTest::newRow("XY in aXb") << QByteArray("aXb") << QByteArray("XY") << QByteArrayList{"aXb"};
    // After a partial match breaks, matching does not restart at the second X, so "XXYb" stays
    // whole. An unfinished separator prefix at the very end is dropped, as in "abX".
    QTest::newRow("XY in XXYb") << QByteArray("XXYb") << QByteArray("XY") << QByteArrayList{"XXYb"};
    QTest::newRow("XY unfinished at end")
        << QByteArray("abX") << QByteArray("XY") << QByteArrayList{"ab"};
    QTest::newRow("XY in aXYb") << QByteArray("aXYb") << QByteArray("XY")
                                << QByteArrayList{"a", "b"};
    // An empty separator leaves the text as a single piece.
    QTest::newRow("empty separator") << QByteArray("a=b") << QByteArray() << QByteArrayList{"a=b"};
    QTest::newRow("at-sign line") << QByteArray("OUT01@LH@400@FRA@JFK@0800@1000@1@M@X")
                                  << QByteArray("@")
                                  << QByteArrayList{"OUT01", "LH",   "400", "FRA", "JFK",
                                                    "0800",  "1000", "1",   "M",   "X"};
    QTest::newRow("case-sensitive")
        << QByteArray("aXyb") << QByteArray("XY") << QByteArrayList{"aXyb"};
}

void TestFraming::splitBySeparator()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArrayList, pieces);
    CStringArray list;
    QCOMPARE(SplitBySeparator(text, list, separator), int(pieces.size()));
    QCOMPARE(list, pieces);
}

void TestFraming::splitBySeparatorCountsEarlierItems()
{
    const QByteArray line = "1@2@3@4@5@6@7@8@9";
    CStringArray list;
    // As with SplitFieldBlock, the count covers the whole list, so the second call returns 9 + 9 =
    // 18.
    QCOMPARE(SplitBySeparator(line, list, "@"), 9);
    QCOMPARE(SplitBySeparator(line, list, "@"), 18);
}

void TestFraming::consoleConversion_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("backslashZero");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("fare block") << QByteArray("##GETFAREBLOCK~2~~") << true
                                << Bytes("##GETFAREBLOCK~2~~");
    // With backslashZero set, the escape \0 becomes a NUL byte, and '~' in the input becomes NUL
    // as well.
    QTest::newRow("backslash zero") << QByteArray("A\\0B~~") << true << Bytes("A~B~~");
    // The conversion appends no terminator. A lone backslash at the end, and a backslash before
    // anything but '0', are kept as they are.
    QTest::newRow("no closing field") << QByteArray("AB~") << true << Bytes("AB~");
    QTest::newRow("no NUL at all") << QByteArray("AB") << true << QByteArray("AB");
    QTest::newRow("lone backslash at end") << QByteArray("AB\\") << true << QByteArray("AB\\");
    QTest::newRow("backslash then tilde") << QByteArray("\\~") << true << Bytes("\\~");
    QTest::newRow("empty") << QByteArray() << true << QByteArray();
    // With backslashZero off, "\0" stays literal, so digits that follow it are not eaten.
    QTest::newRow("backslash zero kept")
        << QByteArray("P=T\\09011967~~") << false << Bytes("P=T\\09011967~~");
    QTest::newRow("high bytes pass")
        << QByteArray("\xe4\x80\xff~") << true << Bytes("\xe4\x80\xff~");
}

void TestFraming::consoleConversion()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, backslashZero);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Tilde(ConvertConsoleText(text, backslashZero)), Tilde(bytes));
    // Raw byte counts are compared as well, so a missing or extra NUL fails even if the Tilde
    // forms were to match.
    QCOMPARE(ConvertConsoleText(text, backslashZero).size(), bytes.size());
}

void TestFraming::fieldsToNotation_data()
{
    QTest::addColumn<QByteArrayList>("fields");
    QTest::addColumn<QByteArray>("text");
    // An empty list gives empty text, not a bare terminator. Otherwise each field gets a NUL and
    // one more NUL closes the block.
    QTest::newRow("empty list") << QByteArrayList{} << QByteArray();
    QTest::newRow("fare block") << QByteArrayList{"##GETFAREBLOCK", "2"}
                                << QByteArray("##GETFAREBLOCK~2~~");
    QTest::newRow("one field") << QByteArrayList{"##GETFARE"} << QByteArray("##GETFARE~~");
}

void TestFraming::fieldsToNotation()
{
    QFETCH(QByteArrayList, fields);
    QFETCH(QByteArray, text);
    QCOMPARE(FieldsToNotation(fields), text);
}

void TestFraming::requestArea()
{
    RequestArea area(10);
    area.add("abc");
    area.add("de");
    QVERIFY(area.fits());
    // "abc~de~" plus the closing zero takes 8 bytes. The rest of the 10-byte area stays zero, so
    // the area always has its full size.
    QCOMPARE(area.area(), Bytes("abc~de~~~~"));
    area.add("fg"); // 10 bytes of fields + 1 terminating zero = 11 > 10
    QCOMPARE(area.overflow(), qsizetype(1));
    QCOMPARE(area.area().size(), qsizetype(10));
    QCOMPARE(area.area(), Bytes("abc~de~~~~")); // nothing written past or into the end
}

void TestFraming::wireTextRoundTripsEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Each byte maps to exactly one QChar. 0x80 becomes the euro sign, while unassigned slots such
    // as 0x81 and 0x9D keep their own code points, so every byte survives the round trip.
    const QString text = WireToText(all);
    QCOMPARE(text.size(), qsizetype(256));
    QCOMPARE(text.at(0x80), QChar(0x20AC));
    QCOMPARE(text.at(0x81), QChar(0x0081));
    QCOMPARE(text.at(0x9D), QChar(0x009D));
    QByteArray back;
    QVERIFY(TextToWire(text, back));
    QCOMPARE(back, all);
    // A character outside the table makes the conversion fail. The output is replaced, not
    // appended to, since the earlier 256 bytes are gone, and it keeps the bytes converted before
    // the failure.
    QVERIFY(!TextToWire(QStringLiteral("a\u4e2d"), back));
    QCOMPARE(back, QByteArray("a"));
}

void TestFraming::wireUpper_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("ascii") << QStringLiteral("fra~x") << QStringLiteral("FRA~X");
    QTest::newRow("umlauts") << QStringLiteral("äöü") << QStringLiteral("ÄÖÜ");
    // ß and µ stay unchanged. ÿ, š, œ and ž map to capitals outside Latin-1 that the wire text
    // still carries.
    QTest::newRow("sharp s and micro stay") << QStringLiteral("ßµ") << QStringLiteral("ßµ");
    QTest::newRow("y diaeresis") << QStringLiteral("ÿ") << QStringLiteral("Ÿ");
    QTest::newRow("s caron, oe") << QStringLiteral("šœž") << QStringLiteral("ŠŒŽ");
}

void TestFraming::wireUpper()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(WireUpper(in), out);
}

void TestFraming::assemblerSplits_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("events");
    QTest::newRow("whole") << QByteArrayList{Bytes("A~B~~")} << QByteArrayList{"A", "B", "<end>"};
    QTest::newRow("closing field alone")
        << QByteArrayList{Bytes("A~B~"), Bytes("~")} << QByteArrayList{"A", "B", "<end>"};
    QTest::newRow("field cut") << QByteArrayList{"AB", Bytes("C~~")}
                               << QByteArrayList{"ABC", "<end>"};
    // Two NULs with no field before them are padding, not an empty answer, so no completion fires.
    QTest::newRow("two NULs alone") << QByteArrayList{Bytes("~~")} << QByteArrayList{};
    QTest::newRow("X NUL NUL") << QByteArrayList{Bytes("X~~")} << QByteArrayList{"X", "<end>"};
    QTest::newRow("padding before")
        << QByteArrayList{Bytes("~~~~A~~")} << QByteArrayList{"A", "<end>"};
    // One chunk can carry several answers, and completion fires after each one's empty field.
    QTest::newRow("two answers one receive")
        << QByteArrayList{Bytes("A~~B~C~~")} << QByteArrayList{"A", "<end>", "B", "C", "<end>"};
    // A run of padding split across chunks is still skipped before "B".
    QTest::newRow("padding between") << QByteArrayList{Bytes("A~~~~~"), Bytes("~B~~")}
                                     << QByteArrayList{"A", "<end>", "B", "<end>"};
    // Lines are reported as each field ends. Completion waits for the empty field.
    QTest::newRow("not yet complete") << QByteArrayList{Bytes("A~B~")} << QByteArrayList{"A", "B"};
}

void TestFraming::assemblerSplits()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, events);
    AnswerAssembler assembler;
    Recorder recorder;
    for (const QByteArray &chunk : chunks)
        assembler.feed(chunk, recorder);
    QCOMPARE(recorder.events, events);
}

void TestFraming::assemblerEverySplitGivesSameResult()
{
    // The stream starts with padding and has padding between answers. It carries a tab, '@' and
    // high bytes inside fields, which must pass through unchanged.
    const QByteArray stream = Bytes("~~FARE 1\t@LH~FARE 2~\xff\x80~~~~NEXT~~");
    const QByteArrayList expected{"FARE 1\t@LH", "FARE 2", "\xff\x80", "<end>", "NEXT", "<end>"};
    // Every pair of cut points a <= b is tried, including empty first, middle or last chunks, so
    // the events must not depend on where the stream is split.
    for (qsizetype a = 0; a <= stream.size(); ++a) {
        for (qsizetype b = a; b <= stream.size(); ++b) {
            AnswerAssembler assembler;
            Recorder recorder;
            assembler.feed(stream.first(a), recorder);
            assembler.feed(stream.sliced(a, b - a), recorder);
            assembler.feed(stream.sliced(b), recorder);
            QCOMPARE(recorder.events, expected);
        }
    }
    AnswerAssembler assembler;
    Recorder recorder;
    // Feeding one byte at a time is the most extreme split.
    for (const char c : stream)
        assembler.feed(QByteArrayView(&c, 1), recorder);
    QCOMPARE(recorder.events, expected);
}

void TestFraming::assemblerPartialOnClose()
{
    AnswerAssembler assembler;
    Recorder recorder;
    // "HALF" has no closing NUL, so it is held back and never reported as a line.
    assembler.feed(Bytes("A~HALF"), recorder);
    QVERIFY(assembler.hasPartial());
    // takePartial hands back the held bytes and clears them, and no completion has fired.
    QCOMPARE(assembler.takePartial(), QByteArray("HALF"));
    QVERIFY(!assembler.hasPartial());
    QCOMPARE(recorder.events, QByteArrayList{"A"});
}

// Builds a main that runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(TestFraming)
#include "tst_framing.moc"
