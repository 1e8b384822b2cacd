/*
 * Checks what StepsReadingResults builds from an execution state and an optional running time, and
 * how StepsTestControl follows its step. The tests of the results go through ShownResults, which
 * puts the widget in an exposed window; setExecution then hands over an outcome, and the test
 * reads child widgets, geometry or grabbed pixels. Geometry and pixels depend on a finished
 * layout, so settle comes before they are read, while texts are there as soon as setExecution
 * returns. The last two tests drive a Step itself, whose changes have to reach the widgets.
 */
#include "StepsReadingResults.h"

#include "ExecutionDurationLabel.h"
#include "KitColors.h"
#include "ProgressSpinner.h"
#include "ReadingPill.h"
#include "Step.h"
#include "StepsTestControl.h"
#include "TavlenButton.h"
#include "WidgetTestEnvironment.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using namespace std::chrono_literals;

// Names count from 1 and values from 0 in steps of 1.5: three readings are Field 1 with 0, Field 2
// with 1.5 and Field 3 with 3. The ids are random, so two calls give readings that look alike but
// are not the same ones.
std::vector<Reading> readings(int count)
{
    std::vector<Reading> list;
    for (int index = 0; index < count; ++index) {
        list.push_back({Uuid::random(), "Field " + std::to_string(index + 1), ReadingValue::ofNumber(index * 1.5)});
    }
    return list;
}

