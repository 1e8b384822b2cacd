/*
 * Runs the steps diagram inside a real editor view and checks that the cards, the draft and the
 * diagram's state stay in step. Input goes in as button clicks, typed text or mouse events sent to
 * a card; the draft changes, and the cards, their order and their enabled state follow. Test runs
 * go through the store to a scripted browser and reader, so their progress has to be driven with
 * advanceUntil. Layout, scrolling and crops settle on later turns of the event loop. The scrolling
 * tests depend on that order: they wait for results, and some hold the crops back on purpose.
 */
#include "StepsDiagramView.h"

#include "Accessibility.h"
#include "AccessibleTraits.h"
#include "BackgroundPoolHold.h"
#include "BridgeFailure.h"
#include "ReadingPill.h"
#include "StepsCardView.h"
#include "StepsCropImageView.h"
#include "StepsCropPreview.h"
#include "StepsDiagramState.h"
#include "StepsEditorText.h"
#include "StepsEditorView.h"
#include "StepsOpenPageCard.h"
#include "StepsReadFieldRow.h"
#include "StepsReadFields.h"
#include "StepsReadingResults.h"
#include "StepsScreenshotView.h"
#include "StepsStoreWorld.h"
#include "StepsTestControl.h"
#include "SymbolLabel.h"
#include "TavlenButton.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

using tavlen::test::numberField;

// The Steps tab of the world's monitor with its steps loaded, over the real steps store, capture service,
// scripted browser and scripted reader.
class StepsDiagramViewTest : public tavlen::test::StepsStoreWorld
{
protected:
    // beforeView runs once the steps are loaded, before the view (and what it connects) exists.
    void open(std::size_t reads, const std::function<void()>& beforeView = {})
    {
        store(priceReads(reads));
        session = load();
        if (beforeView) {
            beforeView();
        }
        view = std::make_unique<StepsEditorView>(m_monitor, m_store, nullptr);
        view->resize(700, 2400);
        view->show();
        ASSERT_NE(view->diagram(), nullptr);
        // Lets the first layout happen, as the tests read card positions right after this.
        QCoreApplication::processEvents();
    }

    StepsDiagramView& diagram() const { return *view->diagram(); }

    // Takes the card by the step now at that position, so after a move the same position gives
    // another card.
    StepsCardView& card(std::size_t position) const
    {
        return *diagram().card(session->draft()->steps().at(position)->id());
    }

    std::vector<Uuid> order() const
    {
        std::vector<Uuid> ids;
        for (const auto& step : session->draft()->steps()) {
            ids.push_back(step->id());
        }
        return ids;
    }

    // Mouse events sent to the card, at points of the diagram's column.
    void mouse(StepsCardView& target, QEvent::Type type, QPointF columnPoint)
    {
        // Points are given in the column's coordinates and converted to the target's, so a drag
        // can be described in one system whichever card receives it.
        const QPointF local = target.mapFrom(diagram().column(), columnPoint);
        // Qt reports the buttons still down after the event, so a release of the only pressed
        // button carries none.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, target.mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        // The event goes to the target wherever the point lies, as it does for a widget that holds
        // the mouse during a drag.
        QCoreApplication::sendEvent(&target, &event);
    }

    // The middle of the drop slot before the step at the position (or after the last one).
    QPointF slotPoint(std::size_t boundary) const
    {
        const auto& steps = session->draft()->steps();
        const QRect above = boundary < steps.size() ? card(boundary).geometry() : card(steps.size() - 1).geometry();
        // The slot row between two cards is 16 high, so its middle is 8 above the next card. After
        // the last card it is 8 below; QRect's bottom() is the last row inside the rectangle,
        // hence the extra 1.
        const double y = boundary < steps.size() ? above.top() - 8 : above.bottom() + 1 + 8;
        return {60, y};
    }

    // The view at 700×600, scrolled so that the last card's header sits at its bottom, as a user who scrolled down
    // to press its test button left it.
    void scrollTheLastHeaderToTheBottom()
    {
        view->resize(700, 600);
        QCoreApplication::processEvents();
        const StepsCardView& last = card(session->draft()->steps().size() - 1);
        // The header's bottom is moved into the column's coordinates and placed 8 above the lower
        // edge of the visible area. With the bottom at 2000 and an area 600 high, the bar is set
        // to 1408 and the header ends at 592.
        diagram().verticalScrollBar()->setValue(last.headerGeometry().translated(last.pos()).bottom() + 8 -
                                                diagram().viewport()->height());
    }

    // Whether the whole widget lies in the diagram's visible area.
    bool inView(const QWidget* widget) const
    {
        const QRect place(widget->mapTo(diagram().viewport(), QPoint(0, 0)), widget->size());
        return diagram().viewport()->rect().contains(place);
    }

    // Null when the step's card has no such button, which tests use to show that the Open page
    // card can't be moved.
    TavlenButton* button(const QString& prefix, std::size_t position) const
    {
        return view->findChild<TavlenButton*>(itemIdentifier(prefix, session->draft()->steps().at(position)->id()));
    }

    void testTheLastReadStepWhileItsCropsAreHeld(bool userScrolls);

    std::shared_ptr<StepsSession> session;
    // Declared after the session, so it is destroyed before it.
    std::unique_ptr<StepsEditorView> view;
};

