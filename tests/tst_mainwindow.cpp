// The main window: its controls, where they stand at the default size and in
// a larger window, the exchange with the form record, the navigation
// buttons, the result-line double-click and the about box.

#include "form/settingsstore.h"
#include "testsupport.h"
#include "ui/aboutdlg.h"
#include "ui/querydlg.h"
#include "ui/querydlg_layout.h"
#include "ui/widgets.h"
#include "windowtest.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

using namespace testsupport;

// Qt Test fixture for the main window. WindowTest supplies the window (m_dlg), the collected notes
// (m_notes), the saved copies (m_saved) and the settings file (m_settings). QTest runs each _data
// function before its slot and calls the slot once per row, reading the row with QFETCH.
class TestMainWindow : public WindowTest
{
    Q_OBJECT
private slots:
    // Runs once before any slot, so every pixel rectangle and text width checked below is measured
    // under the same style.
    void initTestCase() { UseClassicStyle(); }
    void init();
    void cleanup();
    void everyControlOfTheLayout();
    void tabOrderFollowsTheTable();
    void noTextIsClipped();
    void defaultSizeKeepsEveryPixel_data();
    void defaultSizeKeepsEveryPixel();
    void largerWindowGivesTheListTheRoom_data();
    void largerWindowGivesTheListTheRoom();
    void maximisedListFillsTheScreen();
    void editsRefuseForeignCharactersAndUpperCase();
    void portRule_data();
    void portRule();
    void radioWithNoButtonAndOddFlags();
    void savedCopiesFollowEveryExchange();
    void navigationButtons_data();
    void navigationButtons();
    void navigationFollowsSelectionAndMode();
    void doubleClickAppendsLine();
    void systemCommands_data();
    void systemCommands();
    void aboutBoxTexts();
    void messageFieldTakesTypingUpToItsLimit_data();
    void messageFieldTakesTypingUpToItsLimit();

private:
    CQueryDlg *makeWindow();
};

// Peer::None opens the window with no fixture server, so these slots exercise the window alone. A
// failing QVERIFY here fails the current slot before its body runs.
void TestMainWindow::init()
{
    QVERIFY(openWindow(Peer::None));
}

void TestMainWindow::cleanup()
{
    // Runs after every slot, failed ones included, so the next init always starts from a newly
    // opened window.
    closeWindow();
}

// Maps a layout-table kind to the class name the window's widget must report through its
// metaObject. Button and DefaultButton both map to QPushButton; which button is the default is
// checked separately through isDefault.
static const char *KindClass(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Edit:
        return "CFormEdit";
    case ControlKind::Button:
    case ControlKind::DefaultButton:
        return "QPushButton";
    case ControlKind::CheckBox:
        return "QCheckBox";
    case ControlKind::Radio:
        return "QRadioButton";
    case ControlKind::Label:
        return "QLabel";
    case ControlKind::GroupBox:
        return "QGroupBox";
    case ControlKind::ListBox:
        return "CResultList";
    case ControlKind::Spin:
        return "CHistorySpin";
    }
    // A kind outside the switch yields an empty name, which no widget's class name matches, so the
    // comparison that uses it fails.
    return "";
}

// Returns the caption the operator sees. Push, check and radio buttons all answer as
// QAbstractButton, and a group box gives its title. Any other widget gives an empty string, which
// is why edits, lists and spins are left out of the text comparison.
static QString TextOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return {};
}

void TestMainWindow::everyControlOfTheLayout()
{
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Fare Probe"));
    const QSet<int> disabled{Ctrl::FlightQuery, Ctrl::Next, Ctrl::Previous};
    int statics = 0;
    // Controls with an id are looked up by their decimal id as object name. Entries with a
    // negative id are named static1, static2, and so on in table order, so the counter only
    // advances for those. For example, the third id-less entry is found as "static3".
    for (const ControlSpec &spec : MainWindowControls()) {
        const QString name =
            spec.id >= 0 ? QString::number(spec.id) : QStringLiteral("static%1").arg(++statics);
        auto *w = m_dlg->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->metaObject()->className(), KindClass(spec.kind));
        if (spec.kind != ControlKind::Edit && spec.kind != ControlKind::ListBox &&
            spec.kind != ControlKind::Spin)
            QCOMPARE(TextOf(w), QString::fromUtf8(spec.text));
        // AutoQuery is the only control expected to be hidden. Every other table entry must be
        // visible.
        QCOMPARE(w->isVisible(), spec.id != Ctrl::AutoQuery);
        // Flight query, Next and Previous start disabled. Everything else starts enabled.
        QCOMPARE(w->isEnabled(), !disabled.contains(spec.id));
    }
    QVERIFY(m_dlg->control<QPushButton>(Ctrl::FlightQuery)->isDefault());
    // A push button with the focus is the default while it has it.
    for (auto *b : m_dlg->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(b->autoDefault(), qPrintable(b->text()));
    auto *trip = m_dlg->control<QRadioButton>(Ctrl::Oneway);
    auto *mode = m_dlg->control<QRadioButton>(Ctrl::RecordsetsOnly);
    // Trip type and result mode sit in two separate button groups. Checking a result-mode radio
    // therefore never unchecks the trip-type radio.
    QVERIFY(trip->group() && mode->group() && trip->group() != mode->group());
    QCOMPARE(trip->group(), m_dlg->control<QRadioButton>(Ctrl::RoundTrip)->group());
    // The message field upper-cases its text and the departure-date field does not.
    // editsRefuseForeignCharactersAndUpperCase relies on both.
    QVERIFY(m_dlg->control<CFormEdit>(Ctrl::Message)->isUpperCase());
    QVERIFY(!m_dlg->control<CFormEdit>(Ctrl::DepDate)->isUpperCase());
}

