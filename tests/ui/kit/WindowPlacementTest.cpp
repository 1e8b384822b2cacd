#include "WindowPlacement.h"

#include "BoundedWait.h"

#include <QDialog>
#include <QScreen>
#include <QTest>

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
}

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

} // namespace
} // namespace tavlen::ui
