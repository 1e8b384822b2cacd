/*
 * Measures on rendered pixels whether the steps editor's fields, step number and region badge
 * stand out from what lies behind them. Each test runs once per appearance, which SetUp switches
 * on before anything is drawn. One test grabs the cards of a shown editor and samples them at the
 * places of their widgets; the other paints regions straight onto an image, without a view. Edges
 * must reach a contrast of 3.0, and text and symbols 4.5.
 */
#include "PixelContrast.h"
#include "ScreenshotPainting.h"
#include "StepsCardView.h"
#include "StepsEditorView.h"
#include "StepsStoreWorld.h"
#include "WidgetTestEnvironment.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

using tavlen::test::WidgetTestAppearance;

// What the steps editor draws, measured on its pixels in the light and the dark appearance.
class StepsContrastTest : public tavlen::test::StepsStoreWorld,
                          public ::testing::WithParamInterface<WidgetTestAppearance>
{
protected:
    // The appearance is switched before a test builds its view, so widgets are created with the
    // colours under test.
    void SetUp() override
    {
        tavlen::test::StepsStoreWorld::SetUp();
        tavlen::test::switchWidgetTestAppearance(GetParam());
    }

    // The view goes first, while the store it was built over still exists. The appearance then
    // returns to light, so that a dark run doesn't affect the tests after it.
    void TearDown() override
    {
        view.reset();
        tavlen::test::switchWidgetTestAppearance(WidgetTestAppearance::light);
        tavlen::test::StepsStoreWorld::TearDown();
    }

    std::unique_ptr<StepsEditorView> view;
};

TEST_P(StepsContrastTest, aStepCardsFieldsShowTheirEdgesAndItsNumberReads)
{
    store(document({{tavlen::test::numberField("Price")}}));
    load();
    view = std::make_unique<StepsEditorView>(m_monitor, m_store, nullptr);
    view->resize(700, 800);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The document has one Read step, and the Open page step makes the second card.
    advanceUntil([&] { return view->findChildren<StepsCardView*>().size() == 2; });
    const auto cards = view->findChildren<StepsCardView*>();
    ASSERT_EQ(cards.size(), 2);
    for (StepsCardView* card : cards) {
        SCOPED_TRACE(card->objectName().toStdString());
        const QImage pixels = card->grab().toImage();
        std::vector<QWidget*> fields;
        for (QLineEdit* line : card->findChildren<QLineEdit*>()) {
            fields.push_back(line);
        }
        for (QPlainTextEdit* text : card->findChildren<QPlainTextEdit*>()) {
            fields.push_back(text);
        }
        int measured = 0;
        for (QWidget* field : fields) {
            // The line edit inside a spin box has no edge of its own, as the spin box draws it, so
            // measuring it would fail for no reason.
            if (!field->isVisibleTo(card) || qobject_cast<QAbstractSpinBox*>(field->parentWidget())) {
                continue;
            }
            SCOPED_TRACE(field->accessibleName().toStdString());
            const QRect frame(field->mapTo(card, QPoint(0, 0)), field->size());
            const int middle = frame.center().y();
            // Compares a point 3 pixels outside the left edge with one 3 pixels inside, at half
            // height. A field starting at x = 54 is sampled at 51 and 57.
            EXPECT_GE(tavlen::test::edgeContrast(pixels, {frame.left() - 3, middle}, {frame.left() + 3, middle}), 3.0)
                << "a field on the card looks like a field";
            ++measured;
        }
        // Without this, a card on which no field was found would pass with nothing measured.
        EXPECT_GT(measured, 0);
        for (QLabel* label : card->findChildren<QLabel*>()) {
            // Looks for the label reading "1", the first Read step's number. A card without such a
            // label skips this part.
            if (label->isVisibleTo(card) && label->text() == QStringLiteral("1")) {
                const QRect area(label->mapTo(card, QPoint(0, 0)), label->size());
                EXPECT_GE(tavlen::test::inkContrast(pixels, area), 4.5) << "the step number, in the secondary colour";
            }
        }
    }
}

TEST_P(StepsContrastTest, aRegionsBadgeReads)
{
    QImage page(240, 160, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    const ScreenshotPaintContext context{QRectF(page.rect()), 1, GetParam() == WidgetTestAppearance::dark};
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        // A fresh copy of the blank page for each pass, so the second badge isn't painted over the
        // first.
        QImage painted = page;
        {
            // The painter ends with this block, so drawing is finished before the pixels are read.
            QPainter painter(&painted);
            paintRegions(painter,
                         {{BrowserRect{40, 40, 120, 60}, 7, StepKind::read, selected}},
                         context,
                         QApplication::palette(),
                         painted.rect());
        }
        // The badge sits inside the region's top left corner, at least 18 points high: its number and symbol on
        // its fill.
        const QRect badge(40, 40, 24, 18);
        EXPECT_GE(tavlen::test::inkContrast(painted, badge), 4.5)
            << "on " << tavlen::test::backgroundIn(painted, badge).name().toStdString();
    }
}

// The last argument names each run after its appearance, so a failure tells which of the two it
// came from.
INSTANTIATE_TEST_SUITE_P(Appearances,
                         StepsContrastTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return tavlen::test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui::test
