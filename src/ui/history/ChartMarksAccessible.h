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
    // None when the lane no longer has that mark.
    virtual std::optional<ChartMarkDescription> mark(std::size_t index) const = 0;

private:
    int widgetChildCount() const;

    mutable std::unordered_map<int, QAccessible::Id> m_marks; // by mark index
};

} // namespace tavlen::ui