// Builds the expected order from the table: visible, tab-focusable controls that have an id. It
// then walks nextInFocusChain from the first of them and keeps only visible, tab-focusable direct
// children of the window, so inner widgets such as a list's viewport are skipped.
void TestMainWindow::tabOrderFollowsTheTable()
{
    QList<QWidget *> expected;
    for (const ControlSpec &spec : MainWindowControls()) {
        QWidget *w = spec.id >= 0 ? m_dlg->control(spec.id) : nullptr;
        // The bitwise & binds tighter than &&, so this tests the TabFocus bit of the policy.
        // Labels and group boxes normally have no tab focus and drop out.
        if (w && w->isVisible() && w->focusPolicy() & Qt::TabFocus)
            expected.append(w);
    }
    // A floor of more than 40 entries keeps an empty or truncated table from passing the order
    // comparison trivially.
    QVERIFY(expected.size() > 40);
    QList<QWidget *> chain;
    QWidget *w = expected.first();
    do {
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == m_dlg.get())
            chain.append(w);
        w = w->nextInFocusChain();
    } while (w != expected.first() && chain.size() < 200);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(chain.at(i)->objectName(), expected.at(i)->objectName());
}

void TestMainWindow::noTextIsClipped()
{
    // Needed width depends on the kind of widget. A label needs its text's advance. A check box or
    // radio button needs its size hint, which includes the indicator. A push button needs its
    // text's advance without the mnemonic '&' plus 4 px of margin, so "&Codes" is measured as
    // "Codes".
    for (QWidget *w : m_dlg->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        int needed = 0;
        if (auto *label = qobject_cast<QLabel *>(w))
            needed = label->fontMetrics().horizontalAdvance(label->text());
        else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
            needed = w->sizeHint().width();
        else if (auto *button = qobject_cast<QPushButton *>(w))
            needed = button->fontMetrics().horizontalAdvance(button->text().remove(u'&')) + 4;
        // Widgets of any other kind keep a need of 0 and are not checked.
        if (needed == 0)
            continue;
        QVERIFY2(needed <= w->width(), qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                                      .arg(TextOf(w))
                                                      .arg(needed)
                                                      .arg(w->width())));
        // Besides the width, one line of the widget's font must fit in its height.
        QVERIFY2(w->fontMetrics().height() <= w->height(), qPrintable(TextOf(w)));
    }
}

// The window's size before it could grow, and its smallest size.
static const QSize kDefaultSize(660, 466);

// Same naming rule as everyControlOfTheLayout. statics is passed by reference, so the caller must
// feed every table entry in order for the static numbers to line up.
static QString ObjectName(const ControlSpec &spec, int &statics)
{
    return spec.id >= 0 ? QString::number(spec.id) : QStringLiteral("static%1").arg(++statics);
}

