#include "ui/querydlg.h"

#include "form/settingsstore.h"
#include "form/settingswriter.h"
#include "session/inetsocket.h"
#include "ui/aboutdlg.h"
#include "ui/exchangeswindow.h"
#include "ui/notify.h"
#include "ui/programicon.h"
#include "ui/querydlg_layout.h"
#include "ui/resultlistactions.h"
#include "ui/resultlistmodel.h"
#include "ui/widgets.h"
#include "ui/windowplacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QSettings>
#include <QTimerEvent>

namespace {
constexpr int kTimerPeriodMs = 2000;
} // namespace

const QKeySequence CQueryDlg::kExchangesShortcut{Qt::CTRL | Qt::Key_L};

CQueryDlg::CQueryDlg(SavedCopies &saved, QWidget *parent)
    : QDialog(parent), m_saved(saved), m_hIcon(ProgramIcon())
{
    m_strDeparture = saved.m_strSavedDeparture;
    m_strArrival = saved.m_strSavedArrival;
    m_strDepDate = saved.m_strSavedDepDate;
    m_strServerIP = saved.m_strSavedServerIP;
    m_nServerPort = quint32(saved.m_nSavedPort);

    setWindowTitle(QStringLiteral("Fare Probe"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    m_anchored = BuildControls(this, MainWindowControls(), kMainWindowWidth, kMainWindowHeight);
    // The table size is the smallest; a larger window gives the result list
    // the room.
    m_tableSize = size();
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_listResults = control<CResultList>(Ctrl::ResultList);
    new ResultListActions(m_listResults);
    // A line edit lays out and paints its whole text at every key press: at
    // a megabyte that is a fifth of a second per key. The operator's typing
    // and pasting stop there; a longer text the program places (a stored or
    // composed request) stays whole.
    control<CFormEdit>(Ctrl::Message)->setInputLimit(kMaxTypedMessage);
    auto *exchanges = new QAction(QStringLiteral("&Exchanges..."), this);
    exchanges->setObjectName(QStringLiteral("showExchangesAction"));
    exchanges->setShortcut(kExchangesShortcut);
    exchanges->setShortcutContext(Qt::WindowShortcut);
    connect(exchanges, &QAction::triggered, this, &CQueryDlg::OnShowExchanges);
    addAction(exchanges);
    ConnectCommands();
}

CQueryDlg::~CQueryDlg()
{
    // It reads the log, which goes before the window's children do.
    delete m_pExchanges;
}

QWidget *CQueryDlg::control(int id) const
{
    return findChild<QWidget *>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QAbstractButton *CQueryDlg::button(int id) const
{
    return control<QAbstractButton>(id);
}

void CQueryDlg::EnableControl(int id, bool enable)
{
    QWidget *w = control(id);
    if (!w)
        return;
    if (!enable && focusWidget() == w) {
        // Qt would hand the focus to the next control, where Return or Space
        // presses a button the operator never chose. The window holds it
        // instead and gives it back when the control is enabled again.
        m_pParkedFocus = w;
        setFocus(Qt::OtherFocusReason);
    }
    w->setEnabled(enable);
    if (enable && w == m_pParkedFocus) {
        m_pParkedFocus = nullptr;
        if (focusWidget() == this)
            w->setFocus(Qt::OtherFocusReason);
    }
}

void CQueryDlg::ConnectCommands()
{
    const std::pair<int, void (CQueryDlg::*)()> clicks[] = {
        {Ctrl::Connect, &CQueryDlg::ConnectToServer},
        {Ctrl::CloseConn, &CQueryDlg::OnCloseConnection},
        {Ctrl::FlightQuery, &CQueryDlg::OnFlightQuery},
        {Ctrl::CharterQuery, &CQueryDlg::OnCharterQuery},
        {Ctrl::Next, &CQueryDlg::OnNext},
        {Ctrl::Previous, &CQueryDlg::OnPrevious},
        {Ctrl::GetTariff, &CQueryDlg::OnGetTariff},
        {Ctrl::Remarks, &CQueryDlg::OnRemarks},
        {Ctrl::Booking, &CQueryDlg::OnBooking},
        {Ctrl::AirportCodes, &CQueryDlg::OnAirportCodes},
        {Ctrl::AirlineCodes, &CQueryDlg::OnAirlineCodes},
        {Ctrl::Availability, &CQueryDlg::OnAvailability},
        {Ctrl::EmailBooking, &CQueryDlg::OnEmailBooking},
        {Ctrl::CancelBooking, &CQueryDlg::OnCancelBooking},
        {Ctrl::AvailableFares, &CQueryDlg::OnAvailableFares},
        {Ctrl::SendMessage, &CQueryDlg::OnSendMessage},
        {Ctrl::SpecialTest, &CQueryDlg::OnSpecialTest},
        {Ctrl::AutoQuery, &CQueryDlg::OnAutoQueryCheck},
        {Ctrl::RecordsetsOnly, &CQueryDlg::OnResultViewChanged},
        {Ctrl::TariffsOnBlock, &CQueryDlg::OnResultViewChanged},
    };
    for (const auto &[id, handler] : clicks)
        connect(button(id), &QAbstractButton::clicked, this, handler);
    connect(m_listResults, &CResultList::selectionOrCurrentChanged, this,
            &CQueryDlg::OnResultViewChanged);
    connect(m_listResults, &CResultList::lineDoubleClicked, this, &CQueryDlg::OnDblClkResultList);
    connect(control<CHistorySpin>(Ctrl::HistorySpin), &CHistorySpin::stepProposed, this,
            &CQueryDlg::OnHistorySpin);
}

void CQueryDlg::showEvent(QShowEvent *event)
{
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CQueryDlg::OnInitDialog()
{
    setWindowIcon(m_hIcon);
    UpdateData(false);
    m_nTimerID = startTimer(kTimerPeriodMs);
    EnableControl(Ctrl::FlightQuery, false);
    EnableControl(Ctrl::Next, false);
    EnableControl(Ctrl::Previous, false);
}

void CQueryDlg::UpdateNavigationButtons()
{
    // Runs at every answer's end too, where nothing was pressed: a port the
    // operator is still typing is no failure to report there.
    Exchange(true, true);
    QByteArrayView tail = "0";
    if (m_listResults->count() >= 1) {
        const QByteArrayView first = m_listResults->lines()->lineView(0);
        tail = first.last(std::min<qsizetype>(2, first.size()));
    }
    const bool enable = m_nResultMode == 1 && (m_listResults->count() > 1 || tail == "-5");
    EnableControl(Ctrl::Next, enable);
    EnableControl(Ctrl::Previous, enable);
}

void CQueryDlg::OnResultViewChanged()
{
    UpdateNavigationButtons();
}

void CQueryDlg::OnDblClkResultList()
{
    if (!UpdateData(true))
        return;
    m_strMessage += m_listResults->text(m_listResults->currentLine());
    UpdateData(false);
}

void CQueryDlg::OnSysCommand(unsigned code)
{
    if ((code & ~0xFu) == kAboutCommand) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CQueryDlg::contextMenuEvent(QContextMenuEvent *event)
{
    // The window manager owns the system menu here, so the about entry lives
    // in the window's own context menu.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("windowMenu"));
    menu.addAction(findChild<QAction *>(QStringLiteral("showExchangesAction")));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Inf&o über Fareprobe..."), this,
                   [this] { OnSysCommand(kAboutCommand); });
    menu.exec(event->globalPos());
}

void CQueryDlg::resizeEvent(QResizeEvent *event)
{
    PlaceAnchoredControls(m_anchored, (event->size() - m_tableSize).expandedTo(QSize(0, 0)));
    QDialog::resizeEvent(event);
}

CExchangesWindow *CQueryDlg::exchangesWindow() const
{
    return m_pExchanges;
}

void CQueryDlg::OnShowExchanges()
{
    if (!m_pExchanges)
        m_pExchanges = new CExchangesWindow(m_exchangeLog, this);
    m_pExchanges->show();
    m_pExchanges->raise();
    m_pExchanges->activateWindow();
}

void CQueryDlg::timerEvent(QTimerEvent *event)
{
    OnTimer(event->timerId());
}

void CQueryDlg::done(int result)
{
    const bool waiting = m_pSocket && m_pSocket->IsWaiting();
    if (m_nRunDepth > 0 || waiting) {
        // A scripted run or a wait on the server holds a command handler of
        // this window: stop them and close once they have unwound.
        m_bSpecialTestRunning = 0;
        m_bCloseRequested = true;
        m_nCloseResult = result;
        if (waiting) {
            m_pSocket->EndWait();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_bClosed)
                        done(m_nCloseResult);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    DestroyWindow();
    QDialog::done(result);
}

void CQueryDlg::CloseForShutdown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w == this || !w->isVisible())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isModal())
            dialog->reject();
        else if (w->windowType() == Qt::Popup)
            w->close();
    }
    reject();
}

bool CQueryDlg::IsCloseRequest(const QEvent &event) const
{
    // Escape closes the window, as at any other time.
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    return static_cast<const QKeyEvent &>(event).key() == Qt::Key_Escape;
}

void CQueryDlg::DestroyWindow()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    if (m_nTimerID != 0) {
        killTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    if (m_pSocket)
        m_pSocket->Close();
    // What the operator typed since the last exchange is kept too.
    Exchange(true, true);
    SettingsWriter writer;
    WriteWindowSettings(writer.store(), *this);
    WriteReceiveLimits(writer.store(), m_limits);
    WriteExchangeLogBytes(writer.store(), m_exchangeLog.maxHeldBytes());
    if (m_bInitialised) // a window never shown has no place of its own
        WriteWindowPlacement(writer.store(), PlacementOf(this));
    WriteMessageHistory(writer.store(), m_aMessageHistory);
    // Told while the window still stands; the old file stays as it was.
    if (!writer.commit())
        ShowStoreFailure(this, writer.fileName(), writer.error());
}
