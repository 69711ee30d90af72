/*
 * Draws the result list as rows of one height over ResultListModel, so positions come from
 * arithmetic rather than item layout. The vertical scroll bar counts rows, not pixels, so rowAt,
 * visualRect and verticalOffset multiply or divide by rowHeight; the horizontal bar counts pixels
 * up to contentWidth. The model reports rows only after a flush, so rowCount here is the shown
 * count, while count() and text() reach every stored line. Focus-in hides its own current-row
 * change through m_bTakingFocus, and resizes and inserted rows recompute the scroll ranges.
 */
#include "ui/resultlist.h"

#include "ui/resultlistmodel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

namespace {
// Left inset of each row's text in pixels; contentWidth adds it on both sides.
constexpr int kTextMargin = 2;
} // namespace

CResultList::CResultList(QWidget *parent)
    : QAbstractItemView(parent), m_model(new ResultListModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The signal carries no index; handlers read currentLine instead.
    connect(this, &QAbstractItemView::doubleClicked, this, &CResultList::lineDoubleClicked);
    // Current and selection changes feed one signal; a current change made while taking the focus
    // is dropped.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_bTakingFocus)
            emit selectionOrCurrentChanged();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CResultList::selectionOrCurrentChanged);
}

void CResultList::addLine(QByteArrayView line)
{
    m_model->appendLine(line);
}

void CResultList::adoptLine(HeapBytes bytes, qsizetype size)
{
    m_model->adoptLine(std::move(bytes), size);
}

void CResultList::resetContent()
{
    m_model->clear();
    // Both bars go back to the start so a new result shows from its first line and column.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

qsizetype CResultList::count() const
{
    return m_model->lineCount();
}

QByteArray CResultList::text(qsizetype i) const
{
    return m_model->lineText(i);
}

qsizetype CResultList::currentLine() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : 0;
}

void CResultList::flushAndUpdate()
{
    m_model->flush();
    // The flush comes first so rowCount includes every stored line; repaint paints at once instead
    // of queueing an update.
    viewport()->repaint();
}

int CResultList::rowHeight() const
{
    // Every row uses this height: the font height plus two pixels.
    return fontMetrics().height() + 2;
}

int CResultList::visibleRows() const
{
    // At least one row, so page steps and the scroll range stay usable in a viewport shorter than
    // a row; a 10-pixel viewport with 16-pixel rows gives 1.
    return std::max(1, viewport()->height() / rowHeight());
}

int CResultList::contentWidth() const
{
    // Capped at kMaxShownChars plus one for the ellipsis, as DisplayText shows no more; a
    // 50,000-byte line counts as 10,001 average-width characters.
    const qsizetype chars = std::min(m_model->longestLine(), ResultListModel::kMaxShownChars + 1);
    return int(chars) * fontMetrics().averageCharWidth() + 2 * kTextMargin;
}

int CResultList::rowAt(int y) const
{
    // The bar's value is the first visible row: with rows 18 pixels high, y 40 and value 100, the
    // row is 102.
    return y / rowHeight() + verticalScrollBar()->value();
}

int CResultList::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int CResultList::verticalOffset() const
{
    // Qt expects pixels, so the row-counting bar value is multiplied by the row height.
    return verticalScrollBar()->value() * rowHeight();
}

QModelIndex CResultList::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    // Negative y is excluded explicitly because integer division truncates toward zero: y = -5
    // would otherwise land on the first visible row.
    return point.y() >= 0 && row < m_model->rowCount() ? m_model->index(row, 0) : QModelIndex();
}

QRect CResultList::visualRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    // Rows above or below the viewport get tops outside it; the width is at least the viewport's,
    // shifted left by the horizontal offset so the highlight spans the whole row.
    const int top = (index.row() - verticalScrollBar()->value()) * rowHeight();
    return QRect(-horizontalOffset(), top, std::max(viewport()->width(), contentWidth()),
                 rowHeight());
}

