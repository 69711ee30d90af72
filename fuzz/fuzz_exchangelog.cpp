// The exchange log fed any sequence of writes, receives, endings and
// connection events with any bytes, under a small bound: it never holds more
// than its bound, its account of held bytes is exact, a request held gives
// back its bytes, and the transcript and the exported script are always
// built; the script always parses.

#include "exchangelog/exchangelog.h"
#include "exchangelog/scriptexport.h"
#include "exchangelog/transcript.h"
#include "fuzzcheck.h"
#include "script/scriptparser.h"

#include <cstdint>

namespace {

void Check(const ExchangeLog &log)
{
    qint64 held = 0;
    for (qsizetype i = 0; i < log.count(); ++i) {
        const ExchangeEntry &e = log.at(i);
        held += (e.requestHeld ? e.request.size() : 0) + (e.answerHeld ? e.heldAnswerBytes : 0);
        FUZZ_CHECK(!e.requestHeld || e.wireRequest().size() == e.requestBytes);
        FUZZ_CHECK(e.answerHeld || e.answerPieces.isEmpty());
        FUZZ_CHECK(e.answer().size() == e.heldAnswerBytes);
        FUZZ_CHECK(e.heldAnswerBytes <= e.answerBytes);
        FUZZ_CHECK(i == 0 || e.number == log.at(i - 1).number + 1);
        for (const QByteArray &line : AnswerLines(e.answer()))
            FUZZ_CHECK(!line.isEmpty() && !line.contains('\0'));
    }
    FUZZ_CHECK(held == log.heldBytes());
    FUZZ_CHECK(log.heldBytes() <= log.maxHeldBytes());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView in(reinterpret_cast<const char *>(data), qsizetype(size));
    if (in.size() < 2)
        return 0;
    ExchangeLog log(1 + uchar(in[0]), 4 + uchar(in[1]) % 16);
    in = in.sliced(2);
    while (!in.isEmpty()) {
        const uchar op = uchar(in[0]);
        const qsizetype n = std::min<qsizetype>(in.size() - 1, op >> 3);
        const QByteArrayView bytes = in.sliced(1, n);
        in = in.sliced(1 + n);
        switch (op & 7) {
        case 0:
        case 1:
            log.requestStarted(bytes);
            break;
        case 2:
            log.requestFailed();
            break;
        case 3:
        case 4:
            log.answerReceived(bytes, bytes.count('\0'), n);
            break;
        case 5:
            log.answerCompleted(n);
            break;
        default:
            log.connectionEvent(ExchangeObserver::Event(n % 5), int(n), n);
            break;
        }
        Check(log);
    }
    QList<qsizetype> all;
    for (qsizetype i = 0; i < log.count(); ++i)
        all.append(i);
    (void)Transcript(log, all);
    const ScriptParseResult parsed = ParseScript(ExchangesScript(log, all).toUtf8());
    if (!parsed.ok())
        std::fprintf(stderr, "export does not parse at %d: %s\n", parsed.errorLine,
                     qPrintable(parsed.error));
    FUZZ_CHECK(parsed.ok());
    return 0;
}
