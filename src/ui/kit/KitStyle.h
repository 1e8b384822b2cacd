#pragma once

#include <QProxyStyle>

namespace tavlen::ui {

// The application's style: the platform's, with the edges of text fields, time fields, pickers and checkboxes drawn
// in the kit's boundary colour and a focused one's edge in the focus ring colour, the chosen document tab marked in
// the accent and scroll-bar thumbs that stand out from their groove. Only over Fusion, whose geometry these follow:
// Fusion draws edges in the window colour darkened, which stands out from a white field by only 2:1 and on a dark
// palette lies below the window itself, so a field on a card had no edge at all; its chosen tab and its thumbs
// differ from the rest by a shade. Other styles are left as they are. A tab bar of a FittingTabWidget has the room
// around its titles that the widget tells.
class KitStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Takes ownership of the base style.
    explicit KitStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element,
                       const QStyleOption* option,
                       QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control,
                            const QStyleOptionComplex* option,
                            QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element,
                     const QStyleOption* option,
                     QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric,
                    const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    bool m_drawsEdges;
};

// Wraps the running application's style in KitStyle, once.
void applyKitStyle();

} // namespace tavlen::ui
