/*
 * Draws one reading field's row at sixteen positions for each of four widths, grabs the window as
 * an image and looks for the instruction editor's frame in the device pixels. For each side it
 * scans a few pixels inward from the middle of the edge and compares the darkest with a pixel
 * inside the editor. Sides without a dark enough pixel are collected as text, so one run reports
 * every failing position instead of stopping at the first.
 */
#include "OffscreenScreenRun.h"
#include "StepInputsFixture.h"
#include "StepsInstructionField.h"
#include "StepsReadFieldRow.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace tavlen::ui::test {
namespace {

// The lightest and the darkest of the device pixels along a line of the image.
std::pair<int, int> lightnessRange(const QImage& image, QPoint from, QPoint step, int count)
{
    // If every point falls outside the image, the result stays {0, 255}. A darkest of 255 is above
    // any inside - 40, so the caller counts such a side as missing.
    int lightest = 0;
    int darkest = 255;
    for (int i = 0; i < count; ++i) {
        const QPoint at = from + step * i;
        if (!image.rect().contains(at)) {
            continue;
        }
        const int lightness = image.pixelColor(at).lightness();
        lightest = std::max(lightest, lightness);
        darkest = std::min(darkest, lightness);
    }
    return {lightest, darkest};
}

// The Read card's reading instructions at 100, 125 and 150 % desktop fonts, where Qt scales its windows by a fraction:
// wherever the card puts the field (each place a device pixel apart) its frame shows on all four sides, darker than
// the field's inside.
class StepsInstructionBorderTest : public ::testing::TestWithParam<int>
{};

TEST_P(StepsInstructionBorderTest, theInstructionsKeepTheirFourBordersWhereverTheCardPutsThem)
{
    // Outside an offscreen run the body only hands over the screen size and the font DPI, then
    // returns. The checks below run only when isOffscreenScreenRun() is true.
    if (!tavlen::test::isOffscreenScreenRun()) {
        tavlen::test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    StepInputsFixture editing;
    const ReadingField field = editing.reading().fields().front();
    QWidget window;
    // The window owns the row through Qt's parent link and is declared after the fixture, so the
    // row is gone before the fixture it edits.
    auto* row = new StepsReadFieldRow(field, editing.environment(editing.read), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit* editor = row->instructionField()->editor();
    std::ostringstream cut;
    for (int width : {300, 301, 302, 303}) {
        for (int x = 0; x < 4; ++x) {
            for (int y = 0; y < 4; ++y) {
                window.resize(width + 8, 200);
                row->setGeometry(x, y, width, row->sizeHint().height());
                // Delivers pending layout requests, so that the editor has its new geometry before
                // it is grabbed and measured.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                const QImage image = window.grab().toImage();
                const double scale = image.devicePixelRatio();
                const QRectF box(QPointF(editor->mapTo(&window, QPoint(0, 0))) * scale, QSizeF(editor->size()) * scale);
                // Rounding outwards includes partly covered pixels. At scale 1.25, an editor at x
                // 9 that is 280 wide spans 11.25 to 361.25, which gives left 11 and right 361.
                const int left = static_cast<int>(std::floor(box.left()));
                const int top = static_cast<int>(std::floor(box.top()));
                const int right = static_cast<int>(std::ceil(box.right())) - 1;
                const int bottom = static_cast<int>(std::ceil(box.bottom())) - 1;
                const QPoint middle = box.center().toPoint();
                // The inside, away from the frame.
                const int inside = image.pixelColor(middle.x(), top + 6).lightness();

                const struct
                {
                    const char* side;
                    QPoint from;
                    QPoint step;
                } sides[]{{"left", {left, middle.y()}, {1, 0}},
                          {"right", {right, middle.y()}, {-1, 0}},
                          {"top", {middle.x(), top}, {0, 1}},
                          {"bottom", {middle.x(), bottom}, {0, -1}}};

                for (const auto& side : sides) {
                    const auto [lightest, darkest] = lightnessRange(image, side.from, side.step, 5);
                    // With an inside lightness of 255, one of the five scanned pixels must be 215
                    // or darker.
                    if (darkest > inside - 40) {
                        cut << " " << side.side << " at width " << width << " x " << x << " y " << y << " (" << darkest
                            << " against " << inside << ")";
                    }
                }
            }
        }
    }
    EXPECT_EQ(cut.str(), "");
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         StepsInstructionBorderTest,
                         ::testing::Values(96, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui::test