// A boundary is a gap in the order before the move, with the dragged step still counted. Dropping
// step 3 at boundary 1 gives 0, 3, 1, 2, while boundaries 3 and 4 are the gaps on its two sides
// and change nothing.
TEST_F(StepsDiagramViewTest, draggingTheLastCardToEachSlot_lightsItAndMovesTheStepThere)
{
    struct Row
    {
        std::size_t boundary;
        // The boundary whose slot lights up, or empty where a drop is refused.
        std::optional<std::int64_t> lit;
        std::vector<std::size_t> order;
    };

    const Row rows[] = {
        {0, std::nullopt, {0, 1, 2, 3}}, // before the Open page step: refused
        {1, 1, {0, 3, 1, 2}},
        {2, 2, {0, 1, 3, 2}},
        {3, 3, {0, 1, 2, 3}}, // its own place
        {4, 4, {0, 1, 2, 3}}, // after itself
    };
    open(3);
    const std::vector<Uuid> before = order();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.boundary);
        // Puts the step back at the end, so each row starts from the same order; 4 is the boundary
        // after the last of the four steps.
        session->draft()->moveStep(before[3], 4);
        ASSERT_EQ(order(), before);
        StepsCardView& dragged = card(3);
        const QPointF start = dragged.geometry().center();

        mouse(dragged, QEvent::MouseButtonPress, start);
        // A first move of 10 is far enough to turn the press into a drag; the next one carries the
        // card to the slot.
        mouse(dragged, QEvent::MouseMove, start + QPointF(0, 10));
        mouse(dragged, QEvent::MouseMove, slotPoint(row.boundary));
        EXPECT_EQ(diagram().state().drag().draggingID, before[3]);
        EXPECT_EQ(diagram().state().drag().dropBoundary, row.lit);
        for (std::size_t index = 0; index < 4; ++index) {
            EXPECT_EQ(card(index).graphicsEffect() != nullptr, index == 3) << "only the dragged card is faded";
        }
        // Nothing has moved up to here: the drag only records its target, and the release carries
        // out the move.
        mouse(dragged, QEvent::MouseButtonRelease, slotPoint(row.boundary));
        for (std::size_t index = 0; index < 4; ++index) {
            EXPECT_EQ(card(index).graphicsEffect(), nullptr);
        }

        std::vector<Uuid> expected;
        for (std::size_t position : row.order) {
            expected.push_back(before[position]);
        }
        EXPECT_EQ(order(), expected);
        // The default state means that nothing is dragged and no slot is lit, so the drop has
        // cleaned up after itself.
        EXPECT_EQ(diagram().state().drag(), StepsDragState{});
    }
}

TEST_F(StepsDiagramViewTest, dragsOutsideTheHeadersOrWhileStepsRun_moveNothing)
{
    open(2);
    const std::vector<Uuid> before = order();
    StepsCardView& dragged = card(2);
    const QPointF start = dragged.geometry().center();
    mouse(dragged, QEvent::MouseButtonPress, start);
    // The height matches slot 1 but x = -4 is left of the column. The drag goes on, yet no slot is
    // lit, so a release here changes nothing.
    mouse(dragged, QEvent::MouseMove, {-4, slotPoint(1).y()});
    EXPECT_EQ(diagram().state().drag().draggingID, before[2]);
    EXPECT_EQ(diagram().state().drag().dropBoundary, std::nullopt);
    mouse(dragged, QEvent::MouseButtonRelease, {-4, slotPoint(1).y()});
    EXPECT_EQ(order(), before);
    EXPECT_EQ(diagram().state().drag(), StepsDragState{});

    // A press that hardly moves is a tap: it selects the step, and a second one deselects it.
    for (const std::optional<Uuid>& selected : {std::optional<Uuid>(before[2]), std::optional<Uuid>()}) {
        mouse(dragged, QEvent::MouseButtonPress, start);
        // Two pixels each way stay below the distance that starts a drag.
        mouse(dragged, QEvent::MouseMove, start + QPointF(2, 2));
        mouse(dragged, QEvent::MouseButtonRelease, start + QPointF(2, 2));
        EXPECT_EQ(session->draft()->selectedID(), selected);
    }

    // The Open page card is neither dragged nor tapped.
    StepsCardView& page = card(0);
    mouse(page, QEvent::MouseButtonPress, page.geometry().topLeft() + QPointF(5, 5));
    // The same long move would drag a Read card. Here it must leave the drag state untouched, and
    // the release must not select the card either.
    mouse(page, QEvent::MouseMove, slotPoint(3));
    EXPECT_EQ(diagram().state().drag(), StepsDragState{});
    mouse(page, QEvent::MouseButtonRelease, slotPoint(3));
    EXPECT_EQ(order(), before);
    EXPECT_EQ(session->draft()->selectedID(), std::nullopt);
}