// The results in a window of the given width, laid out as a card lays them out.
struct ShownResults
{
    explicit ShownResults(bool showsBackground, int width)
        : results(new StepsReadingResults(showsBackground, &window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(results);
        // The stretch takes up the spare height of the 400-point window. Without it the results
        // could be given more height than they ask for, and the checks of their exact height would
        // measure the window instead.
        layout->addStretch();
        window.resize(width, 400);
        window.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function with a
        // value, which a constructor cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Gives the frames in the coordinates of the results, however deeply the pills are nested, so
    // they can be compared with the padding directly. The order is that in which findChildren
    // meets the pills, and the wrapping test counts on it being the order of the readings.
    std::vector<QRect> pillFrames() const
    {
        std::vector<QRect> frames;
        for (ReadingPill* pill : results->findChildren<ReadingPill*>()) {
            frames.push_back(QRect(pill->mapTo(results, QPoint(0, 0)), pill->size()));
        }
        return frames;
    }

    // Delivers the posted layout requests. Frames, heights and grabbed images read before this may
    // still be those of the previous content.
    void settle() const { QCoreApplication::processEvents(); }

    // Has to stay declared before results: the constructor passes its address as the parent, and
    // members are initialized in the order of their declaration.
    QWidget window;
    // Owned by the window as its child and deleted with it, so nothing here deletes it.
    StepsReadingResults* results;
};

TEST(StepsReadingResultsTest, pillsWrapIntoRowsAtTheWidthOffered)
{
    for (int width : {900, 300, 120}) {
        SCOPED_TRACE(width);
        ShownResults shown(true, width);
        shown.results->setExecution(StepsExecutionState::succeeded(readings(4)), std::nullopt);
        shown.settle();
        const std::vector<QRect> frames = shown.pillFrames();
        ASSERT_EQ(frames.size(), 4u);
        // Inside the 12-point padding, each row starting at the leading edge.
        EXPECT_EQ(frames[0].topLeft(), QPoint(12, 12));
        int rows = 1;
        for (std::size_t index = 1; index < frames.size(); ++index) {
            // A pill lower than the one before it has begun a new row. QRect::right() and bottom()
            // name the last pixel inside the frame, hence the + 1 before the gap of 8: a pill at x
            // 12 that is 60 wide has right() 71, and the next one starts at 80.
            if (frames[index].y() > frames[index - 1].y()) {
                ++rows;
                EXPECT_EQ(frames[index].x(), 12);
                EXPECT_EQ(frames[index].y(), frames[index - 1].bottom() + 1 + 8);
            } else {
                EXPECT_EQ(frames[index].x(), frames[index - 1].right() + 1 + 8);
            }
            // A pill too wide for the row may stick out, but then it has to start at the padding.
            // At width 120 the limit is 108; a pill 130 wide raises it to 142, and from x 12 its
            // last pixel is 141.
            EXPECT_LE(frames[index].right(), std::max(width - 12, frames[index].width() + 12));
        }
        // Four pills must fit one row at 900 and must wrap at 300 and 120, so neither a layout
        // that never wraps nor one that puts each pill on its own row passes.
        EXPECT_EQ(rows > 1, width < 400) << rows;
        EXPECT_GE(shown.results->height(), frames.back().bottom() + 1 + 12);
    }
}

TEST(StepsReadingResultsTest, pillsShowTheFieldTheValueAndTheHelp)
{
    ShownResults shown(true, 600);
    const Reading text{Uuid::random(), "Status", ReadingValue::ofText("In stock")};
    const Reading number{Uuid::random(), "Price", ReadingValue::ofNumber(3)};
    // No settling here: the labels and the running time have to be built and filled by the time
    // this returns. The number 3 must come out without decimals, and 1500 ms split into seconds
    // and milliseconds.
    shown.results->setExecution(StepsExecutionState::succeeded({text, number}), 1500ms);
    const QList<ReadingPill*> pills = shown.results->findChildren<ReadingPill*>();
    ASSERT_EQ(pills.size(), 2);
    EXPECT_EQ(pills[0]->nameLabel()->text(), u"Status:"_qs);
    EXPECT_EQ(pills[0]->valueLabel()->text(), u"In stock"_qs);
    EXPECT_EQ(pills[1]->toolTip(), u"Price: 3"_qs);
    auto* duration = shown.results->findChild<ExecutionDurationLabel*>();
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->text(), u"1s 500ms"_qs);
    EXPECT_EQ(duration->accessibleName(), u"Running time: 1s 500ms"_qs);
}

TEST(StepsReadingResultsTest, aPillsValueIsSelectedByDraggingTheMouseAcrossItAndLooksAsBefore)
{
    ShownResults shown(true, 600);
    const Reading text{Uuid::random(), "Status", ReadingValue::ofText("In stock")};
    shown.results->setExecution(StepsExecutionState::succeeded({text}), std::nullopt);
    shown.settle();
    const QList<ReadingPill*> pills = shown.results->findChildren<ReadingPill*>();
    ASSERT_EQ(pills.size(), 1);
    QLabel* value = pills[0]->valueLabel();
    EXPECT_EQ(value->cursor().shape(), Qt::IBeamCursor);
    // Size and picture are taken before any mouse event, as the measure for what the click may not
    // change.
    const QSize size = value->sizeHint();
    const QImage before = pills[0]->grab().toImage();
    const int middle = value->height() / 2;

    // A click selects nothing and leaves the pill as it was drawn.
    QTest::mouseClick(value, Qt::LeftButton, {}, QPoint(1, middle));
    EXPECT_FALSE(value->hasSelectedText());
    EXPECT_EQ(value->sizeHint(), size);
    EXPECT_EQ(pills[0]->grab().toImage(), before);

    // From one point inside the left edge to one point inside the right edge, so the drag passes
    // over the whole text and the selection must be all of it.
    QTest::mousePress(value, Qt::LeftButton, {}, QPoint(1, middle));
    QTest::mouseMove(value, QPoint(value->width() - 1, middle));
    QTest::mouseRelease(value, Qt::LeftButton, {}, QPoint(value->width() - 1, middle));
    EXPECT_EQ(value->selectedText(), u"In stock"_qs);
}

TEST(StepsReadingResultsTest, paddingAndTintFollowTheOutcomeAndTheBackground)
{
    const struct
    {
        const char* name;
        bool showsBackground;
        StepsExecutionState execution;
        // Padding is dropped for just one of the four combinations, a success without background;
        // the tint depends on the background alone. A failure without background therefore has an
        // inset of 12 and no tint.
        int inset;
        bool tinted;
    } cases[]{
        {"a success on a card", true, StepsExecutionState::succeeded(readings(1)), 12, true},
        {"a success in the history", false, StepsExecutionState::succeeded(readings(1)), 0, false},
        {"a failure on a card", true, StepsExecutionState::failed("The page did not load."), 12, true},
        {"a failure in the history keeps its padding", false, StepsExecutionState::failed("Timed out."), 12, false},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ShownResults shown(row.showsBackground, 400);
        shown.results->setExecution(row.execution, std::nullopt);
        shown.settle();
        // The first layout item is the row with the outcome, so its position is the padding
        // itself.
        QWidget* first = shown.results->layout()->itemAt(0)->widget();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->pos(), QPoint(row.inset, row.inset));
        EXPECT_EQ(shown.results->layout()->count(), 1) << "no running time without a duration";
        const QImage image = shown.results->grab().toImage();
        // Three pixels below the top edge at half the width: above the content where there is
        // padding, and beyond the single short pill where there is none. grab() paints the window
        // background first, so an untinted widget shows the palette's Window colour here.
        const QColor corner = image.pixelColor(image.width() / 2, 3);
        EXPECT_EQ(corner != shown.window.palette().color(QPalette::Window), row.tinted) << corner.name().toStdString();
    }
}

