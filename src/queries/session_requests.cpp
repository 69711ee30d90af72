// The session's fixed-block requests: fare query, browsing and booking.

#include "queries/farerequests.h"
#include "session/inetsocket.h"
#include "session/sessionowner.h"

// A request that does not fit is reported through the owner with its overflow, and nothing is
// echoed or written; otherwise the echo, when asked for, gets the request split into its fields
// before the block goes out.
void CInetSocket::WriteRequest(const BuiltRequest &request, CStringArray *echo)
{
    if (!request.fits()) {
        m_pOwner->Warn(TooLongMessage(request.overflow));
        return;
    }
    if (echo)
        SplitFieldBlock(request.bytes, *echo);
    if (!WriteBlock(request.bytes))
        WarnFailedWrite();
}

void CInetSocket::StartQuery(const StartQueryParams &params, CStringArray *echo)
{
    m_pOwner->EnableQueryButton(false);
    if (m_bInReceive) {
        // Entered from a nested loop while an answer is being listed.
        m_pOwner->Beep();
        return;
    }
    // Each new query restarts block numbering at 1, so the next and previous requests count from
    // the last StartQuery.
    m_nBlockNumber = 1;
    WriteRequest(BuildStartQuery(params), echo);
}

void CInetSocket::GetNextFareBlock(CStringArray *echo)
{
    ++m_nBlockNumber;
    WriteRequest(BuildFareBlockRequest(m_nBlockNumber), echo);
}

void CInetSocket::GetPreviousFareBlock(CStringArray *echo)
{
    --m_nBlockNumber;
    WriteRequest(BuildFareBlockRequest(m_nBlockNumber), echo);
}

void CInetSocket::GetFare(QByteArray line, CStringArray *echo)
{
    WriteRequest(BuildFareRequest(line), echo);
}

void CInetSocket::GetFareRemarks(QByteArray line, CStringArray *echo)
{
    WriteRequest(BuildRemarksRequest(line), echo);
}

void CInetSocket::SendCrsBooking(QByteArray outLine, QByteArray crs, QByteArray inLine,
                                 QByteArray inboundTariff)
{
    CrsBookingValues values = BookingPresets(outLine, crs, inLine, inboundTariff);
    // When the owner's dialog is declined, no booking is sent; a booking is never echoed.
    if (!m_pOwner->AskBookingParameters(values))
        return;
    WriteRequest(BuildCrsBooking(values), nullptr);
}
