#include "WindowPlacement.h"

#include "AvailableAreaFollowing.h"
#include "BoundedWait.h"
#include "GeometryRequests.h"
#include "NativeGeometry.h"
#include "OffscreenScreenRun.h"
#include "ScreenArea.h"

#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

TEST(WindowPlacementTest, placesTheFrameWhollyInsideTheArea)
{
    struct Row
    {
        const char* name;
        QRect frame;
        QRect available;
        std::optional<QRect> over;
        QRect expected;
    };

    const QRect laptop(0, 0, 1366, 740); // 1366×768 less a panel along the bottom
    const QRect wide(0, 0, 1600, 972);   // 1600×1000 less a panel
    const Row rows[] = {
        {"inside already: left where it is", {100, 80, 648, 494}, wide, std::nullopt, {100, 80, 648, 494}},
        {"settings opened at the bottom right: moved up and left by what stuck out",
         {960, 564, 648, 494},
         wide,
         std::nullopt,
         {952, 478, 648, 494}},
        {"a main window 24 px below the edge: moved up 24 px",
         {320, 300, 968, 696},
         wide,
         std::nullopt,
         {320, 276, 968, 696}},
        {"above and left of the area: moved down and right",
         {-40, -10, 400, 300},
         laptop,
         std::nullopt,
         {0, 0, 400, 300}},
        {"larger than the area: as large as the area, at its top left",
         {200, 100, 1500, 900},
         laptop,
         std::nullopt,
         {0, 0, 1366, 740}},
        {"taller only: as tall as the area, where it was across",
         {300, 50, 648, 800},
         laptop,
         std::nullopt,
         {300, 0, 648, 740}},
        {"centred on the area", {0, 0, 968, 696}, laptop, laptop, {199, 22, 968, 696}},
        {"centred on another window", {900, 600, 648, 494}, wide, QRect(300, 200, 968, 696), {460, 301, 648, 494}},
        {"centred on a window near the top: the top stays on the area",
         {0, 0, 648, 654},
         laptop,
         QRect(300, 0, 968, 300),
         {460, 0, 648, 654}},
        {"centred on a window partly off the area: moved back inside",
         {0, 0, 648, 494},
         laptop,
         QRect(1000, 500, 968, 696),
         {718, 246, 648, 494}},
        {"an area not at the origin (a second screen, a panel at the top and left)",
         {1300, 700, 648, 494},
         QRect(1414, 28, 1552, 740),
         std::nullopt,
         {1414, 274, 648, 494}},
        {"centred on a second screen's area",
         {0, 0, 648, 494},
         QRect(1414, 28, 1552, 740),
         QRect(1414, 28, 1552, 740),
         {1866, 151, 648, 494}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect placed = placedWindowRect(row.frame, row.available, row.over);
        EXPECT_EQ(placed, row.expected);
        EXPECT_TRUE(row.available.contains(placed));
    }
}

// Windows on the offscreen screen, kept on it.
class KeptOnScreenTest : public ::testing::Test
{
protected:
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    static void show(QWidget& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    static void expectInside(const QWidget& window)
    {
        EXPECT_TRUE(available().contains(window.frameGeometry()))
            << "frame at " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    }

    // The desktop's first configure of a window it has just framed: a pixel from where Tavlen put it.
    static void frameAsTheDesktopDoes(QWidget& window)
    {
        const QRect framed = window.geometry().translated(1, 1);
        window.windowHandle()->setGeometry(framed);
        ASSERT_TRUE(test::waitUntil([&] { return window.geometry() == framed; }));
    }

    // The screen's free area less a panel along its bottom.
    static QRect aboveABottomPanel() { return QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, 0, -40); }

    // The panel comes, and Tavlen has fitted the shown window to what it leaves when this returns.
    static void bringABottomPanel(test::ScopedAvailableArea& area, const QWidget& window)
    {
        area.set(aboveABottomPanel());
        ASSERT_TRUE(test::waitUntil([&] { return aboveABottomPanel().contains(window.frameGeometry()); }))
            << "not fitted to the panel";
        QCoreApplication::processEvents();
    }

    // The frame's centre within the difference between the desktop's frame and the one expected before it shows.
    static void expectCentredOn(const QWidget& window, const QRect& on)
    {
        const QPoint offset = window.frameGeometry().center() - on.center();
        EXPECT_LE(std::abs(offset.x()), 4);
        EXPECT_LE(std::abs(offset.y()), 16);
    }
};

TEST_F(KeptOnScreenTest, aWindowShowsOnTheScreenAndComesBackInsideAfterItGrows)
{
    QWidget window;
    keepOnScreen(window);
    window.resize(300, 200);
    show(window);
    expectCentredOn(window, available());

    // Hidden, moved past the corner by whatever moved it, shown again: back inside, not centred again.
    window.hide();
    window.move(available().right() - 100, available().bottom() - 50);
    show(window);
    expectInside(window);
    EXPECT_GT(window.frameGeometry().right(), available().right() - 20) << "left near where it was";

    // Grown by the program (the settings window on a taller pane): its bottom stays on the screen.
    window.move(available().topLeft() + QPoint(20, available().height() / 2));
    ASSERT_TRUE(test::waitUntil([&] { return available().contains(window.frameGeometry()); }));
    window.setFixedSize(300, available().height() - 60);
    ASSERT_TRUE(test::waitUntil([&] { return available().contains(window.frameGeometry()); }));
    EXPECT_EQ(window.size(), QSize(300, available().height() - 60));
}

TEST_F(KeptOnScreenTest, aPlaceTheDesktopGivesInStepsIsLeftToIt)
{
    QWidget window;
    keepOnScreen(window);
    window.resize(300, 200);
    show(window);

    // Framed by the desktop and then moved by the user, near the corner.
    const QRect moved(available().bottomRight() - QPoint(350, 250), window.size());
    window.windowHandle()->setGeometry(moved);
    ASSERT_TRUE(test::waitUntil([&] { return window.geometry() == moved; }));

    // Restored from maximised, the desktop can send the normal size before the normal place, and for a moment the
    // window looks past the screen's edge. Moving it then undid the restore. Set through the window's handle, each
    // step comes back to the widget as the desktop's does: spontaneous, the size before the place.
    const QRect past(moved.topLeft(), QSize(400, 300));
    window.windowHandle()->setGeometry(past);
    ASSERT_TRUE(test::waitUntil([&] { return window.size() == past.size(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), past) << "moved while the desktop placed it";

    const QRect placed(available().topLeft() + QPoint(120, 90), past.size());
    window.windowHandle()->setGeometry(placed);
    ASSERT_TRUE(test::waitUntil([&] { return window.geometry().topLeft() == placed.topLeft(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), placed);

    // Maximised, the size can come before the state: the window as large as the area, with a normal window's frame
    // around it, looks past the edges. Fitting it then made that size the one a restore came back to. (The offscreen
    // platform keeps a frame's top left corner on the screen, so the window is that frame's width further in.)
    const QRect maximised(available().topLeft() + QPoint(2, 2), available().size());
    window.windowHandle()->setGeometry(maximised);
    ASSERT_TRUE(test::waitUntil([&] { return window.geometry() == maximised; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), maximised) << "moved while the desktop maximised it";
}

// A panel that arrives, grows or moves while a window shows, in any order with Tavlen's own fit and the desktop's
// configures: a busy desktop can carry out a size or place Tavlen asked for before the area changed after Tavlen has
// fitted the window to the new area. The window ends inside the area each time. Each configure is given through the
// window's handle, so it comes back to the widget as the desktop's does: spontaneous.
TEST_F(KeptOnScreenTest, aWindowEndsInsideTheAreaWhateverOrderThePanelAndTheDesktopComeIn)
{
    QScreen& screen = *QGuiApplication::primaryScreen();
    const QRect whole = screen.geometry();
    const QRect belowTopPanel = whole.adjusted(0, 30, 0, 0);
    const QRect aboveBottomPanel = whole.adjusted(0, 0, 0, -40);
    const QRect aboveTallerPanel = whole.adjusted(0, 0, 0, -90);

    struct Row
    {
        const char* name;
        std::vector<QRect> areas;  // one after the other, each fitted before the next
        bool lateSize;             // then the size asked for under the first area comes back
        bool latePlace;            // then the place asked for under the first area comes back
        bool configureBeforeFirst; // the desktop moves it there before the first area change instead
    };

    const Row rows[] = {
        {"a panel along the bottom, then the size asked for before it", {aboveBottomPanel}, true, false, false},
        {"a panel along the top, then the place asked for before it", {belowTopPanel}, false, true, false},
        {"a panel, then both the size and the place asked for before it", {aboveBottomPanel}, true, true, false},
        {"the panel grows, then the first size and place come back",
         {aboveBottomPanel, aboveTallerPanel},
         true,
         true,
         false},
        {"the desktop's configure to the old size comes before the panel", {aboveBottomPanel}, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScopedAvailableArea area(screen);
        QWidget window;
        keepOnScreen(window);
        // Nearly as tall as the whole screen, as the main window is at large fonts on a laptop.
        window.resize(whole.width() / 2, whole.height() - 20);
        show(window);
        ASSERT_TRUE(test::waitUntil([&] { return whole.contains(window.frameGeometry()); }));
        const QRect asked = window.geometry();
        frameAsTheDesktopDoes(window);
        if (row.configureBeforeFirst) {
            test::configureAsTheDesktop(*window.windowHandle(), asked);
        }
        for (const QRect& next : row.areas) {
            area.set(next);
            ASSERT_TRUE(test::waitUntil([&] { return next.contains(window.frameGeometry()); }))
                << "not fitted to " << next.height() << " px";
        }
        if (row.lateSize || row.latePlace) {
            const QRect late(row.latePlace ? asked.topLeft() : window.geometry().topLeft(),
                             row.lateSize ? asked.size() : window.size());
            test::configureAsTheDesktop(*window.windowHandle(), late);
            ASSERT_FALSE(row.areas.back().contains(window.frameGeometry())) << "the late configure left no mark";
        }
        const QRect last = row.areas.back();
        EXPECT_TRUE(test::waitUntil([&] { return last.contains(window.frameGeometry()); }))
            << "frame at " << window.frameGeometry().y() << " " << window.frameGeometry().height() << " px tall";
    }
}

// A panel can come while the desktop is still placing a window just shown: Tavlen fits the window to the new area, and
// the desktop's placement, chosen for the area before the panel, comes after. Whether the desktop carries out the
// place Tavlen asked for at the show or places the window elsewhere for the old area, the window ends inside the new
// one. Once the desktop has placed the window, a move past the new area is the user's, and it stays.
TEST_F(KeptOnScreenTest, theDesktopsPlacementForTheAreaBeforeAPanelCameEndsInsideTheNewArea)
{
    enum class Late
    {
        placeAskedAtTheShow,
        placeOfTheDesktops,
        usersMoveOncePlaced,
    };

    struct Row
    {
        const char* name;
        Late late;
    };

    const Row rows[] = {
        {"the desktop carries out the place asked for at the show", Late::placeAskedAtTheShow},
        {"the desktop places the window at the old area's bottom", Late::placeOfTheDesktops},
        {"the user moves the window the desktop had placed to the old area's bottom", Late::usersMoveOncePlaced},
    };
    QScreen& screen = *QGuiApplication::primaryScreen();
    const QRect whole = screen.geometry();
    const QRect aboveBottomPanel = aboveABottomPanel();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScopedAvailableArea area(screen);
        QWidget window;
        keepOnScreen(window);
        // Shown centred on the whole screen, its frame's bottom under where the panel comes.
        window.resize(whole.width() / 2, whole.height() - 60);
        show(window);
        const QRect shown = window.geometry();
        const int underFrame = window.frameGeometry().bottom() - shown.bottom();
        const QRect atTheOldBottom(QPoint(shown.x(), whole.bottom() - underFrame - shown.height() + 1), shown.size());
        ASSERT_NE(atTheOldBottom, shown);
        if (row.late == Late::usersMoveOncePlaced) {
            frameAsTheDesktopDoes(window);
        }

        ASSERT_NO_FATAL_FAILURE(bringABottomPanel(area, window));
        const QRect late = row.late == Late::placeAskedAtTheShow ? shown : atTheOldBottom;
        test::configureAsTheDesktop(*window.windowHandle(), late);
        ASSERT_EQ(window.geometry(), late);
        if (row.late == Late::usersMoveOncePlaced) {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(window.geometry(), late) << "at " << window.x() << "," << window.y();
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return aboveBottomPanel.contains(window.frameGeometry()); }))
                << "frame at " << window.frameGeometry().y() << ", " << window.frameGeometry().height()
                << " px tall, in " << aboveBottomPanel.height();
        }
    }
}

// A busy desktop can carry out, one after another, several requests Tavlen made before a panel came, each after Tavlen
// fitted the window to the new area again: Settings grows pane by pane as it shows. Each late configure is fitted
// again, however many come: one after another, or all before Tavlen next looks.
TEST_F(KeptOnScreenTest, everyRequestForTheAreaBeforeAPanelCameThatTheDesktopCarriesOutLateIsFittedAgain)
{
    struct Row
    {
        const char* name;
        bool fittedBetween; // Tavlen fits the window again before the desktop carries out the next
    };

    const Row rows[] = {
        {"each after Tavlen fitted the window again", true},
        {"all of them before Tavlen looks", false},
    };
    QScreen& screen = *QGuiApplication::primaryScreen();
    const QRect aboveBottomPanel = aboveABottomPanel();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScopedAvailableArea area(screen);
        QWidget window;
        keepOnScreen(window);
        window.resize(screen.geometry().width() / 2, screen.geometry().height() - 100);
        show(window);
        frameAsTheDesktopDoes(window);
        // Five requests, each with its place and size, all past the area the panel leaves.
        std::vector<QRect> asked;
        for (int grown = 1; grown <= 5; ++grown) {
            const QSize larger = window.size() + QSize(0, 10);
            growWindowTo(window, larger);
            ASSERT_TRUE(test::waitUntil([&] { return window.size() == larger; }));
            asked.push_back(window.geometry());
            ASSERT_FALSE(aboveBottomPanel.contains(window.frameGeometry()));
        }
        ASSERT_NO_FATAL_FAILURE(bringABottomPanel(area, window));

        for (const QRect& late : asked) {
            test::configureAsTheDesktop(*window.windowHandle(), late);
            ASSERT_EQ(window.geometry(), late);
            if (row.fittedBetween) {
                EXPECT_TRUE(test::waitUntil([&] { return aboveBottomPanel.contains(window.frameGeometry()); }))
                    << "frame at " << window.frameGeometry().y() << ", " << window.frameGeometry().height()
                    << " px tall, after the request for " << late.height() << " px";
            }
        }
        EXPECT_TRUE(test::waitUntil([&] { return aboveBottomPanel.contains(window.frameGeometry()); }))
            << "frame at " << window.frameGeometry().y() << ", " << window.frameGeometry().height() << " px tall";
    }
}

// Where the user drags a window, partly past the area's edge, stays theirs, also after a panel came.
TEST_F(KeptOnScreenTest, aPlaceTheUserChoosesPastTheEdgeStaysTheirs)
{
    QScreen& screen = *QGuiApplication::primaryScreen();
    test::ScopedAvailableArea area(screen);
    QWidget window;
    keepOnScreen(window);
    window.resize(300, 200);
    show(window);
    frameAsTheDesktopDoes(window);
    const QRect smaller = screen.geometry().adjusted(0, 0, 0, -40);
    area.set(smaller);
    ASSERT_TRUE(test::waitUntil([&] { return smaller.contains(window.frameGeometry()); }));
    // Tavlen has followed the panel before the drag.
    QCoreApplication::processEvents();

    const QRect dragged(smaller.bottomRight() - QPoint(150, 100), window.size());
    window.windowHandle()->setGeometry(dragged);
    ASSERT_TRUE(test::waitUntil([&] { return window.geometry() == dragged; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), dragged);
}

// A window whose least size follows the area, as the main window's does where its content is taller than a small
// screen's free area: whichever of the least size and Tavlen's fit follows the area first, the window ends inside.
TEST_F(KeptOnScreenTest, aWindowWhoseLeastSizeFollowsTheAreaEndsInsideAPanelThatArrives)
{
    QScreen& screen = *QGuiApplication::primaryScreen();
    for (const bool keptFirst : {true, false}) {
        SCOPED_TRACE(keptFirst ? "kept on screen, then bounded" : "bounded, then kept on screen");
        test::ScopedAvailableArea area(screen);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* content = new QWidget;
        content->setMinimumHeight(screen.geometry().height() - 60);
        layout->addWidget(content);
        const auto bound = [&window, layout] {
            const QSize least = layout->totalMinimumSize();
            const QSize room = availableWindowSize(window);
            window.setMinimumSize(least.height() > room.height() ? least.boundedTo(room) : QSize(0, 0));
        };
        if (keptFirst) {
            keepOnScreen(window);
            followAvailableArea(window, bound);
        } else {
            followAvailableArea(window, bound);
            keepOnScreen(window);
        }
        show(window);
        ASSERT_TRUE(test::waitUntil([&] { return screen.availableGeometry().contains(window.frameGeometry()); }));

        const QRect smaller = screen.geometry().adjusted(0, 0, 0, -80);
        area.set(smaller);
        EXPECT_TRUE(test::waitUntil([&] { return smaller.contains(window.frameGeometry()); }))
            << "frame " << window.frameGeometry().height() << " px tall in " << smaller.height();
    }
}

// A late configure from the desktop can overwrite Qt's copy of the window's geometry without a word to the widget
// (a configure of the size Qt last reported), and Qt fills the half of a request not asked for from that copy: a
// move alone sent the old size back. Each placement asks for its place and its size together.
TEST_F(KeptOnScreenTest, aLateConfigureBetweenTheSizeAndThePlaceIsNotSentBack)
{
    QScreen& screen = *QGuiApplication::primaryScreen();
    test::ScopedAvailableArea area(screen);
    QWidget window;
    keepOnScreen(window);
    window.resize(300, screen.geometry().height() - 100);
    show(window);
    frameAsTheDesktopDoes(window);

    // An old size, never asked for, no larger than the area to come: only its place puts it past the edge.
    const QRect belowTopPanel = screen.geometry().adjusted(0, 60, 0, 0);
    const QRect stale(test::nativeGeometry(*window.windowHandle()).topLeft(),
                      QSize(window.width(), belowTopPanel.height() - 2));
    test::overwriteNativeGeometry(*window.windowHandle(), stale);
    area.set(belowTopPanel);
    ASSERT_TRUE(test::waitUntil([&] { return belowTopPanel.contains(window.frameGeometry()); }))
        << "frame at " << window.frameGeometry().y() << ", " << window.frameGeometry().height() << " px tall";
    QCoreApplication::processEvents();
    EXPECT_EQ(window.height(), screen.geometry().height() - 100);
    EXPECT_TRUE(belowTopPanel.contains(window.frameGeometry()));
}

// At 125 % and 150 % fonts Qt rounds the desktop's frame and the free area to logical pixels, and a window fitted in
// them ended a device pixel past the area: a least size that follows the area, and the fit, take the room in the
// screen's own pixels. Each free area is given in those, as a panel's strut is; the frame is the offscreen
// platform's 2 device pixels, 1.33 logical ones at 150 %.
class KeptOnScreenAtFontDpiTest : public KeptOnScreenTest, public ::testing::WithParamInterface<int>
{};

TEST_P(KeptOnScreenAtFontDpiTest, aWindowWhoseLeastSizeFollowsTheAreaEndsInsideItInDevicePixels)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    QScreen& screen = *QGuiApplication::primaryScreen();
    const QRect areas[] = {{0, 0, 1366, 728}, {0, 48, 1366, 640}, {0, 27, 1366, 714}, {0, 0, 1366, 727}};
    for (const QRect& device : areas) {
        SCOPED_TRACE(device.y());
        SCOPED_TRACE(device.height());
        test::ScopedAvailableArea area(screen);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* content = new QWidget;
        content->setMinimumHeight(screen.geometry().height() - 20);
        layout->addWidget(content);
        keepOnScreen(window);
        followAvailableArea(window, [&window, layout] {
            const QSize least = layout->totalMinimumSize();
            const QSize room = availableWindowSize(window);
            window.setMinimumSize(least.height() > room.height() ? least.boundedTo(room) : QSize(0, 0));
        });
        show(window);
        expectCentredOn(window, available());

        area.setInDevicePixels(device);
        const QMargins margins = test::nativeFrameMargins(*window.windowHandle());
        const auto frame = [&] { return test::nativeGeometry(*window.windowHandle()).marginsAdded(margins); };
        EXPECT_TRUE(test::waitUntil([&] { return device.contains(frame()); }))
            << "frame at " << frame().y() << ", " << frame().height() << " device pixels tall";
        EXPECT_LE(qRound(window.minimumHeight() * window.devicePixelRatio()) + margins.top() + margins.bottom(),
                  device.height())
            << "least height " << window.minimumHeight();
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi, KeptOnScreenAtFontDpiTest, ::testing::Values(96, 120, 144));

TEST_F(KeptOnScreenTest, aWindowLargerThanTheScreenShowsShrunkOntoIt)
{
    QWidget window;
    keepOnScreen(window);
    window.resize(available().size() + QSize(400, 300));
    show(window);
    expectInside(window);
}

TEST_F(KeptOnScreenTest, aWindowShowsCentredOnTheWindowItIsOpenedOverAndADialogOnItsParent)
{
    QWidget main;
    main.resize(500, 400);
    keepOnScreen(main);
    show(main);
    main.move(available().topLeft() + QPoint(10, 10));
    ASSERT_TRUE(
        test::waitUntil([&] { return main.frameGeometry().topLeft() == available().topLeft() + QPoint(10, 10); }));

    QWidget settings;
    settings.resize(320, 240);
    keepOnScreen(settings, [&main] { return &main; });
    show(settings);
    expectCentredOn(settings, main.frameGeometry());

    QDialog sheet(&main);
    sheet.resize(200, 120);
    keepOnScreen(sheet);
    show(sheet);
    expectCentredOn(sheet, main.frameGeometry());

    // With the window it opens over hidden, it opens where it was, inside.
    settings.hide();
    main.hide();
    settings.move(available().bottomRight());
    show(settings);
    expectInside(settings);
}

// Where the user moves a window just shown, it stays as the window next grows (Settings changing its pane), on a
// desktop that frames windows and on one that tells of no frame at all (no window manager): the keeper waits for the
// desktop to place the window, and the user's move ends that wait wherever nothing tells that a frame is still being
// built.
TEST_F(KeptOnScreenTest, aPlaceTheUserGivesStaysWhenTheWindowNextGrows)
{
    struct Row
    {
        const char* name;
        Qt::WindowFlags flags;
        bool grownThroughTheKeeper; // as a window grows to its least size; else resized by the program
    };

    const Row rows[] = {
        {"framed, resized", Qt::Window, false},
        {"framed, grown", Qt::Window, true},
        {"without a frame, resized", Qt::Window | Qt::FramelessWindowHint, false},
        {"without a frame, grown", Qt::Window | Qt::FramelessWindowHint, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window(nullptr, row.flags);
        keepOnScreen(window);
        window.resize(300, 200);
        show(window);
        const QRect shown = window.geometry();
        const QRect moved(available().topLeft() + QPoint(30, 30), window.size());
        test::configureAsTheDesktop(*window.windowHandle(), moved);
        ASSERT_EQ(window.geometry().topLeft(), moved.topLeft());
        QCoreApplication::processEvents();

        const QSize larger(340, 260);
        if (row.grownThroughTheKeeper) {
            growWindowTo(window, larger);
        } else {
            window.resize(larger);
        }
        ASSERT_TRUE(test::waitUntil([&] { return window.size() == larger; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(window.geometry().topLeft(), moved.topLeft())
            << "shown at " << shown.x() << "," << shown.y() << ", now at " << window.x() << "," << window.y();
    }
}

// Openbox builds a window's frame at the screen's corner and moves it to the place asked for only after: for a moment
// Qt reads the window at the corner, and the window can resize meanwhile (an alert fitting its text), which QWidget
// asks for at the place in Qt's copy. A dialog still lands over its window: neither the keeper nor that resize asks for
// the free area's corner, also where the corner lies inside the area (no panel at the top).
TEST_F(KeptOnScreenTest, aDialogFramedFromTheScreensCornerStaysOverItsWindow)
{
    struct Row
    {
        const char* name;
        QMargins panels;
    };

    const Row rows[] = {
        {"a panel at the top and one at the bottom", {0, 24, 0, 24}},
        {"a panel at the bottom only", {0, 0, 0, 40}},
    };
    QScreen& screen = *QGuiApplication::primaryScreen();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScopedAvailableArea area(screen);
        area.set(screen.geometry().marginsRemoved(row.panels));
        QWidget main;
        main.resize(600, 400);
        keepOnScreen(main);
        show(main);
        QDialog alert(&main);
        alert.resize(300, 100);
        keepOnScreen(alert);
        show(alert);
        const QRect asked = alert.geometry();
        expectCentredOn(alert, main.frameGeometry());

        test::configureAsTheDesktop(*alert.windowHandle(), QRect(screen.geometry().topLeft(), asked.size()));
        test::GeometryRequests requests(*alert.windowHandle());
        alert.resize(300, 104);
        QCoreApplication::processEvents();
        for (const QRect& request : requests.all()) {
            EXPECT_EQ(request.topLeft(), asked.topLeft()) << "asked for " << request.x() << "," << request.y();
        }
        test::configureAsTheDesktop(*alert.windowHandle(), QRect(asked.topLeft(), alert.size()));
        QCoreApplication::processEvents();
        expectCentredOn(alert, main.frameGeometry());
        EXPECT_EQ(alert.geometry().topLeft(), asked.topLeft());
    }
}

} // namespace
} // namespace tavlen::ui
