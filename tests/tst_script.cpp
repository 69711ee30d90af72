// The test-script format on its own: the parser and its messages, the text
// notation both ways, the printer, the checks and captures on an answer, and
// the recorder. The runner is tried against servers in tst_scriptrun.

#include "script/scriptcheck.h"
#include "script/scriptparser.h"
#include "script/scriptprinter.h"
#include "script/scriptrecorder.h"
#include "script/scripttext.h"
#include "session/wiretext.h"

#include <QTest>

namespace {

// Forwards to ParseScript unchanged, so each test reads its script through the same entry point.
ScriptParseResult Parse(const QByteArray &text)
{
    return ParseScript(text);
}

// The answer a check is tried on: lines written with "|" between them.
ScriptAnswer Answer(const QByteArray &lines, AnswerEnding ending = AnswerEnding::Complete)
{
    // Builds the answer as if read from a server. For "A|B" it gives two lines and bytes
    // (1+1)+(1+1)+1 = 5, which the "bytes 5" row relies on. The elapsed 40 ms and first byte at 30
    // ms are the values the elapsed and silence rows expect in their failure texts.
    ScriptAnswer answer;
    // Splitting an empty array would still give one empty line, so an empty input is left with no
    // lines at all.
    if (!lines.isEmpty())
        answer.lines = lines.split('|');
    answer.lineCount = answer.lines.size();
    for (const QByteArray &line : answer.lines)
        answer.bytes += line.size() + 1;
    // One byte more on top of the lines, so even an answer with no lines has a size of one.
    answer.bytes += 1;
    answer.ending = ending;
    answer.elapsedMs = 40;
    // With no lines there was no first byte, and -1 marks that; this lets the "silence kept" row
    // pass, while any line gives 30 ms and breaks the silence.
    answer.firstByteMs = lines.isEmpty() ? -1 : 30;
    return answer;
}

// The smallest send line. The parser refuses an expect or capture with no send before it, so each
// check and capture row puts this first, and its send lands at step 0.
const QByteArray kSend = "send ##X~~\n";

} // namespace

// Each _data slot fills a table of rows, and QtTest runs the slot of the same name without the
// suffix once per row.
class TestScript : public QObject
{
    Q_OBJECT
private slots:
    void validLinesPrintCanonically_data();
    void validLinesPrintCanonically();
    void malformedLinesSayWhereAndWhat_data();
    void malformedLinesSayWhereAndWhat();
    void textNotationBothWays_data();
    void textNotationBothWays();
    void everyByteSurvivesPrintAndParse();
    void checksOnAnAnswer_data();
    void checksOnAnAnswer();
    void capturesFillLaterTexts_data();
    void capturesFillLaterTexts();
    void recordedScriptRepeatsTheBytes_data();
    void recordedScriptRepeatsTheBytes();
    void recordedScriptChecksTheAnswer();
};