// Every control's pixel rectangle at the default size, as the window had it
// while its size was fixed. A row's tag is the control's object name.
void TestMainWindow::defaultSizeKeepsEveryPixel_data()
{
    // Each row's tag is the object name looked up by the test. The rectangle is x, y, width,
    // height at the 660 x 466 default size.
    QTest::addColumn<QRect>("rect");
    QTest::newRow("1031") << QRect(140, 23, 124, 23);
    QTest::newRow("1032") << QRect(341, 23, 65, 23);
    QTest::newRow("1033") << QRect(432, 23, 88, 23); // Co&nnect
    QTest::newRow("1000") << QRect(140, 72, 95, 23);
    QTest::newRow("1003") << QRect(140, 96, 95, 23);
    QTest::newRow("1001") << QRect(140, 119, 95, 23);
    QTest::newRow("1002") << QRect(140, 143, 95, 23);
    QTest::newRow("1006") << QRect(140, 167, 95, 23);
    QTest::newRow("1016") << QRect(140, 192, 95, 23);
    QTest::newRow("1015") << QRect(140, 216, 95, 23);
    QTest::newRow("1008") << QRect(369, 72, 95, 23);
    QTest::newRow("1009") << QRect(369, 96, 95, 23);
    QTest::newRow("1010") << QRect(369, 120, 95, 23);
    QTest::newRow("1007") << QRect(369, 143, 95, 23);
    QTest::newRow("1017") << QRect(369, 167, 95, 23);
    QTest::newRow("1020") << QRect(369, 192, 95, 23);
    QTest::newRow("1040") << QRect(369, 216, 95, 23);
    QTest::newRow("1037") << QRect(240, 72, 56, 23);  // &Codes
    QTest::newRow("1038") << QRect(469, 72, 56, 23);  // &Codes
    QTest::newRow("1012") << QRect(30, 268, 84, 16);  // Economy
    QTest::newRow("1018") << QRect(30, 284, 84, 16);  // Business
    QTest::newRow("1019") << QRect(30, 301, 84, 16);  // First
    QTest::newRow("1013") << QRect(152, 275, 84, 16); // Oneway
    QTest::newRow("1014") << QRect(152, 289, 84, 16); // RoundTrip
    QTest::newRow("1021") << QRect(254, 268, 95, 16); // &Normal
    QTest::newRow("1022") << QRect(254, 283, 95, 16); // &Youth
    QTest::newRow("1023") << QRect(254, 297, 95, 16); // &Senior
    QTest::newRow("1024") << QRect(359, 268, 68, 16); // &Partner
    QTest::newRow("1025") << QRect(359, 283, 68, 16); // Et&hnic
    QTest::newRow("1026") << QRect(359, 297, 58, 16); // A&gent
    QTest::newRow("1050") << QRect(457, 284, 49, 23);
    QTest::newRow("1046") << QRect(14, 432, 506, 23);
    QTest::newRow("1004") << QRect(546, 11, 102, 23);  // Flight &query
    QTest::newRow("1011") << QRect(546, 37, 102, 23);  // &Charter query
    QTest::newRow("1043") << QRect(546, 63, 102, 23);  // &Close Conn.
    QTest::newRow("1027") << QRect(546, 89, 102, 23);  // &Next
    QTest::newRow("1028") << QRect(546, 115, 102, 23); // &Previous
    QTest::newRow("1029") << QRect(546, 141, 102, 23); // Get &tariff
    QTest::newRow("1036") << QRect(546, 167, 102, 23); // Re&marks
    QTest::newRow("1039") << QRect(546, 193, 102, 23); // A&vailability
    QTest::newRow("1042") << QRect(546, 219, 102, 23); // E-Mail Booking
    QTest::newRow("1044") << QRect(546, 245, 102, 23); // &Booking
    QTest::newRow("1045") << QRect(546, 271, 102, 23); // Cancel Booking
    QTest::newRow("1051") << QRect(546, 387, 102, 23);
    QTest::newRow("1052") << QRect(546, 354, 102, 18);    // Special test
    QTest::newRow("1047") << QRect(546, 432, 102, 21);    // Send Message
    QTest::newRow("static1") << QRect(30, 28, 102, 13);   // Server IP-address:
    QTest::newRow("static2") << QRect(268, 28, 72, 13);   // Server port:
    QTest::newRow("static3") << QRect(37, 75, 102, 13);   // Departure airport:
    QTest::newRow("static4") << QRect(19, 122, 119, 13);  // OJ departure airport:
    QTest::newRow("static5") << QRect(39, 146, 96, 13);   // OJ arrival airport:
    QTest::newRow("static6") << QRect(37, 99, 102, 13);   // Arrival airport:
    QTest::newRow("static7") << QRect(39, 171, 102, 13);  // Departure day:
    QTest::newRow("static8") << QRect(39, 219, 102, 13);  // Tolerance:
    QTest::newRow("static9") << QRect(39, 197, 102, 13);  // RT departure day:
    QTest::newRow("static10") << QRect(308, 75, 58, 13);  // Airline 1:
    QTest::newRow("static11") << QRect(308, 99, 58, 13);  // Airline 2:
    QTest::newRow("static12") << QRect(308, 124, 58, 13); // Airline 3:
    QTest::newRow("static13") << QRect(308, 148, 58, 13); // Stops 1:
    QTest::newRow("static14") << QRect(308, 171, 58, 13); // Stops 2:
    QTest::newRow("static15") << QRect(308, 195, 58, 13); // Stops 3:
    QTest::newRow("1005") << QRect(12, 327, 522, 83);
    QTest::newRow("1034") << QRect(12, 411, 254, 16);      // Request recordsets only
    QTest::newRow("1035") << QRect(273, 411, 245, 16);     // &Get tariffs on block
    QTest::newRow("1030") << QRect(415, 400, 233, 16);     // Alle 2 Sekunden autom. 1 Abfrage
    QTest::newRow("static16") << QRect(12, 55, 522, 192);  // Flight query
    QTest::newRow("static17") << QRect(243, 250, 191, 70); // Tarifftype
    QTest::newRow("static18") << QRect(135, 250, 105, 70); // Roundtrip?
    QTest::newRow("static19") << QRect(12, 250, 114, 70);  // Cabinclass
    QTest::newRow("static20") << QRect(12, 5, 522, 49);    // Settings
    QTest::newRow("static21") << QRect(306, 221, 58, 13);  // Supplier:
    QTest::newRow("static22") << QRect(439, 250, 95, 70);  // Currency
    QTest::newRow("static23") << QRect(546, 374, 95, 13);  // Use CRS:
    QTest::newRow("1057") << QRect(520, 432, 16, 21);
    QTest::newRow("1048") << QRect(546, 297, 102, 23); // Available Fares
    QTest::newRow("1059") << QRect(546, 328, 102, 23);
}

