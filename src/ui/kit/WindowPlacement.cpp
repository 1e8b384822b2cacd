#include "WindowPlacement.h"

#include "ScreenPixels.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include <private/qhighdpiscaling_p.h>
#include <private/qwidget_p.h>

#include <algorithm>
#include <deque>
#include <utility>

namespace tavlen::ui {

namespace {

// Until a window has been framed by the desktop its frame is unknown. This is more than desktops draw around a
// window (a title bar and thin borders), in logical pixels, so a window placed with it before its frame is known lies
// wholly inside.
constexpr QMargins typicalFrame{8, 40, 8, 8};

const QPlatformWindow* platformWindowOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->handle() : nullptr;
}

// The frame the desktop drew around a shown window, in device pixels; none before it is framed. Qt can keep a frame
// it read while the desktop was still building it, smaller than the window, until the window is next configured:
// none either.
std::optional<QMargins> deviceFrameOf(const QWidget& window)
{
    const QPlatformWindow* platform = platformWindowOf(window);
    if (!window.isVisible() || !platform) {
        return std::nullopt;
    }
    const QMargins margins = platform->frameMargins();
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

// A screen's free area and scale, and a window's frame and size steps on it, in the screen's own pixels.
ScreenPixels pixelsOf(const QWidget& window, const QScreen& screen, const QMargins& frame)
{
    ScreenPixels pixels;
    const QHighDpiScaling::ScaleAndOrigin scaling = QHighDpiScaling::scaleAndOrigin(&screen);
    pixels.scale = scaling.factor;
    pixels.origin = scaling.origin;
    pixels.area =
        deviceArea(screen.handle()->availableGeometry(), screen.availableGeometry(), pixels.scale, pixels.origin);
    pixels.frame = frame;
    // The steps Qt tells the desktop, as it scales them for this screen (the window may be on another one yet): the
    // window's own, or one logical pixel where it sets none, scaled and rounded, from a base scaled alike. Unscaled,
    // Qt tells the window's own steps only.
    const QSize increment = window.sizeIncrement();
    if (QHighDpiScaling::isActive()) {
        pixels.increment = (increment.isEmpty() ? QSize(1, 1) : increment) * pixels.scale;
        pixels.base = window.baseSize() * pixels.scale;
    } else if (!increment.isEmpty()) {
        pixels.increment = increment;
        pixels.base = window.baseSize();
    }
    pixels.increment = pixels.increment.expandedTo(QSize(1, 1));
    return pixels;
}

// The frame in device pixels that a window has, or before it is framed the one expected.
QMargins typicalDeviceFrame(qreal scale)
{
    return {qRound(typicalFrame.left() * scale),
            qRound(typicalFrame.top() * scale),
            qRound(typicalFrame.right() * scale),
            qRound(typicalFrame.bottom() * scale)};
}

// Where the window is in device pixels: what the desktop last said of it, or Tavlen last asked for since.
QRect deviceGeometryOf(const QWidget& window, const ScreenPixels& pixels)
{
    const QPlatformWindow* platform = platformWindowOf(window);
    return platform ? platform->geometry() : pixels.toDevice(window.geometry());
}

// A size the window accepts: no smaller than its least size (which keeps its top left corner inside), no larger than
// its largest.
QSize acceptedSize(const QWidget& window, QSize size)
{
    return size.expandedTo(window.minimumSize()).boundedTo(window.maximumSize());
}

// The lengths of a window that are fixed: its least and its largest one are the same.
Qt::Orientations fixedLengthsOf(const QWidget& window)
{
    Qt::Orientations fixed;
    fixed.setFlag(Qt::Horizontal, window.minimumWidth() == window.maximumWidth());
    fixed.setFlag(Qt::Vertical, window.minimumHeight() == window.maximumHeight());
    return fixed;
}

// A size whose fixed lengths are taken to the desktop's steps, the others left as they are. A desktop applies its
// steps to a fixed size too, some taking it to the step below and some to the one above: the window would be another
// size than the one it drew at, and one below its least size.
QSize withFixedLengthsOnSteps(QSize size, Qt::Orientations fixed, const ScreenPixels& pixels)
{
    const QSize stepped = pixels.fixedOnSteps(size);
    return {fixed & Qt::Horizontal ? stepped.width() : size.width(),
            fixed & Qt::Vertical ? stepped.height() : size.height()};
}

// The size to ask the desktop for a window that wants `wanted` and needs at least `least`: within the room, and one
// the desktop gives as asked, on its size steps (a desktop that keeps to them can otherwise make it larger than the
// room, past the free area's edge). A fixed length stays near its size, taken to the steps; the window is fixed at it
// as it is asked for (fixLengths).
QSize askedSize(const QWidget& window, QSize wanted, QSize least, const ScreenPixels& pixels)
{
    const QSize needed = least.expandedTo(window.minimumSize());
    const QSize size = acceptedSize(window, pixels.onSteps(wanted.boundedTo(pixels.room()).expandedTo(needed), needed));
    return withFixedLengthsOnSteps(size, fixedLengthsOf(window), pixels);
}

// Fixes these lengths of the window at this size: QWidget::setFixedSize without its resize, which would ask the
// desktop for the size alone. The bounds reach the desktop in one change, so that it keeps the window one of fixed
// size throughout (bounds that let the user resize it, even for a moment, make a desktop draw grips and move it).
void fixLengths(QWidget& window, QSize size, Qt::Orientations lengths)
{
    const bool width = lengths & Qt::Horizontal;
    const bool height = lengths & Qt::Vertical;
    int leastWidth = width ? size.width() : window.minimumWidth();
    int leastHeight = height ? size.height() : window.minimumHeight();
    int largestWidth = width ? size.width() : window.maximumWidth();
    int largestHeight = height ? size.height() : window.maximumHeight();
    QWidgetPrivate* widget = QWidgetPrivate::get(&window);
    const bool least = widget->setMinimumSize_helper(leastWidth, leastHeight);
    const bool largest = widget->setMaximumSize_helper(largestWidth, largestHeight);
    if (least || largest) {
        widget->setConstraints_sys();
    }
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
            if (m_settling && deviceFrameOf(m_window)) {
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

    // Grows the shown window to at least this size in one request with its place. A window not shown yet is left:
    // the request it shows with carries both.
    void growTo(QSize least)
    {
        const QSize size = m_window.size();
        if (size.width() >= least.width() && size.height() >= least.height()) {
            return;
        }
        if (const auto pixels = pixelsWhereShown()) {
            placeWhereItIs(askedSize(m_window, size.expandedTo(least), least, *pixels), *pixels);
        }
    }

    // Fixes these lengths of the shown window at this size, taken to the steps, in one request with its place; false
    // for a window not shown, whose fixed lengths are taken to the steps of the screen it shows on as it is placed.
    bool fixAt(QSize size, Qt::Orientations lengths)
    {
        const auto pixels = pixelsWhereShown();
        if (!pixels) {
            return false;
        }
        size = withFixedLengthsOnSteps(size, lengths, *pixels);
        fixLengths(m_window, size, lengths);
        if (size != m_window.size()) {
            placeWhereItIs(size, *pixels);
        }
        return true;
    }

private:
    // The screen's pixels for a window the desktop shows and Tavlen places: none before it is mapped (the widget is
    // visible from its show event on, its native window only after it).
    std::optional<ScreenPixels> pixelsWhereShown()
    {
        const QWindow* handle = m_window.windowHandle();
        QScreen* screen = m_window.screen();
        if (!m_window.isVisible() || !handle || !handle->isVisible() || isPlacedByTheDesktop(m_window) || m_adjusting ||
            !screen) {
            return std::nullopt;
        }
        followScreen(screen);
        return pixelsOn(*screen, overWindow());
    }

    QWidget* overWindow() const
    {
        QWidget* over = m_over ? m_over() : (m_window.parentWidget() ? m_window.parentWidget()->window() : nullptr);
        return over && over != &m_window && over->isVisible() ? over : nullptr;
    }

    // The window's frame in device pixels: its own once the desktop drew it, else another of Tavlen's windows' on
    // the same desktop, which is framed alike, else one larger than desktops draw.
    QMargins frame(const QWidget* over, qreal scale)
    {
        if (const auto own = deviceFrameOf(m_window)) {
            m_frame = own;
        }
        if (m_frame) {
            return *m_frame;
        }
        if (const auto overs = over ? deviceFrameOf(*over) : std::nullopt) {
            return *overs;
        }
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other == &m_window || !isFramedByTheDesktop(*other)) {
                continue;
            }
            if (const auto others = deviceFrameOf(*other)) {
                return *others;
            }
        }
        return typicalDeviceFrame(scale);
    }

    ScreenPixels pixelsOn(const QScreen& screen, const QWidget* over)
    {
        ScreenPixels pixels = pixelsOf(m_window, screen, {});
        pixels.frame = frame(over, pixels.scale);
        return pixels;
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
        const ScreenPixels pixels = pixelsOn(*screen, over);
        std::optional<QRect> centre;
        if (over) {
            const ScreenPixels overPixels = pixelsOf(*over, *screen, {});
            centre = deviceGeometryOf(*over, overPixels)
                         .marginsAdded(deviceFrameOf(*over).value_or(typicalDeviceFrame(overPixels.scale)));
        } else if (!m_shown) {
            centre = pixels.area;
        }
        const QRect window = !over && closed ? *closed : m_window.geometry();
        const QSize size = askedSize(m_window, window.size(), {}, pixels);
        const QRect frame = pixels.toDevice(QRect(window.topLeft(), size)).marginsAdded(pixels.frame);
        m_refits = 0;
        apply(size, placedWindowRect(frame, pixels.area, centre).topLeft(), pixels);
        m_shown = true;
        m_settling = true;
        followScreen(screen);
    }

    // The desktop moved or resized the window: judged on what it last said, in the screen's pixels, since Qt's own
    // copy can lag it. Where it puts a window, in one step or several, stays, and so does where the user drags it:
    // restored from maximised, the size can come before the move, at the maximised place, and maximised, the size
    // before the state, with the frame of a normal window; either looks past the edge. What does not stay is a size or
    // place Tavlen asked for while the free area was another, which a busy desktop can carry out after Tavlen's later
    // fit, and a window larger than the area without its frame, which no desktop's placing gives: the window would
    // stay under the panel that just arrived. A desktop that keeps answering so is let be after a few tries.
    void followDesktop()
    {
        if (!m_window.isVisible() || isPlacedByTheDesktop(m_window) || m_adjusting) {
            return;
        }
        const QScreen* screen = m_window.screen();
        if (!screen) {
            return;
        }
        const ScreenPixels pixels = pixelsOn(*screen, overWindow());
        const QRect window = deviceGeometryOf(m_window, pixels);
        if (pixels.holds(window)) {
            m_refits = 0;
            return;
        }
        const auto larger = [&pixels](const QSize& size) {
            return size.width() > pixels.area.width() || size.height() > pixels.area.height();
        };
        const auto askedForAnotherArea = [&](const auto& same) {
            return std::any_of(m_requests.begin(), m_requests.end(), [&](const Request& asked) {
                return asked.area != pixels.area && same(asked.window);
            });
        };
        const bool staleSize = larger(window.marginsAdded(pixels.frame).size()) &&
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
        const ScreenPixels pixels = pixelsOn(*screen, overWindow());
        const QSize size = m_window.size();
        if (pixels.holds(deviceGeometryOf(m_window, pixels)) &&
            withFixedLengthsOnSteps(size, fixedLengthsOf(m_window), pixels) == size) {
            return;
        }
        // The size Tavlen gave it (Qt's copy of the desktop's can be an older one), at the place the desktop gave.
        placeWhereItIs(askedSize(m_window, m_window.size(), {}, pixels), pixels);
    }

    // Asks for the window at this size where the desktop last put it, moved the least that puts it inside the area.
    void placeWhereItIs(QSize size, const ScreenPixels& pixels)
    {
        const QRect window = deviceGeometryOf(m_window, pixels);
        const QRect frame =
            QRect(window.topLeft(), pixels.toDevice(QRect(QPoint(), size)).size()).marginsAdded(pixels.frame);
        apply(size, placedWindowRect(frame, pixels.area).topLeft(), pixels);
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
        if (const QScreen* screen = m_window.screen()) {
            const ScreenPixels pixels = pixelsOf(m_window, *screen, {});
            remember(pixels.toDevice(normal), pixels.area);
        }
    }

    // What Tavlen asked the desktop for, and for which area, in device pixels: a few of the latest are enough to know
    // one that comes back late.
    void remember(const QRect& window, const QRect& area)
    {
        m_requests.push_back({window, area});
        if (m_requests.size() > maxRequests) {
            m_requests.pop_front();
        }
    }

    // Asks for the window at this size with its frame's top left corner nearest that device point inside the area,
    // in one request that carries both the place and the size: Qt would fill the half not asked for from its copy of
    // the window's geometry, which a late configure from the desktop can have made an old one.
    void apply(QSize size, QPoint frameTopLeft, const ScreenPixels& pixels)
    {
        const QRect placed(pixels.placed(size, frameTopLeft), size);
        m_adjusting = true;
        fixLengths(m_window, size, fixedLengthsOf(m_window));
        if (QWindow* handle = m_window.windowHandle()) {
            handle->setGeometry(placed);
        }
        // The widget's own copy, which asks for no more: its requests are filled from the one just made.
        m_window.setGeometry(placed);
        m_adjusting = false;
        remember(pixels.toDevice(placed), pixels.area);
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
    std::optional<QMargins> m_frame; // in device pixels
    std::optional<QRect> m_closedGeometry;
    QPointer<QScreen> m_screen; // a screen unplugged is gone
    QMetaObject::Connection m_screenChanges;
    std::deque<Request> m_requests;
    int m_refits = 0;
    bool m_shown = false;
    bool m_settling = false;
    bool m_adjusting = false;
};

ScreenKeeper* keeperOf(const QWidget& window)
{
    for (QObject* child : window.children()) {
        if (auto* keeper = dynamic_cast<ScreenKeeper*>(child)) {
            return keeper;
        }
    }
    return nullptr;
}

int placedStart(int start, int length, int areaStart, int areaLength)
{
    return std::clamp(start, areaStart, areaStart + std::max(0, areaLength - length));
}

// The screen's pixels for a window as it is now, with its frame or the one expected.
std::optional<ScreenPixels> currentPixelsOf(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen || !screen->handle()) {
        return std::nullopt;
    }
    ScreenPixels pixels = pixelsOf(window, *screen, {});
    pixels.frame = deviceFrameOf(window).value_or(typicalDeviceFrame(pixels.scale));
    return pixels;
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
    const auto pixels = currentPixelsOf(window);
    return pixels ? pixels->room() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QSize availableWindowSizeInPlace(const QWidget& window)
{
    const QSize whole = availableWindowSize(window);
    const auto pixels = currentPixelsOf(window);
    if (!window.isVisible() || !pixels) {
        return whole;
    }
    const QSize room = pixels->roomFrom(deviceGeometryOf(window, *pixels).topLeft());
    // A window the desktop left partly outside keeps its size; keepOnScreen moves it.
    return whole.boundedTo(room.expandedTo(window.size().boundedTo(whole)));
}

QSize windowSizeOnSteps(const QWidget& window, QSize size)
{
    const auto pixels = currentPixelsOf(window);
    return pixels ? pixels->onSteps(size, size) : size;
}

void growWindowTo(QWidget& window, QSize least)
{
    if (ScreenKeeper* keeper = keeperOf(window)) {
        keeper->growTo(least);
    }
}

namespace {

void fixWindowLengths(QWidget& window, QSize size, Qt::Orientations lengths)
{
    ScreenKeeper* keeper = keeperOf(window);
    if (keeper && keeper->fixAt(size, lengths)) {
        return;
    }
    if (lengths == Qt::Vertical) {
        window.setFixedHeight(size.height());
    } else {
        window.setFixedSize(size);
    }
}

} // namespace

void setFixedWindowSize(QWidget& window, QSize size)
{
    fixWindowLengths(window, size, Qt::Horizontal | Qt::Vertical);
}

void setFixedWindowHeight(QWidget& window, int height)
{
    fixWindowLengths(window, QSize(window.width(), height), Qt::Vertical);
}

void keepOnScreen(QWidget& window, std::function<QWidget*()> over)
{
    new ScreenKeeper(window, std::move(over));
}

} // namespace tavlen::ui
