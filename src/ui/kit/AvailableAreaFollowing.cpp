/*
 * Reports through one callback the events that can change a window's free screen area.
 * followAvailableArea() creates a follower that filters the window's events; at the first show it
 * connects to the native window, and from then on it tracks whichever screen the window is on.
 */
#include "AvailableAreaFollowing.h"

#include "ScreenKeeper.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tavlen::ui {

namespace {

class AvailableAreaFollower final : public QObject
{
public:
    AvailableAreaFollower(QWidget& window, std::function<void()> changed)
        : QObject(&window)
        , m_window(window)
        , m_changed(std::move(changed))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Shows that come from the window system, such as restoring a minimised window, are passed
        // over.
        if (watched == &m_window && event->type() == QEvent::Show && !event->spontaneous()) {
            // The native window exists from the first show on, and is kept while the widget lives.
            if (!m_followsHandle && m_window.windowHandle()) {
                // Without this flag each show would add another set of connections, and one change
                // would call back several times.
                m_followsHandle = true;
                connect(m_window.windowHandle(), &QWindow::screenChanged, this, [this] {
                    // Moves to the new screen before the callback runs.
                    follow();
                    m_changed();
                });
                if (ScreenKeeper* keeper = keeperOf(m_window)) {
                    keeper->whenFrameTold(*this, [this] { m_changed(); });
                }
            }
            follow();
            m_changed();
        }
        return false;
    }

private:
    void follow()
    {
        QScreen* screen = m_window.screen();
        if (screen == m_screen) {
            return;
        }
        // Leaves the old screen first, so that only the current one reports.
        disconnect(m_areaChanges);
        m_screen = screen;
        if (screen) {
            m_areaChanges = connect(screen, &QScreen::availableGeometryChanged, this, [this] {
                // A hidden window needs no call now, as its next show makes one.
                if (m_window.isVisible()) {
                    m_changed();
                }
            });
        }
    }

    QWidget& m_window;
    std::function<void()> m_changed;
    QPointer<QScreen> m_screen; // a screen unplugged is gone
    QMetaObject::Connection m_areaChanges;
    bool m_followsHandle = false;
};

} // namespace

void followAvailableArea(QWidget& window, std::function<void()> changed)
{
    // The window owns the follower as its child and deletes it.
    new AvailableAreaFollower(window, std::move(changed));
}

} // namespace tavlen::ui
