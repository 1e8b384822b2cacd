#include "ElidedLabel.h"
#include "MonitorChangesDraft.h"
#include "MonitorDetailView.h"
#include "OffscreenScreenRun.h"
#include "PixelContrast.h"
#include "SidebarRowContrast.h"
#include "WidgetTestEnvironment.h"
#include "WorkspaceViewFixture.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tavlen::ui::test {
namespace {

using tavlen::test::WidgetTestAppearance;

// The sidebar's rows in every state the pointer and the keyboard give them, at 100 %, 175 % and 225 % desktop fonts
// on a laptop's screen, light and dark: the list marks the monitor the detail shows, alone, and every row's name and
// page line read (4.5:1) on what is drawn behind them.
class SidebarStatesAtFontDpiTest : public WorkspaceViewFixture, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        delete m_view.data();
        tavlen::test::switchWidgetTestAppearance(WidgetTestAppearance::light);
    }

    MonitorSidebarList* list() const { return m_view->list(); }

    QWindow* window() const { return m_view->window()->windowHandle(); }

    // The middle of the row's name, in its window.
    QPoint onRow(int index) const
    {
        const ElidedLabel* name = list()->row(index)->nameLabel();
        return name->mapTo(m_view->window(), name->rect().center());
    }

    // The pointer as the platform moves and presses it: the window picks the widget under it and gives hover.
    void click(int index, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseMove(window(), onRow(index));
        QTest::mouseClick(window(), Qt::LeftButton, modifiers, onRow(index));
    }

    // A click on the list's empty part, below its last row.
    void clickBelowRows()
    {
        QWidget* viewport = list()->viewport();
        const QRect last = list()->visualItemRect(list()->item(list()->count() - 1));
        const QPoint below(last.center().x(), (last.bottom() + viewport->height()) / 2);
        ASSERT_GT(viewport->height() - last.bottom(), 8) << "no empty part under the rows";
        ASSERT_FALSE(list()->itemAt(below));
        const QPoint at = viewport->mapTo(m_view->window(), below);
        QTest::mouseMove(window(), at);
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
    }

    // The rows the list marks selected, and the row of the monitor the detail shows (-1 for none).
    std::pair<std::vector<int>, int> marks() const
    {
        std::vector<int> selected;
        for (const QModelIndex& index : list()->selectionModel()->selectedIndexes()) {
            selected.push_back(index.row());
        }
        int shown = -1;
        for (int index = 0; m_view->detailView() && index < list()->count(); ++index) {
            if (list()->row(index)->monitor().id == m_view->detailView()->monitor().id) {
                shown = index;
            }
        }
        return {selected, shown};
    }

    // The strongest contrast, against the selection at the row's start, of what is drawn on the way out to its edge.
    double focusRing(int index) const
    {
        const QImage grab = grabSidebar(*list());
        const qreal scale = grab.devicePixelRatio();
        const QRect rect = list()->visualItemRect(list()->item(index));
        const QPointF from(rect.left() + 6, rect.center().y());
        const QPointF to(rect.left(), rect.center().y());
        return tavlen::test::edgeContrast(grab, (from * scale).toPoint(), (to * scale).toPoint());
    }

    // The weakest line of any row, and that row.
    std::pair<double, int> weakestLine() const
    {
        const QImage grab = grabSidebar(*list());
        std::pair<double, int> weakest{21, -1};
        for (int index = 0; index < list()->count(); ++index) {
            weakest = std::min(weakest, std::pair(weakestRowLine(*list(), grab, index), index));
        }
        return weakest;
    }
};

TEST_P(SidebarStatesAtFontDpiTest, theListMarksTheShownMonitorAloneAndEveryRowReadsInEveryState)
{
    if (!tavlen::test::isOffscreenScreenRun()) {
        tavlen::test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    insertMonitor("Weather", 2000);
    insertMonitor("Train times", 3000);
    loadWorkspace();
    showView();
    ASSERT_TRUE(waitUntil([this] { return !list()->row(0)->pageLabel()->text().isEmpty(); }));
    QWidget* newMonitor = find<QWidget>("workspace-new-monitor");
    ASSERT_TRUE(newMonitor);

    struct State
    {
        const char* name;
        std::function<void()> reach;
        int selected;               // the row the list and the detail show after it
        bool keyboardFocus = false; // the list has the keyboard's focus, which its selected row shows
    };

    const State states[] = {
        {"the first row clicked, the pointer on it", [&] { click(0); }, 0},
        {"the pointer on another row", [&] { QTest::mouseMove(window(), onRow(1)); }, 0},
        {"Ctrl+click on the selected row", [&] { click(0, Qt::ControlModifier); }, 0},
        {"the pointer gone from it", [&] { QTest::mouseMove(window(), onRow(2)); }, 0},
        {"the focus away from the list", [&] { newMonitor->setFocus(Qt::OtherFocusReason); }, 0},
        {"the list reached by Tab", [&] { QTest::keyClick(newMonitor, Qt::Key_Tab); }, 0, true},
        {"Ctrl+Space on the selected row",
         [&] { QTest::keyClick(list(), Qt::Key_Space, Qt::ControlModifier); },
         0,
         true},
        {"the next row by the keyboard", [&] { QTest::keyClick(list(), Qt::Key_Down); }, 1, true},
        {"Ctrl+click on another row", [&] { click(2, Qt::ControlModifier); }, 2},
        {"Ctrl+click on it again", [&] { click(2, Qt::ControlModifier); }, 2},
        {"a click on another row while unsaved changes are asked about",
         [&] {
             m_workspace.changeDraft(listedIDs()[2])->setName("Renamed");
             click(0);
             ASSERT_TRUE(waitUntil([this] { return alert() != nullptr; }));
         },
         2},
        {"the question cancelled",
         [&] {
             press(alert(), QStringLiteral("Cancel"));
             ASSERT_TRUE(waitUntil([this] { return !m_navigation.isBusy(); }));
             m_workspace.changeDraft(listedIDs()[2])->setName("Train times");
             // A desktop activates the window again once its alert has gone; the offscreen platform does not.
             m_view->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));
         },
         2},
        {"a click on the list's empty part below the last row", [&] { clickBelowRows(); }, 2},
        {"a click on the shown monitor's row after it", [&] { click(2); }, 2},
        {"a click on the empty part with the first row shown",
         [&] {
             click(0);
             clickBelowRows();
         },
         0},
    };
    for (const WidgetTestAppearance appearance : {WidgetTestAppearance::light, WidgetTestAppearance::dark}) {
        tavlen::test::switchWidgetTestAppearance(appearance);
        for (const State& state : states) {
            SCOPED_TRACE(tavlen::test::appearanceName(appearance) + ", " + state.name);
            ASSERT_NO_FATAL_FAILURE(state.reach());
            const Uuid expected = listedIDs()[static_cast<std::size_t>(state.selected)];
            ASSERT_TRUE(waitUntil([&] {
                return m_workspace.selection() == expected && m_view->detailView() &&
                       m_view->detailView()->monitor().id == expected;
            })) << "the detail shows row "
                << marks().second;
            EXPECT_EQ(marks(), std::make_pair(std::vector<int>{state.selected}, state.selected))
                << "the list marks the shown monitor alone";
            const auto [contrast, row] = weakestLine();
            EXPECT_GE(contrast, 4.5) << "row " << row;
            if (state.keyboardFocus) {
                ASSERT_TRUE(list()->hasFocus());
                EXPECT_GE(focusRing(state.selected), 3) << "the focused row's ring on the selection";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         SidebarStatesAtFontDpiTest,
                         ::testing::Values(96, 168, 216),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui::test
