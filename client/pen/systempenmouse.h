#pragma once

#include "penmouse.h"

// The desktop's own mouse: on an X display the cursor is warped by a request that is not waited
// for, and the button events come from the X server as if the pointer device had sent them.
// Without an X display the cursor moves as the framework moves it and the buttons do nothing.
class SystemPenMouse : public PenMouse
{
public:
    void moveCursor(const QPoint &screenPoint) override;
    QPoint cursorPosition() const override;
    void pressLeftButton() override;
    void releaseLeftButton() override;
};