void CResultList::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    QScrollBar *bar = verticalScrollBar();
    const int row = index.row();
    const int rows = visibleRows();
    // Values are in rows, and setValue clamps them to the range set in updateGeometries; for
    // PositionAtBottom, row 50 with 20 visible rows gives 31, showing rows 31 to 50.
    switch (hint) {
    case PositionAtTop:
        bar->setValue(row);
        break;
    case PositionAtBottom:
        bar->setValue(row - rows + 1);
        break;
    case PositionAtCenter:
        bar->setValue(row - rows / 2);
        break;
    case EnsureVisible:
        // Scrolls only when the row is outside the visible rows, and then by the least amount.
        if (row < bar->value())
            bar->setValue(row);
        else if (row >= bar->value() + rows)
            bar->setValue(row - rows + 1);
        break;
    }
}

QModelIndex CResultList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = m_model->rowCount();
    // An empty list has no row to move to.
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        // Without a current index, up and down land on row 0 instead of moving past it.
        row -= current.isValid() ? 1 : 0;
        break;
    case MoveDown:
    case MoveNext:
        row += current.isValid() ? 1 : 0;
        break;
    case MovePageUp:
        row -= visibleRows();
        break;
    case MovePageDown:
        row += visibleRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    default:
        break;
    }
    // The clamp keeps page moves inside the list: paging up 20 rows from row 3 gives -17, then 0.
    return m_model->index(std::clamp(row, 0, rows - 1), 0);
}

void CResultList::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // Normalized so a drag upward works; rows past the end clamp to the last row, so dragging
    // below the last line selects through it.
    const QRect r = rect.normalized();
    // A top above the viewport counts as its first visible row.
    const int first = std::clamp(rowAt(std::max(r.top(), 0)), 0, rows - 1);
    const int last = std::clamp(rowAt(std::max(r.bottom(), 0)), 0, rows - 1);
    selectionModel()->select(QItemSelection(m_model->index(first, 0), m_model->index(last, 0)),
                             command);
}

QRegion CResultList::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int top = verticalScrollBar()->value();
    // One extra row covers a partly visible bottom row; ranges are cut to the visible rows, so a
    // huge selection costs only the rectangles on screen.
    const int bottom = top + visibleRows() + 1;
    for (const QItemSelectionRange &range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region +=
                visualRect(m_model->index(first, 0)).united(visualRect(m_model->index(last, 0)));
    }
    return region;
}

void CResultList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const int height = rowHeight();
    const int first = rowAt(event->rect().top());
    // Clipped to the shown rows; with none, last is -1 and nothing is drawn.
    const int last = std::min(rowAt(event->rect().bottom()), m_model->rowCount() - 1);
    const QModelIndex current = currentIndex();
    const QPalette &pal = palette();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const QRect rect = visualRect(index);
        const bool selected = selectionModel()->isSelected(index);
        if (selected)
            painter.fillRect(rect, pal.brush(QPalette::Highlight));
        painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(kTextMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         ResultListModel::DisplayText(m_model->lineView(row)));
        // current.row() is -1 when there is no current index, so no focus frame is drawn.
        if (row == current.row() && hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            // The focus frame spans the viewport width whatever the horizontal scroll.
            option.rect = QRect(0, rect.top(), viewport()->width(), height);
            option.backgroundColor = pal.color(selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
}

void CResultList::updateGeometries()
{
    const int rows = m_model->rowCount();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(visibleRows());
    // The range is in rows: 100 rows with 20 visible gives 0 to 80, and the value 80 shows rows 80
    // to 99.
    vertical->setRange(0, std::max(0, rows - visibleRows()));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setSingleStep(fontMetrics().averageCharWidth());
    horizontal->setPageStep(viewport()->width());
    // With no shown rows the bar gets no range, even while longestLine already counts lines not
    // yet flushed.
    horizontal->setRange(0, rows == 0 ? 0 : std::max(0, contentWidth() - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

void CResultList::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // The base class knows nothing of the row arithmetic, so the scroll ranges and the viewport
    // are refreshed here.
    updateGeometries();
    viewport()->update();
}

void CResultList::focusInEvent(QFocusEvent *event)
{
    // Taking the focus marks the first line as current without the operator
    // choosing one: no change to report.
    m_bTakingFocus = true;
    // The flag brackets only the base call, so only the current-row change it makes is dropped.
    QAbstractItemView::focusInEvent(event);
    m_bTakingFocus = false;
}

void CResultList::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    // A new height changes the visible rows, so the ranges are recomputed.
    updateGeometries();
}