void TestMainWindow::defaultSizeKeepsEveryPixel()
{
    QFETCH(QRect, rect);
    // The data tag doubles as the object name. Only direct children of the window are searched.
    auto *w = m_dlg->findChild<QWidget *>(QTest::currentDataTag(), Qt::FindDirectChildrenOnly);
    QVERIFY(w);
    QCOMPARE(m_dlg->size(), kDefaultSize);
    // The minimum size equals the default. That is why the later request for 300 x 200 ends at 660
    // x 466.
    QCOMPARE(m_dlg->minimumSize(), kDefaultSize);
    QCOMPARE(w->geometry(), rect);
    // Grown, then asked for less than the smallest size: back where it was.
    m_dlg->resize(1200, 900);
    // QTRY waits because the window system may apply a resize only after events have run.
    QTRY_COMPARE(m_dlg->size(), QSize(1200, 900));
    m_dlg->resize(300, 200);
    QTRY_COMPARE(m_dlg->size(), kDefaultSize);
    // After growing to 1200 x 900 and shrinking back, each control must land on exactly the same
    // rectangle, so the layout keeps no drift from the round trip.
    QCOMPARE(w->geometry(), rect);
}

namespace {
// The edges of a control that move with the window's right or bottom edge.
enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
} // namespace

// The rows partition the table. rest starts with every object name, and each name listed in a
// moving group is removed from it. QVERIFY on removeOne fails if a name is listed twice or does
// not exist. The remainder becomes the last row with no moving edges. tags is indexed in step with
// moving, six entries each.
void TestMainWindow::largerWindowGivesTheListTheRoom_data()
{
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<int>("edges");
    const QList<std::pair<QStringList, int>> moving{
        {{"1005"}, Right | Bottom},
        {{"1046"}, Top | Right | Bottom},
        {{"1057", "1047"}, Left | Top | Right | Bottom},
        {{"1034", "1035", "1030"}, Top | Bottom},
        {{"1004", "1011", "1043", "1027", "1028", "1029", "1036", "1039", "1042", "1044", "1045",
          "1048"},
         Left | Right},
        {{"1059", "1052", "static23", "1051"}, Left | Right},
    };
    const char *tags[] = {"result list grows both ways",
                          "message field widens at the bottom",
                          "history spin and Send Message at the bottom right",
                          "result mode at the bottom",
                          "button column at the right",
                          "elapsed, Special test, Use CRS: and its field at the right"};
    QStringList rest;
    int statics = 0;
    for (const ControlSpec &spec : MainWindowControls())
        rest << ObjectName(spec, statics);
    for (qsizetype i = 0; i < moving.size(); ++i) {
        QTest::newRow(tags[i]) << moving[i].first << moving[i].second;
        for (const QString &name : moving[i].first)
            QVERIFY(rest.removeOne(name));
    }
    QTest::newRow("the form keeps its place") << rest << 0;
}

