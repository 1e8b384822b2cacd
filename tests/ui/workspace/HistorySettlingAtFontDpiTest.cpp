#include "CheckRow.h"
#include "EventLoopSettling.h"
#include "GeometryText.h"
#include "HistoryCheckList.h"
#include "MonitorHistory.h"
#include "SizeWalk.h"
#include "WorkspaceWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tavlen::ui::test {
namespace {

// History's list at its top, in its middle and at its foot while the main window walks across its widths (every 7th
// widening, every 9th narrowing, so the two ways pass different widths), at its least height and the free area's, with
// rows of all widths: product titles of three lengths, failures whose messages wrap, checks with many readings. Which
// rows are in view depends on where the list is scrolled, and a sideways bar that followed the rows in view changed the
// list's height, the scroll offset at its foot and so the rows in view: it came and went for ever.
class HistorySettlingAtFontDpiTest : public WorkspaceWindowFixture
{
protected:
    static constexpr int checks = 60;

    // The history shown with its first page of checks, and with them all where `allChecks` is true.
    void fillHistory(bool allChecks = true)
    {
        fillWorkspace();
        const std::string titles[] = {
            "Espresso grinder",
            "Espresso grinder with 40 settings, conical steel burrs and a timer",
            "Espresso grinder with 40 settings, conical steel burrs, a timer, a dosing cup, a cleaning brush and a "
            "two-year warranty from the maker"};
        const std::string failure = "The model could not read the page because the region it was given shows a "
                                    "cookie banner over the price, a sign-in prompt and an advertisement";
        for (int older = 24; older < checks; ++older) {
            const std::int64_t completedAt = now - older * hour;
            if (older % 7 == 3) {
                storeCheck(m_monitor, completedAt, 0, "read_failed", failure.c_str());
                continue;
            }
            const std::string check = storeCheck(m_monitor, completedAt, 4.20 + older * 0.05);
            if (older % 5 == 0) {
                storeReading(check, 1, Uuid::random(), "Title", "'text', NULL, '" + titles[older / 5 % 3] + "'");
            } else if (older % 6 == 1) {
                for (int field = 1; field < 7; ++field) {
                    storeReading(check,
                                 field,
                                 Uuid::random(),
                                 "Field " + std::to_string(field),
                                 "'number', " + std::to_string(1000.5 * field) + ", NULL");
                }
            }
        }
        ASSERT_NO_FATAL_FAILURE(loadWorkspace());
        ASSERT_NO_FATAL_FAILURE(showInMainWindow());
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::history));
        m_list = m_window->findChild<HistoryCheckList*>();
        ASSERT_TRUE(m_list && m_list->isVisible());
        if (!allChecks) {
            ASSERT_TRUE(waitUntil([&] { return m_list->footerKind() == HistoryFooter::loadOlder; }));
            settle();
            return;
        }
        // The checks past the first page, so that the list's foot holds the oldest. A refresh that comes meanwhile
        // (the tab shown, a check stored) supersedes the older page: Load older checks is pressed again then.
        int presses = 0;
        ASSERT_TRUE(waitUntil([&] {
            if (m_list->footerKind() == HistoryFooter::loadOlder) {
                auto* older = m_list->findChild<QAbstractButton*>(QStringLiteral("history-load-older"));
                if (older) {
                    older->click();
                    ++presses;
                }
            }
            return m_list->footerKind() == HistoryFooter::none;
        })) << "the footer stayed "
            << static_cast<int>(m_list->footerKind()) << " after " << presses << " presses of Load older checks";
        settle();
    }

    enum class Position
    {
        top,
        middle,
        foot
    };

    void scrollTo(Position position)
    {
        QScrollBar* bar = m_list->verticalScrollBar();
        switch (position) {
        case Position::top:
            bar->setValue(0);
            break;
        case Position::middle:
            bar->setValue(bar->maximum() / 2);
            break;
        case Position::foot:
            bar->setValue(bar->maximum());
            break;
        }
    }

    // The posted events until the rows that came into view have their readings; what went wrong otherwise. Every
    // pass over the events is bounded, so a layout that feeds itself fails here rather than hanging the test.
    std::string settleWithReadings()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            const std::string fault = tavlen::test::faultOf(tavlen::test::settleApplication());
            if (!fault.empty() || (isSettled(false) && rowsHaveTheirReadings())) {
                return fault;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return "the rows' readings did not come";
            }
            // The readings come from the database's thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Every row in view of a check that read values shows them: a row grows as its readings come, and the rows below
    // it move down.
    bool rowsHaveTheirReadings() const
    {
        const auto* history = m_window->findChild<MonitorHistory*>();
        if (!history) {
            return false;
        }
        const std::vector<CheckRow*> rows = m_list->rows();
        return std::all_of(rows.begin(), rows.end(), [history](const CheckRow* row) {
            const MonitorCheck& check = row->check();
            return check.failure || check.readingCount == 0 || history->readings().contains(check.id) ||
                   history->readingErrors().contains(check.id);
        });
    }

    HistoryCheckList* m_list = nullptr;
};

