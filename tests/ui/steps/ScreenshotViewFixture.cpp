/*
 * Gives the screenshot view's tests a shown view, a plain image and helpers that act as a user
 * would. Tests change the shared inputs and pass them on with applyInputs; mouse helpers take
 * image points and convert them to viewport points, and two signal spies collect what the view
 * reports.
 */
#include "ScreenshotViewFixture.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

#include <algorithm>

namespace tavlen::ui::test {

PlainCapture::PlainCapture(std::uint32_t width, std::uint32_t height, std::uint8_t grey)
{
    m_image.width = width;
    m_image.height = height;
    // The width is widened before multiplying, so large sizes do not overflow 32 bits. The fill
    // also sets the alpha bytes to the grey, which the loop below makes opaque, starting at byte 3
    // of each RGBA pixel.
    m_image.pixels = PixelBuffer(std::size_t(width) * height * 4, grey);
    for (std::size_t alpha = 3; alpha < m_image.pixels.size(); alpha += 4) {
        m_image.pixels[alpha] = 255;
    }
}

std::shared_ptr<const StepsCapture> plainCapture(std::uint32_t width, std::uint32_t height, std::uint8_t grey)
{
    return std::make_shared<PlainCapture>(width, height, grey);
}

ScreenshotViewTest::ScreenshotViewTest()
    : view(std::make_unique<StepsScreenshotView>())
{
    inputs.screenshot = plainCapture(2000, 4000);
    inputs.zoomRequest = {Uuid::random(), StepsZoomRequest::Action::fit};
    // The spies are connected before the first apply, so signals sent during it are recorded too.
    commits = std::make_unique<QSignalSpy>(view.get(), &StepsScreenshotView::regionCommitted);
    selections = std::make_unique<QSignalSpy>(view.get(), &StepsScreenshotView::regionSelected);
    view->resize(800, 600);
    view->show();
    // EXPECT and not ASSERT, because a fatal assertion returns from the function, which does not
    // compile in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    applyInputs();
}

void ScreenshotViewTest::applyInputs()
{
    view->apply(inputs);
    // The scroll area shows or hides its bars for new ranges in a posted call.
    QCoreApplication::sendPostedEvents();
}

void ScreenshotViewTest::requestZoom(StepsZoomRequest::Action action)
{
    // The fresh id sets a repeated action apart from the request before it.
    inputs.zoomRequest = {Uuid::random(), action};
    applyInputs();
}

void ScreenshotViewTest::pinch(double value, QPointF at)
{
    QWidget* target = view->viewport();
    // The same position is given in local, scene and global form, with two fingers. sendEvent
    // delivers at once, so the view has handled the pinch when this returns.
    QNativeGestureEvent event(Qt::ZoomNativeGesture,
                              QPointingDevice::primaryPointingDevice(),
                              2,
                              at,
                              at,
                              target->mapToGlobal(at),
                              value,
                              QPointF());
    QCoreApplication::sendEvent(target, &event);
}

QPoint ScreenshotViewTest::viewportPointOf(QPointF imagePoint) const
{
    // The mapping uses the view's zoom and scroll position at the time of the call. toPoint rounds
    // to whole points, so when zoomed out a press can land several image pixels away from the one
    // asked for.
    return view->viewportPoint(imagePoint).toPoint();
}

void ScreenshotViewTest::press(QPointF imagePoint)
{
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, viewportPointOf(imagePoint));
}

void ScreenshotViewTest::moveTo(QPointF imagePoint)
{
    QTest::mouseMove(view->viewport(), viewportPointOf(imagePoint));
}

void ScreenshotViewTest::release(QPointF imagePoint)
{
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, viewportPointOf(imagePoint));
}

void ScreenshotViewTest::dragImage(QPointF from, QPointF to)
{
    press(from);
    // The stop halfway gives the view two moves, so a drag is seen in progress and not as a single
    // jump.
    moveTo((from + to) / 2);
    moveTo(to);
    release(to);
}

std::optional<RegionCommit> ScreenshotViewTest::lastCommit() const
{
    if (commits->isEmpty()) {
        return std::nullopt;
    }
    // Reads the newest signal only, with the rectangle first and the optional id second, matching
    // the order of regionCommitted's arguments. Earlier commits stay in the spy.
    const QList<QVariant>& arguments = commits->back();
    return RegionCommit{arguments.at(0).value<BrowserRect>(), arguments.at(1).value<std::optional<Uuid>>()};
}

} // namespace tavlen::ui::test