// Each flagged edge of a control's rectangle shifts by the growth, which is 1200 x 900 minus 660 x
// 466 = (540, 434). For example, the result list (12, 327, 522, 83) with Right | Bottom becomes
// (12, 327, 1062, 517). Left | Right moves the button column 540 px right at its width. Top |
// Bottom moves the mode radios 434 px down at their height.
void TestMainWindow::largerWindowGivesTheListTheRoom()
{
    QFETCH(QStringList, controls);
    QFETCH(int, edges);
    QList<QRect> before;
    for (const QString &name : controls)
        before << m_dlg->findChild<QWidget *>(name)->geometry();
    const QSize growth = QSize(1200, 900) - kDefaultSize;
    m_dlg->resize(1200, 900);
    QTRY_COMPARE(m_dlg->size(), QSize(1200, 900));
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect expected = before[i].adjusted(
            edges & Left ? growth.width() : 0, edges & Top ? growth.height() : 0,
            edges & Right ? growth.width() : 0, edges & Bottom ? growth.height() : 0);
        QVERIFY2(m_dlg->findChild<QWidget *>(controls[i])->geometry() == expected,
                 qPrintable(controls[i]));
    }
}

void TestMainWindow::maximisedListFillsTheScreen()
{
    QVERIFY(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QRect list = m_dlg->m_listResults->geometry();
    const QRect send = m_dlg->control(Ctrl::SendMessage)->geometry();
    m_dlg->showMaximized();
    const QRect screen = m_dlg->screen()->availableGeometry();
    // The frame, title bar included, must cover the screen's available area. QTRY waits for the
    // asynchronous maximise.
    QTRY_COMPARE(m_dlg->frameGeometry(), screen);
    // Growth is taken from the client size actually reached, so the check holds on any screen
    // larger than the default size.
    const QSize growth = m_dlg->size() - kDefaultSize;
    QVERIFY(growth.width() > 0 && growth.height() > 0);
    QCOMPARE(m_dlg->m_listResults->geometry(),
             list.adjusted(0, 0, growth.width(), growth.height()));
    QCOMPARE(m_dlg->control(Ctrl::SendMessage)->geometry(),
             send.translated(growth.width(), growth.height()));
    m_dlg->showNormal();
    // Leaving the maximised state must give back the default size and the list's original
    // rectangle.
    QTRY_COMPARE(m_dlg->size(), kDefaultSize);
    QCOMPARE(m_dlg->m_listResults->geometry(), list);
}

void TestMainWindow::editsRefuseForeignCharactersAndUpperCase()
{
    auto *departure = m_dlg->control<CFormEdit>(Ctrl::Departure);
    departure->clear();
    departure->setFocus();
    // Typed letters are upper-cased as they arrive, so "fr" shows as "FR".
    QTest::keyClicks(departure, QStringLiteral("fr"));
    for (const QString &c : {QStringLiteral("ä"), QStringLiteral("ß")})
        QTest::sendKeyEvent(QTest::Click, departure, Qt::Key_unknown, c, Qt::NoModifier);
    // "ä" becomes "Ä" while "ß" stays as typed, one character, so the text is four characters
    // long.
    QCOMPARE(departure->text(), QStringLiteral("FRÄß"));
    departure->insert(QStringLiteral("\u4e2d")); // outside Windows-1252: refused, not replaced
    QCOMPARE(departure->text(), QStringLiteral("FRÄß"));
    auto *tolerance = m_dlg->control<CFormEdit>(Ctrl::Tolerance);
    tolerance->setFocus();
    // Letters typed into the tolerance field are refused and digits kept: "1a2" leaves "12".
    QTest::keyClicks(tolerance, QStringLiteral("1a2"));
    QCOMPARE(tolerance->text(), QStringLiteral("12"));
    m_dlg->m_strMessage = "##getfare~x~~";
    // The message field also upper-cases text the program places through UpdateData(false), not
    // just typing.
    m_dlg->UpdateData(false);
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->text(), QStringLiteral("##GETFARE~X~~"));
    m_dlg->m_strDepDate = "abc";
    m_dlg->UpdateData(false);
    // The date field keeps lower case exactly as placed.
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::DepDate)->text(), QStringLiteral("abc"));
}

// Refused rows expect the port to stay at its earlier value of 7000. Surrounding blanks and a tab
// are tolerated. A sign, a letter or an inner blank is refused. The whole 32-bit unsigned range is
// accepted, and one past it is refused.
void TestMainWindow::portRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<quint32>("port");
    QTest::newRow("plain") << "8080" << true << 8080u;
    QTest::newRow("blanks around") << " 8080 " << true << 8080u;
    QTest::newRow("tab before") << "\t7000" << true << 7000u;
    QTest::newRow("empty") << "" << false << 7000u;
    QTest::newRow("blank only") << "  " << false << 7000u;
    QTest::newRow("negative") << "-5" << false << 7000u;
    QTest::newRow("trailing letter") << "80a" << false << 7000u;
    QTest::newRow("inner blank") << "80 80" << false << 7000u;
    QTest::newRow("32-bit max") << "4294967295" << true << 4294967295u;
    QTest::newRow("beyond 32 bits") << "4294967296" << false << 7000u;
}

