/*
 * Holds two expectations that tests run on a detail already showing a tab. One measures the tab's
 * room, wheels the header away and measures again; the other types a key into a field, takes it
 * back, and compares the field's place at both points with its place at the start.
 */
#include "DetailPageChecks.h"

#include "BoundedWait.h"
#include "DetailInSight.h"
#include "MonitorDetailView.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui::test {

using tavlen::test::waitUntil;

void expectRoomForTheTab(const MonitorDetailView& detail)
{
    // Read before the wheel turns, since scrolling changes it. With 160 points the header must not
    // move; with 159 it must.
    const int roomUnderHeader = bodyRoomInSight(detail);
    const int moved = scrollHeaderAway(detail);
    if (roomUnderHeader >= leastTabRoom) {
        EXPECT_EQ(moved, 0) << "the tab had " << roomUnderHeader << " points under the header";
    } else {
        EXPECT_GT(moved, 0) << "the wheel over the header left it where it was, the tab " << roomUnderHeader
                            << " points tall";
    }
    EXPECT_GE(bodyRoomInSight(detail), leastTabRoom)
        << "under the header: " << roomUnderHeader << ", the header moved by " << moved;
}

void expectFieldKeepsItsPlaceAsSaveComesAndGoes(MonitorDetailView& detail,
                                                const FieldTypedIn& typed,
                                                const std::function<void()>& settle)
{
    SCOPED_TRACE(typed.field);
    auto* field = detail.findChild<QWidget*>(QString::fromUtf8(typed.field));
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        // Focus by Tab selects a line edit's whole text, and the key would replace it. With the
        // caret at the end and nothing selected, X is appended and Backspace removes just that X.
        edit->end(false);
    }
    settle();
    const QWidget* save = detail.findChild<QWidget*>(QStringLiteral("monitor-save-button"));
    // Save must start hidden, or the wait after the key would succeed at once and prove nothing.
    ASSERT_TRUE(save && !save->isVisible());
    const FieldPlace before = fieldPlace(field);

    QTest::keyClick(field, typed.change);
    ASSERT_TRUE(waitUntil([&] { return save->isVisible(); })) << "Save did not appear";
    settle();
    EXPECT_EQ(fieldPlace(field), before) << "with Save: " << describe(fieldPlace(field)) << "\n  before "
                                         << describe(before);

    QTest::keyClick(field, typed.back);
    ASSERT_TRUE(waitUntil([&] { return !save->isVisible(); })) << "Save stayed";
    settle();
    EXPECT_EQ(fieldPlace(field), before) << "Save gone: " << describe(fieldPlace(field)) << "\n  before "
                                         << describe(before);
}

} // namespace tavlen::ui::test
