// How long the machine itself takes to hand out fresh memory: copies 64 KiB
// pieces into a block never touched before, as the receive path does with a
// long field, and prints the slowest piece. On a virtual machine that gives
// unused pages back to its host, a first touch can wait for the host; the
// program cannot go faster than this, so the flood benchmark's longest stall
// is read against it.
//
//   bench_firsttouch [MIB]   (default 1024)

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1024;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: bench_firsttouch [MIB]\n");
        return 2;
    }
    constexpr size_t kPiece = 64 * 1024;
    const size_t total = size_t(mib) << 20;
    const auto block = std::make_unique_for_overwrite<char[]>(total);
    const std::vector<char> source(kPiece, 'A');
    qint64 worstNs = 0;
    int over20 = 0;
    QElapsedTimer all;
    all.start();
    for (size_t offset = 0; offset + kPiece <= total; offset += kPiece) {
        QElapsedTimer piece;
        piece.start();
        std::memcpy(block.get() + offset, source.data(), kPiece);
        const qint64 ns = piece.nsecsElapsed();
        worstNs = std::max(worstNs, ns);
        over20 += ns > 20'000'000;
    }
    std::printf("%ld MiB of fresh memory in 64 KiB pieces: %lld ms, slowest piece %.1f ms, "
                "pieces over 20 ms: %d\n",
                mib, all.elapsed(), worstNs / 1e6, over20);
    return block[total / 2] == 'A' ? 0 : 1;
}