TEST_F(StepsDiagramViewTest, headerButtons_moveAndDeleteWhereTheDraftAllows)
{
    open(2);
    const std::vector<Uuid> before = order();
    EXPECT_NE(button(text::configureIdentifierPrefix(), 0), nullptr);
    EXPECT_EQ(button(QStringLiteral("steps-move-up-"), 0), nullptr);
    // The first Read step can't go up because the Open page step keeps the first place, and the
    // last one can't go down.
    EXPECT_FALSE(button(QStringLiteral("steps-move-up-"), 1)->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("steps-move-down-"), 1)->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("steps-move-up-"), 2)->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("steps-move-down-"), 2)->isEnabled());
    // Spoken names number the Read steps from 1, without the Open page step, so position 1 is step
    // 1.
    EXPECT_EQ(button(QStringLiteral("steps-move-down-"), 1)->accessibleName(), QStringLiteral("Move step 1 down"));

    QTest::mouseClick(button(QStringLiteral("steps-move-down-"), 1), Qt::LeftButton);
    EXPECT_EQ(order(), (std::vector<Uuid>{before[0], before[2], before[1]}));
    // Position 1 now belongs to the other step, whose card must have taken over the new number.
    EXPECT_EQ(card(1).index(), 1);
    EXPECT_EQ(button(QStringLiteral("steps-move-up-"), 2)->accessibleName(), QStringLiteral("Move step 2 up"));

    // The step at position 2 after the move is before[1]. Selecting it first shows that deleting a
    // selected step also clears the selection, which would otherwise name a step that no longer
    // exists.
    session->draft()->setSelectedID(before[1]);
    QTest::mouseClick(button(QStringLiteral("steps-delete-"), 2), Qt::LeftButton);
    EXPECT_EQ(order(), (std::vector<Uuid>{before[0], before[2]}));
    EXPECT_EQ(session->draft()->selectedID(), std::nullopt);
    EXPECT_EQ(diagram().card(before[1]), nullptr);
    EXPECT_TRUE(session->hasUnsavedChanges());
}

TEST_F(StepsDiagramViewTest, configureButtons_shareOnePopoverState)
{
    open(2);
    TavlenButton* first = button(text::configureIdentifierPrefix(), 1);
    TavlenButton* second = button(text::configureIdentifierPrefix(), 2);
    EXPECT_EQ(first->toolTip(), QStringLiteral("Configure Read"));
    EXPECT_EQ(button(text::configureIdentifierPrefix(), 0)->toolTip(), QStringLiteral("Configure Open page"));
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(diagram().state().configurationStepID(), order()[1]);
    // Opening the second step's popover replaces the id of the first, so no separate close is
    // needed.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(diagram().state().configurationStepID(), order()[2]);
    // Closing a popover the card no longer owns leaves the other one open.
    diagram().state().setConfigurationPresented(order()[1], false);
    EXPECT_EQ(diagram().state().configurationStepID(), order()[2]);
    // A second click on the button of the open popover closes it.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(diagram().state().configurationStepID(), std::nullopt);
}

// Testing a Read step runs the Open page step first, so an invalid viewport there must block the
// tests of the later steps, and a repaired one must allow them again. The buttons are read right
// after each edit, so they have to follow without a turn of the event loop.
TEST_F(StepsDiagramViewTest, anEditToAnEarlierStep_changesWhetherLaterStepsCanBeTested)
{
    open(2);
    const std::string width = pageSettings(session).viewportWidthText();
    for (std::size_t index : {1U, 2U}) {
        EXPECT_TRUE(card(index).testControl()->button()->isEnabled());
    }
    pageSettings(session).setViewportWidthText("0");
    for (std::size_t index : {1U, 2U}) {
        EXPECT_FALSE(card(index).testControl()->button()->isEnabled());
    }
    pageSettings(session).setViewportWidthText(width);
    for (std::size_t index : {1U, 2U}) {
        EXPECT_TRUE(card(index).testControl()->button()->isEnabled());
    }
}

TEST_F(StepsDiagramViewTest, connectorsJoinEachReadStepToItsSourceCard)
{
    open(2);
    // The anchors are rectangles in the column, looked up by step and part. Connectors and drags
    // are worked out from them, so they have to match the cards as laid out.
    const StepsAnchors& anchors = diagram().anchors();
    for (std::size_t position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        const QRectF cardRect = anchors.at(StepsAnchor::card(order()[position]));
        const QRectF header = anchors.at(StepsAnchor::header(order()[position]));
        EXPECT_EQ(cardRect.left(), 40);
        // The 56 are the paddings at both sides: 40 at the left, where the connectors run, and 16
        // at the right.
        EXPECT_EQ(cardRect.width(), diagram().viewport()->width() - 56);
        EXPECT_TRUE(cardRect.contains(header));
    }
    EXPECT_EQ(anchors.at(StepsAnchor::card(order()[0])).top(), 16);
    EXPECT_EQ(diagram().state().dragGeometry.headerFrames.size(), 3U);

    // The connector of the selected step is drawn in the accent colour along x = 17.
    const QRectF header = anchors.at(StepsAnchor::header(order()[2]));
    // A connector turns towards the header over the last 8 before the header's middle. At 12 above
    // it the line is still vertical, so the sample hits it squarely.
    const QPoint gutter(17, int(header.center().y()) - 12);
    // Grabs the column anew on each call, so the colour is the one drawn for the selection of that
    // moment.
    const auto colourAt = [&] { return diagram().column()->grab().toImage().pixelColor(gutter); };
    const QColor plain = colourAt();
    session->draft()->setSelectedID(order()[2]);
    const QColor selected = colourAt();
    EXPECT_NE(plain, selected);
    // Only the hue is compared, with a small tolerance, so a line blended with its background
    // still counts as the accent colour.
    EXPECT_NEAR(selected.hueF(), diagram().palette().color(QPalette::Highlight).hueF(), 0.02);
}

