#include "ScreenPixels.h"

#include "GeometryText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tavlen::ui {
namespace {

using tavlen::test::describe;

// The size steps Qt tells the desktop at a scale: one logical pixel, scaled and rounded.
QSize stepsAt(qreal scale)
{
    return {qRound(scale), qRound(scale)};
}

// What a desktop that keeps to the size steps (metacity) makes of a window asked for at this device geometry: a
// size between two steps becomes the larger one, from the same top left corner.
QRect givenByASteppingDesktop(const QRect& device, QSize steps)
{
    const auto up = [](int length, int step) { return (length + step - 1) / step * step; };
    return {device.topLeft(), QSize(up(device.width(), steps.width()), up(device.height(), steps.height()))};
}

// Laptop screens at 100 % to 225 % fonts, with panels of every height along the top and the bottom, and the frames
// desktops draw (title bars and borders of several thicknesses, the offscreen platform's thin frame, none): a
// window as large as the room is one the desktop gives as asked, a whole number of its size steps, and lands inside
// the free area in the screen's own pixels, frame and all, wherever it is wanted; the room is all the area gives but
// for the rounding.
TEST(ScreenPixelsTest, aWindowAsLargeAsTheRoomLiesInsideTheAreaInDevicePixels)
{
    const QMargins frames[] = {{1, 20, 1, 5}, {2, 2, 2, 2}, {0, 0, 0, 0}, {4, 28, 4, 4}, {7, 37, 7, 7}};
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25}) {
        for (const QMargins& frame : frames) {
            for (int top = 0; top <= 48; top += 3) {
                for (int bottomPanel = 0; bottomPanel <= 48; ++bottomPanel) {
                    ScreenPixels pixels;
                    pixels.scale = scale;
                    pixels.area = QRect(0, top, 1366, 768 - top - bottomPanel);
                    pixels.frame = frame;
                    pixels.increment = stepsAt(scale);
                    const std::string context = "scale " + std::to_string(scale) + ", area " + describe(pixels.area) +
                                                ", frame top " + std::to_string(frame.top());
                    const QSize room = pixels.room();
                    const QSize wholeRoom = pixels.area.size().shrunkBy(frame);
                    // Up to four logical pixels in a row scale to lengths between two steps (at 1.75, 403 to 406),
                    // and at 1.5 one in three device positions is no logical pixel's.
                    ASSERT_GE(room.height(), std::floor(wholeRoom.height() / scale) - 5) << context;
                    ASSERT_GE(room.width(), std::floor(wholeRoom.width() / scale) - 5) << context;
                    for (const QPoint wanted : {pixels.area.topLeft(), QPoint(400, 300), QPoint(-50, -50)}) {
                        const QRect device = pixels.toDevice(QRect(pixels.placed(room, wanted), room));
                        ASSERT_TRUE(givenByASteppingDesktop(device, pixels.increment) == device)
                            << context << ": asked for " << describe(device) << ", off the desktop's steps";
                        ASSERT_TRUE(pixels.holds(device)) << context << ": window at " << describe(device);
                    }
                }
            }
        }
    }
}

// Sizes below the room, some between two steps (a window's own least size, or a size the user gave it on a desktop
// that takes any), and the room from a window's place: the size asked is taken to the steps without leaving the
// bounds given, and wherever the window is wanted, it is placed where the size the desktop makes of it lies inside.
TEST(ScreenPixelsTest, sizesAskedAreOnTheStepsAndPlacedAsTheDesktopGivesThem)
{
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25}) {
        for (const int bottomPanel : {0, 27, 40, 48}) {
            ScreenPixels pixels;
            pixels.scale = scale;
            pixels.area = QRect(0, 27, 1366, 768 - 27 - bottomPanel);
            pixels.frame = QMargins(1, 20, 1, 5);
            pixels.increment = stepsAt(scale);
            const std::string context = "scale " + std::to_string(scale) + ", area " + describe(pixels.area);
            const QSize room = pixels.room();
            for (int less = 0; less <= 12; ++less) {
                const QSize wanted = room - QSize(less, less);
                const QRect device = pixels.toDevice(QRect(pixels.placed(wanted, QPoint(2000, 2000)), wanted));
                ASSERT_TRUE(pixels.holds(givenByASteppingDesktop(device, pixels.increment)))
                    << context << ": " << describe(device) << " given as "
                    << describe(givenByASteppingDesktop(device, pixels.increment));

                const QSize stepped = pixels.onSteps(wanted);
                ASSERT_TRUE(pixels.isOnSteps(pixels.toDevice(QRect(QPoint(), stepped)).size())) << context;
                ASSERT_LE(stepped.height(), wanted.height()) << context;
                ASSERT_GE(stepped.height(), wanted.height() - 4) << context;
                const QSize least = wanted - QSize(1, 1);
                const QSize atLeast = pixels.onSteps(least, least);
                ASSERT_GE(atLeast.height(), least.height()) << context;
                ASSERT_LE(atLeast.height(), room.height()) << context << ": the least size taken past the room";
                ASSERT_TRUE(pixels.isOnSteps(pixels.toDevice(QRect(QPoint(), atLeast)).size())) << context;
                // A fixed size: the step above where the room holds it, else the one below.
                for (const QSize fixed : {least, room + QSize(less, less)}) {
                    const QSize fixedOnSteps = pixels.fixedOnSteps(fixed);
                    ASSERT_TRUE(pixels.isOnSteps(pixels.toDevice(QRect(QPoint(), fixedOnSteps)).size())) << context;
                    if (fixed.height() <= room.height()) {
                        ASSERT_GE(fixedOnSteps.height(), fixed.height()) << context;
                        ASSERT_LE(fixedOnSteps.height(), room.height())
                            << context << ": a fixed size taken past the room";
                    } else {
                        ASSERT_LE(fixedOnSteps.height(), fixed.height()) << context;
                        ASSERT_GE(fixedOnSteps.height(), fixed.height() - 4) << context;
                    }
                }

                const QPoint from = pixels.area.topLeft() + QPoint(8 * less, 8 * less);
                const QSize roomThere = pixels.roomFrom(from);
                const QRect there(from, pixels.toDevice(QRect(QPoint(), roomThere)).size());
                ASSERT_TRUE(pixels.isOnSteps(there.size())) << context << ": room from " << less;
                ASSERT_TRUE(pixels.area.contains(there.marginsAdded(QMargins(0, 0, 1, 5)))) << context;
            }
        }
    }
}

