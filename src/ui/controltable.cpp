/*
 * Turns tables of ControlSpec rows into child widgets. BuildControls sets the dialog font,
 * measures dialog units from it, creates each control through CreateControl and places it at its
 * converted rectangle. It then fixes the window at the table size. Controls with an anchor are
 * returned with their table-size rectangles, so PlaceAnchoredControls can later shift or stretch
 * them by the window's growth through AnchoredRect. Consecutive radio rows share one QButtonGroup,
 * which radioGroup carries from one row to the next.
 */
#include "ui/controltable.h"

#include "ui/widgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <cmath>

QFont DialogFont()
{
    // DejaVu Sans comes with every Qt installation on Linux; at 8 points its
    // texts fit their controls at the windows' dialog units.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

void UseClassicStyle()
{
    // A style named in the environment wins. When the Windows style cannot be created, the
    // application keeps the style it has.
    if (!qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        return;
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
}

DialogUnits::DialogUnits(const QFont &font)
{
    const QFontMetricsF fm(font);
    // The average width comes from the 52 letters of both cases, and both bases are rounded to
    // whole pixels. For example, if the alphabet measures 312 px the base is 6, so px(4) is 6
    // pixels, one character. With a height of 13, py(8) is 13.
    const double alphabet = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = std::round(alphabet / 52.0);
    m_baseY = std::round(fm.height());
}

int DialogUnits::px(int duX) const
{
    // With a base of 6, px(7) is 10.5, which lround rounds half away from zero to 11, and px(50)
    // is 75.
    return int(std::lround(duX * m_baseX / 4.0));
}

int DialogUnits::py(int duY) const
{
    return int(std::lround(duY * m_baseY / 8.0));
}

QRect DialogUnits::toPixels(int x, int y, int cx, int cy) const
{
    return QRect(px(x), py(y), px(cx), py(cy));
}

namespace {

// Creates a widget for one table row, parented to the window. A new button group replaces
// radioGroup when the row is marked kGroupStart or no group is open. Returns null for a kind the
// switch does not handle.
QWidget *CreateControl(QWidget *window, const ControlSpec &spec, QButtonGroup *&radioGroup)
{
    const QString text = QString::fromUtf8(spec.text);
    switch (spec.kind) {
    case ControlKind::Edit:
        return new CFormEdit((spec.style & kUpperCase) != 0, (spec.style & kDigitsOnly) != 0,
                             window);
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto *button = new QPushButton(text, window);
        button->setDefault(spec.kind == ControlKind::DefaultButton);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, window);
    case ControlKind::Radio: {
        auto *radio = new QRadioButton(text, window);
        if ((spec.style & kGroupStart) || !radioGroup)
            radioGroup = new QButtonGroup(window);
        radioGroup->addButton(radio);
        return radio;
    }
    case ControlKind::Label:
        return new QLabel(text, window);
    case ControlKind::GroupBox:
        return new QGroupBox(text, window);
    case ControlKind::ListBox:
        return new CResultList(window);
    case ControlKind::Spin:
        return new CHistorySpin(window);
    }
    return nullptr;
}

} // namespace

// Moves are applied before edges grow. For example, take a rectangle at x 10 with width 50 and a
// width growth of 30: kFollowRight gives x 40 with width 50, while kGrowRight gives x 10 with
// width 80.
QRect AnchoredRect(const QRect &atTableSize, QSize growth, unsigned anchor)
{
    QRect rect = atTableSize;
    if (anchor & kFollowRight)
        rect.translate(growth.width(), 0);
    if (anchor & kFollowBottom)
        rect.translate(0, growth.height());
    if (anchor & kGrowRight)
        rect.setRight(rect.right() + growth.width());
    if (anchor & kGrowDown)
        rect.setBottom(rect.bottom() + growth.height());
    return rect;
}

void PlaceAnchoredControls(const AnchoredControls &controls, QSize growth)
{
    for (const AnchoredControl &c : controls)
        c.control->setGeometry(AnchoredRect(c.atTableSize, growth, c.anchor));
}

AnchoredControls BuildControls(QWidget *window, std::span<const ControlSpec> table, int cx, int cy)
{
    AnchoredControls anchored;
    // The font is set before the units are measured from window->font(), so the children inherit
    // the same font the units were taken from.
    window->setFont(DialogFont());
    const DialogUnits units(window->font());
    QButtonGroup *radioGroup = nullptr;
    int statics = 0;
    for (const ControlSpec &spec : table) {
        QWidget *control = CreateControl(window, spec, radioGroup);
        // Other code finds controls by this name. Statics are numbered in table order from 1, so
        // they are named static1, static2 and so on.
        control->setObjectName(spec.id >= 0 ? QString::number(spec.id)
                                            : QStringLiteral("static%1").arg(++statics));
        // The id is kept as a property as well, -1 for statics.
        control->setProperty("controlId", spec.id);
        QRect rect = units.toPixels(spec.x, spec.y, spec.cx, spec.cy);
        // A box's text is never cut: it may take a few pixels more than the
        // table gives, into the blank space beside it.
        if (spec.kind == ControlKind::CheckBox || spec.kind == ControlKind::Radio)
            rect.setWidth(std::max(rect.width(), control->sizeHint().width()));
        control->setGeometry(rect);
        // The recorded rectangle is the one after any widening of a check box or radio button.
        if (spec.anchor != kStay)
            anchored.push_back({control, rect, spec.anchor});
        if (spec.kind == ControlKind::GroupBox)
            control->lower(); // a frame drawn behind the controls it surrounds
        if (spec.style & kHidden)
            control->hide();
        // Any row that is not a radio button ends the current run, so the next radio button opens
        // a new group even without kGroupStart.
        if (spec.kind != ControlKind::Radio)
            radioGroup = nullptr;
    }
    // setFixedSize sets equal minimum and maximum sizes, so a window that should grow must change
    // those limits afterwards.
    window->setFixedSize(units.px(cx), units.py(cy));
    return anchored;
}