// Each row pairs the text given to the parser with the text the printer writes for it. Options
// come out as pad first, then timeout, whatever their order in the input. Trailing blanks, tabs
// and a CR are dropped.
void TestScript::validLinesPrintCanonically_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("printed");
    QTest::newRow("send") << QByteArray("send ##GETAIRPORTS~FILTER=FRA~~")
                          << "send ##GETAIRPORTS~FILTER=FRA~~";
    QTest::newRow("send, blanks and tabs around")
        << QByteArray("  \tsend    ##A~~ \t\r") << "send ##A~~";
    QTest::newRow("send with pad and timeout")
        << QByteArray("send timeout=500 pad=8192 ##CLOSECONNECTION~~")
        << "send pad=8192 timeout=500 ##CLOSECONNECTION~~";
    // A NUL byte may be written as \0 but is always printed as ~, the field separator of the
    // notation.
    QTest::newRow("backslash zero is NUL") << QByteArray("send A\\0B~~") << "send A~B~~";
    // A text starting with a bare "pad=" would read as an option, so the printer keeps the first
    // byte as a hex escape.
    QTest::newRow("text that starts like an option")
        << QByteArray("send \\x70ad=1~~") << "send \\x70ad=1~~";
    QTest::newRow("lines") << kSend + "expect lines 3"
                           << "send ##X~~\nexpect lines 3";
    QTest::newRow("lines at least") << kSend + "expect lines >= 1"
                                    << "send ##X~~\nexpect lines >= 1";
    QTest::newRow("bytes below") << kSend + "expect bytes < 100"
                                 << "send ##X~~\nexpect bytes < 100";
    QTest::newRow("elapsed") << kSend + "expect elapsed <= 250"
                             << "send ##X~~\nexpect elapsed <= 250";
    QTest::newRow("end closed") << kSend + "expect end closed"
                                << "send ##X~~\nexpect end closed";
    QTest::newRow("silence") << kSend + "expect silence 300"
                             << "send ##X~~\nexpect silence 300";
    QTest::newRow("line is") << kSend + "expect line 2 is STATUS=OK"
                             << "send ##X~~\nexpect line 2 is STATUS=OK";
    QTest::newRow("last line starts") << kSend + "expect line -1 starts FARE="
                                      << "send ##X~~\nexpect line -1 starts FARE=";
    QTest::newRow("any line contains") << kSend + "expect any line contains @LH@"
                                       << "send ##X~~\nexpect any line contains @LH@";
    // The blank at the end of the pattern is not part of it, so the printed line has no trailing
    // blank.
    QTest::newRow("every line matches") << kSend + "expect every line matches ^\\d+-\\d+@ "
                                        << "send ##X~~\nexpect every line matches ^\\d+-\\d+@";
    QTest::newRow("line ends") << kSend + "expect line 1 ends -5"
                               << "send ##X~~\nexpect line 1 ends -5";
    // After a capture line the printer puts a blank line before the next send.
    QTest::newRow("capture and use")
        << kSend + "capture key line 1 ^FILEKEY=(\\w+)\nsend ##CANCEL~FILEKEY={{key}}~~\n"
                   "expect line 1 is FILEKEY={{key}}\nexpect any line matches ^{{key}}$"
        << "send ##X~~\ncapture key line 1 ^FILEKEY=(\\w+)\n\nsend ##CANCEL~FILEKEY={{key}}~~\n"
           "expect line 1 is FILEKEY={{key}}\nexpect any line matches ^{{key}}$";
    QTest::newRow("capture from any line") << kSend + "capture fare any line ^\\d+-1@.*"
                                           << "send ##X~~\ncapture fare any line ^\\d+-1@.*";
    QTest::newRow("connection steps")
        << QByteArray("timeout 2000\nconnect\nreconnect\npause 0\nclose\nconnect example.org 7001")
        << "timeout 2000\nconnect\nreconnect\npause 0\nclose\nconnect example.org 7001";
    // The byte order mark, comment lines, indented comments, blank lines and CRLF endings all
    // leave nothing in the script.
    QTest::newRow("comments, blank lines, BOM, CRLF")
        << QByteArray("\xEF\xBB\xBF# a comment\r\n\r\n   # indented\r\nsend ##A~~\r\n")
        << "send ##A~~";
    // The script file is UTF-8; characters that have a Windows-1252 byte are accepted and printed
    // back as characters.
    QTest::newRow("Windows-1252 characters")
        << QByteArray("send ##A~PRICE=5 \xE2\x82\xAC \xC3\xA9~~")
        << QString::fromUtf8("send ##A~PRICE=5 € é~~");
}

void TestScript::validLinesPrintCanonically()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, printed);
    const ScriptParseResult parsed = Parse(text);
    // On failure the parser's message is shown as the test message.
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    // trimmed() drops the newline the printer may add at the end, so the table only holds the
    // lines.
    QCOMPARE(PrintScript(parsed.script).trimmed(), printed);
    // What is printed reads back as the same script.
    const ScriptParseResult again = Parse(PrintScript(parsed.script).toUtf8());
    QVERIFY2(again.ok(), qPrintable(again.error));
    // The script read back from the printed text must equal the first one step for step, not only
    // print the same.
    QCOMPARE(again.script, parsed.script);
}