TEST_F(StepsDiagramViewTest, testingSteps_showsTheCaptureDrawsARegionAddsAStepAndShowsItsReadings)
{
    open(1);
    StepsOpenPageCard* page = card(0).openPageCard();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("steps-screenshot-placeholder"))->isVisible());
    EXPECT_FALSE(page->addStepButton()->isEnabled());
    EXPECT_EQ(page->addStepButton()->accessibleDescription(), text::selectAreaFirst());

    // Testing the Read step runs the Open page step first, so the screenshot appears too.
    StepsTestControl* test = card(1).testControl();
    ASSERT_TRUE(test->button()->isEnabled());
    QTest::mouseClick(test->button(), Qt::LeftButton);
    // Both conditions are waited for: a step can have succeeded while the store is still busy with
    // the end of the run.
    advanceUntil([&] {
        return !m_store.isBusy() && step(session, 1)->execution().kind() == StepsExecutionState::Kind::succeeded;
    });
    EXPECT_TRUE(page->screenshotView()->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("steps-image-size"))->text(), QStringLiteral("320 \u00D7 200"));
    EXPECT_EQ(card(1).readingResults()->execution().readings().size(), 1U);

    // A new area drawn on the screenshot becomes the pending selection, then a Read step of its own.
    StepsScreenshotView* screenshot = page->screenshotView();
    // The corners are given in the page's coordinates and converted to the viewport, so the drag
    // doesn't depend on the scale of the screenshot.
    const QPoint from = screenshot->viewportPoint({40, 120}).toPoint();
    const QPoint to = screenshot->viewportPoint({200, 180}).toPoint();
    QTest::mousePress(screenshot->viewport(), Qt::LeftButton, {}, from);
    for (int stepIndex = 1; stepIndex <= 5; ++stepIndex) {
        // Five moves in equal parts; the fifth is from + (to - from) and so ends exactly where the
        // button is released.
        QTest::mouseMove(screenshot->viewport(), from + (to - from) * stepIndex / 5);
    }
    QTest::mouseRelease(screenshot->viewport(), Qt::LeftButton, {}, to);
    ASSERT_TRUE(pageSettings(session).selection().has_value());
    EXPECT_TRUE(page->addStepButton()->isEnabled());
    EXPECT_EQ(page->addStepButton()->accessibleDescription(), text::addStepForSelection());

    // Triggers the menu's first action directly, as an open menu would run its own event loop and
    // stop the test.
    page->addStepMenu()->actions().front()->trigger();
    ASSERT_EQ(session->draft()->steps().size(), 3U);
    const Uuid added = session->draft()->steps().back()->id();
    EXPECT_EQ(session->draft()->selectedID(), added);
    // Adding the step uses the pending area up, so a second click can't add the same area again.
    EXPECT_FALSE(pageSettings(session).selection().has_value());
    ASSERT_NE(diagram().card(added), nullptr);
    EXPECT_EQ(diagram().card(added)->index(), 2);
    EXPECT_TRUE(diagram().card(added)->cropPreview()->isVisible());
}

TEST_F(StepsDiagramViewTest, theSelectedReadStep_isToldToAssistiveToolsOnItsCardAndItsCropPreview)
{
    open(1);
    QTest::mouseClick(card(0).testControl()->button(), Qt::LeftButton);
    // The preview's accessible state is read from its image, so the crop must have arrived before
    // it is queried.
    advanceUntil(
        [&] { return !m_store.isBusy() && card(1).cropPreview()->isVisible() && !card(1).cropPreview()->isLoading(); });
    QAccessibleInterface* readCard = QAccessible::queryAccessibleInterface(&card(1));
    QAccessibleInterface* crop = QAccessible::queryAccessibleInterface(card(1).cropPreview()->imageView());
    QAccessibleInterface* pageCard = QAccessible::queryAccessibleInterface(&card(0));
    QAccessibleInterface* screenshot = QAccessible::queryAccessibleInterface(card(0).openPageCard()->screenshotView());
    // The interfaces are used without further checks below, so a missing one ends the test here.
    ASSERT_TRUE(readCard && crop && pageCard && screenshot);
    EXPECT_EQ(screenshot->role(), QAccessible::Graphic);
    EXPECT_EQ(screenshot->text(QAccessible::Name), text::screenshotAccessibleName());
    EXPECT_EQ(crop->role(), QAccessible::Graphic);
    EXPECT_FALSE(pageCard->state().selectable) << "only Read steps are selected";

    // Checks the card and the crop together, since a selection told by only one of them would
    // mislead. The accessible states are bit fields, so they are turned into bool before the
    // comparison.
    const auto expectSelected = [&](bool selected) {
        EXPECT_TRUE(readCard->state().selectable);
        EXPECT_EQ(bool(readCard->state().selected), selected);
        EXPECT_EQ(bool(crop->state().selected), selected);
        EXPECT_EQ(crop->text(QAccessible::Value), selected ? text::selectedValue() : text::notSelectedValue());
    };
    expectSelected(false);
    session->draft()->toggleReadStepSelection(order()[1]);
    expectSelected(true);
    session->draft()->toggleReadStepSelection(order()[1]);
    expectSelected(false);
}

