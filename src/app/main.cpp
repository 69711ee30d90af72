#include "app/queryapp.h"
#include "ui/controltable.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

void NameApplication(const char *argv0)
{
    // The program name captions message boxes and names the settings branch.
    QCoreApplication::setApplicationName(
        QFileInfo(QString::fromLocal8Bit(argv0)).completeBaseName());
    QCoreApplication::setApplicationVersion(QStringLiteral(FAREPROBE_VERSION));
}

// The window takes no options of its own: --help, --version and Qt's own
// options (-platform, -style, ...), which QApplication has already taken out
// of the argument list by the time the parser sees it. Exits on --help,
// --version and anything it does not know.
void ParseCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fare Probe: a test client for a flight-fare server that speaks a "
                       "NUL-framed text protocol over one TCP connection. The window has no "
                       "options; its values are kept in the per-user settings store."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
}

// True when every argument is --help or --version (or their short forms):
// those are answered without a display. Everything else, Qt's own options
// included, goes through QApplication first.
bool OnlyAsksForText(int argc, char *argv[])
{
    static const char *const kTextOptions[] = {"-h", "--help", "-?", "-v", "--version"};
    for (int i = 1; i < argc; ++i) {
        const auto known = [arg = argv[i]](const char *name) { return !std::strcmp(arg, name); };
        if (std::none_of(std::begin(kTextOptions), std::end(kTextOptions), known))
            return false;
    }
    return argc > 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (OnlyAsksForText(argc, argv)) {
        const QCoreApplication app(argc, argv);
        NameApplication(argv[0]);
        ParseCommandLine(app);
    }
    QApplication app(argc, argv);
    NameApplication(argv[0]);
    ParseCommandLine(app);
    UseClassicStyle();
    CQueryApp theApp;
    return theApp.Run();
}
