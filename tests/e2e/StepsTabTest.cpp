#include "BoundedWait.h"
#include "EndToEndTest.h"
#include "StepsCardView.h"
#include "StepsOpenPageCard.h"
#include "StepsScreenshotView.h"
#include "StepsTabWindow.h"
#include "StepsTestControl.h"
#include "TavlenButton.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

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

} // namespace
} // namespace tavlen::test
