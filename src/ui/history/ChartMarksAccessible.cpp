/*
 * Presents a chart lane's marks to accessibility tools as extra children numbered after the lane's
 * own child widgets. A request for a child past those widgets creates a mark interface, registers
 * it with Qt and remembers its id, so later requests return the same object. That object stores
 * just the lane and an index: each read goes back through the lane's interface to its mark(). The
 * ids are released when the lane's interface is destroyed.
 */
#include "ChartMarksAccessible.h"

#include <QPointer>
#include <QWidget>

#include <limits>

namespace tavlen::ui {

namespace {

// One mark of a lane, read from the lane's interface each time it is asked.
class MarkAccessible : public QAccessibleInterface
{
public:
    MarkAccessible(QWidget* lane, std::size_t index)
        : m_lane(lane)
        , m_index(index)
    {}

    // Turns false once the lane is gone or now has too few marks for this index; asking for the
    // rectangle avoids formatting any text.
    bool isValid() const override { return mark(ChartMarkPart::rect).has_value(); }

    QObject* object() const override { return nullptr; }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_lane.data()); }

    QAccessibleInterface* child(int) const override { return nullptr; }

    int childCount() const override { return 0; }

    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    const QWidget* lane() const { return m_lane.data(); }

    std::size_t index() const { return m_index; }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const std::optional<ChartMarkDescription> shown = mark(ChartMarkPart::name);
            return shown ? shown->name : QString();
        }
        case QAccessible::Value: {
            const std::optional<ChartMarkDescription> shown = mark(ChartMarkPart::value);
            return shown ? shown->value : QString();
        }
        default:
            return {};
        }
    }

    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const std::optional<ChartMarkDescription> shown = mark(ChartMarkPart::rect);
        if (!shown) {
            return {};
        }
        // The description is in lane coordinates, while Qt expects screen coordinates here.
        return shown->rect.translated(m_lane->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::Graphic; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_lane || !m_lane->isVisible();
        return state;
    }

private:
    std::optional<ChartMarkDescription> mark(ChartMarkPart part) const
    {
        if (!m_lane) {
            return std::nullopt;
        }
        // Looked up anew on each call, so no pointer to the lane's interface is kept that could
        // dangle.
        const auto* lane = dynamic_cast<const ChartMarksAccessible*>(QAccessible::queryAccessibleInterface(m_lane));
        return lane ? lane->mark(m_index, part) : std::nullopt;
    }

    QPointer<QWidget> m_lane;
    std::size_t m_index;
};

} // namespace

ChartMarksAccessible::ChartMarksAccessible(QWidget* lane)
    : QAccessibleWidget(lane, QAccessible::Chart)
{}

ChartMarksAccessible::~ChartMarksAccessible()
{
    // Marks have no QObject whose destruction would make Qt drop them, so they must be deleted by
    // id.
    for (const auto& [index, id] : m_marks) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

int ChartMarksAccessible::widgetChildCount() const
{
    return QAccessibleWidget::childCount();
}

int ChartMarksAccessible::childCount() const
{
    // Capped so that the sum still fits an int.
    const std::size_t room = static_cast<std::size_t>(std::numeric_limits<int>::max() - widgetChildCount());
    return widgetChildCount() + static_cast<int>(std::min(markCount(), room));
}

QAccessibleInterface* ChartMarksAccessible::child(int index) const
{
    if (index < widgetChildCount()) {
        return QAccessibleWidget::child(index);
    }
    if (index >= childCount()) {
        return nullptr;
    }
    // With 2 child widgets, child 5 is mark 3. Keying by mark number keeps entries right when the
    // number of child widgets changes.
    const int mark = index - widgetChildCount();
    if (const auto found = m_marks.find(mark); found != m_marks.end()) {
        return QAccessible::accessibleInterface(found->second);
    }
    auto* made = new MarkAccessible(widget(), static_cast<std::size_t>(mark));
    // Registering hands the object to Qt's cache, which then owns it.
    m_marks.emplace(mark, QAccessible::registerAccessibleInterface(made));
    return made;
}

int ChartMarksAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Assistive tools ask every mark for its index, so a lane of n marks is not searched n times.
    if (const auto* mark = dynamic_cast<const MarkAccessible*>(child); mark && mark->lane() == widget()) {
        // The inverse of child(): with 2 child widgets, mark 3 is child 5.
        return widgetChildCount() + static_cast<int>(mark->index());
    }
    return QAccessibleWidget::indexOfChild(child);
}

} // namespace tavlen::ui