TEST_P(HistorySettlingAtFontDpiTest, everySizeSettlesWhereverTheListIsScrolled)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(fillHistory());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize least = m_window->minimumSize();
    const std::vector<QSize> sizes =
        tavlen::test::widthsThereAndBack(least.width(), area.width(), {area.height(), least.height()}, 7, 9);
    for (const auto& [position, name] : {std::pair{Position::top, "at its top"},
                                         std::pair{Position::middle, "in its middle"},
                                         std::pair{Position::foot, "at its foot"}}) {
        tavlen::test::WalkFaults faults(std::string("History ") + name);
        for (const QSize& size : sizes) {
            m_window->resize(size);
            const std::string resized = settleWithReadings();
            scrollTo(position);
            if (!faults.note(size, resized) || !faults.note(size, settleWithReadings())) {
                break;
            }
        }
    }
}

// Where the footer's Load older checks lies in the list at its foot: empty where the button is whole in the view and
// a click on its centre reaches it.
std::string loadOlderFault(const HistoryCheckList& list)
{
    auto* older = list.findChild<QAbstractButton*>(QStringLiteral("history-load-older"));
    if (!older || !older->isVisible()) {
        const QScrollBar* vertical = list.verticalScrollBar();
        const auto* footer = list.viewport()->findChild<QWidget*>(QStringLiteral("history-footer"));
        return "Load older checks is not shown: the footer is of kind " +
               std::to_string(static_cast<int>(list.footerKind())) + ", " +
               (footer && footer->isVisible() ? "shown" : "hidden") + " at " +
               (footer ? tavlen::test::describe(footer->geometry()) : std::string("nowhere")) + " with the list at " +
               std::to_string(vertical->value()) + " of " + std::to_string(vertical->maximum());
    }
    const QRect view = list.viewport()->rect();
    const QRect button(older->mapTo(list.viewport(), QPoint(0, 0)), older->size());
    if (!view.contains(button)) {
        return "Load older checks lies at " + tavlen::test::describe(button) + " in a view of " +
               tavlen::test::describe(view);
    }
    QWidget* hit = list.viewport()->childAt(button.center());
    if (hit != older && !older->isAncestorOf(hit)) {
        return "a click on Load older checks' centre reaches " +
               (hit ? hit->metaObject()->className() + std::string(" ") + hit->objectName().toStdString()
                    : std::string("nothing"));
    }
    return {};
}

