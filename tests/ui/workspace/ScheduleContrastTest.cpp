/*
 * Measures contrast on the pixels of a rendered schedule editor, once for each appearance. SetUp
 * builds the editor and grabs it into one image; the tests find widgets by object name, map their
 * rectangles into that image and compare colours there. The image is taken once, so a test that
 * changed the editor would have to grab it again. Shapes must reach 3.0 and text 4.5, the WCAG AA
 * ratios.
 */
#include "PixelContrast.h"
#include "ScheduleEditorFields.h"
#include "WidgetTestEnvironment.h"
#include "WorkspaceViewText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QStyleOption>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using tavlen::test::WidgetTestAppearance;

// The schedule editor's toggles, box and note, measured on its pixels in the light and the dark appearance.
class ScheduleContrastTest : public ::testing::TestWithParam<WidgetTestAppearance>
{
protected:
    void SetUp() override
    {
        // Switched before the editor exists, so that it is built and painted in this appearance.
        tavlen::test::switchWidgetTestAppearance(GetParam());
        ScheduleDraft draft;
        draft.everyWeekdays = {2, 3, 4, 5}; // Monday to Thursday: the limits open on the seven toggles
        editor = std::make_unique<ScheduleEditorFields>(draft);
        editor->resize(520, 640);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        // Runs the posted layout work before the grab, so the image and the widgets' rectangles
        // agree.
        QCoreApplication::sendPostedEvents();
        pixels = editor->grab().toImage();
    }

    void TearDown() override
    {
        // The editor goes before the appearance changes back, and light is restored for whatever
        // test runs next.
        editor.reset();
        tavlen::test::switchWidgetTestAppearance(WidgetTestAppearance::light);
    }

    QRect areaOf(const QWidget* widget) const { return {widget->mapTo(editor.get(), QPoint(0, 0)), widget->size()}; }

    // The fill of a capsule button, above its label.
    QColor fillOf(const QString& name) const
    {
        const auto* button = editor->findChild<QAbstractButton*>(name);
        // Near the top edge at half the width, the sample misses the letters. The button is not
        // checked for null, so callers must first make sure the name exists.
        return pixels.pixelColor(areaOf(button).center().x(), areaOf(button).top() + 3);
    }

    std::unique_ptr<ScheduleEditorFields> editor;
    QImage pixels;
};

TEST_P(ScheduleContrastTest, aChosenToggleStandsApartAndItsLabelReads)
{
    const struct
    {
        const char* name;
        QString chosen;
        QString other;
    } pairs[] = {
        {"the mode", QStringLiteral("schedule-mode-every"), QStringLiteral("schedule-mode-at")},
        {"the days", QStringLiteral("schedule-every-day-2"), QStringLiteral("schedule-every-day-6")},
    };

    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const auto* chosen = editor->findChild<QAbstractButton*>(pair.chosen);
        const auto* other = editor->findChild<QAbstractButton*>(pair.other);
        ASSERT_TRUE(chosen && other && chosen->isVisible() && other->isVisible());
        ASSERT_TRUE(chosen->isChecked());
        ASSERT_FALSE(other->isChecked());
        EXPECT_GE(tavlen::test::wcagContrast(fillOf(pair.chosen), fillOf(pair.other)), 3.0)
            << fillOf(pair.chosen).name().toStdString() << " beside " << fillOf(pair.other).name().toStdString();
        // The inset keeps the capsule's edge and the background around it out of the measurement.
        EXPECT_GE(tavlen::test::inkContrast(pixels, areaOf(chosen).adjusted(6, 4, -6, -4)), 4.5) << "the chosen label";
        EXPECT_GE(tavlen::test::inkContrast(pixels, areaOf(other).adjusted(6, 4, -6, -4)), 4.5) << "the other label";
    }
}

TEST_P(ScheduleContrastTest, theCheckboxShowsItsEdgeAndTheNoteReads)
{
    auto* enabled = editor->findChild<QCheckBox*>(QStringLiteral("schedule-enabled"));
    ASSERT_NE(enabled, nullptr);
    QStyleOptionButton option;
    option.initFrom(enabled);
    // The style decides where the indicator sits. The rectangle is in the check box's own
    // coordinates and still has to be moved into the editor's.
    const QRect box = enabled->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, enabled);
    const QRect mark = box.translated(areaOf(enabled).topLeft());
    // Runs from 3 pixels outside the box to 2 inside it at half its height, so it crosses the left
    // edge.
    EXPECT_GE(
        tavlen::test::edgeContrast(pixels, {mark.left() - 3, mark.center().y()}, {mark.left() + 2, mark.center().y()}),
        3.0);

    // Without the count, a note that was absent or reworded would leave the loop with nothing to
    // check and the test would pass.
    int notes = 0;
    for (const QLabel* label : editor->findChildren<QLabel*>()) {
        if (label->text() == text::scheduleNote) {
            EXPECT_GE(tavlen::test::inkContrast(pixels, areaOf(label)), 4.5) << "the secondary note";
            ++notes;
        }
    }
    EXPECT_EQ(notes, 1);
}

INSTANTIATE_TEST_SUITE_P(Appearances,
                         ScheduleContrastTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return tavlen::test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui
