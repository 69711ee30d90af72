#include "app/queryapp.h"

#include "form/settingsstore.h"
#include "form/settingswriter.h"
#include "platform/signalwatcher.h"
#include "ui/notify.h"
#include "ui/querydlg.h"
#include "ui/windowplacement.h"

#include <QGuiApplication>
#include <QSettings>

bool CQueryApp::InitSockets()
{
    // Qt brings up its network layer itself; there is nothing that can fail
    // here on the platforms the program runs on.
    return true;
}

CQueryDlg *CQueryApp::InitInstance()
{
    {
        const auto store = OpenSettings();
        ReadSavedCopies(*store, m_saved);
    }
    if (!InitSockets()) {
        ShowMessage(nullptr, QStringLiteral("Fehler beim Initialisieren der Windows-Sockets."));
        return nullptr;
    }
    auto *dlg = new CQueryDlg(m_saved);
    const auto store = OpenSettings();
    ReadWindowSettings(*store, *dlg);
    dlg->m_limits = ReadReceiveLimits(*store);
    RestorePlacement(dlg, ReadWindowPlacement(*store));
    dlg->m_exchangeLog.setMaxHeldBytes(ReadExchangeLogBytes(*store));
    dlg->m_aMessageHistory = ReadMessageHistory(*store);
    dlg->m_nHistoryIndex = int(dlg->m_aMessageHistory.size()) - 1;
    dlg->m_strMessage = dlg->m_aMessageHistory.value(dlg->m_nHistoryIndex);
    return dlg;
}

void CQueryApp::ExitInstance()
{
    SettingsWriter writer;
    WriteSavedCopies(writer.store(), m_saved);
    if (!writer.commit())
        ShowStoreFailure(nullptr, writer.fileName(), writer.error());
}

void CQueryApp::CloseOnShutdownRequests(CQueryDlg &dlg, const SignalWatcher &watcher)
{
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &dlg,
                     [&dlg] { dlg.CloseForShutdown(); });
#if QT_CONFIG(sessionmanager)
    // The desktop session ends (a logout, a shutdown), where the platform
    // tells the program so.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &dlg,
                     [&dlg] { dlg.CloseForShutdown(); });
#endif
}

int CQueryApp::Run()
{
    // Made before the window: a signal that comes early waits in it until
    // the window runs, and then closes it.
    const SignalWatcher watcher;
    if (const std::unique_ptr<CQueryDlg> dlg{InitInstance()}) {
        CloseOnShutdownRequests(*dlg, watcher);
        dlg->exec();
        // An exit of the whole application ends every event loop, the modal
        // run with it, without a close.
        if (!dlg->isClosed())
            dlg->reject();
    }
    ExitInstance();
    return 0;
}