void TestScript::malformedLinesSayWhereAndWhat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown directive")
        << QByteArray("# x\n\nsned ##A~~") << 3 << "expected a directive (send, expect";
    QTest::newRow("send without text") << QByteArray("send") << 1 << "expected a request";
    QTest::newRow("send with only options")
        << QByteArray("send pad=100") << 1 << "expected a request";
    QTest::newRow("pad not a number")
        << QByteArray("send pad=x ##A~~") << 1 << "expected a request size in bytes";
    QTest::newRow("pad too small") << QByteArray("send pad=4 ##ABC~~") << 1 << "longer than pad=4";
    QTest::newRow("unknown escape") << QByteArray("send A\\q~~") << 1 << "unknown escape \"\\q\"";
    QTest::newRow("short hex escape") << QByteArray("send A\\x4") << 1 << "two hex digits";
    QTest::newRow("lone backslash at the end") << QByteArray("send A\\") << 1 << "unknown escape";
    QTest::newRow("open place") << QByteArray("send A{{key~~") << 1 << "must start a name";
    QTest::newRow("bad name") << QByteArray("send A{{1x}}~~") << 1 << "must start a name";
    // The row uses a character with no Windows-1252 byte, and the message names it by code point.
    QTest::newRow("character outside Windows-1252")
        << QByteArray("send \xE2\x98\x83~~") << 1 << "U+2603 has no byte in Windows-1252";
    QTest::newRow("not UTF-8") << QByteArray("send A\xff~~") << 1 << "expected UTF-8";
    QTest::newRow("check before any send")
        << QByteArray("expect lines 1") << 1 << "expected a send line before the first expect";
    QTest::newRow("capture before any send")
        << QByteArray("capture a line 1 x") << 1 << "before the first capture";
    QTest::newRow("unknown check")
        << kSend + "expect colour red" << 2 << "expected lines, bytes, elapsed";
    QTest::newRow("lines without number") << kSend + "expect lines" << 2 << "expected a number";
    QTest::newRow("negative bytes") << kSend + "expect bytes -1" << 2 << "expected a number";
    QTest::newRow("trailing words")
        << kSend + "expect lines 3 lines" << 2 << "expected the end of the line, found \"lines\"";
    QTest::newRow("line zero") << kSend + "expect line 0 is A" << 2 << "1 is the first line";
    QTest::newRow("unknown match") << kSend + "expect line 1 equals A" << 2
                                   << "expected is, contains, starts, ends or matches";
    QTest::newRow("match without text")
        << kSend + "expect line 1 is" << 2 << "expected the text to compare with";
    QTest::newRow("invalid pattern")
        << kSend + "expect any line matches (A" << 2 << "expected a regular expression:";
    QTest::newRow("unknown ending")
        << kSend + "expect end finished" << 2 << "expected complete, closed, reset or timeout";
    QTest::newRow("silence of zero") << kSend + "expect silence 0" << 2 << "expected a time in ms";
    QTest::newRow("capture every line")
        << kSend + "capture a every line x" << 2 << "expected \"line N\" or \"any line\"";
    QTest::newRow("capture bad name")
        << kSend + "capture 9a line 1 x" << 2 << "expected a name after capture";
    QTest::newRow("name used before its capture")
        << kSend + "send ##B~{{key}}~~\ncapture key line 1 (.*)" << 2
        << "{{key}} is used before a capture line";
    QTest::newRow("name in a pattern before its capture")
        << kSend + "expect line 1 matches {{key}}" << 2 << "{{key}} is used before";
    QTest::newRow("timeout not a number")
        << QByteArray("timeout soon") << 1 << "expected a time in ms";
    QTest::newRow("connect without port")
        << QByteArray("connect example.org") << 1 << "expected a port";
    QTest::newRow("reconnect with words")
        << QByteArray("reconnect now") << 1 << "expected the end of the line";
}

