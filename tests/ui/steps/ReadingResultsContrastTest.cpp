/*
 * Renders the results of a step in a real window and measures the contrast of its texts from the
 * grabbed pixels. Each run shows a success and a failure on two backgrounds, and the suite repeats
 * this in the light and the dark appearance. The labels are looked up in the finished widget tree,
 * and the area of each is mapped into the grabbed picture for measuring.
 */
#include "ExecutionDurationLabel.h"
#include "PixelContrast.h"
#include "ReadingPill.h"
#include "Step.h"
#include "StepsReadingResults.h"
#include "WidgetTestEnvironment.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using namespace std::chrono_literals;
using test::WidgetTestAppearance;

// The parameter is the appearance under test. It is switched before the widgets are built and put
// back to light afterwards, so that a dark run does not carry over into the next test.
class ReadingResultsContrastTest : public ::testing::TestWithParam<WidgetTestAppearance>
{
protected:
    void SetUp() override { test::switchWidgetTestAppearance(GetParam()); }

    void TearDown() override { test::switchWidgetTestAppearance(WidgetTestAppearance::light); }
};

// A step's outcome lies on a tint (green for a success, red for a failure) on a card or the window, and a reading's
// name on its pill's green above that: the secondary texts (the names, the running time) and the red message read
// (4.5:1) on what they lie on.
TEST_P(ReadingResultsContrastTest, theTextsOfAnOutcomeReadOnItsTints)
{
    const std::vector<Reading> readings{{Uuid::random(), "Price", ReadingValue::ofNumber(1299.5)},
                                        {Uuid::random(), "Availability", ReadingValue::ofText("In stock")}};

    const struct
    {
        const char* name;
        StepsExecutionState execution;
    } outcomes[] = {
        {"a success", StepsExecutionState::succeeded(readings)},
        {"a failure", StepsExecutionState::failed("The page did not load within 30 seconds.")},
    };

    // The tints are measured over both palette roles, because the same text can have enough
    // contrast on one and too little on the other.
    for (const QPalette::ColorRole behind : {QPalette::Window, QPalette::Base}) {
        for (const auto& outcome : outcomes) {
            SCOPED_TRACE(std::string(outcome.name) + (behind == QPalette::Window ? " on the window" : " on a card"));
            QWidget surface;
            surface.setBackgroundRole(behind);
            surface.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&surface);
            // The surface is the parent and deletes its children when it goes out of scope at the
            // end of each pass, so every combination starts with new widgets.
            auto* results = new StepsReadingResults(true, &surface);
            layout->addWidget(results);
            // The stretch takes the spare height, so the results keep to the top of the 200
            // points.
            layout->addStretch();
            surface.resize(420, 200);
            surface.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
            // The outcome arrives after the window is exposed. The pending events have to run
            // before the grab, or the picture could miss the new labels' layout.
            results->setExecution(outcome.execution, 1500ms);
            QCoreApplication::processEvents();
            const QImage pixels = surface.grab().toImage();

            std::vector<QLabel*> texts;
            for (ReadingPill* pill : results->findChildren<ReadingPill*>()) {
                for (QLabel* label : pill->findChildren<QLabel*>()) {
                    texts.push_back(label);
                }
            }
            // The message is optional here, as a success has none; it is found by its object name,
            // which must stay in step with the widget.
            if (auto* message = results->findChild<QLabel*>(QStringLiteral("executionFailureMessage"))) {
                texts.push_back(message);
            }
            auto* duration = results->findChild<ExecutionDurationLabel*>();
            ASSERT_NE(duration, nullptr);
            for (QLabel* label : duration->findChildren<QLabel*>()) {
                // An empty label has no ink to measure.
                if (!label->text().isEmpty()) {
                    texts.push_back(label);
                }
            }
            // Guards against a lookup that finds too little, which would let the loop below pass
            // without measuring. A success should bring two pills and a running time, a failure
            // its message and a running time.
            EXPECT_GE(texts.size(), 2u);
            for (QLabel* label : texts) {
                SCOPED_TRACE(label->text().toStdString());
                // Label positions are relative to their parents, while the picture has the
                // surface's coordinates.
                const QRect area(label->mapTo(&surface, QPoint(0, 0)), label->size());
                EXPECT_GE(test::inkContrast(pixels, area), 4.5)
                    << "on " << test::backgroundIn(pixels, area).name().toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances,
                         ReadingResultsContrastTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui
