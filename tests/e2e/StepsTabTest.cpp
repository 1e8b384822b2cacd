#include "BoundedWait.h"
#include "EndToEndTest.h"
#include "EventLoopSettling.h"
#include "StepsCardView.h"
#include "StepsOpenPageCard.h"
#include "StepsScreenshotView.h"
#include "StepsTabWindow.h"
#include "StepsTestControl.h"
#include "TavlenButton.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace tavlen::test {
namespace {

// Each channel within a few steps of the colour, with the given share of it left by the view's dimming: the view
// scales the image smoothly.
testing::AssertionResult showsColour(const QColor& actual, Colour expected, double share = 1)
{
    const QColor page = QColor::fromRgb(static_cast<QRgb>(expected));
    const QColor wanted = QColor::fromRgbF(page.redF() * share, page.greenF() * share, page.blueF() * share);
    if (std::abs(actual.red() - wanted.red()) > 6 || std::abs(actual.green() - wanted.green()) > 6 ||
        std::abs(actual.blue() - wanted.blue()) > 6) {
        return testing::AssertionFailure() << actual.name().toStdString() << " is not " << wanted.name().toStdString();
    }
    return testing::AssertionSuccess();
}

TEST_F(EndToEndTest, openPageTestInTheStepsTab_showsTheCapturedPage)
{
    // The Read step reads the page's header, so the view leaves that bright and dims the rest.
    const BrowserRect header{0, 0, 1024, TestPages::headerHeight};
    const auto session = saveSteps(m_pages.url("/fixed.html"), {1024, 700, 1, false}, header);
    StepsTabWindow tab(m_monitor, *m_store);
    ASSERT_NO_FATAL_FAILURE(tab.show(*session));
    const std::shared_ptr<Step> openPage = session->draft()->steps().front();
    ui::StepsCardView* card = tab.firstCard;
    ui::StepsOpenPageCard* page = card->openPageCard();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("steps-screenshot-placeholder"))->isVisible());
    EXPECT_FALSE(page->screenshotView()->isVisible());

    ASSERT_TRUE(card->testControl()->button()->isEnabled()) << card->testControl()->button()->toolTip().toStdString();
    QTest::mouseClick(card->testControl()->button(), Qt::LeftButton);
    // The status line follows the capture's phases while it runs.
    auto* status = page->findChild<QLabel*>(QStringLiteral("steps-capture-status"));
    std::set<QString> phases;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (status->isVisible() && !status->text().isEmpty()) {
                phases.insert(status->text());
            }
            const auto kind = openPage->execution().kind();
            return !m_store->isBusy() &&
                   (kind == StepsExecutionState::Kind::succeeded || kind == StepsExecutionState::Kind::failed);
        },
        checkBound));
    ASSERT_EQ(openPage->execution().kind(), StepsExecutionState::Kind::succeeded)
        << page->findChild<QLabel*>(QStringLiteral("steps-page-failure"))->text().toStdString();
    EXPECT_TRUE(phases.contains(QStringLiteral("Loading page\u2026")));

    // The captured page replaces the placeholder, fitted to the card's width from its top.
    ui::StepsScreenshotView* screenshot = page->screenshotView();
    ASSERT_TRUE(screenshot->isVisible());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("steps-screenshot-placeholder"))->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("steps-image-size"))->text(),
              QStringLiteral("1024 \u00D7 %1").arg(TestPages::fixedPageHeight));
    EXPECT_TRUE(screenshot->fitsWidth());
    EXPECT_FALSE(status->isVisible());
    const QImage shown = screenshot->viewport()->grab().toImage();
    const QPoint inRegion = screenshot->viewportPoint({200, TestPages::headerHeight / 2.0}).toPoint();
    const QPoint below = screenshot->viewportPoint({200, TestPages::headerHeight + 150.0}).toPoint();
    ASSERT_TRUE(shown.rect().contains(below));
    EXPECT_TRUE(showsColour(shown.pixelColor(inRegion), TestPages::headerColour));
    EXPECT_TRUE(showsColour(shown.pixelColor(below), TestPages::pageColour, 0.7));
}

