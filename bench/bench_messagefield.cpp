// What a long text in the message field costs while nothing happens, and how
// long a key press in it takes to be answered (handled and painted).
//
//   bench_messagefield [MIB...]      (default: 0 1 8)
//
// Run it under the platform the window normally uses (xcb) or offscreen.

#include "benchsupport.h"
#include "form/controlids.h"
#include "form/settingsstore.h"
#include "ui/controltable.h"
#include "ui/querydlg.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// From the key press to the end of the repaint it causes, in CPU time of
// the process: on an idle machine the time the operator waits, and not
// inflated when other work shares the machine.
double KeyMs(QWidget *edit, int key, const QString &text = {})
{
    const double start = CpuMs();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    QCoreApplication::sendPostedEvents(); // the repaint the key asked for
    return CpuMs() - start;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    UseClassicStyle();
    QTemporaryDir dir;
    SetSettingsFileOverride(dir.filePath(QStringLiteral("bench.conf")));
    benchsupport::PrintingNotifier notifier;
    SetNotifier(&notifier);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {0, 1, 8};

    std::printf("platform %s, cursor flash time %d ms\n", qPrintable(app.platformName()),
                QApplication::cursorFlashTime());
    std::printf("idle CPU: over 2 s with the focus in the field; keys: CPU ms per press, "
                "median of 5\n");
    std::printf("%6s %12s %10s %10s %10s %10s %10s\n", "MiB", "chars held", "idle CPU", "Left",
                "End", "type A", "Backspace");
    for (const int mib : sizes) {
        SavedCopies saved{"FRA", "NYC", "", "127.0.0.1", 7000};
        CQueryDlg dlg(saved);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        auto *edit = dlg.control<CFormEdit>(Ctrl::Message);
        const QByteArray text = "##GETAIRLINES~FILTER=" + QByteArray(mib << 20, 'A') + "~~";
        edit->setWireText(text);
        edit->setFocus();
        edit->end(false);
        RunFor(300); // settle: first paint, focus
        const double cpu0 = CpuMs();
        QElapsedTimer wall;
        wall.start();
        RunFor(2000);
        const double idle = (CpuMs() - cpu0) / wall.elapsed() * 100;
        std::vector<double> left, end, type, back;
        for (int i = 0; i < 5; ++i) {
            left.push_back(KeyMs(edit, Qt::Key_Left));
            end.push_back(KeyMs(edit, Qt::Key_End));
            type.push_back(KeyMs(edit, Qt::Key_A, QStringLiteral("a")));
            back.push_back(KeyMs(edit, Qt::Key_Backspace));
        }
        std::printf("%6d %12lld %9.1f%% %8.1f ms %7.1f ms %7.1f ms %7.1f ms\n", mib,
                    qint64(edit->text().size()), idle, Median(left), Median(end), Median(type),
                    Median(back));
        dlg.m_aMessageHistory.clear(); // keep the settings file small
    }

    // What the operator can no longer do: paste 8 MiB into the empty field.
    SavedCopies saved{"FRA", "NYC", "", "127.0.0.1", 7000};
    CQueryDlg dlg(saved);
    dlg.show();
    auto *edit = dlg.control<CFormEdit>(Ctrl::Message);
    edit->clear();
    edit->setFocus();
    QApplication::clipboard()->setText(QString(8 << 20, u'A'));
    const double start = CpuMs();
    edit->paste();
    QCoreApplication::sendPostedEvents();
    std::printf("paste of 8 MiB into the empty field: %.1f CPU ms, field holds %lld characters\n",
                CpuMs() - start, qint64(edit->text().size()));
    dlg.m_aMessageHistory.clear();
    return 0;
}
