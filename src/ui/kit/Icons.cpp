#include "Icons.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>

#include <cmath>
#include <optional>

namespace tavlen::ui {

namespace {

QString resourcePath(const QString& symbolName)
{
    return QStringLiteral(":/icons/") + symbolName + QStringLiteral(".svg");
}

QImage renderTinted(const QString& symbolName, const QColor& color, QSize pixelSize)
{
    if (pixelSize.isEmpty()) {
        return {};
    }
    QSvgRenderer renderer(resourcePath(symbolName));
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Square symbols centred in whatever rectangle they are asked for.
    const int side = std::min(pixelSize.width(), pixelSize.height());
    const QRectF target((pixelSize.width() - side) / 2.0, (pixelSize.height() - side) / 2.0, side, side);
    renderer.render(&painter, target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QSize pixelSizeOf(QSize logicalSize, qreal devicePixelRatio)
{
    return {static_cast<int>(std::lround(logicalSize.width() * devicePixelRatio)),
            static_cast<int>(std::lround(logicalSize.height() * devicePixelRatio))};
}

// A symbol as drawn once: the colour (with its alpha), pixel size and ratio are all that a rendering depends on.
struct RenderedSymbol
{
    QString name;
    QRgba64 color;
    QSize pixels;
    qreal ratio;

    friend bool operator==(const RenderedSymbol&, const RenderedSymbol&) = default;
};

size_t qHash(const RenderedSymbol& key, size_t seed = 0)
{
    return qHashMulti(
        seed, key.name, quint64(key.color), key.pixels.width(), key.pixels.height(), std::lround(key.ratio * 1000));
}

// Buttons paint their symbols on every repaint and a Steps column repaints dozens of them per drag move, while an
// SVG parse and render costs tens of microseconds. Rendered symbols are kept, least recently used first out, up to
// a few megabytes (a 28-point symbol at scale 2 is 12 KB). A change of palette asks for another colour, so it
// finds or renders that colour's symbol.
QPixmap renderedSymbol(const QString& symbolName, const QColor& color, QSize pixels, qreal ratio)
{
    const auto render = [&] {
        const QImage image = renderTinted(symbolName, color, pixels);
        if (image.isNull()) {
            return QPixmap();
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    };
    // The cache is the GUI thread's; a symbol drawn elsewhere is rendered on its own.
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        return render();
    }
    constexpr qsizetype maximumBytes = 4 * 1024 * 1024;
    static QCache<RenderedSymbol, QPixmap> cache(maximumBytes);
    const RenderedSymbol key{symbolName, color.rgba64(), pixels, ratio};
    if (const QPixmap* cached = cache.object(key)) {
        return *cached;
    }
    QPixmap pixmap = render();
    if (!pixmap.isNull()) {
        cache.insert(key, new QPixmap(pixmap), qsizetype(pixels.width()) * pixels.height() * 4);
    }
    return pixmap;
}

class KitIconEngine final : public QIconEngine
{
public:
    KitIconEngine(QString symbolName, std::optional<QPalette::ColorRole> role, QColor color)
        : m_symbolName(std::move(symbolName))
        , m_role(role)
        , m_color(color)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect.topLeft(),
                            renderedSymbol(m_symbolName, colorFor(mode), pixelSizeOf(rect.size(), ratio), ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return renderedSymbol(m_symbolName, colorFor(mode), size, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return renderedSymbol(m_symbolName, colorFor(mode), pixelSizeOf(size, scale), scale);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QIconEngine* clone() const override { return new KitIconEngine(m_symbolName, m_role, m_color); }

    QString key() const override { return QStringLiteral("tavlen.kit"); }

    QString iconName() override { return m_symbolName; }

    bool isNull() override { return !hasKitIcon(m_symbolName); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        QColor color = m_role ? QGuiApplication::palette().color(QPalette::Active, *m_role) : m_color;
        if (mode == QIcon::Disabled) {
            color.setAlphaF(color.alphaF() * 0.35f);
        }
        return color;
    }

    QString m_symbolName;
    std::optional<QPalette::ColorRole> m_role;
    QColor m_color;
};

} // namespace

bool hasKitIcon(const QString& symbolName)
{
    return !symbolName.isEmpty() && QFile::exists(resourcePath(symbolName));
}

QIcon kitIcon(const QString& symbolName, QPalette::ColorRole role)
{
    if (!hasKitIcon(symbolName)) {
        return {};
    }
    return QIcon(new KitIconEngine(symbolName, role, {}));
}

QIcon kitIcon(const QString& symbolName, const QColor& color)
{
    if (!hasKitIcon(symbolName)) {
        return {};
    }
    return QIcon(new KitIconEngine(symbolName, std::nullopt, color));
}

QPixmap kitIconPixmap(const QString& symbolName, const QColor& color, QSize logicalSize, qreal devicePixelRatio)
{
    return renderedSymbol(symbolName, color, pixelSizeOf(logicalSize, devicePixelRatio), devicePixelRatio);
}

} // namespace tavlen::ui