// Ends the test program, saying why, when the main thread stops turning its event loop for the bound: a view that
// lays itself out for ever never returns to a test's wait, which would otherwise only end at ctest's timeout.
class FrozenMainThreadAlarm
{
public:
    explicit FrozenMainThreadAlarm(std::chrono::seconds bound)
        : m_watcher([this, bound] { watch(bound); })
    {
        m_beat.setInterval(50);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_lastBeat = Clock::now().time_since_epoch().count(); });
        m_beat.start();
    }

    ~FrozenMainThreadAlarm()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_watcher.join();
    }

private:
    using Clock = std::chrono::steady_clock;

    void watch(std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_done; })) {
            if (Clock::now() - Clock::time_point(Clock::duration(m_lastBeat.load())) > bound) {
                std::fprintf(stderr,
                             "The main thread has not turned its event loop for %lld s: Tavlen froze.\n",
                             static_cast<long long>(bound.count()));
                std::abort();
            }
        }
    }

    QTimer m_beat;
    std::atomic<Clock::rep> m_lastBeat{Clock::now().time_since_epoch().count()};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watcher;
};

using tavlen::test::settleApplication;
using tavlen::test::Settling;

// A real page whose capture, fitted to the Steps tab's screenshot pane, is a point taller than the pane at its whole
// width and shorter at that width less the vertical bar's: the bar the fit brings in would take its own reason away.
TEST_F(EndToEndTest, openPageTestInTheStepsTab_settlesWithACaptureOnTheEdgeOfItsScrollBar)
{
    // A short viewport, so that the page's own height is the capture's.
    constexpr int pageWidth = 1024;
    const auto session =
        saveSteps(m_pages.url("/sized.html?height=600"), {pageWidth, 200, 1, false}, {0, 0, pageWidth, 80});
    StepsTabWindow tab(m_monitor, *m_store);
    ASSERT_NO_FATAL_FAILURE(tab.show(*session));
    const std::shared_ptr<Step> openPage = session->draft()->steps().front();
    ui::StepsCardView* card = tab.firstCard;
    ui::StepsOpenPageCard* page = card->openPageCard();
    ASSERT_NE(page, nullptr);
    const auto runTest = [&] {
        ASSERT_TRUE(card->testControl()->button()->isEnabled())
            << card->testControl()->button()->toolTip().toStdString();
        QTest::mouseClick(card->testControl()->button(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto kind = openPage->execution().kind();
                return !m_store->isBusy() &&
                       (kind == StepsExecutionState::Kind::succeeded || kind == StepsExecutionState::Kind::failed);
            },
            checkBound));
        ASSERT_EQ(openPage->execution().kind(), StepsExecutionState::Kind::succeeded)
            << page->findChild<QLabel*>(QStringLiteral("steps-page-failure"))->text().toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(runTest());

    // The pane's room now that it shows a capture, and the page's height that puts the next capture on the edge.
    ui::StepsScreenshotView* screenshot = page->screenshotView();
    ASSERT_TRUE(screenshot->isVisible());
    const QSize whole = screenshot->contentsRect().size();
    const int bar = screenshot->verticalScrollBar()->sizeHint().width();
    const int height = int(std::ceil((whole.height() + 1.0) * pageWidth / whole.width()));
    ASSERT_LT(double(height) * (whole.width() - bar) / pageWidth, whole.height());
    openPage->content().openPageSettings()->setUrl(m_pages.url("/sized.html?height=" + std::to_string(height)));

    const FrozenMainThreadAlarm alarm(std::chrono::seconds(60));
    ASSERT_NO_FATAL_FAILURE(runTest());
    ASSERT_EQ(page->findChild<QLabel*>(QStringLiteral("steps-image-size"))->text(),
              QStringLiteral("%1 \u00D7 %2").arg(pageWidth).arg(height));
    // The user makes the window narrower a point at a time: at every width the window settles.
    const int wide = tab.view.width();
    for (int width = wide; width >= wide - 60; width -= 1) {
        tab.view.resize(width, tab.view.height());
        const Settling settling = settleApplication();
        ASSERT_TRUE(settling.settled) << "at " << width << " points wide, bars that came and went: "
                                      << settling.changedBars.toStdString();
    }
    EXPECT_TRUE(screenshot->fitsWidth());
    EXPECT_FALSE(screenshot->horizontalScrollBar()->isVisible());
    EXPECT_LE(pageWidth * screenshot->magnification(), screenshot->viewport()->width() + 1e-6);
}

} // namespace
} // namespace tavlen::test
