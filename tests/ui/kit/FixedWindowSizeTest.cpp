#include "AlertPresenter.h"
#include "GeometryRequests.h"
#include "GeometryText.h"
#include "NativeGeometry.h"
#include "OffscreenScreenRun.h"
#include "ScreenArea.h"
#include "WindowPlacement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tavlen::ui {
namespace {

using tavlen::test::describe;

// A window of fixed size, or of a fixed height, at 150 %, 175 % and 225 % desktop fonts, where Qt tells the desktop a
// size step of two device pixels. A desktop applies the steps to a fixed size too: metacity made a size between two
// steps the one above, openbox the one below, one pixel below an alert's own least size, and Qt's copy of the size was
// a pixel off the window's real one. Every size asked for is on the steps: the hints, and each request while shown.
struct FixedWindow
{
    const char* name;
    // The window, kept on screen, not shown yet.
    std::function<QWidget*(std::unique_ptr<QWidget>& owner)> make;
    // What changes its size while it shows; may be empty.
    std::function<void(QWidget&)> change;
};

// A dialog that fixes its height in its show event, when the keeper has placed it and the desktop has not mapped it.
class HeightFixedAsShown : public QDialog
{
public:
    HeightFixedAsShown(QWidget* parent, int height)
        : QDialog(parent)
        , m_height(height)
    {
        resize(561, 200);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        setFixedWindowHeight(*this, m_height);
    }

private:
    int m_height;
};

class FixedWindowSizeTest : public ::testing::TestWithParam<int>
{};

TEST_P(FixedWindowSizeTest, everySizeAFixedSizeWindowAsksForIsOnTheDesktopsSteps)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    QScreen& screen = *QGuiApplication::primaryScreen();
    test::ScopedAvailableArea area(screen);
    area.setInDevicePixels({0, 24, 1366, 720}); // a panel at the top and one at the bottom
    QWidget parent;
    keepOnScreen(parent);
    parent.resize(600, 400);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    AlertPresenter alert(&parent);

    const FixedWindow windows[] = {
        {"a pane's size, fixed as it shows and while it shows",
         [](std::unique_ptr<QWidget>& owner) {
             owner = std::make_unique<QWidget>();
             keepOnScreen(*owner);
             setFixedWindowSize(*owner, {500, 301});
             return owner.get();
         },
         [](QWidget& window) {
             // As Settings sizes itself: within the room the free area leaves, the last size as large as it.
             for (const QSize size : {QSize(501, 459), QSize(503, 333), QSize(640, 2000)}) {
                 setFixedWindowSize(window, size.boundedTo(availableWindowSize(window)));
             }
         }},
        {"a height the window fixes itself, then one fixed while it shows",
         [&parent](std::unique_ptr<QWidget>& owner) {
             owner = std::make_unique<QDialog>(&parent);
             owner->setMinimumWidth(520);
             owner->setMaximumWidth(680);
             owner->resize(561, 0);
             keepOnScreen(*owner);
             owner->setFixedHeight(301);
             return owner.get();
         },
         [](QWidget& window) { setFixedWindowHeight(window, 283); }},
        {"a height fixed as the window shows, before it is mapped (as New monitor fits its height)",
         [&parent](std::unique_ptr<QWidget>& owner) {
             owner = std::make_unique<HeightFixedAsShown>(&parent, 283);
             keepOnScreen(*owner);
             return owner.get();
         },
         {}},
        {"an alert, whose size the message box fixes as it shows",
         [&alert](std::unique_ptr<QWidget>&) -> QWidget* {
             alert.present(AlertContent{QStringLiteral("Discard changes?"),
                                        QStringLiteral("Your changes to this monitor will be lost."),
                                        {{QStringLiteral("Keep Editing"), AlertButtonRole::cancel, {}},
                                         {QStringLiteral("Discard Changes"), AlertButtonRole::destructive, {}}}});
             return alert.messageBox();
         },
         {}},
        {"a window of free size shown at a size between two steps",
         [](std::unique_ptr<QWidget>& owner) {
             owner = std::make_unique<QWidget>();
             keepOnScreen(*owner);
             owner->resize(501, 459);
             return owner.get();
         },
         {}},
    };
    const QRect free = test::nativeAvailableGeometry(screen);
    for (const FixedWindow& row : windows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> owner;
        QWidget* window = row.make(owner);
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QWindow& handle = *window->windowHandle();
        const auto expectOnSteps = [&](const char* when) {
            SCOPED_TRACE(when);
            const test::NativeSizeHints hints = test::nativeSizeHints(handle);
            const QSize device = test::nativeGeometry(handle).size();
            EXPECT_TRUE(hints.onSteps(device))
                << describe(device) << " with steps " << describe(hints.increment) << " from " << describe(hints.base);
            if (window->minimumHeight() == window->maximumHeight()) {
                EXPECT_EQ(hints.least.height(), device.height()) << "least " << describe(hints.least);
                EXPECT_EQ(hints.largest.height(), device.height()) << "largest " << describe(hints.largest);
            }
            if (window->minimumWidth() == window->maximumWidth()) {
                EXPECT_EQ(hints.least.width(), device.width()) << "least " << describe(hints.least);
                EXPECT_EQ(hints.largest.width(), device.width()) << "largest " << describe(hints.largest);
            }
            EXPECT_TRUE(free.contains(test::nativeGeometry(handle).marginsAdded(test::nativeFrameMargins(handle))));
        };
        expectOnSteps("as shown");
        if (row.change) {
            test::GeometryRequests requests(handle);
            row.change(*window);
            QCoreApplication::processEvents();
            const test::NativeSizeHints hints = test::nativeSizeHints(handle);
            for (const QRect& asked : requests.all()) {
                EXPECT_TRUE(hints.onSteps(asked.size())) << "asked for " << describe(asked.size());
            }
            expectOnSteps("after a change");
        }
        window->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi, FixedWindowSizeTest, ::testing::Values(144, 168, 216));

} // namespace
} // namespace tavlen::ui