TEST_F(StepsDiagramViewTest, theOpenPageCard_showsItsFailureWithItsSymbolAndClipsTheScreenshotToARoundedBorder)
{
    open(1);
    StepsOpenPageCard* page = card(0).openPageCard();
    EXPECT_EQ(page->addStepButton()->text(), QStringLiteral("Add step"));
    EXPECT_EQ(page->addStepButton()->symbolName(), QStringLiteral("chevron.down"));
    EXPECT_TRUE(page->addStepButton()->symbolTrails()) << "the label reads \"Add step\", then the chevron";
    auto* failure = page->findChild<SymbolLabel*>(QStringLiteral("steps-page-failure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(failure->isVisible());
    // Sets the outcome directly on the step, without a run; the label has to follow the step's own
    // signal at once.
    step(session, 0)->setExecution(StepsExecutionState::failed("Chrome closed the tab."));
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), QStringLiteral("Chrome closed the tab."));
    EXPECT_EQ(failure->symbolName(), QStringLiteral("exclamationmark.circle"));
    EXPECT_FALSE(failure->findChild<QLabel*>()->pixmap().isNull());
    step(session, 0)->setExecution(StepsExecutionState::unexecuted());
    EXPECT_FALSE(failure->isVisible());

    QTest::mouseClick(card(0).testControl()->button(), Qt::LeftButton);
    advanceUntil([&] { return !m_store.isBusy() && page->screenshotView()->isVisible(); });
    QWidget* frame = page->screenshotView()->parentWidget();
    ASSERT_EQ(frame->height(), 300);
    EXPECT_EQ(frame->width(), page->width()) << "as wide as the card";
    const QImage drawn = card(0).grab().toImage();
    const QPoint origin = frame->mapTo(&card(0), QPoint(0, 0));
    // Taken 4 pixels above the frame, where only the card shows. It is the reference for the
    // corner and the border.
    const QColor cardColour = drawn.pixelColor(origin + QPoint(frame->width() / 2, -4));
    // With square corners this pixel would belong to the border or the screenshot.
    EXPECT_EQ(drawn.pixelColor(origin), cardColour) << "a rounded corner shows the card";
    // Row 0 of the frame is the border and row 2 lies inside it, so a border thicker than two rows
    // would fail the next check.
    const QColor edge = drawn.pixelColor(origin + QPoint(frame->width() / 2, 0));
    const QColor inside = drawn.pixelColor(origin + QPoint(frame->width() / 2, 2));
    EXPECT_NE(edge, inside) << "a hairline border";
    EXPECT_NE(edge, cardColour);
}

TEST_F(StepsDiagramViewTest, aFieldAddedToAReadStep_isReadByItsNextTestAndShownAsAPill)
{
    open(1);
    StepsCardView& read = card(1);
    auto* fields = read.findChild<StepsReadFields*>();
    ASSERT_NE(fields, nullptr);
    QTest::mouseClick(fields->addButton(), Qt::LeftButton);
    ASSERT_EQ(fields->rows().size(), 2U);
    StepsReadFieldRow* added = fields->rows().back();
    QTest::keyClicks(added->nameEdit(), QStringLiteral("Stock"));
    EXPECT_EQ(added->typePicker()->currentText(), QStringLiteral("Text"));
    // The typed name is in the draft without leaving the input, so a test started right away
    // already uses it.
    ASSERT_EQ(readSettings(session).fields().back().name, "Stock");

    QTest::mouseClick(read.testControl()->button(), Qt::LeftButton);
    advanceUntil([&] {
        return !m_store.isBusy() && step(session, 1)->execution().kind() == StepsExecutionState::Kind::succeeded;
    });
    ASSERT_EQ(m_reader.calls.size(), 1U);
    // The step is read with one call that carries both fields, not with one call per field.
    EXPECT_EQ(m_reader.calls.front().fields.size(), 2U);

    // One pill per field, in the fields' order, under the card.
    const QList<ReadingPill*> pills = read.readingResults()->findChildren<ReadingPill*>();
    ASSERT_EQ(pills.size(), 2);
    // Widgets added to a shown layout show on the next turn of the event loop.
    EXPECT_TRUE(tavlen::test::waitUntil([&] { return pills[0]->isVisible() && pills[1]->isVisible(); }));
    const std::pair<QString, QString> expected[] = {{QStringLiteral("Price:"), QStringLiteral("42")},
                                                    {QStringLiteral("Stock:"), QStringLiteral("ok")}};
    for (qsizetype index = 0; index < pills.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(pills[index]->nameLabel()->text(), expected[index].first);
        EXPECT_EQ(pills[index]->valueLabel()->text(), expected[index].second);
    }
}