void TestScript::malformedLinesSayWhereAndWhat()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, message);
    const ScriptParseResult parsed = Parse(text);
    // Besides the failure itself, the line number, the message fragment and an empty step list are
    // checked.
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.errorLine, line);
    QVERIFY2(parsed.error.contains(message), qPrintable(parsed.error));
    // A failed parse keeps no steps, so a caller never sees part of a script.
    QVERIFY(parsed.script.steps.isEmpty());
}

// Each row pairs the notation for a request with the bytes it stands for. The byte arrays with
// NULs pass their length, since a plain char pointer would end at the first NUL; "\0002" is the
// octal escape \000 followed by the digit 2. A literal ~, backslash or {{ must be escaped. Blanks
// at either end are written as hex escapes so that trimming a line cannot lose them.
void TestScript::textNotationBothWays_data()
{
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("fields") << "##GETFAREBLOCK~2~~" << QByteArray("##GETFAREBLOCK\0002\0\0", 18);
    QTest::newRow("literal tilde and backslash") << "A\\~B\\\\C" << QByteArray("A~B\\C");
    QTest::newRow("literal brace") << "\\{\\{A}}" << QByteArray("{{A}}");
    QTest::newRow("control bytes") << "\\x01\\x1F\\x7F" << QByteArray("\x01\x1f\x7f");
    QTest::newRow("blanks at the ends") << "\\x20A B\\x09" << QByteArray(" A B\t");
    // Notation characters map to Windows-1252 bytes; a byte with no character there is written as
    // a hex escape.
    QTest::newRow("euro sign and undefined byte")
        << QString::fromUtf8("€\\x81") << QByteArray("\x80\x81");
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("ÄÖÜß") << QByteArray("\xc4\xd6\xdc\xdf");
}

// The table's notation is the printer's own form, since the printed bytes must equal it exactly,
// not only parse to the same bytes.
void TestScript::textNotationBothWays()
{
    QFETCH(QString, notation);
    QFETCH(QByteArray, bytes);
    ScriptText text;
    QString error;
    QVERIFY2(ParseScriptText(notation, text, error), qPrintable(error));
    // An empty variable set is enough because no row holds a place.
    QCOMPARE(FillText(text, {}), bytes);
    QCOMPARE(PrintWireBytes(bytes), notation);
}

// All 256 byte values in one request go through the recorder, the printer and the parser, and the
// same bytes must come out.
void TestScript::everyByteSurvivesPrintAndParse()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const ScriptStep send = RecordedSend(all);
    Script script;
    script.steps = {send};
    const ScriptParseResult parsed = Parse(PrintScript(script).toUtf8());
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(parsed.script.steps.size(), 1);
    QCOMPARE(FillText(parsed.script.steps[0].text, {}), all);
}

