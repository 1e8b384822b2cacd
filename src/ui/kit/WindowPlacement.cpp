#include "WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <utility>

namespace tavlen::ui {

namespace {

// Until a window has been framed by the desktop its frame is unknown. This is more than desktops draw around a
// window (a title bar and thin borders), so a window placed with it before its frame is known lies wholly inside.
constexpr QMargins typicalFrame{8, 40, 8, 8};

// The frame the desktop drew around a shown window; none before it is framed. Qt can keep a frame it read while
// the desktop was still building it, smaller than the window, until the window is next configured: none either.
std::optional<QMargins> frameMarginsOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!window.isVisible() || !handle) {
        return std::nullopt;
    }
    const QMargins margins = handle->frameMargins();
    if (margins.isNull() || margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0) {
        return std::nullopt;
    }
    return margins;
}

// A window the desktop draws a frame around. A tray icon in a panel that embeds it is a frameless window of ours
// too, and Qt reads its place in the panel as its frame: hundreds of pixels at its left.
bool isFramedByTheDesktop(const QWidget& window)
{
    return window.windowType() == Qt::Window &&
           !(window.windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint));
}

bool isPlacedByTheDesktop(const QWidget& window)
{
    return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

class ScreenKeeper final : public QObject
{
public:
    ScreenKeeper(QWidget& window, std::function<QWidget*()> over)
        : QObject(&window)
        , m_window(window)
        , m_over(std::move(over))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window || m_adjusting) {
            return false;
        }
        // Moved or resized by the program while hidden (its events wait for the show): shown there instead.
        const bool isGeometry = event->type() == QEvent::Move || event->type() == QEvent::Resize;
        if (isGeometry && !m_window.isVisible() && !event->spontaneous()) {
            m_closedGeometry.reset();
            return false;
        }
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous()) {
                place();
            }
            break;
        case QEvent::Hide:
            m_settling = false;
            // Closed by the program (a minimise is the desktop's hide): where it comes back, at each close. Qt's
            // idea of a hidden window's geometry is whatever the desktop last said of it, which some desktops
            // change as they let the window go. Closed maximised or minimised, its normal geometry is kept: a
            // minimised window's own, a maximised one's from before it was maximised.
            if (!event->spontaneous()) {
                m_closedGeometry = m_window.normalGeometry();
            }
            break;
        case QEvent::Resize:
            // Grown by the program.
            if (!event->spontaneous()) {
                fit();
            } else {
                followDesktop();
            }
            break;
        case QEvent::Move:
            // The first move after the window was shown with its frame known is the desktop framing it, or the
            // first of Tavlen's own moves after Qt read the frame again: now it is placed with its real frame.
            if (m_settling && frameMarginsOf(m_window)) {
                m_settling = false;
                fit();
            } else if (event->spontaneous()) {
                followDesktop();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* overWindow() const
    {
        QWidget* over = m_over ? m_over() : (m_window.parentWidget() ? m_window.parentWidget()->window() : nullptr);
        return over && over != &m_window && over->isVisible() ? over : nullptr;
    }

    QMargins margins(const QWidget* over)
    {
        if (const auto own = frameMarginsOf(m_window)) {
            m_margins = own;
        }
        if (m_margins) {
            return *m_margins;
        }
        // Another window of Tavlen's on the same desktop is framed alike.
        if (const auto overs = over ? frameMarginsOf(*over) : std::nullopt) {
            return *overs;
        }
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other == &m_window || !isFramedByTheDesktop(*other)) {
                continue;
            }
            if (const auto others = frameMarginsOf(*other)) {
                return *others;
            }
        }
        return typicalFrame;
    }

    void followScreen(QScreen* screen)
    {
        if (screen == m_screen) {
            return;
        }
        disconnect(m_screenChanges);
        m_screen = screen;
        if (screen) {
            // After everything else that follows the area (a least size bounded by it first), and as a new episode:
            // what the desktop says of the window from now on is weighed against the new area.
            m_screenChanges = connect(
                screen,
                &QScreen::availableGeometryChanged,
                this,
                [this] {
                    m_refits = 0;
                    fit();
                },
                Qt::QueuedConnection);
        }
    }

    void place()
    {
        // Kept for this show only: a show after a hide the program did not make has nothing kept.
        const std::optional<QRect> closed = std::exchange(m_closedGeometry, std::nullopt);
        if (closed && m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            restoreNormalGeometry(*closed);
            return;
        }
        if (isPlacedByTheDesktop(m_window)) {
            return;
        }
        QWidget* over = overWindow();
        QScreen* screen = over ? over->screen() : nullptr;
        if (!screen && !m_shown) {
            screen = QGuiApplication::screenAt(QCursor::pos());
        }
        if (!screen) {
            screen = m_window.screen();
        }
        if (!screen) {
            return;
        }
        const QRect available = screen->availableGeometry();
        std::optional<QRect> centre;
        if (over) {
            centre = over->geometry().marginsAdded(frameMarginsOf(*over).value_or(typicalFrame));
        } else if (!m_shown) {
            centre = available;
        }
        const QMargins frame = margins(over);
        const QRect window = !over && closed ? *closed : m_window.geometry();
        m_refits = 0;
        apply(placedWindowRect(window.marginsAdded(frame), available, centre), available, frame, true);
        m_shown = true;
        m_settling = true;
        followScreen(screen);
    }

    // The desktop moved or resized the window. Where it puts a window, in one step or several, stays, and so does
    // where the user drags it: restored from maximised, the size can come before the move, at the maximised place,
    // and maximised, the size before the state, with the frame of a normal window; either looks past the edge. What
    // does not stay is a size or place Tavlen asked for while the free area was another, which a busy desktop can
    // carry out after Tavlen's later fit, and a window larger than the area without its frame, which no desktop's
    // placing gives: the window would stay under the panel that just arrived. A desktop that keeps answering so is
    // let be after a few tries.
    void followDesktop()
    {
        if (!m_window.isVisible() || isPlacedByTheDesktop(m_window) || m_adjusting) {
            return;
        }
        const QScreen* screen = m_window.screen();
        if (!screen) {
            return;
        }
        const QRect available = screen->availableGeometry();
        const QRect window = m_window.geometry();
        const QRect frame = frameWith(margins(overWindow()));
        if (available.contains(frame)) {
            m_refits = 0;
            return;
        }
        const auto larger = [&available](const QSize& size) {
            return size.width() > available.width() || size.height() > available.height();
        };
        const auto askedForAnotherArea = [&](const auto& same) {
            return std::any_of(m_requests.begin(), m_requests.end(), [&](const Request& asked) {
                return asked.area != available && same(asked.window);
            });
        };
        const bool staleSize = larger(frame.size()) &&
                               askedForAnotherArea([&](const QRect& asked) { return asked.size() == window.size(); });
        const bool stalePlace =
            askedForAnotherArea([&](const QRect& asked) { return asked.topLeft() == window.topLeft(); });
        if ((larger(window.size()) || staleSize || stalePlace) && m_refits < maxRefits) {
            ++m_refits;
            QMetaObject::invokeMethod(this, &ScreenKeeper::fit, Qt::QueuedConnection);
        }
    }

    void fit()
    {
        if (!m_window.isVisible() || isPlacedByTheDesktop(m_window) || m_adjusting) {
            return;
        }
        QScreen* screen = m_window.screen();
        if (!screen) {
            return;
        }
        followScreen(screen);
        const QMargins frame = margins(overWindow());
        const QRect current = frameWith(frame);
        const QRect available = screen->availableGeometry();
        const QRect placed = placedWindowRect(current, available);
        if (placed != current) {
            apply(placed, available, frame, false);
        }
    }

    // Shown maximised (or full screen) again: the desktop places it, and a restore brings it back to the normal
    // geometry it had. The desktop takes that from the geometry the window is mapped with, which Qt left at the
    // maximised one. A geometry set by the program drops Qt's maximised state, which is then set again, and records
    // that geometry as the normal one.
    void restoreNormalGeometry(const QRect& normal)
    {
        const Qt::WindowStates states = m_window.windowState();
        m_adjusting = true;
        m_window.setGeometry(normal);
        m_window.setWindowState(states);
        m_adjusting = false;
        remember(normal);
    }

    // What Tavlen asked the desktop for, and for which area: a few of the latest are enough to know one that comes
    // back late.
    void remember(const QRect& window)
    {
        const QScreen* screen = m_window.screen();
        m_requests.push_back({window, screen ? screen->availableGeometry() : QRect()});
        if (m_requests.size() > maxRequests) {
            m_requests.pop_front();
        }
    }

    // The window's frame with these margins around the window.
    QRect frameWith(const QMargins& frame) const { return m_window.geometry().marginsAdded(frame); }

    // A size the window refuses (its minimum, or a fixed size) keeps its top left corner on the screen.
    void apply(const QRect& placed, const QRect& available, const QMargins& frame, bool alwaysMove)
    {
        m_adjusting = true;
        const QSize inside = placed.size().shrunkBy(frame);
        if (inside != m_window.size()) {
            m_window.resize(inside);
        }
        const QPoint topLeft =
            placedWindowRect(QRect(placed.topLeft(), m_window.size().grownBy(frame)), available).topLeft();
        const QPoint windowTopLeft = topLeft + QPoint(frame.left(), frame.top());
        // Qt places the window's frame at a position only once it knows the frame; before, the window itself goes
        // there. Moving even to where it is tells the desktop the place is chosen, and a dialog not to centre itself.
        if (alwaysMove || windowTopLeft != m_window.geometry().topLeft()) {
            m_window.move(windowTopLeft - (m_window.geometry().topLeft() - m_window.pos()));
        }
        m_adjusting = false;
        remember(m_window.geometry());
    }

    struct Request
    {
        QRect window;
        QRect area;
    };

    static constexpr int maxRefits = 3;
    static constexpr std::size_t maxRequests = 8;

    QWidget& m_window;
    std::function<QWidget*()> m_over;
    std::optional<QMargins> m_margins;
    std::optional<QRect> m_closedGeometry;
    QPointer<QScreen> m_screen; // a screen unplugged is gone
    QMetaObject::Connection m_screenChanges;
    std::deque<Request> m_requests;
    int m_refits = 0;
    bool m_shown = false;
    bool m_settling = false;
    bool m_adjusting = false;
};

