/*
 * Sends left-button presses and releases through the X test extension and moves the pointer by
 * warping it on the default root window, flushing each request so that it leaves at once.
 */
#include "syntheticmouse.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace syntheticmouse {
namespace {

constexpr unsigned int kLeftButton = 1;

bool sendLeftButton(Display *display, bool down)
{
    if (!display)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Checked on every call: without the extension the function returns false and no button event
    // is sent.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        return false;
    const bool sent = XTestFakeButtonEvent(display, kLeftButton, down ? True : False, CurrentTime);
    // Sent now: the caller may move the pointer next through another path.
    XFlush(display);
    return sent;
}

} // namespace

bool pressLeftButton(_XDisplay *display)
{
    return sendLeftButton(display, true);
}

bool releaseLeftButton(_XDisplay *display)
{
    return sendLeftButton(display, false);
}

bool movePointer(_XDisplay *display, int x, int y)
{
    if (!display)
        return false;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XFlush(display);
    return true;
}

} // namespace syntheticmouse
