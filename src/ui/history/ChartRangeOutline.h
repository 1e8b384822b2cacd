#pragma once

#include <QWidget>

namespace tavlen::ui {

// The outline over the selected time range's button: a capsule stroked just inside the button's edge with a
// 1-point line of the accent at 65 %. It takes no clicks and follows the button it is attached to.
class ChartRangeOutline : public QWidget
{
    Q_OBJECT

public:
    explicit ChartRangeOutline(QWidget* parent = nullptr);

    // Moves the outline over the button (a child of it, covering it).
    void attach(QWidget* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tavlen::ui
