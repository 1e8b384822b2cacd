#include "ScreenKeeper.h"

#include "KeeperTrace.h"
#include "WindowPixels.h"
#include "WindowPlacement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformscreen.h>

#include <utility>
#include <vector>

namespace tavlen::ui {

ScreenKeeper::ScreenKeeper(QWidget& window, std::function<QWidget*()> over)
    : QObject(&window)
    , m_window(window)
    , m_over(std::move(over))
{
    window.installEventFilter(this);
    m_placeBound.setSingleShot(true);
    m_placeBound.setInterval(placeBound);
    m_placeBound.callOnTimeout(this, [this] {
        trace(QStringLiteral("no place from the desktop: the wait ends"));
        endWaitForDesktop();
        followFrame();
    });
}

bool ScreenKeeper::eventFilter(QObject* watched, QEvent* event)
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
    if (isGeometry || event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        trace(QStringLiteral("%1%2").arg(traceEventName(event->type()),
                                         event->spontaneous() ? QStringLiteral(" from the desktop") : QString()));
    }
    switch (event->type()) {
    case QEvent::Show:
        if (!event->spontaneous()) {
            place();
        }
        break;
    case QEvent::Hide:
        endWaitForDesktop();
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
        // Until the desktop has placed the window just shown, a move is one on the desktop's way to the place asked
        // for, or one of Tavlen's own after Qt read the frame again: the window is asked for at the place it was shown
        // at (whereItIs), with the frame it has now. A place the desktop or the user chose stands.
        if (m_askedPlaceStands && !event->spontaneous()) {
            // Moved by the program itself (the keeper's own moves are not seen here): the place it chose stands,
            // kept inside the area.
            trace(QStringLiteral("moved by the program: the wait ends"));
            endWaitForDesktop();
            fit();
        } else if (m_askedPlaceStands) {
            const Placed placed = endWaitForDesktopIfPlaced();
            if (placed == Placed::notYet || placed == Placed::asAsked) {
                fit();
            } else {
                followDesktop(placed == Placed::elsewhere);
            }
        } else if (event->spontaneous()) {
            followDesktop();
        }
        break;
    default:
        break;
    }
    if (isGeometry && event->spontaneous()) {
        followFrame();
    }
    return false;
}

// Grows the shown window to at least this size in one request with its place. A window not shown yet is left:
// the request it shows with carries both.
void ScreenKeeper::growTo(QSize least)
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
bool ScreenKeeper::fixAt(QSize size, Qt::Orientations lengths)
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

// The screen's pixels for a window the desktop shows and Tavlen places: none before it is mapped (the widget is
// visible from its show event on, its native window only after it).
std::optional<ScreenPixels> ScreenKeeper::pixelsWhereShown()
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

QWidget* ScreenKeeper::overWindow() const
{
    QWidget* over = m_over ? m_over() : (m_window.parentWidget() ? m_window.parentWidget()->window() : nullptr);
    return over && over != &m_window && over->isVisible() ? over : nullptr;
}

// The window's frame in device pixels: its own once the desktop drew it, else another of Tavlen's windows' on
// the same desktop, which is framed alike, else one larger than desktops draw.
QMargins ScreenKeeper::frame(const QWidget* over, qreal scale)
{
    // A window the desktop draws no frame around (a frameless one) has none to expect.
    if (m_window.windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)) {
        return {};
    }
    if (const auto own = deviceFrameOf(m_window)) {
        m_frame = own;
    }
    return m_frame ? *m_frame : expectedDeviceFrame(m_window, over, scale);
}

QMargins ScreenKeeper::frame(qreal scale)
{
    return frame(overWindow(), scale);
}

void ScreenKeeper::whenFrameTold(QObject& receiver, std::function<void()> told)
{
    m_frameFollowers.emplace_back(&receiver, std::move(told));
}

ScreenPixels ScreenKeeper::pixelsOn(const QScreen& screen, const QWidget* over)
{
    ScreenPixels pixels = pixelsOf(m_window, screen, {});
    pixels.frame = frame(over, pixels.scale);
    return pixels;
}

void ScreenKeeper::followScreen(QScreen* screen)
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
                trace(QStringLiteral("the free area changed"));
                m_refits = 0;
                fit();
            },
            Qt::QueuedConnection);
    }
}

void ScreenKeeper::place()
{
    // Kept for this show only: a show after a hide the program did not make has nothing kept.
    const std::optional<QRect> closed = std::exchange(m_closedGeometry, std::nullopt);
    m_shownSize.reset();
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
        centre =
            deviceGeometryOf(*over, overPixels).marginsAdded(expectedDeviceFrame(*over, nullptr, overPixels.scale));
    } else if (!m_shown) {
        centre = pixels.area;
    }
    const QRect window = !over && closed ? *closed : m_window.geometry();
    const QSize size = askedSize(m_window, window.size(), {}, pixels);
    const QRect frame = pixels.toDevice(QRect(window.topLeft(), size)).marginsAdded(pixels.frame);
    m_shownSize = ShownSize{window.size(), size, pixels.frame};
    m_refits = 0;
    apply(size, placedWindowRect(frame, pixels.area, centre).topLeft(), pixels);
    m_shownIn = pixels.area;
    m_shown = true;
    m_askedPlaceStands = true;
    m_placeBound.start();
    followScreen(screen);
}

