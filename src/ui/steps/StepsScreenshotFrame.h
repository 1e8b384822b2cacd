#pragma once

#include <QWidget>

namespace tavlen::ui {

// Holds the screenshot view inside a rounded rectangle of corner radius 4 with a hairline border just inside it, in
// the primary colour at 12 % opacity. The view fills the frame but for the border and is clipped to its corners;
// nothing overlaps it, so a pan still moves the pixels already drawn.
class StepsScreenshotFrame : public QWidget
{
    Q_OBJECT

public:
    // Takes the view as its child.
    explicit StepsScreenshotFrame(QWidget* view, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_view;
};

} // namespace tavlen::ui
