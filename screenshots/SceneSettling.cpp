/*
 * Decides when a shown window is ready to be captured and holds its endless animations still.
 * settleScene pumps the event loop and polls the scene's condition, the background pool, finite
 * animations and the views on screen, starting its count again whenever one is not done. Endless
 * animations are left out of that test, so freezing them is a separate call.
 */
#include "SceneSettling.h"

#include "Background.h"
#include "ChartNumberChart.h"
#include "ChartTextChart.h"
#include "ProgressSpinner.h"
#include "StepsCropPreview.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>

namespace tavlen::screenshots {

namespace {

// Widgets of the type that are on screen: shown and not wholly scrolled out of view, where nothing paints them.
template <class T> std::vector<T*> onScreen(const QWidget& window)
{
    std::vector<T*> found;
    for (T* widget : window.findChildren<T*>()) {
        if (widget->isVisible() && !widget->visibleRegion().isEmpty()) {
            found.push_back(widget);
        }
    }
    return found;
}

// A loop count of -1 means endless; counting such an animation would keep the window from ever
// settling.
bool finiteAnimationRuns(const QWidget& window)
{
    const auto animations = window.findChildren<QAbstractAnimation*>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* animation) {
        return animation->loopCount() != -1 && animation->state() == QAbstractAnimation::Running;
    });
}

bool viewsDone(const QWidget& window)
{
    // A kind with no widget on screen passes, since all_of and none_of hold for an empty list.
    const auto numbers = onScreen<ui::ChartNumberChart>(window);
    const auto texts = onScreen<ui::ChartTextChart>(window);
    const auto crops = onScreen<ui::StepsCropPreview>(window);
    return std::all_of(
               numbers.begin(),
               numbers.end(),
               [](const ui::ChartNumberChart* lane) { return lane->hasCurrentMarks() && !lane->isDrawing(); }) &&
           std::all_of(
               texts.begin(), texts.end(), [](const ui::ChartTextChart* lane) { return lane->hasCurrentBars(); }) &&
           std::none_of(crops.begin(), crops.end(), [](const ui::StepsCropPreview* crop) { return crop->isLoading(); });
}

} // namespace

bool nothingSpins(const QWidget& widget)
{
    // Unlike onScreen, this counts a spinner scrolled out of view; before the window is shown,
    // none counts.
    const auto spinners = widget.findChildren<ui::ProgressSpinner*>();
    return std::none_of(spinners.begin(), spinners.end(), [](const ui::ProgressSpinner* spinner) {
        return spinner->isVisible() && spinner->isSpinning();
    });
}

bool settleScene(QWidget& window, const std::function<bool()>& ready, std::chrono::milliseconds bound)
{
    const auto settled = [&] {
        return ready() && backgroundPool().activeThreadCount() == 0 && !finiteAnimationRuns(window) &&
               viewsDone(window);
    };
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int inARow = 0;
    // Events delivered after one quiet pass can start new work, so a single pass proves little:
    // yes, no, yes, yes counts 1, 0, 1, 2.
    while (inARow < 2) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // What the pool posted back, and the paints its results ask for, which may start more work.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        inARow = settled() ? inARow + 1 : 0;
        if (inARow == 0) {
            // Only an unsettled pass waits, giving pool threads time to finish.
            QTest::qWait(5);
        }
    }
    return true;
}

void freezeEndlessAnimations(QWidget& window)
{
    for (QAbstractAnimation* animation : window.findChildren<QAbstractAnimation*>()) {
        if (animation->loopCount() == -1 && animation->state() == QAbstractAnimation::Running) {
            animation->pause();
            // Paused first, so the time stays at 0 instead of running on.
            animation->setCurrentTime(0);
        }
    }
}

} // namespace tavlen::screenshots
