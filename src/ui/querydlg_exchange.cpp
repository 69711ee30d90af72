// The exchange between the main window's controls and its form record.

#include "form/exchangebindings.h"
#include "ui/notify.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

void CQueryDlg::ExchangeRadio(bool save, int firstId, int lastId, int &index)
{
    const int count = lastId - firstId + 1;
    if (save) {
        // On save, the index becomes the position of the last checked button, counted from
        // firstId, or -1 when none is checked.
        index = -1;
        for (int i = 0; i < count; ++i) {
            if (button(firstId + i)->isChecked())
                index = i;
        }
        return;
    }
    QButtonGroup *group = button(firstId)->group();
    // An exclusive QButtonGroup will not let its checked button be unchecked. Exclusivity is
    // turned off so that an index of -1 or out of range can clear every button; it is turned back
    // on afterwards.
    group->setExclusive(false);
    for (int i = 0; i < count; ++i)
        button(firstId + i)->setChecked(i == index);
    group->setExclusive(true);
}

bool CQueryDlg::ExchangePort(bool save)
{
    auto *edit = control<CFormEdit>(Ctrl::ServerPort);
    if (!save) {
        edit->setText(QString::number(m_nServerPort));
        return true;
    }
    return ParsePort(edit->text(), m_nServerPort);
}

bool CQueryDlg::Exchange(bool save, bool silent)
{
    for (const FieldBinding &b : ExchangeBindings()) {
        switch (b.kind) {
        case Binding::Text: {
            auto *edit = control<CFormEdit>(b.id);
            if (save)
                this->*b.text = edit->wireText();
            else
                edit->setWireText(this->*b.text);
            break;
        }
        case Binding::Flag: {
            int &flag = this->*b.number;
            auto *box = control<QCheckBox>(b.id);
            if (save) {
                flag = box->isChecked() ? 1 : 0;
            } else {
                // A stored flag outside 0..2 is reset to 0 before it is shown. A stored 2 shows as
                // checked, and the next save turns it into 1.
                if (flag < 0 || flag > 2)
                    flag = 0;
                box->setChecked(flag != 0);
            }
            break;
        }
        case Binding::Radio:
            ExchangeRadio(save, b.id, b.lastId, this->*b.number);
            break;
        case Binding::Port:
            // A non-silent failure warns, selects the port text and returns false at once, so
            // later bindings and the saved-copy refresh are skipped. When silent, the exchange
            // goes on past the port.
            if (!ExchangePort(save) && !silent) {
                ShowMessage(this, QStringLiteral("Geben Sie bitte eine positive ganze Zahl ein."));
                auto *edit = control<CFormEdit>(Ctrl::ServerPort);
                edit->setFocus();
                edit->selectAll();
                return false;
            }
            break;
        }
    }
    // Only reached when no field was refused, whether saving or loading, and also on silent
    // exchanges.
    RefreshSavedCopies();
    return true;
}

bool CQueryDlg::UpdateData(bool save)
{
    return Exchange(save, false);
}

void CQueryDlg::RefreshSavedCopies()
{
    m_saved.m_strSavedArrival = m_strArrival;
    m_saved.m_strSavedDeparture = m_strDeparture;
    m_saved.m_strSavedDepDate = m_strDepDate;
}
