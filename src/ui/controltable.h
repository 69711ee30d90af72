#pragma once

// Windows described as tables of controls in dialog units: a horizontal unit
// is a quarter of the dialog font's average character width, a vertical unit
// an eighth of its height. Creation order is table order, which gives the tab
// order.

#include <QFont>
#include <QRect>
#include <span>
#include <vector>

class QWidget;

// clang-format off
enum class ControlKind { Edit, Button, DefaultButton, CheckBox, Radio, Label, GroupBox, ListBox, Spin };
// clang-format on

enum ControlStyle : unsigned {
    kPlain = 0,
    kUpperCase = 1u << 0,
    kDigitsOnly = 1u << 1,
    kHidden = 1u << 2,
    kGroupStart = 1u << 3,
};

// Which window edges a control follows when its window is larger than the
// table size. Following an edge moves the control with it; growing with it
// moves only the control's own right or bottom edge.
enum ControlAnchor : unsigned {
    kStay = 0,
    kFollowRight = 1u << 0,
    kFollowBottom = 1u << 1,
    kGrowRight = 1u << 2,
    kGrowDown = 1u << 3,
};

struct ControlSpec
{
    int id; // -1 for labels and group boxes
    ControlKind kind;
    const char *text; // UTF-8
    int x, y, cx, cy;
    unsigned style = kPlain;
    unsigned anchor = kStay;
};

// The font all windows of the program use.
QFont DialogFont();

// The classic style the layouts were drawn for: group box titles sit in
// the frame line. Left alone when the user chose a style himself.
void UseClassicStyle();

class DialogUnits
{
public:
    explicit DialogUnits(const QFont &font);
    QRect toPixels(int x, int y, int cx, int cy) const;
    int px(int duX) const;
    int py(int duY) const;

private:
    double m_baseX;
    double m_baseY;
};

// Where a control that has the rectangle atTableSize in a window of the table
// size goes when the window is larger by growth.
QRect AnchoredRect(const QRect &atTableSize, QSize growth, unsigned anchor);

// The controls that move or grow with their window, each with its rectangle
// at the table size.
struct AnchoredControl
{
    QWidget *control;
    QRect atTableSize;
    unsigned anchor;
};
using AnchoredControls = std::vector<AnchoredControl>;

// Places the controls for a window that is larger than its table size by
// growth.
void PlaceAnchoredControls(const AnchoredControls &controls, QSize growth);

// Creates the table's controls as children of the window, each with its id as
// object name (labels and group boxes get "static<n>"), and gives the window
// the table size, fixed. Returns the controls that follow an edge, for a
// window that is then allowed to grow.
AnchoredControls BuildControls(QWidget *window, std::span<const ControlSpec> table, int cx, int cy);
