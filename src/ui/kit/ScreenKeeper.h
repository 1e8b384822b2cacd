#pragma once

#include "LateConfigures.h"
#include "ScreenPixels.h"

#include <QMargins>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QScreen;
class QWidget;

namespace tavlen::ui {

// Keeps one top-level window wholly on its screen's free area (keepOnScreen): places it as it shows, and answers its
// resizes, the desktop's moves and the area's changes. The sizes it asks for are WindowPixels' arithmetic.
class ScreenKeeper final : public QObject
{
public:
    ScreenKeeper(QWidget& window, std::function<QWidget*()> over);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Grows the shown window to at least this size in one request with its place. A window not shown yet is left:
    // the request it shows with carries both.
    void growTo(QSize least);

    // Fixes these lengths of the shown window at this size, taken to the steps, in one request with its place; false
    // for a window not shown, whose fixed lengths are taken to the steps of the screen it shows on as it is placed.
    bool fixAt(QSize size, Qt::Orientations lengths);

    // The window's frame in device pixels: its own once the desktop drew it, else the one expected.
    QMargins frame(qreal scale);

    // Calls told, while the receiver lives, each time the desktop has placed the window just shown and told a frame
    // other than the one it was placed with, where nothing resized the window since: the room it may take is another.
    // The window has taken the size it was shown with within that room first, where the room bounded it.
    void whenFrameTold(QObject& receiver, std::function<void()> told);

private:
    std::optional<ScreenPixels> pixelsWhereShown();
    QWidget* overWindow() const;
    QMargins frame(const QWidget* over, qreal scale);
    ScreenPixels pixelsOn(const QScreen& screen, const QWidget* over);
    void followScreen(QScreen* screen);
    void place();
    // The desktop moved or resized the window; placedJustShown: it placed the window just shown, framed.
    void followDesktop(bool placedJustShown = false);
    void fit();
    QRect whereItIs(const ScreenPixels& pixels) const;
    enum class Placed
    {
        notYet,
        asAsked,
        elsewhere, // framed, at a place the desktop chose
        moved,     // nothing tells of a frame: the desktop's move or the user's
    };

    // At a move of the window just shown: ends the wait for the desktop where it has placed the window, and says how.
    Placed endWaitForDesktopIfPlaced();
    void endWaitForDesktop();
    void followFrame();
    void trace(const QString& what);
    void placeWhereItIs(QSize size, const ScreenPixels& pixels);
    void restoreNormalGeometry(const QRect& normal);
    void apply(QSize size, QPoint frameTopLeft, const ScreenPixels& pixels);

    // The size a window was shown with, in logical pixels, and the frame its room was reckoned with, in device pixels.
    struct ShownSize
    {
        QSize wanted;
        QSize asked;
        QMargins frame;
    };

    static constexpr int maxRefits = 3;
    // How long a desktop that neither moves nor frames a window just shown is awaited: the place asked for stands
    // until then, and the room is measured again with the frame it told meanwhile.
    static constexpr std::chrono::milliseconds placeBound{1500};

    QWidget& m_window;
    std::function<QWidget*()> m_over;
    std::optional<QMargins> m_frame; // in device pixels
    std::optional<QRect> m_closedGeometry;
    QRect m_shownIn;            // the free area the window was last shown for, in device pixels
    QPointer<QScreen> m_screen; // a screen unplugged is gone
    QMetaObject::Connection m_screenChanges;
    LateConfigures m_requests;
    std::optional<ShownSize> m_shownSize; // until the desktop told the frame of the window just shown
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_frameFollowers;
    int m_refits = 0;
    bool m_refitDue = false; // a fit is on its way
    bool m_shown = false;
    // Until the desktop has placed the window just shown, the place asked for is where it is (whereItIs).
    bool m_askedPlaceStands = false;
    QTimer m_placeBound;
    bool m_adjusting = false;
};

// The keeper of a window kept on screen; none for another.
ScreenKeeper* keeperOf(const QWidget& window);

} // namespace tavlen::ui
