/*
 * Drives the configuration popover of a step through real widgets: clicks on the configure button,
 * typed keys, clicks elsewhere in the window and refused saves. A click on the button puts the
 * step's id in the diagram's state and shows the card's popup with a form over the draft. Closing
 * works in two stages: the popup hides and the id is cleared at once, while the content's release
 * and the waiting focus change follow on a later turn of the event loop. The tests therefore check
 * the first stage directly and wait for the second.
 */
#include "StepsConfigurationPopover.h"

#include "Accessibility.h"
#include "BoundedWait.h"
#include "KitLinkButton.h"
#include "KitPopup.h"
#include "StepsCardView.h"
#include "StepsConfigurationPopoverAnchor.h"
#include "StepsConfigurationPresentation.h"
#include "StepsDiagramState.h"
#include "StepsDiagramView.h"
#include "StepsEditorText.h"
#include "StepsEditorView.h"
#include "StepsFocusRegistry.h"
#include "StepsOpenPageConfiguration.h"
#include "StepsReadConfiguration.h"
#include "StepsStoreWorld.h"
#include "TavlenButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlen::ui::test {
namespace {

using tavlen::test::numberField;
using tavlen::test::waitUntil;

// The Steps tab of the world's monitor on screen, over the real steps store, with "Manage AI models…" counted.
class StepsConfigurationPopoverTest : public tavlen::test::StepsStoreWorld
{
protected:
    // Stores an Open page step followed by the given number of Read steps, so position 0 is the
    // Open page step and Read steps start at 1. A failed ASSERT leaves this method only, not the
    // test that called it.
    void open(std::size_t reads)
    {
        store(priceReads(reads));
        session = load();
        view = std::make_unique<StepsEditorView>(m_monitor, m_store, nullptr, nullptr, [this] { ++manageModelsCalls; });
        view->resize(700, 1200);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_NE(view->diagram(), nullptr);
    }

    // The position is looked up in the draft on each call, so it follows moves and deletions. It
    // must be that of an existing step: at() throws beyond the end, and the card is dereferenced
    // unchecked.
    StepsCardView& card(std::size_t position) const
    {
        return *view->diagram()->card(session->draft()->steps().at(position)->id());
    }

    // The button is found by its object name, which is the configure prefix joined with the step's
    // id.
    TavlenButton& configureButton(std::size_t position) const
    {
        return *view->findChild<TavlenButton*>(
            itemIdentifier(text::configureIdentifierPrefix(), session->draft()->steps().at(position)->id()));
    }

    KitPopup& popup(std::size_t position) const { return card(position).configuration().popup(); }

    // Null once a closed popup has released its content, so a reference from openPopover must not
    // be used after waiting for the close to finish.
    StepsConfigurationPopover* popover(std::size_t position) const { return card(position).configuration().popover(); }

    // Opens the step's popover with its configure button, as a user does.
    StepsConfigurationPopover& openPopover(std::size_t position)
    {
        QTest::mouseClick(&configureButton(position), Qt::LeftButton);
        // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a
        // method that returns one.
        EXPECT_TRUE(popup(position).isVisible());
        return *popover(position);
    }