int placedStart(int start, int length, int areaStart, int areaLength)
{
    return std::clamp(start, areaStart, areaStart + std::max(0, areaLength - length));
}

} // namespace

QRect placedWindowRect(const QRect& frame, const QRect& available, const std::optional<QRect>& over)
{
    QRect placed(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (over) {
        placed.moveTopLeft(
            {over->x() + (over->width() - placed.width()) / 2, over->y() + (over->height() - placed.height()) / 2});
    }
    placed.moveTopLeft({placedStart(placed.x(), placed.width(), available.x(), available.width()),
                        placedStart(placed.y(), placed.height(), available.y(), available.height())});
    return placed;
}

QSize availableWindowSize(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    return screen->availableGeometry().size().shrunkBy(frameMarginsOf(window).value_or(typicalFrame));
}

QSize availableWindowSizeInPlace(const QWidget& window)
{
    const QSize whole = availableWindowSize(window);
    const QScreen* screen = window.screen();
    if (!window.isVisible() || !screen) {
        return whole;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMarginsOf(window).value_or(typicalFrame);
    const QRect client = window.geometry();
    const QSize room(available.right() + 1 - client.left() - frame.right(),
                     available.bottom() + 1 - client.top() - frame.bottom());
    // A window the desktop left partly outside keeps its size; keepOnScreen moves it.
    return whole.boundedTo(room.expandedTo(window.size().boundedTo(whole)));
}

void keepOnScreen(QWidget& window, std::function<QWidget*()> over)
{
    new ScreenKeeper(window, std::move(over));
}

} // namespace tavlen::ui