// The ending is kept as an int and cast back in the test. answerLine is the 1-based line an
// outcome points at, and 0 where it points at no single line.
void TestScript::checksOnAnAnswer_data()
{
    QTest::addColumn<QByteArray>("check");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<QString>("observed");
    QTest::addColumn<int>("answerLine");
    const int complete = int(AnswerEnding::Complete);
    QTest::newRow("lines equal") << QByteArray("lines 2") << QByteArray("A|B") << complete << true
                                 << QString() << 0;
    QTest::newRow("lines differ") << QByteArray("lines 3") << QByteArray("A|B") << complete << false
                                  << "2" << 0;
    QTest::newRow("lines at least")
        << QByteArray("lines >= 3") << QByteArray("A|B") << complete << false << "2" << 0;
    QTest::newRow("bytes") << QByteArray("bytes 5") << QByteArray("A|B") << complete << true
                           << QString() << 0;
    // Elapsed is 40 ms from Answer, which is not below 40, so the check fails and reports the time
    // with three decimals.
    QTest::newRow("elapsed below")
        << QByteArray("elapsed < 40") << QByteArray("A") << complete << false << "40.000 ms" << 0;
    QTest::newRow("end complete") << QByteArray("end complete") << QByteArray("A") << complete
                                  << true << QString() << 0;
    QTest::newRow("end closed, was reset") << QByteArray("end closed") << QByteArray("A")
                                           << int(AnswerEnding::Reset) << false << "reset" << 0;
    QTest::newRow("silence kept") << QByteArray("silence 100") << QByteArray()
                                  << int(AnswerEnding::ServerClosed) << true << QString() << 0;
    QTest::newRow("silence broken") << QByteArray("silence 100") << QByteArray("A") << complete
                                    << false << "first byte after 30.000 ms" << 0;
    QTest::newRow("line is") << QByteArray("line 2 is B") << QByteArray("A|B") << complete << true
                             << QString() << 2;
    QTest::newRow("line is not") << QByteArray("line 1 is B") << QByteArray("A|B") << complete
                                 << false << "A" << 1;
    // Line -1 is the last line, and the outcome names it by its real number, 2.
    QTest::newRow("last line") << QByteArray("line -1 ends -5") << QByteArray("A|B-5") << complete
                               << true << QString() << 2;
    QTest::newRow("no such line") << QByteArray("line 3 is A") << QByteArray("A|B") << complete
                                  << false << "no line 3: the answer has 2" << 0;
    QTest::newRow("contains") << QByteArray("line 1 contains @LH@") << QByteArray("1@LH@2")
                              << complete << true << QString() << 1;
    QTest::newRow("starts") << QByteArray("line 1 starts ERROR=") << QByteArray("FARE=1")
                            << complete << false << "FARE=1" << 1;
    // The pattern is written in UTF-8 but matches the answer byte 0x80, so answer bytes are read
    // as Windows-1252 before matching.
    QTest::newRow("matches in Windows-1252")
        << QByteArray("line 1 matches ^PRICE=\\d+ \xE2\x82\xAC$") << QByteArray("PRICE=12 \x80")
        << complete << true << QString() << 1;
    QTest::newRow("any line") << QByteArray("any line is B") << QByteArray("A|B|C") << complete
                              << true << QString() << 2;
    // When no line passes, the outcome points at no line and gives the line count instead.
    QTest::newRow("any line, none") << QByteArray("any line is D") << QByteArray("A|B|C")
                                    << complete << false << "none of 3 lines" << 0;
    QTest::newRow("every line") << QByteArray("every line matches ^[A-C]$") << QByteArray("A|B|C")
                                << complete << true << QString() << 0;
    QTest::newRow("every line, one differs")
        << QByteArray("every line matches ^[AC]$") << QByteArray("A|B|C") << complete << false
        << "B" << 2;
    // An every-line check on an answer without lines fails instead of passing.
    QTest::newRow("every line of none") << QByteArray("every line matches .") << QByteArray()
                                        << complete << false << "no lines" << 0;
    // A 300-byte observed line is cut to its first 100 characters, followed by its full size.
    QTest::newRow("long line is cut")
        << QByteArray("line 1 is A") << QByteArray(300, 'x') << complete << false
        << QString(100, 'x') + "... (300 bytes)" << 1;
}

void TestScript::checksOnAnAnswer()
{
    QFETCH(QByteArray, check);
    QFETCH(QByteArray, lines);
    QFETCH(int, ending);
    QFETCH(bool, passed);
    QFETCH(QString, observed);
    QFETCH(int, answerLine);
    // Step 0 is the send from kSend and step 1 is the expect under test.
    const ScriptParseResult parsed = Parse(kSend + "expect " + check);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    const CheckOutcome outcome =
        EvaluateCheck(parsed.script.steps[1].check, Answer(lines, AnswerEnding(ending)), {});
    QCOMPARE(outcome.passed, passed);
    QCOMPARE(outcome.answerLine, answerLine);
    // What was expected and observed is said for failures only.
    QCOMPARE(outcome.observed, passed ? QString() : observed);
    // The expected text is filled only for a failure, just as observed is.
    QCOMPARE(outcome.expected.isEmpty(), passed);
}