TEST(StepsReadingResultsTest, pillsOfOneSizeShowTheGreenCapsuleOfTheAppearanceTheyAreIn)
{
    using tavlen::test::WidgetTestAppearance;
    for (const WidgetTestAppearance appearance : {WidgetTestAppearance::light, WidgetTestAppearance::dark}) {
        SCOPED_TRACE(appearance == WidgetTestAppearance::dark ? "dark" : "light");
        // Switched before the window is made, so that the window and its pills start out with this
        // palette. Both appearances run in one process: a capsule drawn for light and used again
        // in dark would fail the colour checks.
        tavlen::test::switchWidgetTestAppearance(appearance);
        // Without the background tint, what lies under the capsule is the plain Window colour that
        // the blend starts from.
        ShownResults shown(false, 600);
        // Alike pills: the second and third draw what the first drew, and each window a capsule of its palette.
        shown.results->setExecution(StepsExecutionState::succeeded({readings(1)[0], readings(1)[0], readings(1)[0]}),
                                    std::nullopt);
        shown.settle();
        const QList<ReadingPill*> pills = shown.results->findChildren<ReadingPill*>();
        ASSERT_EQ(pills.size(), 3);
        const QColor background = shown.window.palette().color(QPalette::Window);
        const QColor green = kitColor(KitColor::green, shown.window.palette());
        // The colour of a 14 % layer over the background, channel by channel: 100 over 255 gives
        // 255 - 155 * 0.14 = 233.3. The tolerance of 2 in the checks absorbs rounding.
        const auto blend = [](double under, double over) { return under + (over - under) * 0.14; };
        for (ReadingPill* pill : pills) {
            const QImage image = pill->grab().toImage();
            // Inside the outline, left of the texts.
            const QColor fill = image.pixelColor(6, image.height() / 2);
            EXPECT_NEAR(fill.red(), blend(background.red(), green.red()), 2) << fill.name().toStdString();
            EXPECT_NEAR(fill.green(), blend(background.green(), green.green()), 2) << fill.name().toStdString();
            EXPECT_NEAR(fill.blue(), blend(background.blue(), green.blue()), 2) << fill.name().toStdString();
        }
    }
    // The appearance outlives the windows of this test, so it is set back for the tests that
    // follow.
    tavlen::test::switchWidgetTestAppearance(WidgetTestAppearance::light);
}

TEST(StepsReadingResultsTest, aFailureWrapsItsMessageAndNothingShowsBeforeAnOutcome)
{
    const std::string message = "The model could not read the price: the region shows a sign-in form.";
    for (int width : {900, 220}) {
        SCOPED_TRACE(width);
        ShownResults shown(true, width);
        shown.results->setExecution(StepsExecutionState::failed(message), 2s);
        shown.settle();
        auto* label = shown.results->findChild<QLabel*>(u"executionFailureMessage"_qs);
        ASSERT_NE(label, nullptr);
        const int lineHeight = label->fontMetrics().height();
        if (width > 800) {
            EXPECT_LT(label->height(), 2 * lineHeight) << "one line takes one line's height";
        } else {
            EXPECT_GT(label->height(), 2 * lineHeight);
        }
        // Padding, the message, the spacing, the running time, padding: nothing more.
        auto* duration = shown.results->findChild<ExecutionDurationLabel*>();
        ASSERT_NE(duration, nullptr);
        // An exact sum, so a leftover row or a stretched label shows at once: a message 48 high
        // and a running time 16 high make 12 + 48 + 8 + 16 + 12 = 96.
        EXPECT_EQ(shown.results->height(), 12 + label->height() + 8 + duration->height() + 12);

        // The same widget has just shown a failure, and a duration is passed along. Both states
        // must still remove the rows and the padding too, leaving a height of 0.
        for (const StepsExecutionState& state : {StepsExecutionState::unexecuted(), StepsExecutionState::running()}) {
            shown.results->setExecution(state, 2s);
            shown.settle();
            EXPECT_EQ(shown.results->layout()->count(), 0);
            EXPECT_EQ(shown.results->sizeHint().height(), 0);
        }
    }
}

