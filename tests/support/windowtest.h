#pragma once

// What the tests of the main window share: message boxes and beeps recorded
// instead of shown, and a window on a settings file of its own.

#include "form/queryform.h"
#include "testsupport.h"
#include "ui/notify.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class CQueryDlg;

namespace testsupport {

// Records message boxes and beeps instead of showing them, for its lifetime.
class NotifierRecorder : public Notifier
{
public:
    NotifierRecorder();
    ~NotifierRecorder() override;
    void messageBox(QWidget *parent, const QString &text) override;
    void beep() override;

    QStringList messages;
    int beeps = 0;

private:
    Notifier *m_previous;
};

// Base of a test class that drives the main window. Its init() calls
// openWindow() and its cleanup() closeWindow(); the members are the test's.
class WindowTest : public QObject
{
    Q_OBJECT
protected:
    enum class Peer { None, Fixture };
    WindowTest();
    ~WindowTest() override;

    // A fresh settings file, a recorder for message boxes, with Peer::Fixture
    // a fixture server whose port the window holds, and the main window,
    // shown once beforeShow has set up its record. False when the window
    // never became visible.
    [[nodiscard]] bool openWindow(Peer peer, const QByteArray &depDate = {},
                                  const std::function<void(CQueryDlg &)> &beforeShow = {});
    void closeWindow();

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<NotifierRecorder> m_notes;
    std::unique_ptr<FixtureServer> m_server;
    SavedCopies m_saved;
    std::unique_ptr<CQueryDlg> m_dlg;
};

} // namespace testsupport
