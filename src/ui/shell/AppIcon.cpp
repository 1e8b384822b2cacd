#include "AppIcon.h"

#include "Icons.h"
#include "ShellText.h"

#include <QPainter>

namespace tavlen::ui {

// The colour behind the icon is unknown (a StatusNotifierItem host or an XEmbed panel, a title bar, a window
// switcher, light or dark whatever Tavlen's own palette is), so the icon carries its own contrast: the eye in white
// on a dark rounded badge with a light rim. The badge stands out on a light background, the eye and the rim on a
// dark one.
QPixmap appIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge = QRectF(0, 0, size, size).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = size * 0.24;
    painter.setPen(QPen(QColor(255, 255, 255, 170), 1.0));
    painter.setBrush(QColor(0x22, 0x2a, 0x35));
    painter.drawRoundedRect(badge, radius, radius);
    const int inset = qRound(size * 0.14);
    const QSize glyph(size - 2 * inset, size - 2 * inset);
    painter.drawPixmap(QPoint(inset, inset), kitIconPixmap(shell_text::appIconSymbol, Qt::white, glyph, 1.0));
    return pixmap;
}

QIcon appIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
        icon.addPixmap(appIconPixmap(size));
    }
    return icon;
}

} // namespace tavlen::ui
