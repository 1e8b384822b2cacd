#pragma once

#include <QFrame>

namespace tavlen::ui {

// The one divider of the application: a line of one point across (or down) its place in separatorColor, taken
// from the palette at each paint, so it reads alike in every view and follows appearance changes.
class KitDivider : public QFrame
{
    Q_OBJECT

public:
    explicit KitDivider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavlen::ui