// The record holds OLD and old while the controls hold new text. UpdateData(true) reports whether
// the exchange was accepted. The server IP is read before the port, so it updates even when the
// port is refused. The supplier is read after the port, so on refusal it keeps OLD.
void TestMainWindow::portRule()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(quint32, port);
    m_dlg->m_strSupplier = "OLD";
    m_dlg->m_strServerIP = "old";
    m_dlg->control<CFormEdit>(Ctrl::ServerIP)->setText(QStringLiteral("10.0.0.1"));
    m_dlg->control<CFormEdit>(Ctrl::Supplier)->setText(QStringLiteral("NEW"));
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(text);
    QCOMPARE(m_dlg->UpdateData(true), accepted);
    QCOMPARE(m_dlg->m_nServerPort, port);
    QCOMPARE(m_dlg->m_strServerIP, QByteArray("10.0.0.1")); // bound before the port
    QCOMPARE(m_dlg->m_strSupplier, accepted ? QByteArray("NEW") : QByteArray("OLD"));
    if (accepted) {
        QVERIFY(m_notes->messages.isEmpty());
    } else {
        QCOMPARE(m_notes->messages, QStringList{"Geben Sie bitte eine positive ganze Zahl ein."});
        // On refusal, focus returns to the port field with its whole text selected. QTRY allows
        // for focus moving through the event queue.
        QTRY_COMPARE(QApplication::focusWidget(), m_dlg->control(Ctrl::ServerPort));
        QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::ServerPort)->selectedText(), text);
    }
}

// Trip type 5 and result mode -1 match no radio, so none is checked. Flags such as 7 and -1 leave
// the box unchecked and are written back to the record as 0.
void TestMainWindow::radioWithNoButtonAndOddFlags()
{
    m_dlg->m_nTripType = 5;
    m_dlg->m_nResultMode = -1;
    m_dlg->m_bBusiness = 7;
    m_dlg->m_bFirst = -1;
    m_dlg->UpdateData(false);
    QVERIFY(!m_dlg->control<QRadioButton>(Ctrl::Oneway)->isChecked());
    QVERIFY(!m_dlg->control<QRadioButton>(Ctrl::RoundTrip)->isChecked());
    QVERIFY(!m_dlg->control<QCheckBox>(Ctrl::Business)->isChecked());
    QCOMPARE(m_dlg->m_bBusiness, 0);
    QCOMPARE(m_dlg->m_bFirst, 0);
    QVERIFY(m_dlg->UpdateData(true));
    // With no radio of a group checked, reading back gives -1 for that group.
    QCOMPARE(m_dlg->m_nTripType, -1);
    QCOMPARE(m_dlg->m_nResultMode, -1);
    m_dlg->m_nTripType = 0;
    m_dlg->UpdateData(false);
    QVERIFY(m_dlg->control<QRadioButton>(Ctrl::Oneway)->isChecked());
    // Oneway stands for 0 and RoundTrip for 1. Clicking RoundTrip unchecks Oneway because both
    // share one group, and the read-back gives 1.
    QTest::mouseClick(m_dlg->control(Ctrl::RoundTrip), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!m_dlg->control<QRadioButton>(Ctrl::Oneway)->isChecked());
    m_dlg->UpdateData(true);
    QCOMPARE(m_dlg->m_nTripType, 1);
}

void TestMainWindow::savedCopiesFollowEveryExchange()
{
    m_dlg->control<CFormEdit>(Ctrl::Departure)->setText(QStringLiteral("MUC"));
    m_dlg->control<CFormEdit>(Ctrl::ServerIP)->setText(QStringLiteral("10.1.1.1"));
    m_dlg->UpdateData(true);
    QCOMPARE(m_saved.m_strSavedDeparture, QByteArray("MUC"));
    QCOMPARE(m_saved.m_strSavedServerIP, QByteArray("127.0.0.1")); // only a connect stores it
    m_dlg->m_strArrival = "LAX";
    m_dlg->m_strDepDate = "01012027";
    m_dlg->UpdateData(false);
    QCOMPARE(m_saved.m_strSavedArrival, QByteArray("LAX"));
    QCOMPARE(m_saved.m_strSavedDepDate, QByteArray("01012027"));
    // A refused port stops the exchange before the saved copies are refreshed.
    m_dlg->control<CFormEdit>(Ctrl::Departure)->setText(QStringLiteral("BER"));
    m_dlg->control<CFormEdit>(Ctrl::ServerPort)->setText(QStringLiteral("x"));
    QVERIFY(!m_dlg->UpdateData(true));
    // The record already holds BER, read before the port. The saved copy still holds MUC because
    // the refresh never ran.
    QCOMPARE(m_dlg->m_strDeparture, QByteArray("BER"));
    QCOMPARE(m_saved.m_strSavedDeparture, QByteArray("MUC"));
}

