#include "ui/widgets.h"

#include "session/wiretext.h"
#include "ui/notify.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <limits>

namespace {
// A line edit repaints its whole text at every cursor blink; from this
// length on the cursor stands still, so an idle window stays idle.
constexpr qsizetype kSteadyCursorChars = 64 * 1024;
} // namespace

class WireValidator final : public QValidator
{
public:
    WireValidator(bool upperCase, QObject *parent) : QValidator(parent), m_upperCase(upperCase) {}

    State validate(QString &input, int &) const override
    {
        m_tooLong = m_limit > 0 && input.size() > m_limit;
        if (m_tooLong)
            return Invalid;
        for (const QChar c : std::as_const(input)) {
            if (!IsWireChar(c))
                return Invalid;
        }
        if (m_upperCase)
            input = WireUpper(input);
        return Acceptable;
    }

    qsizetype m_limit = 0;
    // Whether the last input refused was refused for its length.
    mutable bool m_tooLong = false;

private:
    bool m_upperCase;
};

namespace {

class DigitsFilter final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint() &&
                !(text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9'))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

CFormEdit::CFormEdit(bool upperCase, bool digitsOnly, QWidget *parent)
    : QLineEdit(parent), m_upperCase(upperCase), m_validator(new WireValidator(upperCase, this))
{
    // A line edit cuts its text at 32767 characters by default; composed
    // requests pass through the message field and must leave whole.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(m_validator);
    // Digits only from the keyboard: text the program places is not checked.
    if (digitsOnly)
        installEventFilter(new DigitsFilter(this));
    // The line edit blinks its cursor through a private child that repaints
    // the whole text each time; its timer events are held back for a long text.
    for (QObject *child : children()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetLineControl") == 0)
            child->installEventFilter(this);
    }
    connect(this, &QLineEdit::inputRejected, this, [this] {
        if (!m_validator->m_tooLong)
            return;
        // Told once the edit has finished refusing, not from inside it; a
        // longer text the program placed is not a refusal.
        QTimer::singleShot(0, this, [this] {
            if (text().size() > m_validator->m_limit)
                return;
            ShowMessage(window(), QStringLiteral("Der Text ist zu lang: dieses Feld nimmt "
                                                 "höchstens %1 Zeichen an.")
                                      .arg(m_validator->m_limit));
        });
    });
}

bool CFormEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The blink timer of the edit's text control: from a long text on the
    // cursor stands still (visible: every key press shows it again).
    if (event->type() == QEvent::Timer && watched != this && text().size() >= kSteadyCursorChars)
        return true;
    return QLineEdit::eventFilter(watched, event);
}

void CFormEdit::setInputLimit(qsizetype chars)
{
    m_validator->m_limit = chars;
}

void CFormEdit::setWireText(const QByteArray &bytes)
{
    const QString text = WireToText(bytes);
    setText(m_upperCase ? WireUpper(text) : text);
}

QByteArray CFormEdit::wireText() const
{
    return TextToWire(text());
}

CHistorySpin::CHistorySpin(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    auto *up = new QToolButton(this);
    auto *down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {up, down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    connect(up, &QToolButton::clicked, this, [this] { emit stepProposed(-1); });
    connect(down, &QToolButton::clicked, this, [this] { emit stepProposed(+1); });
    m_up = up;
    m_down = down;
}

void CHistorySpin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        emit stepProposed(-1);
    else if (event->key() == Qt::Key_Down)
        emit stepProposed(+1);
    else
        QWidget::keyPressEvent(event);
}

void CHistorySpin::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
