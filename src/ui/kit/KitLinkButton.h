#pragma once

#include <QAbstractButton>
#include <QPointer>

namespace tavlen::ui {

// Text that acts like a link: drawn in linkColor, underlined under the pointer, with the pointing-hand cursor and
// a focus ring while its window shows keyboard focus (KeyboardFocus.h); Space, Return and Enter click it. The colour is
// taken from the palette at each paint, so the link follows appearance changes. The link is as large as its text, so
// it lines up with the text around it; the ring is drawn around it, on its parent.
class KitLinkButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit KitLinkButton(const QString& text, QWidget* parent = nullptr);
    ~KitLinkButton() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> m_ring; // on the parent, made when the link first takes the focus
};

} // namespace tavlen::ui