// Mode 0 is recordsets only, 1 is tariffs on block and -1 is neither. Next and Previous are
// enabled only in block mode, with two or more lines or a single line ending in "-5". "-5" alone
// counts. "4711-2", "5" and an empty line do not.
void TestMainWindow::navigationButtons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("recordsets, two lines") << 0 << QByteArrayList{"A", "B"} << false;
    QTest::newRow("recordsets, -5") << 0 << QByteArrayList{"X-5"} << false;
    QTest::newRow("block, empty") << 1 << QByteArrayList{} << false;
    QTest::newRow("block, two lines") << 1 << QByteArrayList{"A", "B"} << true;
    QTest::newRow("block, one line -5") << 1 << QByteArrayList{"4711-5"} << true;
    QTest::newRow("block, exactly -5") << 1 << QByteArrayList{"-5"} << true;
    QTest::newRow("block, one line") << 1 << QByteArrayList{"4711-2"} << false;
    QTest::newRow("block, one character") << 1 << QByteArrayList{"5"} << false;
    QTest::newRow("block, empty line") << 1 << QByteArrayList{""} << false;
    QTest::newRow("none selected") << -1 << QByteArrayList{"A", "B"} << false;
}

void TestMainWindow::navigationButtons()
{
    QFETCH(int, mode);
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, enabled);
    m_dlg->m_nResultMode = mode;
    // Sets the mode radios from the record before the lines are added and the buttons evaluated.
    m_dlg->UpdateData(false);
    for (const QByteArray &line : lines)
        m_dlg->m_listResults->addLine(line);
    // Called directly because adding lines does not evaluate the buttons here. Next and Previous
    // always share one state.
    m_dlg->UpdateNavigationButtons();
    QCOMPARE(m_dlg->control(Ctrl::Next)->isEnabled(), enabled);
    QCOMPARE(m_dlg->control(Ctrl::Previous)->isEnabled(), enabled);
}

// A click on a mode radio re-evaluates the buttons. setChecked without a click does not, so Next
// stays disabled until the selection change below triggers a new evaluation. That selection
// addresses row 1, so both lines must be in the list's model first.
void TestMainWindow::navigationFollowsSelectionAndMode()
{
    m_dlg->m_listResults->addLine("A");
    m_dlg->m_listResults->addLine("B");
    m_dlg->m_listResults->flushAndUpdate();
    QTest::mouseClick(m_dlg->control(Ctrl::TariffsOnBlock), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(m_dlg->control(Ctrl::Next)->isEnabled());
    QTest::mouseClick(m_dlg->control(Ctrl::RecordsetsOnly), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!m_dlg->control(Ctrl::Next)->isEnabled());
    m_dlg->control<QRadioButton>(Ctrl::TariffsOnBlock)
        ->setChecked(true); // no click: no re-evaluation
    QVERIFY(!m_dlg->control(Ctrl::Next)->isEnabled());
    m_dlg->m_listResults->setCurrentIndex(m_dlg->m_listResults->model()->index(1, 0));
    QVERIFY(m_dlg->control(Ctrl::Next)->isEnabled());
}

void TestMainWindow::doubleClickAppendsLine()
{
    m_dlg->m_listResults->addLine("FILEKEY=AB12");
    m_dlg->m_listResults->addLine("4711-2");
    m_dlg->m_listResults->flushAndUpdate();
    m_dlg->control<CFormEdit>(Ctrl::Message)->setText(QStringLiteral("X"));
    auto *view = m_dlg->m_listResults;
    const QRect second = view->visualRect(view->model()->index(1, 0));
    // Each round appends the line once, however many press and release events it contains. Two
    // rounds give "X" + "4711-2" + "4711-2".
    for (int i = 0; i < 2; ++i) { // press, release, then the double-click of a real mouse
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center(), 1000);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, second.center());
    }
    QCOMPARE(m_dlg->m_strMessage, QByteArray("X4711-24711-2"));
    QCOMPARE(m_dlg->control<CFormEdit>(Ctrl::Message)->text(), QStringLiteral("X4711-24711-2"));
}

// The rows probe both sides of a band of codes that opens the about box: 16 and 31 open it, 15 and
// 32 do not. The close command must not open it either.
void TestMainWindow::systemCommands_data()
{
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<bool>("about");
    QTest::newRow("16") << 16u << true;
    QTest::newRow("23") << 23u << true;
    QTest::newRow("31") << 31u << true;
    QTest::newRow("15") << 15u << false;
    QTest::newRow("32") << 32u << false;
    QTest::newRow("SC_CLOSE") << 0xF060u << false;
}

