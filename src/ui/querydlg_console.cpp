// The message console: send the message field, step through the history.

#include "session/inetsocket.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/widgets.h"

void CQueryDlg::OnSendMessage()
{
    SendConsoleMessage(true);
}

bool CQueryDlg::SendConsoleMessage(bool convertBackslashZero)
{
    if (!UpdateData(true))
        return false;
    const QByteArray request = ConvertConsoleText(m_strMessage, convertBackslashZero);
    // Sending the same text as the newest entry adds nothing. Any other text is appended and the
    // index jumps to it, so the spin starts from the newest entry. Example: with history [A, B],
    // sending B keeps two entries and the index unchanged.
    if (m_aMessageHistory.isEmpty() || m_aMessageHistory.constLast() != m_strMessage) {
        m_aMessageHistory.append(m_strMessage);
        m_nHistoryIndex = int(m_aMessageHistory.size()) - 1;
    }
    m_listResults->resetContent();
    Session().SendRequest(request.constData(), request.size());
    return true;
}

void CQueryDlg::OnHistorySpin(int delta)
{
    // The sum is built in qint64 so that index plus delta cannot overflow int before the range
    // check. Example: index 1 with delta -1 gives 0 and steps back, while delta 2 on two entries
    // gives 3 and beeps.
    const qint64 p = qint64(m_nHistoryIndex) + delta;
    if (p < 0 || p >= m_aMessageHistory.size()) {
        Beep();
        return;
    }
    m_nHistoryIndex = int(p);
    m_strMessage = m_aMessageHistory.at(p);
    // Only the message field changes; edits elsewhere stay as typed.
    WriteMessageField();
}

void CQueryDlg::WriteMessageField()
{
    control<CFormEdit>(Ctrl::Message)->setWireText(m_strMessage);
}
