/*
 * Test support for driving the main window. NotifierRecorder puts itself in place of the current
 * notifier and puts the previous one back when destroyed. WindowTest::openWindow builds settings,
 * recorder, optional fixture server and window in that order, and closeWindow tears them down in
 * reverse.
 */
#include "windowtest.h"

#include "ui/querydlg.h"

#include <QTest>

namespace testsupport {

NotifierRecorder::NotifierRecorder() : m_previous(SetNotifier(this)) {}

NotifierRecorder::~NotifierRecorder()
{
    SetNotifier(m_previous);
}

void NotifierRecorder::messageBox(QWidget *, const QString &text)
{
    messages.append(text);
}

void NotifierRecorder::beep()
{
    ++beeps;
}

WindowTest::WindowTest() = default;
WindowTest::~WindowTest() = default;

bool WindowTest::openWindow(Peer peer, const QByteArray &depDate,
                            const std::function<void(CQueryDlg &)> &beforeShow)
{
    m_settings = std::make_unique<TempSettings>();
    m_notes = std::make_unique<NotifierRecorder>();
    // With Peer::None the window holds port 7000, where no peer listens.
    quint16 port = 7000;
    if (peer == Peer::Fixture) {
        m_server = std::make_unique<FixtureServer>();
        port = m_server->port();
    }
    m_saved = SavedCopies{"FRA", "NYC", depDate, "127.0.0.1", port};
    m_dlg = std::make_unique<CQueryDlg>(m_saved);
    if (beforeShow)
        beforeShow(*m_dlg);
    m_dlg->show();
    return QTest::qWaitForWindowExposed(m_dlg.get());
}

void WindowTest::closeWindow()
{
    // The window goes first, so its close step still finds the fixture server, the recorder and
    // the temporary settings file.
    m_dlg.reset();
    m_server.reset();
    m_notes.reset();
    m_settings.reset();
}

} // namespace testsupport