// Each row gives what follows "capture v", the answer lines, whether a value is found and the
// bytes it takes. Without a group the whole match is the value.
void TestScript::capturesFillLaterTexts_data()
{
    QTest::addColumn<QByteArray>("capture");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("group of line 1")
        << QByteArray("line 1 ^FILEKEY=(\\w+)$") << QByteArray("FILEKEY=AB12CD|STATUS=OK") << true
        << QByteArray("AB12CD");
    QTest::newRow("whole match without a group")
        << QByteArray("any line ^\\d+-2@.*") << QByteArray("X|4711-1@A|4711-2@B") << true
        << QByteArray("4711-2@B");
    // The byte 0xFC stays a single raw byte in the value, not converted to UTF-8.
    QTest::newRow("value keeps its high bytes")
        << QByteArray("line 1 =(.*)") << QByteArray("NAME=M\xfcller") << true
        << QByteArray("M\xfcller");
    QTest::newRow("no match") << QByteArray("line 2 ^FILEKEY=") << QByteArray("FILEKEY=A|B")
                              << false << QByteArray();
    QTest::newRow("no such line") << QByteArray("line 5 .") << QByteArray("A") << false
                                  << QByteArray();
}

// The script is send, capture, send, expect is, expect matches, so steps 1 to 4 are the capture,
// the second send and the two checks using {{v}}.
void TestScript::capturesFillLaterTexts()
{
    QFETCH(QByteArray, capture);
    QFETCH(QByteArray, lines);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);
    const ScriptParseResult parsed = Parse(kSend + "capture v " + capture +
                                           "\nsend ##NEXT~{{v}}~~\nexpect line 1 is {{v}}\n"
                                           "expect line 1 matches ^{{v}}$");
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    ScriptVariables variables;
    const CheckOutcome outcome =
        EvaluateCapture(parsed.script.steps[1].capture, Answer(lines), variables);
    // A capture that finds nothing fails and sets no variable.
    QCOMPARE(outcome.passed, found);
    QCOMPARE(variables.contains("v"), found);
    if (!found)
        return;
    // The text "##NEXT~{{v}}~~" fills to "##NEXT", a NUL, the value and two NULs.
    QCOMPARE(FillText(parsed.script.steps[2].text, variables),
             QByteArray("##NEXT\0", 7) + value + QByteArray(2, '\0'));
    // The value is compared as it is, also where a pattern would read it
    // as an expression.
    const ScriptAnswer next = Answer(value);
    QVERIFY(EvaluateCheck(parsed.script.steps[3].check, next, variables).passed);
    QVERIFY(EvaluateCheck(parsed.script.steps[4].check, next, variables).passed);
}

// Each row gives a request as sent and the send line the recorder must write for it. A run of NULs
// filling the request to a fixed size becomes pad=N after the text that ends in ~~. The query's
// replaced span lies in a buffer of zeros, so only its leading non-zero bytes shape the request.
void TestScript::recordedScriptRepeatsTheBytes_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("sendLine");
    QByteArray query(8192, '\0');
    query.replace(0, 31, QByteArray("##STARTQUERY\0DEPARTURE=FRA\0\0\0\0", 31));
    QTest::newRow("query padded to 8192") << query << "send pad=8192 ##STARTQUERY~DEPARTURE=FRA~~";
    QByteArray close(8192, '\0');
    close.replace(0, 17, "##CLOSECONNECTION");
    QTest::newRow("close padded to 8192") << close << "send pad=8192 ##CLOSECONNECTION~~";
    QByteArray block(100, '\0');
    block.replace(0, 16, QByteArray("##GETFAREBLOCK\0002", 16));
    QTest::newRow("browsing padded to 100") << block << "send pad=100 ##GETFAREBLOCK~2~~";
    // The text ~A~~ fills to 16 bytes, but the request has 17 because it ends in three NULs after
    // A, so the extra zero is kept as pad=17.
    QTest::newRow("booking with one zero more")
        << QByteArray("##CRSBOOKING\0A\0\0\0", 17) << "send pad=17 ##CRSBOOKING~A~~";
    // Fifteen bytes that the notation fills exactly need no pad.
    QTest::newRow("console text as typed")
        << QByteArray("##GETAIRPORTS\0\0", 15) << "send ##GETAIRPORTS~~";
    // Without trailing NULs the line ends on the text, with no ~~.
    QTest::newRow("no closing field") << QByteArray("AB") << "send AB";
    QTest::newRow("starts like an option") << QByteArray("pad=1\0\0", 7) << "send \\x70ad=1~~";
}