// The room at 125 % and 150 % fonts above a 40 px panel with openbox's frame (1, 20, 1, 5 device pixels): taken in
// logical pixels, the frame's 25 px round to 16 and the area's 728 to 485, and 469 logical pixels were 704 device
// pixels where 703 are free, and at 150 % the desktop sizes only in steps of 2.
TEST(ScreenPixelsTest, theRoomAtAFractionalScaleIsTheAreaLessTheFrameInDevicePixels)
{
    struct Row
    {
        const char* name;
        qreal scale;
        QSize room;
    };

    const Row rows[] = {
        {"125 %", 1.25, {1091, 562}},
        {"150 %: 702 device pixels, the free 703 taken down to the desktop's steps", 1.5, {908, 468}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScreenPixels pixels;
        pixels.scale = row.scale;
        pixels.area = QRect(0, 0, 1366, 728);
        pixels.frame = QMargins(1, 20, 1, 5);
        pixels.increment = stepsAt(row.scale);
        EXPECT_EQ(pixels.room(), row.room);
    }
}

// A window larger than the area, as one whose least size the program keeps: its title bar stays on the screen.
TEST(ScreenPixelsTest, aWindowLargerThanTheAreaKeepsItsTitleBarInside)
{
    for (const qreal scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(scale);
        ScreenPixels pixels;
        pixels.scale = scale;
        pixels.area = QRect(0, 27, 1366, 714);
        pixels.frame = QMargins(1, 20, 1, 5);
        pixels.increment = stepsAt(scale);
        const QSize large = pixels.room() + QSize(40, 40);
        const QRect device = pixels.toDevice(QRect(pixels.placed(large, QPoint(0, -20)), large));
        EXPECT_GE(device.top() - pixels.frame.top(), pixels.area.top());
        EXPECT_GE(device.left() - pixels.frame.left(), pixels.area.left());
    }
}

// The free area in device pixels: the platform's own where Qt's logical one was rounded from it; else, as on a
// platform that keeps no area of its own, the device pixels the logical area surely covers.
TEST(ScreenPixelsTest, theDeviceAreaIsThePlatformsOrTheInsideOfTheLogicalOne)
{
    const QRect platform(0, 0, 1366, 728);
    EXPECT_EQ(deviceArea(platform, QRect(0, 0, 911, 485), 1.5, {}), platform);
    EXPECT_EQ(deviceArea(platform, QRect(0, 0, 1366, 728), 1.0, {}), platform);
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75}) {
        for (int top = 0; top <= 30; ++top) {
            for (int height = 700; height <= 740; ++height) {
                const QRect truth(0, top, 1366, height);
                ScreenPixels pixels;
                pixels.scale = scale;
                const QRect logical = pixels.toLogical(truth);
                const QRect inside = deviceArea(QRect(0, 0, 1366, 768), logical, scale, {});
                ASSERT_TRUE(truth.contains(inside)) << scale << ": " << describe(inside) << " in " << describe(truth);
                ASSERT_GE(inside.height(), height - 2)
                    << scale << ": " << describe(inside) << " of " << describe(truth);
            }
        }
    }
}

} // namespace
} // namespace tavlen::ui
