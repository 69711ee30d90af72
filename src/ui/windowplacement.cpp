/*
 * Keeps the main window's place between runs: PlacementOf reads its normal rectangle and maximised
 * flag, and RestorePlacement puts them back after FitOnScreen clamps the rectangle to a screen.
 */
#include "ui/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect FitOnScreen(const QRect &stored, const QRect &available, QSize minimum)
{
    // Size first, bounded by the area and then raised to minimum, so minimum wins when it exceeds
    // the area.
    QRect fitted(stored.topLeft(), stored.size().boundedTo(available.size()).expandedTo(minimum));
    // Right and bottom are pulled in before left and top, so the top-left corner stays visible
    // when the size cannot fit; 700 x 500 at (5000, 3000) in an 800 x 800 area ends at (100, 300).
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    return fitted;
}

void RestorePlacement(QWidget *window, const WindowPlacement &placement)
{
    if (!placement.normal.isEmpty()) {
        QScreen *screen = QGuiApplication::screenAt(placement.normal.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            window->setGeometry(
                FitOnScreen(placement.normal, screen->availableGeometry(), window->minimumSize()));
    }
    // After the geometry: a window remembers the geometry it had when it was
    // maximised and returns to it.
    if (placement.maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

WindowPlacement PlacementOf(const QWidget *window)
{
    return {window->normalGeometry(), window->isMaximized()};
}
