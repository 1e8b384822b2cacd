/*
 * Checks the "Add step" hint on real widgets: when its popup appears, what it says, what takes it
 * away and that it swallows no input. Enter and leave events are sent by hand and the delay runs
 * in virtual time, so the tests neither move the real pointer nor wait for it. A last test goes
 * through the editor view and checks that an Open page card switches its hint on and off with the
 * drawn area.
 */
#include "StepsAddStepHint.h"

#include "KitPopup.h"
#include "StepsCardView.h"
#include "StepsDiagramView.h"
#include "StepsEditorView.h"
#include "StepsOpenPageCard.h"
#include "StepsStoreWorld.h"
#include "TavlenButton.h"
#include "VirtualTime.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

using namespace std::chrono_literals;
using Phase = StepsAddStepHintState::Phase;

// Counts what reaches it, so a test can tell the hint let an event through.
class Target final : public QWidget
{
public:
    int wheels = 0;
    int escapes = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheels;
        // Accepting the event keeps Qt from passing it on to the parent window.
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        escapes += event->key() == Qt::Key_Escape ? 1 : 0;
        event->accept();
    }
};

// A window with a disabled "Add step" button under the hint, in virtual time.
class StepsAddStepHintTest : public ::testing::Test
{
protected:
    // The button is disabled because the hint has to work there. The exposure check is an EXPECT,
    // since a fatal assertion cannot be used in a constructor.
    StepsAddStepHintTest()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(target);
        layout->addWidget(button);
        target->setMinimumSize(200, 200);
        target->setFocusPolicy(Qt::StrongFocus);
        button->setEnabled(false);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        hint.setNeeded(true);
    }

    void enter()
    {
        // The event carries the same point, (4, 4) in the button, in window and in screen
        // coordinates.
        QEnterEvent event(QPointF(4, 4), button->mapTo(&window, QPointF(4, 4)), button->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(button, &event);
    }

    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(button, &event);
    }

    // The pointer rests on the button until the hint shows.
    void showHint()
    {
        enter();
        time.advance(150ms);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(hint.popup().isVisible());
    }

    // The order of these members matters: hint needs the button and the clock, so it comes last
    // and is destroyed first. The layout makes target and button children of the window, which
    // deletes them.
    tavlen::test::VirtualTime time;
    QWidget window;
    Target* target = new Target;
    TavlenButton* button = new TavlenButton(QStringLiteral("Add step"), {});
    StepsAddStepHint hint{button, time};
};

TEST_F(StepsAddStepHintTest, restingOnTheDisabledButton_showsTheSentenceAboveIt_untilThePointerLeaves)
{
    enter();
    time.advance(149ms);
    EXPECT_FALSE(hint.popup().isVisible());
    time.advance(1ms);
    ASSERT_TRUE(hint.popup().isVisible());
    auto* sentence = qobject_cast<QLabel*>(hint.popup().content());
    ASSERT_NE(sentence, nullptr);
    EXPECT_EQ(sentence->text(), QStringLiteral("Select an area in the screenshot first."));
    EXPECT_LE(hint.popup().geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y()) << "above the button";
    EXPECT_LE(hint.popup().width(), 320);
    // A window of Qt's popup type would become the active popup and take over keyboard and mouse.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the hint takes neither keyboard nor clicks";

    leave();
    EXPECT_FALSE(hint.popup().isVisible());
}

TEST_F(StepsAddStepHintTest, scrollOrEscape_dismissTheHint_andStillReachTheirTarget)
{
    showHint();
    // The event goes to target, not to the button or the popup, so the hint has to notice input
    // meant for other widgets.
    QWheelEvent wheel(QPointF(10, 10),
                      target->mapToGlobal(QPointF(10, 10)),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target, &wheel);
    EXPECT_FALSE(hint.popup().isVisible());
    EXPECT_EQ(target->wheels, 1);
    time.advance(1s);
    EXPECT_FALSE(hint.popup().isVisible()) << "stays away until the pointer enters again";

    // A dismissed hint needs a new enter, so the pointer leaves and comes back before each further
    // round.
    leave();
    showHint();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(hint.popup().isVisible());
    EXPECT_EQ(target->escapes, 1);

    // Keys other than Escape leave the hint alone.
    leave();
    showHint();
    QTest::keyClick(target, Qt::Key_A);
    EXPECT_TRUE(hint.popup().isVisible());
}

TEST_F(StepsAddStepHintTest, hidingTheButtonOrNoLongerNeedingTheHint_takesItAway)
{
    showHint();
    hint.setNeeded(false);
    EXPECT_FALSE(hint.popup().isVisible());
    // No second enter is sent: the hover outlasts the time when the hint was not needed, and the
    // delay starts over.
    hint.setNeeded(true);
    time.advance(150ms);
    EXPECT_TRUE(hint.popup().isVisible()) << "the pointer still rests on the button";

    // Unlike setNeeded(false), hiding the button ends the hover as well, hence the enter() after
    // it is shown again.
    button->hide();
    EXPECT_FALSE(hint.popup().isVisible());
    button->show();
    enter();
    time.advance(150ms);
    EXPECT_TRUE(hint.popup().isVisible());

    // The button is hidden here only through its window.
    window.hide();
    EXPECT_FALSE(hint.popup().isVisible());
}

// The Open page card needs the hint exactly while no area is drawn.
class StepsOpenPageCardHintTest : public tavlen::test::StepsStoreWorld
{};

TEST_F(StepsOpenPageCardHintTest, neededUntilAnAreaIsDrawn)
{
    store(document({}));
    const auto session = load();
    StepsEditorView view(m_monitor, m_store, nullptr);
    ASSERT_NE(view.diagram(), nullptr);
    StepsOpenPageCard* card = view.diagram()->card(session->draft()->steps().front()->id())->openPageCard();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->addStepHint().state().isNeeded());
    // The same card object is asked throughout, so its hint has to follow the settings without the
    // card being built anew.
    pageSettings(session).setSelection(BrowserRect{1, 2, 30, 40});
    EXPECT_FALSE(card->addStepHint().state().isNeeded());
    pageSettings(session).setSelection(std::nullopt);
    EXPECT_TRUE(card->addStepHint().state().isNeeded());
}

} // namespace
} // namespace tavlen::ui::test
