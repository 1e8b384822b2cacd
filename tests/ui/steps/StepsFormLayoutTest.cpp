/*
 * Measures how the step configuration forms are laid out at a popover's width. One test turns on
 * validation and checks that a message spans its row instead of its narrow field. Another renders
 * each form to an image and compares where the text of a label and of its field stands, since
 * widget geometry alone does not tell the text's baseline. The last repeats that comparison at
 * device scale two in a run of its own.
 */
#include "DeviceScaleRun.h"
#include "PixelContrast.h"
#include "StepInputsFixture.h"
#include "StepsFieldWrapper.h"
#include "StepsOpenPageConfiguration.h"
#include "StepsReadConfiguration.h"
#include "StepsReadFieldRow.h"
#include "StepsViewportFields.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tavlen::ui::test {
namespace {

using tavlen::test::backgroundIn;
using tavlen::test::wcagContrast;

// The width a configuration popover gives its form.
constexpr int formWidth = 440;

// The form shown at a popover's width in a window of its own.
void show(QWidget& window, QWidget* form)
{
    form->setParent(&window);
    // Wrapped messages make the height depend on the width, so the height is asked for at the
    // popover's width where the form supports it.
    const int height = form->hasHeightForWidth() ? form->heightForWidth(formWidth) : form->sizeHint().height();
    window.resize(formWidth, height);
    form->setGeometry(0, 0, formWidth, height);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
}

TEST(StepsFormLayoutTest, aMessageUsesTheWidthOfItsRowNotOfItsField)
{
    const struct
    {
        const char* name;
        std::function<void(StepInputsFixture&)> makeInvalid;
        std::function<QWidget*(StepInputsFixture&)> form;
        // Casts the form back to the type that the form callback of the same row creates, so the
        // two must change together.
        std::function<QWidget*(QWidget*)> control;
    } cases[]{
        {"the read timeout",
         [](StepInputsFixture& editing) { editing.reading().setTimeoutText("soon"); },
         [](StepInputsFixture& editing) {
             return new StepsReadConfiguration(editing.reading(), nullptr, {}, editing.environment(editing.read));
         },
         [](QWidget* form) { return static_cast<StepsReadConfiguration*>(form)->timeoutEdit(); }},
        {"the screenshot delay",
         [](StepInputsFixture& editing) { editing.page().setScreenshotDelayText("90"); },
         [](StepInputsFixture& editing) {
             return new StepsOpenPageConfiguration(editing.page(), editing.environment(editing.openPage));
         },
         [](QWidget* form) { return static_cast<StepsOpenPageConfiguration*>(form)->delayEdit(); }},
        {"the viewport's width",
         [](StepInputsFixture& editing) { editing.page().setViewportWidthText("0"); },
         [](StepInputsFixture& editing) {
             return new StepsOpenPageConfiguration(editing.page(), editing.environment(editing.openPage));
         },
         [](QWidget* form) { return static_cast<StepsOpenPageConfiguration*>(form)->viewport()->widthEdit(); }},
        {"the device scale factor",
         [](StepInputsFixture& editing) { editing.page().setDeviceScaleFactorText("-1"); },
         [](StepInputsFixture& editing) {
             return new StepsOpenPageConfiguration(editing.page(), editing.environment(editing.openPage));
         },
         [](QWidget* form) { return static_cast<StepsOpenPageConfiguration*>(form)->viewport()->scaleEdit(); }},
        {"a field's name, beside its type",
         [](StepInputsFixture&) {},
         [](StepInputsFixture& editing) {
             return new StepsReadFieldRow(editing.reading().fields().front(), editing.environment(editing.read));
         },
         [](QWidget* form) { return static_cast<StepsReadFieldRow*>(form)->nameEdit(); }},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StepInputsFixture editing;
        // Done before the form is built. The row for a field's name changes nothing, as the
        // fixture's first field already has an issue with its name.
        row.makeInvalid(editing);
        editing.session->setShowsValidation(true);
        QWidget window;
        QWidget* form = row.form(editing);
        show(window, form);

        QWidget* control = row.control(form);
        auto* wrapper = qobject_cast<StepsFieldWrapper*>(control->parentWidget());
        ASSERT_NE(wrapper, nullptr);
        ASSERT_FALSE(wrapper->message().isEmpty());
        QLabel* message = wrapper->messageLabel();
        ASSERT_TRUE(message->isVisible());
        // Rounds to the nearest number of lines by adding half a line first: with a line spacing
        // of 16, a height of 33 gives 41 / 16 = 2.
        const int lines =
            (message->height() + message->fontMetrics().lineSpacing() / 2) / message->fontMetrics().lineSpacing();
        EXPECT_LE(lines, 2) << message->height() << " points tall for " << message->text().toStdString();
        EXPECT_GT(message->width(), control->width());
        const QPoint controlAt = control->mapTo(&window, QPoint(0, 0));
        const QPoint messageAt = message->mapTo(&window, QPoint(0, 0));
        EXPECT_EQ(messageAt.x(), controlAt.x()) << "the message starts under its field";
        // 3 points under the field's line, which a picker beside it may make a point taller.
        EXPECT_GE(messageAt.y() - controlAt.y() - control->height(), 3);
        EXPECT_LE(messageAt.y() - controlAt.y() - control->height(), 4);
        EXPECT_EQ(control->accessibleDescription(), message->text()) << "and describes it to assistive technology";
    }
}

// Where the text in the area sits: the lowest row of pixels most glyphs reach. Rows of only descenders or of
// the faint edges of round letters hold far fewer text pixels than the rows the letters stand on.
int baselineIn(const QImage& image, const QRect& area)
{
    // The result is a row of the image in device pixels, or -1 when the area holds no text. The
    // area needs at least one row, as the largest count is read straight away.
    const QColor background = backgroundIn(image, area);
    std::vector<int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int count = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            count += wcagContrast(image.pixelColor(x, y), background) >= 3 ? 1 : 0;
        }
        counts.push_back(count);
    }
    const int most = *std::max_element(counts.begin(), counts.end());
    if (most == 0) {
        return -1;
    }
    // From the bottom up, the first row with at least 35 % of the fullest row's text pixels is the
    // baseline. With 40 in the fullest row a row needs 14, so a row of 5 descender pixels is
    // passed over.
    for (int row = int(counts.size()) - 1; row >= 0; --row) {
        if (counts[std::size_t(row)] * 100 >= most * 35) {
            return area.top() + row;
        }
    }
    return -1;
}

