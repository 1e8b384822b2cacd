#include "ElidedLabel.h"
#include "MonitorDetailHeader.h"
#include "MonitorDetailView.h"
#include "OffscreenScreenRun.h"
#include "WorkspaceViewFixture.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui::test {
namespace {

// A monitor's name and page lines, in the detail header and in its sidebar row, at 100 %, 175 % and 225 % desktop
// fonts on a laptop's screen. There the main window bounds its least size by the screen's free area and squeezes the
// workspace in it: at 225 % it leaves the workspace about 230 points, less than its least height.
class MonitorLinesAtFontDpiTest : public WorkspaceViewFixture, public ::testing::WithParamInterface<int>
{};

// Each line is as tall as the text drawn in it and lies apart from the other: the detail's tabs give way, not its
// header, and a line's height is not rounded below its text's.
TEST_P(MonitorLinesAtFontDpiTest, theNameAndPageLinesAreWholeAndApartInAShortWorkspace)
{
    if (!isOffscreenScreenRun()) {
        runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    loadWorkspace();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new WorkspaceView(m_workspace, m_store, m_navigation, nullptr, tabViews());
    layout->addWidget(m_view);
    window.setFixedSize(680, 230);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    m_workspace.select(m_monitor);
    ASSERT_TRUE(waitUntil([this] { return m_view->detailView() && m_view->detailView()->isPresented(); }));
    const auto* header = m_view->findChild<MonitorDetailHeader*>();
    const MonitorSidebarRow* row = m_view->list()->row(0);
    ASSERT_TRUE(header && row);

    const auto placeOf = [&](const QWidget* line) { return QRect(line->mapTo(&window, QPoint(0, 0)), line->size()); };
    const std::pair<const ElidedLabel*, const ElidedLabel*> pairs[] = {{header->nameLabel(), header->domainLabel()},
                                                                       {row->nameLabel(), row->pageLabel()}};
    for (const auto& [name, page] : pairs) {
        SCOPED_TRACE(name->objectName().toStdString());
        EXPECT_FALSE(placeOf(name).intersects(placeOf(page)));
        for (const ElidedLabel* line : {name, page}) {
            EXPECT_GE(line->height(), QFontMetricsF(line->font(), line).height())
                << line->objectName().toStdString() << " cut";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         MonitorLinesAtFontDpiTest,
                         ::testing::Values(96, 168, 216),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui::test