// The send line must stand as a whole line, either first or after a newline, since the recorder
// may write other lines before it.
void TestScript::recordedScriptRepeatsTheBytes()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, sendLine);
    RecordedExchange exchange;
    exchange.request = request;
    const QString script = RecordScript({exchange});
    QVERIFY2(script.contains(QLatin1Char('\n') + sendLine + QLatin1Char('\n')) ||
                 script.startsWith(sendLine + QLatin1Char('\n')),
             qPrintable(script));
    const ScriptParseResult parsed = Parse(script.toUtf8());
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    // The recorded script is taken to start with its send.
    const ScriptStep &send = parsed.script.steps.first();
    QByteArray bytes = FillText(send.text, {});
    // The pad is the total size, so zeros are appended up to it to rebuild the request as sent.
    if (send.pad > 0)
        bytes.append(QByteArray(send.pad - bytes.size(), '\0'));
    QCOMPARE(bytes, request);
}

// The first exchange keeps its answer, so the script checks its line count, each line and a time
// bound. The second exchange did not keep its lines, so only its ending, line count and byte count
// are checked. Its reconnect flag puts a reconnect line after the first exchange's checks.
void TestScript::recordedScriptChecksTheAnswer()
{
    RecordedExchange query;
    query.request = QByteArray("##GETAIRPORTS\0FILTER=FRA\0\0", 26);
    // The second line holds ~, a backslash and a brace, which the recorder must escape in the
    // expect line.
    query.answerLines = {"FRA=FRANKFURT", "FRAX=~\\{x}"};
    query.lineCount = 2;
    query.answerBytes = 30;
    query.elapsedMs = 3;
    RecordedExchange lost;
    lost.request = QByteArray("##HUGE\0\0", 8);
    lost.answerHeld = false;
    lost.lineCount = 100000;
    lost.answerBytes = 12300000;
    lost.ending = AnswerEnding::ServerClosed;
    lost.reconnectBefore = true;
    const QString text =
        RecordScript({query, lost}, QStringLiteral("Recorded 2026-12-12\nagainst a test server"));
    QCOMPARE(text, QStringLiteral("# Recorded 2026-12-12\n"
                                  "# against a test server\n"
                                  "\n"
                                  "send ##GETAIRPORTS~FILTER=FRA~~\n"
                                  "expect lines 2\n"
                                  "expect line 1 is FRA=FRANKFURT\n"
                                  "expect line 2 is FRAX=\\~\\\\\\{x}\n"
                                  "expect elapsed < 1000\n"
                                  "reconnect\n"
                                  "\n"
                                  "send ##HUGE~~\n"
                                  "expect end closed\n"
                                  "expect lines 100000\n"
                                  "expect bytes 12300000\n"));
    const ScriptParseResult parsed = Parse(text.toUtf8());
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    // The same answer lines, whose 40 ms elapsed from Answer is inside the bound, pass the four
    // checks on steps 1 to 4.
    ScriptAnswer answer = Answer("FRA=FRANKFURT|FRAX=~\\{x}");
    for (qsizetype i = 1; i <= 4; ++i)
        QVERIFY(EvaluateCheck(parsed.script.steps[i].check, answer, {}).passed);
    // A recorded 250 ms gives a bound of 3000 ms.
    QCOMPARE(RecordedTimeBound(250), 3000);
}

// Runs the slots with a QCoreApplication and no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestScript)
#include "tst_script.moc"