struct FormRow
{
    QWidget* label;
    QWidget* field;
};

// The label of each field: the buddy that names it.
std::vector<FormRow> rowsOf(QWidget* form)
{
    std::vector<FormRow> rows;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        // Labels that name no field are left out. The form must already be shown, as isVisible is
        // false under a hidden parent.
        if (label->buddy() && label->isVisible()) {
            rows.push_back({label, label->buddy()});
        }
    }
    return rows;
}

TEST(StepsFormLayoutTest, labelsSitOnTheirFieldsTextAndFieldsStartAtOneX)
{
    const struct
    {
        const char* name;
        std::function<QWidget*(StepInputsFixture&)> form;
        std::size_t rows;
    } cases[]{
        {"the Read step's",
         [](StepInputsFixture& editing) {
             // The comparison needs text in the timeout field; without any, no baseline could be
             // found in it.
             editing.reading().setTimeoutText("30");
             return new StepsReadConfiguration(editing.reading(), nullptr, {}, editing.environment(editing.read));
         },
         2},
        {"the Open page step's",
         [](StepInputsFixture& editing) {
             return new StepsOpenPageConfiguration(editing.page(), editing.environment(editing.openPage));
         },
         4},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StepInputsFixture editing;
        QWidget window;
        QWidget* form = row.form(editing);
        show(window, form);

        const std::vector<FormRow> rows = rowsOf(form);
        // A label that lost its buddy would drop out of the list unseen without this count.
        ASSERT_EQ(rows.size(), row.rows);
        const QImage image = form->grab().toImage();
        const double scale = image.devicePixelRatio();
        if (tavlen::test::isDeviceScaleRun()) {
            ASSERT_DOUBLE_EQ(scale, tavlen::test::expectedDeviceScale());
        }
        const auto device = [&](QWidget* widget, QMargins inset) {
            // The inset is taken off in points, before scaling: a left edge of 12 with an inset of
            // 3 becomes 15, which at scale 2 is pixel 30.
            const QRect logical = QRect(widget->mapTo(form, QPoint(0, 0)), widget->size()) - inset;
            return QRect(QPoint(int(logical.left() * scale), int(logical.top() * scale)),
                         QSize(int(logical.width() * scale), int(logical.height() * scale)));
        };
        const int fieldsX = rows.front().field->mapTo(form, QPoint(0, 0)).x();
        for (const FormRow& line : rows) {
            SCOPED_TRACE(qobject_cast<QLabel*>(line.label)->text().toStdString());
            EXPECT_EQ(line.field->mapTo(form, QPoint(0, 0)).x(), fieldsX) << "every field starts at one x";
            // Inside the field's frame, left of a picker's arrow.
            const QMargins inset = qobject_cast<QComboBox*>(line.field) ? QMargins(3, 3, 40, 3) : QMargins(3, 3, 3, 3);
            const int labelBaseline = baselineIn(image, device(line.label, {}));
            // A frame or an arrow inside the area could be counted as text; a frame's bottom line,
            // running the full width, could even be the fullest row.
            const int fieldBaseline = baselineIn(image, device(line.field, inset));
            // Two areas without text would both give -1 and agree, so each must have a baseline
            // first.
            ASSERT_GE(labelBaseline, 0);
            ASSERT_GE(fieldBaseline, 0);
            // The rows are device pixels, so one point is a tolerance of 2 at scale 2.
            EXPECT_NEAR(labelBaseline, fieldBaseline, scale) << "one line of text, within a point";
        }
    }
}

TEST(StepsFormLayoutDeviceScaleTest, labelsSitOnTheirFieldsTextAtDeviceScaleTwo)
{
    if (tavlen::test::isDeviceScaleRun()) {
        // In the run at the other scale this test is skipped, so that it does not start yet
        // another run.
        GTEST_SKIP() << "runs only from the parent run";
    }
    // The test is named by text, so renaming it means changing this string too.
    tavlen::test::runAtDeviceScaleTwo(
        QStringLiteral("StepsFormLayoutTest.labelsSitOnTheirFieldsTextAndFieldsStartAtOneX"));
}

} // namespace
} // namespace tavlen::ui::test