// At a move of the window shown last, ends the wait for the desktop where it has placed the window, and says how: at
// the place asked for, or anywhere else once it has framed the window but at the screen's corner, where openbox builds
// the frame and which can lie inside the area, or at once where nothing tells of a frame (no window manager, or one
// that neither reparents nor publishes frames). A desktop that neither frames nor moves the window is let be after a
// moment (m_placeBound).
ScreenKeeper::Placed ScreenKeeper::endWaitForDesktopIfPlaced()
{
    const KnownFrame frame = knownFrameOf(m_window);
    const QScreen* screen = m_window.screen();
    const ScreenPixels pixels = screen ? pixelsOn(*screen, overWindow()) : ScreenPixels{};
    const QPoint reported = deviceGeometryOf(m_window, pixels).topLeft();
    // The window in a frame built at the corner, before or after it is moved under the title bar.
    const QPoint fromCorner = reported - (screen ? screen->handle()->geometry().topLeft() : QPoint());
    const bool atTheCorner = fromCorner.x() >= 0 && fromCorner.y() >= 0 && fromCorner.x() <= pixels.frame.left() &&
                             fromCorner.y() <= pixels.frame.top();
    Placed placed = Placed::notYet;
    const std::optional<QRect> asked = m_requests.lastAsked();
    if (asked && asked->topLeft() == reported) {
        placed = Placed::asAsked;
    } else if (!frame.told) {
        placed = Placed::moved;
    } else if (frame.margins && !atTheCorner) {
        placed = Placed::elsewhere;
    }
    if (placed != Placed::notYet) {
        endWaitForDesktop();
    }
    trace(placed == Placed::notYet      ? QStringLiteral("not placed yet")
          : placed == Placed::asAsked   ? QStringLiteral("placed as asked: the wait ends")
          : placed == Placed::elsewhere ? QStringLiteral("placed elsewhere: the wait ends")
                                        : QStringLiteral("moved, with no frame news: the wait ends"));
    return placed;
}

void ScreenKeeper::endWaitForDesktop()
{
    m_askedPlaceStands = false;
    m_placeBound.stop();
}

// Once the desktop has placed the window just shown and told its frame, the room the window was shown for is known: a
// frame other than the one it was placed with (expected before the desktop drew one, a title bar scaled with the
// fonts) gives another room. Unless something resized the window since, one whose size that room bounded then takes
// the size it was shown with within the new one, and whatever bounds a size by the room measures again.
void ScreenKeeper::followFrame()
{
    if (!m_shownSize || m_askedPlaceStands) {
        return;
    }
    const auto told = deviceFrameOf(m_window);
    if (!told) {
        return;
    }
    // A size given since the show, by the user or by the program for what the window shows now, stands.
    const ShownSize shown = *std::exchange(m_shownSize, std::nullopt);
    if (*told == shown.frame || m_window.size() != shown.asked) {
        return;
    }
    trace(QStringLiteral("the frame is told: the room is measured again"));
    if (const auto pixels = pixelsWhereShown()) {
        const QSize size = askedSize(m_window, shown.wanted, {}, *pixels);
        if (size != m_window.size()) {
            placeWhereItIs(size, *pixels);
        }
    }
    std::erase_if(m_frameFollowers, [](const auto& follower) { return follower.first.isNull(); });
    const auto followers = m_frameFollowers;
    for (const auto& [receiver, call] : followers) {
        if (receiver) {
            call();
        }
    }
}

// The desktop moved or resized the window: judged on what it last said, in the screen's pixels, since Qt's own
// copy can lag it. Where it puts a window, in one step or several, stays, and so does where the user drags it:
// restored from maximised, the size can come before the move, at the maximised place, and maximised, the size
// before the state, with the frame of a normal window; either looks past the edge. What does not stay is a size or
// place Tavlen asked for while the free area was another, which a busy desktop can carry out after Tavlen's later
// fit, and a window larger than the area without its frame, which no desktop's placing gives: the window would
// stay under the panel that just arrived. Nor does the desktop's own place for the window just shown where the area
// changed since the show: the desktop chose it for the area it had then, and can tell it after Tavlen's fit to the new
// one (the user cannot move a window the desktop has not placed yet). A request carried out late comes once, and
// however many come, each is fitted again and then forgotten; anything else past the area is fitted again a few times
// in a row at most, so that Tavlen does not fight a desktop that keeps answering so. A configure that leaves the window
// inside, or a new area, starts that count again.
void ScreenKeeper::followDesktop(bool placedJustShown)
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
    // A configure that both moves and resizes the window comes as two events: the fit on its way answers both.
    if (m_refitDue) {
        trace(QStringLiteral("past the area: to be fitted again"));
        return;
    }
    const bool larger = window.width() > pixels.area.width() || window.height() > pixels.area.height();
    const LateConfigures::Verdict late = m_requests.judge(window, pixels);
    const bool placedForAnotherArea = placedJustShown && m_shownIn != pixels.area;
    if (!larger && !late.staleSize && !late.stalePlace && !placedForAnotherArea) {
        trace(QStringLiteral("past the area where the desktop or the user put it: it stands"));
        return;
    }
    const bool refit = late.lateRequest || m_refits < maxRefits;
    trace(QStringLiteral("past the area:%1%2%3%4, %5")
              .arg(larger ? QStringLiteral(" larger") : QString(),
                   late.staleSize ? QStringLiteral(" a size asked for another area") : QString(),
                   late.stalePlace ? QStringLiteral(" a place asked for another area") : QString(),
                   placedForAnotherArea ? QStringLiteral(" placed by the desktop for another area") : QString(),
                   late.lateRequest ? QStringLiteral("a request carried out late: fitted again")
                   : refit          ? QStringLiteral("fitted again")
                                    : QStringLiteral("let be after %1 fits").arg(maxRefits)));
    if (late.lateRequest) {
        m_requests.forgetCarriedOut(window, pixels.area);
    } else if (refit) {
        ++m_refits;
    }
    if (refit) {
        m_refitDue = true;
        QMetaObject::invokeMethod(this, &ScreenKeeper::fit, Qt::QueuedConnection);
    }
}

