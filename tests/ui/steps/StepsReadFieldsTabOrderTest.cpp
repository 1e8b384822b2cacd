#include "StepsCardView.h"
#include "StepsDiagramView.h"
#include "StepsEditorView.h"
#include "StepsReadFieldRow.h"
#include "StepsReadFields.h"
#include "StepsStoreWorld.h"
#include "TavlenButton.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace tavlen::ui::test {
namespace {

using tavlen::test::numberField;
using tavlen::test::textField;

// More stops than the column holds: a walk that goes on past it is going round.
constexpr std::size_t mostStops = 100;

QRect placeOnScreen(const QWidget* widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

// The widgets in the order a reader meets them: lines top to bottom, where a line is what starts above the foot of
// its first widget, and left to right along each line.
std::vector<QWidget*> inReadingOrder(std::vector<QWidget*> widgets)
{
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        return placeOnScreen(a).top() < placeOnScreen(b).top();
    });
    for (auto line = widgets.begin(); line != widgets.end();) {
        const int foot = placeOnScreen(*line).bottom();
        const auto end =
            std::find_if(line, widgets.end(), [&](const QWidget* w) { return placeOnScreen(w).top() > foot; });
        std::stable_sort(line, end, [](const QWidget* a, const QWidget* b) {
            return placeOnScreen(a).left() < placeOnScreen(b).left();
        });
        line = end;
    }
    return widgets;
}

std::string describe(const std::vector<QWidget*>& widgets)
{
    std::ostringstream text;
    for (const QWidget* widget : widgets) {
        const QRect place = placeOnScreen(widget);
        text << "\n  " << widget->metaObject()->className() << ' ' << widget->objectName().toStdString() << " at "
             << place.left() << ',' << place.top() << ' ' << place.width() << 'x' << place.height();
    }
    return text.str();
}

// The Steps tab of a monitor with an Open page step and one Read step of the given fields, over the real store.
class StepsReadFieldsTabOrderTest : public tavlen::test::StepsStoreWorld
{
protected:
    // Each call opens a monitor of its own.
    void open(std::size_t fields)
    {
        m_opened = insertMonitor();
        std::vector<StepsDocument::Field> read;
        for (std::size_t index = 0; index < fields; ++index) {
            read.push_back(index == 0 ? numberField("Price") : textField("Field " + std::to_string(index + 1)));
        }
        store(document({read}), std::nullopt, m_opened);
        load(m_opened);
        m_view = std::make_unique<StepsEditorView>(m_opened, m_store, nullptr);
        m_view->resize(700, 2400);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    }

    QWidget& column() const { return *m_view->diagram()->column(); }

    StepsReadFields& fields() const
    {
        const auto& read = m_store.state().session(m_opened)->draft()->steps().at(1);
        return *m_view->diagram()->card(read->id())->findChild<StepsReadFields*>();
    }

    // Lays out what the last edit changed.
    void layOut() const
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The column's widgets that Tab can stop at.
    std::vector<QWidget*> stopsShown() const
    {
        std::vector<QWidget*> stops;
        for (QWidget* widget : column().findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
                !widget->focusProxy()) {
                stops.push_back(widget);
            }
        }
        return stops;
    }

    // The column's stops as the key reaches them, from `first` on, until the focus leaves the column or comes round.
    std::vector<QWidget*> walk(QWidget* first, Qt::KeyboardModifiers modifiers) const
    {
        std::vector<QWidget*> stops;
        first->setFocus(Qt::TabFocusReason);
        for (QWidget* focused = first; stops.size() < mostStops; focused = QApplication::focusWidget()) {
            if (!focused || !column().isAncestorOf(focused) ||
                std::find(stops.begin(), stops.end(), focused) != stops.end()) {
                break;
            }
            stops.push_back(focused);
            QTest::keyClick(focused, Qt::Key_Tab, modifiers);
        }
        return stops;
    }

    // Tab from the column's first input meets every stop in reading order, and Shift+Tab from its last goes back.
    void expectStopsInReadingOrder()
    {
        const std::vector<QWidget*> expected = inReadingOrder(stopsShown());
        ASSERT_FALSE(expected.empty());
        const std::vector<QWidget*> forward = walk(expected.front(), Qt::NoModifier);
        EXPECT_EQ(forward, expected) << "Tab met:" << describe(forward) << "\nshown:" << describe(expected);
        std::vector<QWidget*> backward = walk(expected.back(), Qt::ShiftModifier);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, expected) << "Shift+Tab met, last first:" << describe(backward)
                                      << "\nshown:" << describe(expected);
    }

    Uuid m_opened;
    std::unique_ptr<StepsEditorView> m_view;
};

TEST_F(StepsReadFieldsTabOrderTest, tabMeetsTheReadFieldsInTheOrderTheyAreShown)
{
    struct Row
    {
        const char* name;
        std::size_t fields;
        std::function<void()> edit;
        std::size_t rowsShown;
    };

    const auto clickAdd = [this] { QTest::mouseClick(fields().addButton(), Qt::LeftButton); };
    const auto clickRemove = [this](std::size_t index) {
        return [this, index] { QTest::mouseClick(fields().rows().at(index)->removeButton(), Qt::LeftButton); };
    };
    const std::vector<Row> rows{
        {"one field", 1, {}, 1},
        {"two fields", 2, {}, 2},
        {"three fields", 3, {}, 3},
        {"a field added to two", 2, clickAdd, 3},
        {"the first of three removed", 3, clickRemove(0), 2},
        {"a field added to two, then the change discarded",
         2,
         [&] {
             clickAdd();
             run(m_store.discardChanges(m_opened));
         },
         2},
        {"a field added to one, then the first removed",
         1,
         [&] {
             clickAdd();
             layOut();
             clickRemove(0)();
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_view.reset();
        ASSERT_NO_FATAL_FAILURE(open(row.fields));
        if (row.edit) {
            row.edit();
        }
        layOut();
        ASSERT_EQ(fields().rows().size(), row.rowsShown);
        ASSERT_NO_FATAL_FAILURE(expectStopsInReadingOrder());
    }
}

} // namespace
} // namespace tavlen::ui::test
