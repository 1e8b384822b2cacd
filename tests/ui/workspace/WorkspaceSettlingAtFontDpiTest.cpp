#include "EventLoopSettling.h"
#include "MonitorDetailView.h"
#include "Png.h"
#include "StepsCapture.h"
#include "StepsScreenshotView.h"
#include "StepsSession.h"
#include "WorkspaceWindowFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace tavlen::ui::test {
namespace {

// A captured page of plain white, as tall as Chrome's window or many times that.
class SettlingPageCapture final : public StepsCapture
{
public:
    SettlingPageCapture(std::uint32_t width, std::uint32_t height)
    {
        m_image.width = width;
        m_image.height = height;
        m_image.pixels = PixelBuffer(std::size_t(width) * height * 4, 255);
    }

    const RgbaImage& image() const override { return m_image; }

private:
    RgbaImage m_image;
};

// The main window walked from its least width to the screen's whole width and back, in small steps, at its least
// height and at the free area's: at every width, with a capture in Steps or on any other tab, the application goes
// idle. A view that fits its content to a width that its own scroll bar changes would post layouts for ever there
// and freeze Tavlen.
class WorkspaceSettlingAtFontDpiTest : public WorkspaceWindowFixture
{
protected:
    void showCapture(std::uint32_t width, std::uint32_t height)
    {
        const std::shared_ptr<StepsSession> session = m_store.session(m_monitor);
        ASSERT_TRUE(session && session->draft());
        StepsOpenPageSettings* page = session->draft()->steps().front()->content().openPageSettings();
        ASSERT_TRUE(page);
        page->setScreenshot(std::make_shared<SettlingPageCapture>(width, height));
    }

    // The window at each width from its least to the free area's and back, at its least height and the area's;
    // before each settling, `atWidth` may change what the window shows.
    void walkWidths(const std::string& what, const std::function<void()>& atWidth = {})
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize least = m_window->minimumSize();
        for (const int height : {least.height(), area.height()}) {
            for (const int step : {8, -12}) {
                for (int width = step > 0 ? least.width() : area.width();
                     width >= least.width() && width <= area.width();
                     width += step) {
                    m_window->resize(width, height);
                    if (atWidth) {
                        ASSERT_TRUE(tavlen::test::settleApplication().settled)
                            << what << ": the window at " << width << "x" << height << " did not settle";
                        ASSERT_NO_FATAL_FAILURE(atWidth());
                    }
                    const tavlen::test::Settling settling = tavlen::test::settleApplication();
                    ASSERT_TRUE(settling.settled)
                        << what << ": the window at " << width << "x" << height << " did not settle in "
                        << settling.rounds
                        << " rounds; bars that came and went: " << settling.changedBars.toStdString();
                }
            }
        }
    }

    // A page that, fitted to the whole width the screenshot has now, is a point taller than its pane, and fitted to
    // that width less a scroll bar's is shorter: the page that brings in a bar that its own fit then takes away.
    void showCaptureOnTheEdgeOfItsBar()
    {
        auto* view = m_window->findChild<StepsScreenshotView*>();
        ASSERT_TRUE(view && view->isVisible());
        const QSize whole = view->contentsRect().size();
        const double bar = view->verticalScrollBar()->sizeHint().width();
        ASSERT_GT(whole.width(), bar);
        constexpr double pageWidth = 2560;
        const double height = std::ceil((whole.height() + 1) * pageWidth / whole.width());
        ASSERT_LT(height * (whole.width() - bar) / pageWidth, whole.height());
        ASSERT_NO_FATAL_FAILURE(showCapture(std::uint32_t(pageWidth), std::uint32_t(height)));
    }
};

TEST_P(WorkspaceSettlingAtFontDpiTest, everyWidthSettlesWithACaptureInSteps)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(showFilledWorkspace());
    ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::steps));

    const struct
    {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
    } captures[] = {{"a short page in Steps", 2560, 1800}, {"a long page in Steps", 1280, 6000}};

    for (const auto& capture : captures) {
        ASSERT_NO_FATAL_FAILURE(showCapture(capture.width, capture.height));
        ASSERT_TRUE(tavlen::test::settleApplication().settled) << capture.name << " did not settle once shown";
        ASSERT_NO_FATAL_FAILURE(walkWidths(capture.name));
    }
    ASSERT_NO_FATAL_FAILURE(
        walkWidths("a page on the edge of its bar in Steps", [this] { showCaptureOnTheEdgeOfItsBar(); }));
}

TEST_P(WorkspaceSettlingAtFontDpiTest, everyWidthSettlesOnTheOtherTabs)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(showFilledWorkspace());
    for (const auto& [tab, name] : everyMonitorTab) {
        if (tab != MonitorDetailTab::steps) {
            ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, tab));
            ASSERT_NO_FATAL_FAILURE(walkWidths(std::string("the ") + name + " tab"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         WorkspaceSettlingAtFontDpiTest,
                         ::testing::ValuesIn(leastWindowAtEveryFontDpi),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
