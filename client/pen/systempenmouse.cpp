#include "systempenmouse.h"

#include "syntheticmouse.h"

#include <QCursor>
#include <QGuiApplication>
#include <QX11Info>

namespace {

_XDisplay *applicationDisplay()
{
    return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
}

} // namespace

void SystemPenMouse::moveCursor(const QPoint &screenPoint)
{
    // The framework's own move asks the server where the pointer is, twice, and waits for each
    // answer: on a busy machine those waits made most of a pen point's delay. The warp alone is
    // sent on the same connection as the button events, so their order holds. Screen points are
    // the server's pixels only while no screen is scaled.
    if (_XDisplay *display = applicationDisplay(); display && qGuiApp->devicePixelRatio() == 1.0) {
        syntheticmouse::movePointer(display, screenPoint.x(), screenPoint.y());
        return;
    }
    QCursor::setPos(screenPoint);
}

QPoint SystemPenMouse::cursorPosition() const
{
    return QCursor::pos();
}

void SystemPenMouse::pressLeftButton()
{
    syntheticmouse::pressLeftButton(applicationDisplay());
}

void SystemPenMouse::releaseLeftButton()
{
    syntheticmouse::releaseLeftButton(applicationDisplay());
}