TEST_F(StepsDiagramViewTest, whileTheStepsRun_dragsMoveNothingAndTapsStillSelect)
{
    open(2);
    const std::vector<Uuid> before = order();
    StepsCardView& dragged = card(2);
    const QPointF start = dragged.geometry().center();
    const auto runHeld = [&] {
        // The held reader keeps the run from finishing, so the cards stay in their running state
        // for as long as the test needs.
        m_reader.hold = true;
        m_store.startExecution(m_monitor, StepsExecutionMode::testStep(before[1]));
        advanceUntil([&] { return !m_reader.calls.empty(); });
        ASSERT_TRUE(m_store.isRunningSteps(m_monitor));
    };
    const auto stopRun = [&] {
        m_store.cancelExecution(m_monitor);
        // Cancelling only asks the run to stop; settling lets it end before the check.
        settle();
        ASSERT_FALSE(m_store.isRunningSteps(m_monitor));
    };

    // While the steps run the cards offer no edits, and a drag that starts lights nothing and moves nothing.
    runHeld();
    EXPECT_FALSE(button(QStringLiteral("steps-move-down-"), 1)->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("steps-move-up-"), 2)->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("steps-delete-"), 2)->isEnabled());
    EXPECT_FALSE(dragged.findChild<StepsReadFields*>()->isEnabled());
    EXPECT_FALSE(card(0).openPageCard()->urlField()->isEnabled());
    mouse(dragged, QEvent::MouseButtonPress, start);
    mouse(dragged, QEvent::MouseMove, start + QPointF(0, 10));
    mouse(dragged, QEvent::MouseMove, slotPoint(1));
    // The same moves would light slot 1 if no steps were running. The drag must not even start, or
    // the card would look movable.
    EXPECT_EQ(diagram().state().drag(), StepsDragState{});
    mouse(dragged, QEvent::MouseButtonRelease, slotPoint(1));
    EXPECT_EQ(order(), before);

    // A tap still selects.
    mouse(dragged, QEvent::MouseButtonPress, start);
    mouse(dragged, QEvent::MouseButtonRelease, start);
    // Selecting is not an edit of the workflow, so it stays possible during a run.
    EXPECT_EQ(session->draft()->selectedID(), before[2]);
    stopRun();

    // A run that starts during a drag makes its drop move nothing.
    mouse(dragged, QEvent::MouseButtonPress, start);
    mouse(dragged, QEvent::MouseMove, start + QPointF(0, 10));
    mouse(dragged, QEvent::MouseMove, slotPoint(1));
    // The slot is lit and the drop would be valid at this point, so only the run that starts next
    // can prevent the move.
    ASSERT_EQ(diagram().state().drag().dropBoundary, 1);
    runHeld();
    // Whether edits are allowed has to be asked again at the drop; a check at the start of the
    // drag alone would let this move through while the steps run.
    mouse(dragged, QEvent::MouseButtonRelease, slotPoint(1));
    EXPECT_EQ(order(), before);
    EXPECT_EQ(diagram().state().drag(), StepsDragState{});
    stopRun();
}

TEST_F(StepsDiagramViewTest, aReadStepAddedFromTheScreenshot_isScrolledIntoView)
{
    open(3);
    // Low enough that a card added at the end lies outside the visible area.
    view->resize(700, 600);
    QCoreApplication::processEvents();
    StepsOpenPageCard* page = card(0).openPageCard();
    QTest::mouseClick(card(0).testControl()->button(), Qt::LeftButton);
    // True once each Read step's crop is shown and finished. Crops arriving later change the
    // layout, so positions are compared only after that.
    const auto cropsShown = [&] {
        for (std::size_t position = 1; position < session->draft()->steps().size(); ++position) {
            if (!card(position).cropPreview()->isVisible() || card(position).cropPreview()->isLoading()) {
                return false;
            }
        }
        return true;
    };
    advanceUntil([&] { return !m_store.isBusy() && pageSettings(session).screenshot() && cropsShown(); });
    QScrollBar* scroll = diagram().verticalScrollBar();
    // The view starts at the top, so seeing the new card later proves that the diagram has
    // scrolled.
    ASSERT_EQ(scroll->value(), 0);

    // The screenshot view hands a newly drawn area to the card, which keeps it as the pending selection.
    Q_EMIT page->screenshotView()->regionCommitted(BrowserRect{20, 100, 120, 40}, std::nullopt);
    ASSERT_TRUE(page->addStepButton()->isEnabled());
    page->addStepMenu()->actions().front()->trigger();
    ASSERT_EQ(session->draft()->steps().size(), 5U);
    StepsCardView* added = diagram().card(session->draft()->steps().back()->id());
    ASSERT_NE(added, nullptr);
    // The request to scroll has already been taken up and cleared, so it can't scroll the view a
    // second time.
    EXPECT_EQ(diagram().state().scrollTarget(), std::nullopt);

    // The last card comes up from below, as far as the column lets it, with its header in view.
    advanceUntil(cropsShown);
    const auto inView = [&] {
        // The header's place is turned into the visible area's coordinates by adding the card's
        // position and taking off the scroll value. A header at 1900 with the bar at 1500 appears
        // at 400.
        const QRect header = added->headerGeometry().translated(added->pos() - QPoint(0, scroll->value()));
        return header.top() >= 0 && header.bottom() < diagram().viewport()->height();
    };
    EXPECT_TRUE(tavlen::test::waitUntil(inView));
}