// With the list at its foot, however far it is scrolled sideways and at every width, Load older checks lies whole in
// the view, where a click on its centre loads the older checks. Centred in the rows' whole width, it lay past the
// view's edge wherever the widest row was wider than the view.
TEST_P(HistorySettlingAtFontDpiTest, loadOlderChecksLiesInTheViewAtEveryWidth)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(fillHistory(false));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize least = m_window->minimumSize();
    tavlen::test::WalkFaults faults("Load older checks at the list's foot");
    for (const QSize& size :
         tavlen::test::widthsThereAndBack(least.width(), area.width(), {area.height(), least.height()}, 7, 9)) {
        m_window->resize(size);
        std::string fault = settleWithReadings();
        QScrollBar* sideways = m_list->horizontalScrollBar();
        for (const auto& [across, name] : {std::pair{0, "at its left"},
                                           std::pair{sideways->maximum() / 2, "in its middle"},
                                           std::pair{sideways->maximum(), "at its right"}}) {
            if (!fault.empty()) {
                break;
            }
            scrollTo(Position::foot);
            sideways->setValue(across);
            fault = settleWithReadings();
            if (fault.empty()) {
                scrollTo(Position::foot);
                fault = loadOlderFault(*m_list);
            }
            if (!fault.empty()) {
                fault += std::string(", scrolled sideways ") + name;
            }
        }
        if (!faults.note(size, fault)) {
            break;
        }
    }

    auto* older = m_list->findChild<QAbstractButton*>(QStringLiteral("history-load-older"));
    ASSERT_TRUE(older);
    const QPoint centre = older->mapTo(m_list->viewport(), older->rect().center());
    QTest::mouseClick(
        m_list->viewport()->childAt(centre), Qt::LeftButton, {}, older->mapFrom(m_list->viewport(), centre));
    EXPECT_TRUE(waitUntil([this] { return m_list->footerKind() == HistoryFooter::none; }))
        << "the older checks did not come after a click on Load older checks";
}

// The bar dragged from the list's top to its end ends at the foot, with Load older checks in view: the rows that came
// into view were measured taller than estimated, and the foot moved on below the view.
TEST_P(HistorySettlingAtFontDpiTest, theBarDraggedToItsEndShowsLoadOlderChecks)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(fillHistory(false));
    QScrollBar* bar = m_list->verticalScrollBar();
    bar->setValue(0);
    ASSERT_EQ(settleWithReadings(), "");
    bar->setSliderPosition(bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(loadOlderFault(*m_list), "");
}

// Home and End, with or without Ctrl, from the expand button of a check at the list's foot take the list to its top
// or foot and leave the focus in it, on the expand button of the row they bring into view: the row that had it left
// the view, and Qt handed the focus on to the toolbar.
TEST_P(HistorySettlingAtFontDpiTest, homeAndEndKeepTheFocusInTheList)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(fillHistory());
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        SCOPED_TRACE(modifiers ? "with Ctrl" : "alone");
        scrollTo(Position::foot);
        settle();
        ASSERT_FALSE(m_list->rows().empty());
        QWidget* last = m_list->rows().back()->expandControl();
        QTest::mouseClick(last, Qt::LeftButton);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), last);
        for (const auto& [key, name] :
             {std::pair{Qt::Key_Home, "Home"}, std::pair{Qt::Key_End, "End"}, std::pair{Qt::Key_Home, "Home"}}) {
            SCOPED_TRACE(name);
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            settle();
            const std::vector<CheckRow*> rows = m_list->rows();
            ASSERT_FALSE(rows.empty());
            // At the foot even where the last row is taller than the view, as it is at the least size at 216 dpi.
            const QScrollBar* vertical = m_list->verticalScrollBar();
            EXPECT_EQ(vertical->value(), key == Qt::Key_Home ? 0 : vertical->maximum());
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && m_list->isAncestorOf(focused))
                << "the focus went to " << (focused ? focused->objectName().toStdString() : std::string("nothing"));
            EXPECT_EQ(focused, (key == Qt::Key_Home ? rows.front() : rows.back())->expandControl());
            const QRect control(focused->mapTo(m_list->viewport(), QPoint(0, 0)), focused->size());
            EXPECT_TRUE(m_list->viewport()->rect().contains(control))
                << "the focused control lies at " << tavlen::test::describe(control) << " in a view of "
                << tavlen::test::describe(m_list->viewport()->rect());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         HistorySettlingAtFontDpiTest,
                         ::testing::ValuesIn(leastWindowAtEveryFontDpi),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
