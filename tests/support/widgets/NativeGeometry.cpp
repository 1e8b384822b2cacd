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

void overwriteNativeGeometry(QWindow& window, const QRect& device)
{
    if (QPlatformWindow* platform = window.handle()) {
        platform->QPlatformWindow::setGeometry(device);
    }
}

} // namespace tavlen::test
