#include "ElidedLabel.h"
#include "SidebarRowContrast.h"
#include "WidgetTestEnvironment.h"
#include "WorkspaceViewFixture.h"

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

using tavlen::test::WidgetTestAppearance;

// The sidebar's rows measured on their pixels in the light and the dark appearance.
class SidebarContrastTest : public WorkspaceViewFixture, public ::testing::WithParamInterface<WidgetTestAppearance>
{
protected:
    void SetUp() override { tavlen::test::switchWidgetTestAppearance(GetParam()); }

    void TearDown() override
    {
        delete m_view.data();
        tavlen::test::switchWidgetTestAppearance(WidgetTestAppearance::light);
    }

    double weakestLine(int index) const
    {
        const MonitorSidebarList& list = *m_view->list();
        return weakestRowLine(list, grabSidebar(list), index);
    }
};

// A selected row lies on the accent: its name and its page line, which is secondary text, both read (4.5:1) on it,
// as the other rows' do on the list, and go on reading after the appearance changes under them.
TEST_P(SidebarContrastTest, bothLinesOfEveryRowReadSelectedOrNot)
{
    insertMonitor("Weather", 2000);
    loadWorkspace();
    showView();
    m_workspace.select(m_monitor);
    ASSERT_TRUE(waitUntil([this] { return m_workspace.selection() == m_monitor; }));
    ASSERT_TRUE(waitUntil([this] { return !m_view->list()->row(0)->pageLabel()->text().isEmpty(); }));
    ASSERT_EQ(m_view->list()->currentRow(), 0);

    EXPECT_GE(weakestLine(0), 4.5) << "the selected row";
    EXPECT_GE(weakestLine(1), 4.5) << "a row not selected";

    const WidgetTestAppearance other =
        GetParam() == WidgetTestAppearance::light ? WidgetTestAppearance::dark : WidgetTestAppearance::light;
    tavlen::test::switchWidgetTestAppearance(other);
    EXPECT_GE(weakestLine(0), 4.5) << "the selected row after switching to " << tavlen::test::appearanceName(other);
    EXPECT_GE(weakestLine(1), 4.5) << "a row not selected after switching";
}

INSTANTIATE_TEST_SUITE_P(Appearances,
                         SidebarContrastTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return tavlen::test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui::test