TEST(StepsReadingResultsTest, aFinishedStepBuildsItsOutcomeOnceAndThenAddsItsRunningTime)
{
    const struct
    {
        const char* name;
        StepsExecutionState outcome;
        const char* outcomeRow;
    } cases[]{
        {"a success", StepsExecutionState::succeeded(readings(3)), "readingPills"},
        {"a failure", StepsExecutionState::failed("The page did not load."), "executionFailure"},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto step = Step::create(
            Uuid::random(), StepContent::read(std::make_shared<StepsReadSettings>(std::nullopt)), Uuid::random(), {});
        ShownResults shown(true, 600);
        // Wired as a card wires them.
        const auto show = [&] { shown.results->setExecution(step->execution(), step->executionDuration()); };
        QObject::connect(step.get(), &Step::executionChanged, shown.results, show);
        QObject::connect(step.get(), &Step::executionDurationChanged, shown.results, show);

        // As a run reports it: running, the outcome, then the running time.
        step->setExecution(StepsExecutionState::running());
        step->setExecution(row.outcome);
        // A QPointer becomes null when its widget is deleted. The later checks can thus tell
        // whether this very widget lived on, which a new search by name could not: it would find a
        // rebuilt one just as well.
        const QPointer<QWidget> outcome = shown.results->findChild<QWidget*>(QString::fromUtf8(row.outcomeRow));
        ASSERT_NE(outcome, nullptr);
        EXPECT_EQ(shown.results->findChild<ExecutionDurationLabel*>(), nullptr);

        step->setExecutionDuration(1500ms);
        shown.settle();
        EXPECT_NE(outcome, nullptr) << "the outcome is not built again for its running time";
        const QPointer<ExecutionDurationLabel> duration = shown.results->findChild<ExecutionDurationLabel*>();
        ASSERT_NE(duration, nullptr);
        EXPECT_EQ(duration->text(), u"1s 500ms"_qs);
        EXPECT_EQ(shown.results->layout()->count(), 2);
        EXPECT_EQ(shown.results->layout()->itemAt(1)->widget(), duration.data()) << "the running time comes last";

        show(); // told again what it shows
        EXPECT_NE(outcome, nullptr);
        EXPECT_NE(duration, nullptr);

        // Goes past the step, which still holds 1500 ms, to change the duration alone. The label
        // is looked up afresh because it may be replaced; the outcome row may not, and the count
        // of 2 rules out a second running time.
        shown.results->setExecution(row.outcome, 2s);
        shown.settle();
        EXPECT_NE(outcome, nullptr);
        ASSERT_NE(shown.results->findChild<ExecutionDurationLabel*>(), nullptr);
        EXPECT_EQ(shown.results->findChild<ExecutionDurationLabel*>()->text(), u"2s"_qs);
        EXPECT_EQ(shown.results->layout()->count(), 2);

        // The null pointer proves that the row was deleted by the end of settling; a row merely
        // hidden or taken out of the layout would leave it set.
        step->setExecution(StepsExecutionState::running());
        shown.settle();
        EXPECT_EQ(outcome, nullptr) << "a new run clears the outcome";
        EXPECT_EQ(shown.results->layout()->count(), 0);
    }
}

TEST(StepsReadingResultsTest, theTestControlFollowsTheStepsExecution)
{
    const auto step = Step::create(
        Uuid::random(), StepContent::read(std::make_shared<StepsReadSettings>(std::nullopt)), Uuid::random(), {});
    StepsTestControl control(step);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    EXPECT_EQ(control.objectName(), u"steps-test-step-"_qs + QString::fromStdString(step->id().uppercaseString()));
    EXPECT_EQ(control.size(), QSize(24, 24));
    QSignalSpy requested(&control, &StepsTestControl::testRequested);
    QTest::mouseClick(control.button(), Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);

    // The step itself has not started yet: this alone disables the button, and the click that
    // follows must leave the count at 1.
    control.setExecuting(true);
    EXPECT_FALSE(control.button()->isEnabled());
    QTest::mouseClick(control.button(), Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);

    // Nobody tells the control about this; it has to learn it from the step, and at once, since no
    // events are processed before the checks.
    step->setExecution(StepsExecutionState::running());
    EXPECT_TRUE(control.spinner()->isVisible());
    EXPECT_FALSE(control.button()->isVisible());
    EXPECT_EQ(control.spinner()->accessibleName(), u"Executing Read"_qs);

    // A success without a single reading still counts as a success and is described as one below.
    step->setExecution(StepsExecutionState::succeeded({}));
    control.setExecuting(false);
    // Execution is over, yet the reason by itself keeps the button disabled. The tooltip carries
    // the reason and the accessible description the outcome, so neither hides the other.
    control.setUnavailableReason(u"Select an area first."_qs);
    EXPECT_TRUE(control.button()->isVisible());
    EXPECT_FALSE(control.button()->isEnabled());
    EXPECT_EQ(control.button()->toolTip(), u"Select an area first."_qs);
    EXPECT_EQ(control.button()->accessibleDescription(), u"Succeeded"_qs);
}

} // namespace
} // namespace tavlen::ui