void ScreenKeeper::fit()
{
    m_refitDue = false;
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
    // Where Qt reads the window on the desktop's way to the place asked for, it is asked there again: QWidget asks for
    // a new size at the place in Qt's copy, which would take the window to where the desktop only passed through.
    const QRect where = whereItIs(pixels);
    if (pixels.holds(where) && where == deviceGeometryOf(m_window, pixels) &&
        withFixedLengthsOnSteps(size, fixedLengthsOf(m_window), pixels) == size) {
        return;
    }
    // The size Tavlen gave it (Qt's copy of the desktop's can be an older one), at the place the desktop gave.
    placeWhereItIs(askedSize(m_window, m_window.size(), {}, pixels), pixels);
}

// Where the window is in device pixels: where the desktop last put it, or Tavlen last asked for since. Until the
// desktop has placed the window just shown (endWaitForDesktopIfPlaced), what it says of it can be a place on the way to
// the one asked for: openbox builds the frame at the screen's corner, Qt reads the window at the corner, its frame past
// the edge, and openbox moves the frame only after, while the window may resize (an alert fitting its text). That is no
// place the desktop chose, and a fit from it took the window to the free area's corner, away from the window it belongs
// to: the place it was shown at stands.
QRect ScreenKeeper::whereItIs(const ScreenPixels& pixels) const
{
    const QRect reported = deviceGeometryOf(m_window, pixels);
    const std::optional<QRect> asked = m_requests.lastAsked();
    if (m_askedPlaceStands && asked) {
        return {asked->topLeft(), reported.size()};
    }
    return reported;
}

// Asks for the window at this size where it is, moved the least that puts it inside the area.
void ScreenKeeper::placeWhereItIs(QSize size, const ScreenPixels& pixels)
{
    const QRect window = whereItIs(pixels);
    const QRect frame =
        QRect(window.topLeft(), pixels.toDevice(QRect(QPoint(), size)).size()).marginsAdded(pixels.frame);
    apply(size, placedWindowRect(frame, pixels.area).topLeft(), pixels);
}

// Shown maximised (or full screen) again: the desktop places it, and a restore brings it back to the normal
// geometry it had. The desktop takes that from the geometry the window is mapped with, which Qt left at the
// maximised one. A geometry set by the program drops Qt's maximised state, which is then set again, and records
// that geometry as the normal one.
void ScreenKeeper::restoreNormalGeometry(const QRect& normal)
{
    const Qt::WindowStates states = m_window.windowState();
    m_adjusting = true;
    m_window.setGeometry(normal);
    m_window.setWindowState(states);
    m_adjusting = false;
    if (const QScreen* screen = m_window.screen()) {
        const ScreenPixels pixels = pixelsOf(m_window, *screen, {});
        m_requests.remember(pixels.toDevice(normal), pixels.area);
    }
}

// Asks for the window at this size with its frame's top left corner nearest that device point inside the area,
// in one request that carries both the place and the size: Qt would fill the half not asked for from its copy of
// the window's geometry, which a late configure from the desktop can have made an old one.
void ScreenKeeper::apply(QSize size, QPoint frameTopLeft, const ScreenPixels& pixels)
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
    m_requests.remember(pixels.toDevice(placed), pixels.area);
    trace(QStringLiteral("asked for %1 with a frame of %2")
              .arg(traceText(pixels.toDevice(placed)), traceText(pixels.frame)));
}

void ScreenKeeper::trace(const QString& what)
{
    traceKeeper(m_window, what, m_requests.lastAsked(), m_askedPlaceStands);
}

ScreenKeeper* keeperOf(const QWidget& window)
{
    for (QObject* child : window.children()) {
        if (auto* keeper = dynamic_cast<ScreenKeeper*>(child)) {
            return keeper;
        }
    }
    return nullptr;
}

} // namespace tavlen::ui
