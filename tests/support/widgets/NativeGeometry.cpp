/*
 * Reads geometry from the platform objects behind Qt's windows and screens, and so around Qt's
 * scaling; a window without such an object gives empty values.
 */
#include "NativeGeometry.h"

#include <QScreen>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

namespace tavlen::test {

QRect nativeGeometry(const QWindow& window)
{
    return window.handle() ? window.handle()->geometry() : QRect();
}

QRect nativeAvailableGeometry(const QScreen& screen)
{
    return screen.handle()->availableGeometry();
}

QMargins nativeFrameMargins(const QWindow& window)
{
    return window.handle() ? window.handle()->frameMargins() : QMargins();
}

bool NativeSizeHints::onSteps(QSize device) const
{
    // With base 10 and increment 5, a width of 25 fits (15 % 5 is 0) and 27 does not. No increment
    // may be 0, which nativeSizeHints ensures by raising it to 1.
    return (device.width() - base.width()) % increment.width() == 0 &&
           (device.height() - base.height()) % increment.height() == 0;
}

NativeSizeHints nativeSizeHints(const QWindow& window)
{
    const QPlatformWindow* platform = window.handle();
    if (!platform) {
        return {{}, {}, {}, {1, 1}};
    }
    return {platform->windowMinimumSize(),
            platform->windowMaximumSize(),
            platform->windowBaseSize(),
            platform->windowSizeIncrement().expandedTo(QSize(1, 1))};
}

void overwriteNativeGeometry(QWindow& window, const QRect& device)
{
    if (QPlatformWindow* platform = window.handle()) {
        // The qualified name bypasses the platform's override, so only the rectangle stored in the
        // base class changes.
        platform->QPlatformWindow::setGeometry(device);
    }
}

} // namespace tavlen::test