    // A click through the window system at a point of the tab, so an open popup sees it first; the release comes
    // once the press has been handled, as a user's does.
    void clickInView(QPoint point) const
    {
        QTest::mousePress(view->windowHandle(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
        QTest::mouseRelease(view->windowHandle(), Qt::LeftButton, {}, point);
    }

    // Gives the point in the coordinates of the tab, which is what clickInView takes.
    QPoint centreInView(QWidget& widget) const { return widget.mapTo(view.get(), widget.rect().center()); }

    // One optional id for the whole diagram, so at most one step can be marked as having its
    // popover open.
    const std::optional<Uuid>& configurationStepID() const { return view->diagram()->state().configurationStepID(); }

    std::shared_ptr<StepsSession> session;
    // Declared after the session and so destroyed before it, while the session is still held.
    std::unique_ptr<StepsEditorView> view;
    int manageModelsCalls = 0;
};

TEST_F(StepsConfigurationPopoverTest, configureButtonOpensThePopoverBelowIt_editsReachTheDraft_EscapeClosesIt)
{
    open(1);
    StepsConfigurationPopover& content = openPopover(0);
    EXPECT_EQ(configurationStepID(), session->draft()->steps().front()->id());
    EXPECT_EQ(content.title()->text(), QStringLiteral("Open page settings"));
    EXPECT_EQ(configureButton(0).accessibleDescription(), QStringLiteral("Expanded"));
    TavlenButton& button = configureButton(0);
    // Both sides are in screen coordinates, as the popup's place is not relative to the tab: its
    // top must not be above the button's lower edge.
    EXPECT_GE(popup(0).geometry().top(), button.mapToGlobal(QPoint(0, button.height())).y()) << "below the button";
    EXPECT_TRUE(card(0).configuration().presentation().isShown());

    auto* form = qobject_cast<StepsOpenPageConfiguration*>(content.form());
    ASSERT_NE(form, nullptr);
    // Selecting the old text first makes the typed 7 replace it; without this it would be added to
    // the old digits and the draft wouldn't hold just "7".
    form->delayEdit()->selectAll();
    QTest::keyClicks(form->delayEdit(), QStringLiteral("7"));
    EXPECT_EQ(pageSettings(session).screenshotDelayText(), "7");
    EXPECT_TRUE(session->hasUnsavedChanges());

    // The editor waits for the popover to close before focusing the address.
    const StepsField url{session->draft()->steps().front()->id(), StepsField::Kind::url()};
    view->diagram()->state().setFocusAfterConfiguration(url);
    QTest::keyClick(form->delayEdit(), Qt::Key_Escape);
    EXPECT_FALSE(popup(0).isVisible());
    EXPECT_EQ(configurationStepID(), std::nullopt);
    EXPECT_FALSE(card(0).configuration().presentation().isShown());
    EXPECT_EQ(configureButton(0).accessibleDescription(), QStringLiteral("Collapsed"));
    EXPECT_EQ(view->diagram()->state().focusedField(), std::nullopt) << "reported only after the close";
    // Waiting turns the event loop, which lets the second stage of the close run: the stored
    // address gets the focus, and the content is gone by then.
    ASSERT_TRUE(waitUntil([&] { return view->diagram()->state().focusedField() == url; }));
    EXPECT_EQ(popover(0), nullptr);
    EXPECT_EQ(popup(0).content(), nullptr) << "the content is released";
}

TEST_F(StepsConfigurationPopoverTest, clickOutsideClosesIt_aClickOnItsOwnConfigureButtonDoesNotReopenIt)
{
    open(2);
    openPopover(1);
    EXPECT_EQ(popover(1)->title()->text(), QStringLiteral("Read settings"));
    const StepsField url{session->draft()->steps().front()->id(), StepsField::Kind::url()};
    // The focus change serves as the sign that the close was reported: it is carried out only
    // after the popover has closed, whatever closed it.
    view->diagram()->state().setFocusAfterConfiguration(url);

    clickInView(QPoint(4, 4));
    EXPECT_FALSE(popup(1).isVisible());
    EXPECT_EQ(configurationStepID(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return view->diagram()->state().focusedField() == url; }))
        << "the editor hears of the close";

    openPopover(2);
    // The popup sees the press first and closes on it. If the button then took the same click as
    // its own, it would toggle the popover open again.
    clickInView(centreInView(configureButton(2)));
    EXPECT_FALSE(popup(2).isVisible());
    // A reopening could also come late through the event loop, so the popup is looked at again
    // after one turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup(2).isVisible());
    EXPECT_EQ(configurationStepID(), std::nullopt);
}

TEST_F(StepsConfigurationPopoverTest, manageModels_callsTheEditorsActionAndLeavesThePopoverOpen)
{
    open(1);
    auto* form = qobject_cast<StepsReadConfiguration*>(openPopover(1).form());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->manageModelsButton()->text(), QStringLiteral("Manage AI models\u2026"));
    QTest::mouseClick(form->manageModelsButton(), Qt::LeftButton);
    // The count comes from the callback given to the view in open, so 1 means that one click
    // reached the editor's action once.
    EXPECT_EQ(manageModelsCalls, 1);
    EXPECT_TRUE(popup(1).isVisible());
}

TEST_F(StepsConfigurationPopoverTest, refusedSave_opensThePopoverOnTheMissingModel_andFocusesItAgainOnTheNextTry)
{
    open(1);
    // A Read step without a model can't be saved, and the model is chosen in the popover, not on
    // the card.
    readSettings(session, 1).setModelID(std::nullopt);
    EXPECT_FALSE(save());
    // The save returns before the popover opens, so the test has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return popup(1).isVisible(); }));
    StepsConfigurationPopover& content = *popover(1);
    const StepsField model{session->draft()->steps().at(1)->id(), StepsField::Kind::model()};
    auto* form = qobject_cast<StepsReadConfiguration*>(content.form());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(content.focus().focusedField(), model);
    EXPECT_TRUE(form->modelPicker()->hasFocus());
    // Two focus records exist: the diagram's state names focused inputs of the cards, while the
    // popover keeps one for its form. An input of the popover must not turn up in the first.
    EXPECT_EQ(view->diagram()->state().focusedField(), std::nullopt) << "the popover's focus is its own";

    // Moves the focus off the model, so that the second refused save has something to put right
    // while the popover is already open.
    form->timeoutEdit()->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(content.focus().focusedField(), model);
    EXPECT_FALSE(save());
    ASSERT_TRUE(waitUntil([&] { return content.focus().focusedField() == model; }));
    EXPECT_TRUE(popup(1).isVisible());
    // The editor's own focus pass for that save finishes after a turn of the loop; it keeps the popover open.
    QTest::qWait(1);
    EXPECT_TRUE(popup(1).isVisible());
    EXPECT_EQ(content.focus().focusedField(), model);
}

TEST_F(StepsConfigurationPopoverTest, noFocusWhenAnEarlierIssueIsOnACard)
{
    open(1);
    readSettings(session, 1).setModelID(std::nullopt);
    // The empty address makes an issue on the Open page card, ahead of the missing model. The rule
    // that only the first issue counts then leaves the popover without an initial focus.
    pageSettings(session).setUrl("");
    // Set directly, without a save, so no refused save can move the focus and opening the popover
    // alone decides it.
    session->setShowsValidation(true);
    StepsConfigurationPopover& content = openPopover(1);
    EXPECT_EQ(content.focus().focusedField(), std::nullopt);
}

// Where the popover's visible content ends, in its column: the lowest edge of a control, or of a wrapped label's
// text at the width it was given (a label laid out taller than its text leaves blank lines under it).
int contentBottom(StepsConfigurationPopover& content)
{
    QWidget* column = content.scrollArea()->widget();
    int bottom = 0;
    for (QWidget* widget : column->findChildren<QWidget*>()) {
        // A leaf has no visible widget below it. Containers are left out because their height can
        // include stretch and padding, which would hide the blank space this function is meant to
        // reveal.
        const bool isLeaf = std::ranges::none_of(widget->findChildren<QWidget*>(),
                                                 [](const QWidget* child) { return child->isVisible(); });
        // Hidden widgets take no room, and a child that is a window of its own is not laid out in
        // the column.
        if (!widget->isVisible() || widget->isWindow() || !isLeaf) {
            continue;
        }
        auto* label = qobject_cast<QLabel*>(widget);
        const int height = label && label->wordWrap() ? label->heightForWidth(label->width()) : widget->height();
        // Each widget's top is mapped to the column, so widgets nested at different depths can be
        // compared.
        bottom = std::max(bottom, widget->mapTo(column, QPoint(0, 0)).y() + height);
    }
    return bottom;
}

// The column's padding under its content.
constexpr int padding = 20;

TEST_F(StepsConfigurationPopoverTest, sizedByItsContent_growingInPlaceWhenAMessageAppears)
{
    open(1);
    StepsConfigurationPopover& content = openPopover(0);
    QScrollBar* scroll = content.scrollArea()->verticalScrollBar();
    // The popup is 2 larger than its content, in height here and in width below, where 480 becomes
    // 482.
    ASSERT_TRUE(waitUntil([&] { return popup(0).height() == content.contentHeight() + 2; }));
    EXPECT_EQ(scroll->maximum(), 0) << "the content fits";
    EXPECT_LE(content.contentHeight(), contentBottom(content) + padding) << "no blank space under the content";
    EXPECT_EQ(popup(0).width(), 480 + 2);
    const int before = content.contentHeight();
    // Kept to show that growth happens downwards only: the top left corner must not move when the
    // popup gets higher.
    const QPoint top = popup(0).pos();

    // Messages under the inputs of a row wrap in their own width, beside the row's stretch.
    session->setShowsValidation(true);
    // Three unacceptable values in different inputs give several messages at once, so the form has
    // to grow by more than a single line of text.
    pageSettings(session).setScreenshotDelayText("90");
    pageSettings(session).setViewportWidthText("0");
    pageSettings(session).setDeviceScaleFactorText("abc");
    ASSERT_TRUE(waitUntil([&] { return content.contentHeight() > before; })) << "the hints show";
    // The popup may take over the new height later than the content reports it, so each has its
    // own wait.
    ASSERT_TRUE(waitUntil([&] { return popup(0).height() == content.contentHeight() + 2; }));
    QCoreApplication::processEvents();
    EXPECT_LE(content.contentHeight(), 520);
    // Below the cap of 520 the popup must show its whole content; a scroll range here would mean
    // it was made too low.
    EXPECT_EQ(scroll->maximum(), 0) << "the content fits";
    EXPECT_LE(content.contentHeight(), contentBottom(content) + padding) << "no blank space under the content";
    EXPECT_EQ(popup(0).pos(), top) << "still attached below the button";
}

TEST_F(StepsConfigurationPopoverTest, lockedWhileTheCardIsDisabled_titleStaysEnabled)
{
    open(1);
    StepsConfigurationPopover& content = openPopover(1);
    EXPECT_TRUE(content.form()->isEnabled());
    // Qt disables the children of a disabled widget, so the lock has to reach the form without
    // disabling the content as a whole, or the title would be greyed as well.
    card(1).setEnabled(false);
    EXPECT_FALSE(content.form()->isEnabled());
    EXPECT_TRUE(content.title()->isEnabled());
    EXPECT_TRUE(popup(1).isVisible());
}

// A unit after a field of fixed width sits beside it, with or without the field's message under it.
TEST_F(StepsConfigurationPopoverTest, aUnitSitsBesideItsFieldOfFixedWidth)
{
    open(1);
    StepsConfigurationPopover& content = openPopover(1);
    auto* timeout = content.findChild<QLineEdit*>(QStringLiteral("readTimeout"));
    ASSERT_NE(timeout, nullptr);
    QLabel* unit = nullptr;
    for (auto* label : content.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("seconds")) {
            unit = label;
        }
    }
    ASSERT_NE(unit, nullptr);
    // The distance from the field's right edge to the unit's left edge, both in the popover's
    // coordinates. A field at 20 with width 60 and a unit at 88 give 8. A negative gap would mean
    // that they overlap, and a large one that the unit drifted off into the row's stretch.
    const auto gap = [&] {
        return unit->mapTo(&content, QPoint(0, 0)).x() - timeout->mapTo(&content, QPoint(timeout->width(), 0)).x();
    };
    EXPECT_GE(gap(), 0);
    EXPECT_LE(gap(), 12);
}

} // namespace
} // namespace tavlen::ui::test