TEST_F(StepsDiagramViewTest, aReadStepsTestResults_areBroughtIntoViewWhenTheyArrive)
{
    open(3);
    // The user has scrolled the last card's header to the bottom of the view and presses its test button.
    scrollTheLastHeaderToTheBottom();
    StepsCardView& last = card(3);
    // The button must really be in view before the click, since a user couldn't press it
    // otherwise.
    ASSERT_TRUE(inView(last.testControl()->button()));
    QTest::mouseClick(last.testControl()->button(), Qt::LeftButton);
    advanceUntil([&] {
        return !m_store.isBusy() && step(session, 3)->execution().kind() == StepsExecutionState::Kind::succeeded;
    });

    // Scrolling follows the layout of the new results, so it is waited for. The height check keeps
    // results that haven't been laid out yet from counting as visible.
    EXPECT_TRUE(tavlen::test::waitUntil([&] {
        return last.readingResults()->isVisible() && last.readingResults()->height() > 0 &&
               inView(last.readingResults());
    }));
}

TEST_F(StepsDiagramViewTest, aReadStepsTestWhoseResultsComeBeforeItsStartReturns_isBroughtIntoViewToo)
{
    open(3);
    StepsCardView& last = card(3);
    const auto testFromItsHeader = [&] {
        scrollTheLastHeaderToTheBottom();
        // The results must start out of view, or the test would pass without any scrolling.
        ASSERT_FALSE(inView(last.readingResults()));
        QTest::mouseClick(last.testControl()->button(), Qt::LeftButton);
    };
    testFromItsHeader();
    advanceUntil([&] {
        return !m_store.isBusy() && step(session, 3)->execution().kind() == StepsExecutionState::Kind::succeeded;
    });
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return inView(last.readingResults()); }));
    // Waits for a crop of the first run, so a late change of layout from that run isn't mistaken
    // for the scrolling of the second.
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return !card(1).cropPreview()->isLoading(); }));

    // The page is captured: the next test only reads, and the scripted reader answers at once, so the whole run
    // ends inside the click, as a fast machine may end it.
    testFromItsHeader();
    // Confirms the situation this test is about: the run has ended before the click returned. A
    // request to scroll noted only after the start would come too late.
    ASSERT_FALSE(m_store.isRunningSteps(m_monitor));
    ASSERT_EQ(step(session, 3)->execution().kind(), StepsExecutionState::Kind::succeeded);
    EXPECT_TRUE(tavlen::test::waitUntil([&] { return inView(last.readingResults()); }));
}

// The last Read step's test, its results brought into view while the crops of its new screenshot are held back;
// userScrolls: the user scrolls before they come.
void StepsDiagramViewTest::testTheLastReadStepWhileItsCropsAreHeld(bool userScrolls)
{
    {
        // On a busy machine the crops of the test's new screenshot can come after its results. The background
        // threads are held from the moment the screenshot arrives, before the cards ask for their crops, until the
        // results have been brought into view.
        auto hold = std::make_unique<tavlen::test::BackgroundPoolHold>();
        // The handler is connected before the view exists. Qt calls slots in the order they were
        // connected, so the threads are held before the cards hear of the screenshot and ask for
        // their crops.
        open(3, [&] {
            const StepsOpenPageSettings* page = session->draft()->steps().front()->content().openPageSettings();
            QObject::connect(page, &StepsOpenPageSettings::screenshotChanged, page, [&] {
                if (hold) {
                    ASSERT_TRUE(hold->take());
                }
            });
        });
        scrollTheLastHeaderToTheBottom();
        StepsCardView& last = card(3);
        QScrollBar* scroll = diagram().verticalScrollBar();
        QTest::mouseClick(last.testControl()->button(), Qt::LeftButton);
        advanceUntil([&] {
            return !m_store.isBusy() && step(session, 3)->execution().kind() == StepsExecutionState::Kind::succeeded;
        });
        ASSERT_TRUE(tavlen::test::waitUntil(
            [&] { return last.readingResults()->height() > 0 && inView(last.readingResults()); }));
        // If the crop had come already, the rest would test nothing, so the order results first,
        // crops later is confirmed here.
        ASSERT_TRUE(last.cropPreview()->isLoading());
        int userPlace = 0;
        if (userScrolls) {
            // triggerAction reports an action of the slider as a user's scrolling does, which a
            // plain setValue doesn't. The diagram can thus tell it from its own scrolling.
            scroll->triggerAction(QAbstractSlider::SliderPageStepSub);
            userPlace = scroll->value();
        }

        // Gives the threads back, so the waiting crops can now be made.
        hold.reset();
        ASSERT_TRUE(tavlen::test::waitUntil([&] {
            for (std::size_t position = 1; position <= 3; ++position) {
                if (card(position).cropPreview()->isLoading()) {
                    return false;
                }
            }
            return true;
        }));
        // One more turn lets the layout take in the crops, and any correction of the scroll
        // position happen, before the place is compared.
        QCoreApplication::processEvents();
        if (userScrolls) {
            // Once the user has scrolled, the view is theirs: the late crops must not pull it back
            // to the results.
            EXPECT_EQ(scroll->value(), userPlace);
        } else {
            EXPECT_TRUE(inView(last.readingResults()));
        }
    }
}

TEST_F(StepsDiagramViewTest, aReadStepsTestResults_stayInViewWhenTheCropsAboveThemArriveAfterThem)
{
    testTheLastReadStepWhileItsCropsAreHeld(false);
}

TEST_F(StepsDiagramViewTest, cropsArrivingAfterTheUserScrolledAwayFromTheResults_leaveTheViewWhereTheUserPutIt)
{
    testTheLastReadStepWhileItsCropsAreHeld(true);
}