// The about box runs modally and would block the slot. A zero-delay timer is therefore queued
// first. It fires inside the modal loop, finds the box as the active modal widget, records that it
// opened and accepts it. For codes that open nothing, the timer fires during processEvents, finds
// no about box and leaves opened false.
void TestMainWindow::systemCommands()
{
    QFETCH(unsigned, code);
    QFETCH(bool, about);
    bool opened = false;
    QTimer::singleShot(0, this, [&opened] {
        if (auto *box = qobject_cast<CAboutDlg *>(QApplication::activeModalWidget())) {
            opened = true;
            box->accept();
        }
    });
    m_dlg->OnSysCommand(code);
    QCoreApplication::processEvents();
    QCOMPARE(opened, about);
}

void TestMainWindow::aboutBoxTexts()
{
    // Copies the window's form record so the check at the end can show the about box changed none
    // of it.
    const QueryForm before = *m_dlg;
    // Two rounds check that a second box, built after the first was closed, shows the same texts
    // and closes the same way.
    for (int round = 0; round < 2; ++round) {
        CAboutDlg about(m_dlg.get());
        about.show();
        QCOMPARE(about.windowTitle(), QStringLiteral("Info über Fareprobe"));
        QStringList texts;
        for (QLabel *label : about.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Fareprobe, Version 1.0")));
        QVERIFY(texts.contains(QStringLiteral("Version 1.0.0.2")));
        QVERIFY(!about.findChild<QLabel *>(QStringLiteral("icon"))->pixmap().isNull());
        // The OK button is found by the object name "1", the same numeric naming the main window
        // uses.
        auto *ok = about.findChild<QPushButton *>(QStringLiteral("1"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
    QCOMPARE(m_dlg->m_strDeparture, before.m_strDeparture);
    QCOMPARE(m_dlg->m_nServerPort, before.m_nServerPort);
}

void TestMainWindow::messageFieldTakesTypingUpToItsLimit_data()
{
    // 1024 * 1024 = 1048576 characters, the number the refusal message quotes.
    constexpr qsizetype limit = 1024 * 1024; // the documented bound
    QTest::addColumn<QByteArray>("held");    // placed by the program
    QTest::addColumn<qsizetype>("paste");    // characters pasted at the end
    QTest::addColumn<bool>("refused");
    // "X" plus 1048575 pasted characters reaches the limit exactly and is accepted. Pasting
    // 1048576 makes it one over, and the whole paste is refused. Text the program places at twice
    // the limit is kept whole, because the limit applies only to what the operator enters.
    QTest::newRow("paste up to the limit") << QByteArray("X") << limit - 1 << false;
    QTest::newRow("paste beyond the limit") << QByteArray("X") << limit << true;
    QTest::newRow("stored text beyond the limit stays whole")
        << QByteArray(2 * limit, 'M') << qsizetype(0) << false;
}

void TestMainWindow::messageFieldTakesTypingUpToItsLimit()
{
    QFETCH(QByteArray, held);
    QFETCH(qsizetype, paste);
    QFETCH(bool, refused);
    m_dlg->m_aMessageHistory.append(held);
    m_dlg->m_strMessage = held;
    m_dlg->UpdateData(false);
    auto *field = m_dlg->control<CFormEdit>(Ctrl::Message);
    field->setFocus();
    // Moves the cursor to the end without selecting, so the paste appends instead of replacing.
    field->end(false);
    if (paste > 0) {
        QGuiApplication::clipboard()->setText(QString(paste, u'a'));
        QTest::keySequence(field, QKeySequence::Paste);
    }
    // The pasted lower-case "a" arrives as "A" through the upper-case field.
    const QByteArray expected = refused ? held : held + QByteArray(paste, 'A');
    QCOMPARE(field->text().size(), expected.size());
    QVERIFY(field->wireText() == expected);
    if (refused) {
        // QTRY allows for the note being posted after the paste returns.
        QTRY_COMPARE(m_notes->messages,
                     QStringList(QStringLiteral("Der Text ist zu lang: dieses Feld nimmt "
                                                "höchstens 1048576 Zeichen an.")));
    } else {
        // Lets any queued note arrive before the check that none was given.
        QCoreApplication::processEvents();
        QVERIFY(m_notes->messages.isEmpty());
    }
    // The history and the store keep what the program placed, whole.
    m_dlg->reject();
    QVERIFY(m_dlg->m_aMessageHistory.last() == held);
    const QString stored = QSettings(m_settings->path(), QSettings::IniFormat)
                               .value(QStringLiteral("ServerSettings/Message9"))
                               .toString();
    QCOMPARE(stored.size(), held.size());
}

// Generates main, which creates the application and runs every slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
