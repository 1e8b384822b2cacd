#pragma once

#include <QAccessibleWidget>

#include <cstddef>
#include <optional>
#include <unordered_map>

namespace tavlen::ui {

// One mark of a lane as accessibility tools read it.
struct ChartMarkDescription
{
    QString name;
    QString value;
    QRect rect; // in the lane's coordinates
};

// What of a mark a tool asks for. Formatting a mark's times is most of what reading it costs, and a tool walking every
// mark asks for each part apart, so only the part asked for is made.
enum class ChartMarkPart
{
    name,
    value,
    rect,
};

// What accessibility tools see of a chart lane: the lane with its labels, and below it one element per mark,
// made when a tool asks for it and read from the lane's current drawing each time. A lane's interface says how
// many marks it has and describes each.
class ChartMarksAccessible : public QAccessibleWidget
{
public:
    explicit ChartMarksAccessible(QWidget* lane);
    ~ChartMarksAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    virtual std::size_t markCount() const = 0;
    // The part asked for, the others left empty; none when the lane no longer has that mark.
    virtual std::optional<ChartMarkDescription> mark(std::size_t index, ChartMarkPart part) const = 0;

private:
    int widgetChildCount() const;

    mutable std::unordered_map<int, QAccessible::Id> m_marks; // by mark index
};

} // namespace tavlen::ui
