// Fare queries, browsing and booking: the main window's handlers.

#include "queries/farerequests.h"
#include "session/inetsocket.h"
#include "ui/querydlg.h"
#include "ui/widgets.h"

#include <QApplication>

// Returns the connected socket when there is one; otherwise it builds a detached socket on the
// first call, opens its streams and attaches the exchange log, then keeps it for later calls.
CInetSocket &CQueryDlg::Session()
{
    if (m_pSocket)
        return *m_pSocket;
    // Before the first Connect every write fails like one on a lost
    // connection; a session that never connects gives exactly that.
    if (!m_pDetached) {
        m_pDetached = std::make_unique<CInetSocket>(static_cast<SessionOwner *>(this));
        m_pDetached->OpenStreams();
        m_pDetached->SetExchangeObserver(&m_exchangeLog);
    }
    return *m_pDetached;
}

void CQueryDlg::RunFareQuery(const StartQueryParams &params)
{
    // The wait cursor covers only the StartQuery call; the navigation buttons are updated before
    // the echoed request is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CStringArray echo;
    Session().StartQuery(params, &echo);
    QApplication::restoreOverrideCursor();
    UpdateNavigationButtons();
    ShowRequestText(&echo);
}

void CQueryDlg::OnFlightQuery()
{
    // A refused form leaves the result list and its lines as they were.
    if (!UpdateData(true))
        return;
    m_listResults->resetContent();
    RunFareQuery(FlightQueryParams(*this));
}

void CQueryDlg::OnCharterQuery()
{
    if (!UpdateData(true))
        return;
    m_listResults->resetContent();
    RunFareQuery(CharterQueryParams(*this));
}

void CQueryDlg::ShowRequestText(const CStringArray *fields)
{
    // A null echo, or fields that give empty notation, leave the message field unchanged.
    if (!fields)
        return;
    const QByteArray text = FieldsToNotation(*fields);
    if (text.isEmpty())
        return;
    m_strMessage = text;
    // The browsing buttons take no exchange: the rest of the form stays as
    // the operator is typing it.
    WriteMessageField();
}

void CQueryDlg::OnNext()
{
    m_listResults->resetContent();
    CStringArray echo;
    Session().GetNextFareBlock(&echo);
    ShowRequestText(&echo);
}

void CQueryDlg::OnPrevious()
{
    m_listResults->resetContent();
    CStringArray echo;
    Session().GetPreviousFareBlock(&echo);
    ShowRequestText(&echo);
}

void CQueryDlg::OnGetTariff()
{
    // currentLine gives 0 when no line is current, so the first line is used; it is read before
    // resetContent empties the list.
    const QByteArray line = m_listResults->text(m_listResults->currentLine());
    m_listResults->resetContent();
    CStringArray echo;
    Session().GetFare(line, &echo);
    ShowRequestText(&echo);
}

void CQueryDlg::OnRemarks()
{
    const QByteArray line = m_listResults->text(m_listResults->currentLine());
    m_listResults->resetContent();
    CStringArray echo;
    Session().GetFareRemarks(line, &echo);
    ShowRequestText(&echo);
}

void CQueryDlg::OnBooking()
{
    const QByteArray outLine = m_listResults->text(1);
    QByteArray inLine;
    QByteArray inboundTariff;
    if (m_nTripType == 1) {
        inLine = m_listResults->text(3);
        inboundTariff = InboundTariff(m_listResults->text(0));
    }
    Session().SendCrsBooking(outLine, m_strUseCRS, inLine, inboundTariff);
    m_listResults->resetContent();
}