TEST_F(StepsDiagramViewTest, aTestStoppedByAnEarlierStep_leavesNothingToBringIntoViewOnTheNextCheck)
{
    open(3);
    // The last card's test stops at the Open page step, which Chrome refuses.
    scrollTheLastHeaderToTheBottom();
    StepsCardView& last = card(3);
    QScrollBar* scroll = diagram().verticalScrollBar();
    // The browser fails at the start, so the run ends at the first step and the last card's test
    // never gets a result.
    m_browser.startError = std::make_exception_ptr(BridgeFailure("Chrome said no."));
    QTest::mouseClick(last.testControl()->button(), Qt::LeftButton);
    advanceUntil([&] { return !m_store.isBusy() && !m_store.isRunningSteps(m_monitor); });
    // The test is only meaningful if the last step didn't succeed, as a success would have used up
    // its request to be shown.
    ASSERT_NE(step(session, 3)->execution().kind(), StepsExecutionState::Kind::succeeded);

    // Back at the top, a check of the whole workflow succeeds and leaves the view where the user put it.
    scroll->setValue(0);
    m_browser.startError = nullptr;
    // A check of the whole workflow makes the last step succeed without a click on its card. A
    // request left over from the stopped test would now scroll the view.
    m_store.startExecution(m_monitor, StepsExecutionMode::manualCheck());
    advanceUntil([&] {
        return !m_store.isBusy() && step(session, 3)->execution().kind() == StepsExecutionState::Kind::succeeded;
    });
    // Nothing is expected to happen, so there is nothing to wait for; a few turns give a wrong
    // scroll the chance to show.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(scroll->value(), 0);
}

TEST_F(StepsDiagramViewTest, refusedSave_movesTheFocusToTheFirstInvalidInput)
{
    open(2);
    std::vector<ReadingField> fields = readSettings(session, 2).fields();
    fields.front().name.clear();
    readSettings(session, 2).setFields(fields);

    EXPECT_FALSE(save());
    ASSERT_TRUE(session->showsValidation());
    // Names the input by its step and the field's own id, so the right row is meant when a step
    // has several fields.
    const StepsField name{order()[2], StepsField::Kind::fieldName(fields.front().id)};
    advanceUntil([&] { return diagram().state().focusedField() == name; });
    // A field's name is edited on the card, so no popover may open for it.
    EXPECT_EQ(diagram().state().configurationStepID(), std::nullopt);

    // A missing model is an input of the configuration popover: that step's popover opens instead.
    fields.front().name = "Price";
    // With the name back, the missing model is the issue left to find, and it belongs to an
    // earlier step.
    readSettings(session, 2).setFields(fields);
    readSettings(session, 1).setModelID(std::nullopt);
    EXPECT_FALSE(save());
    advanceUntil([&] { return diagram().state().configurationStepID() == order()[1]; });
}

TEST_F(StepsDiagramViewTest, refusedSave_centresTheFirstInvalidInputAlsoWhenItWasInViewAlready)
{
    open(4);
    // Low enough that the column has to scroll, with further cards below the first Read step to
    // give room for centring.
    view->resize(700, 500);
    QCoreApplication::processEvents();
    std::vector<ReadingField> fields = readSettings(session, 1).fields();
    fields.front().name.clear();
    readSettings(session, 1).setFields(fields);

    EXPECT_FALSE(save());
    const StepsField name{order()[1], StepsField::Kind::fieldName(fields.front().id)};
    advanceUntil([&] { return diagram().state().focusedField() == name; });
    // The focus is set before the scrolling has settled, so one more turn is needed before the
    // position is read.
    QCoreApplication::processEvents();
    QLineEdit* input = card(1).findChild<StepsReadFields*>()->rows().front()->nameEdit();
    const int middle = input->mapTo(diagram().viewport(), input->rect().center()).y();
    // At 0 the view would be at its upper stop, and the input's place would say nothing about
    // centring.
    ASSERT_GT(diagram().verticalScrollBar()->value(), 0) << "room to scroll either way";
    // One pixel of tolerance covers the rounding of odd heights when they are halved.
    EXPECT_NEAR(middle, diagram().viewport()->height() / 2, 1);
}

TEST_F(StepsDiagramViewTest, theFocusedInputIsTheStatesFocusedField)
{
    open(1);
    auto* url = card(0).findChild<QWidget*>(QStringLiteral("steps-page-url"));
    ASSERT_NE(url, nullptr);
    const StepsField address{order()[0], StepsField::Kind::url()};
    url->window()->activateWindow();
    // A widget gets the focus only in an active window, so without this wait the checks below
    // would depend on the window system's timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(url->window()));

    url->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(diagram().state().focusedField(), address) << "the user's focus is named in the state";
    // The other direction: clearing the field in the state takes the focus from the widget, and
    // setting it gives it back.
    diagram().state().setFocusedField(std::nullopt);
    EXPECT_FALSE(url->hasFocus());
    diagram().state().setFocusedField(address);
    EXPECT_TRUE(url->hasFocus());
    url->clearFocus();
    // Losing the focus empties the state too, so it never names an input that isn't focused.
    EXPECT_EQ(diagram().state().focusedField(), std::nullopt);
}

} // namespace
} // namespace tavlen::ui::test
