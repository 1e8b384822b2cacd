#include "ReadingPill.h"

#include "KitColors.h"
#include "QtText.h"
#include "ReadingResultsText.h"
#include "TextStyles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

namespace tavlen::ui {
namespace {

constexpr double fillOpacity = 0.14;
constexpr int verticalPadding = 6;
constexpr double strokeOpacity = 0.25;

// A label whose text becomes selectable by mouse once the pointer comes over it or presses on it, before the press
// is handled: Qt gives a selectable label a text document of its own, which costs a list of pills more than the
// rest of them.
class SelectableOnPointerLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            setTextInteractionFlags(Qt::TextSelectableByMouse);
            break;
        default:
            break;
        }
        return QLabel::event(event);
    }
};

template <class Label = QLabel> QLabel* makeLabel(const QString& text, QWidget* parent)
{
    auto* label = new Label(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textStyleFont(TextStyle::callout));
    label->setWordWrap(false);
    return label;
}

// A pill holds one line: line breaks inside a text reading show as spaces (the help text keeps them).
QString oneLine(QString text)
{
    for (QChar& character : text) {
        if (character == QLatin1Char('\n') || character == QLatin1Char('\r') || character == QChar(0x2028) ||
            character == QChar(0x2029)) {
            character = QLatin1Char(' ');
        }
    }
    return text;
}

// The green capsule filling bounds, with its outline stroked inside the edge.
void paintCapsule(QPainter& painter, const QRectF& bounds, const QColor& green)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(green, fillOpacity));
    painter.drawRoundedRect(bounds, radius, radius);
    // The pen's centre runs half a line width in.
    const QRectF stroke = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(green, strokeOpacity), 1));
    painter.drawRoundedRect(stroke, stroke.height() / 2, stroke.height() / 2);
}

} // namespace

ReadingPill::ReadingPill(const Reading& reading, QWidget* parent)
    : QWidget(parent)
    , m_name(makeLabel(toQString(reading.fieldName) + QLatin1Char(':'), this))
    , m_value(makeLabel<SelectableOnPointerLabel>(oneLine(readingValueText(reading.value)), this))
{
    setObjectName(QStringLiteral("readingPill"));
    QFont nameFont = m_name->font();
    nameFont.setWeight(QFont::Medium);
    m_name->setFont(nameFont);
    m_value->setCursor(Qt::IBeamCursor);
    setToolTip(readingPillHelp(reading));
    setAccessibleName(readingPillHelp(reading));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, verticalPadding, 12, verticalPadding);
    layout->setSpacing(6);
    layout->addWidget(m_name, 0, Qt::AlignVCenter);
    layout->addWidget(m_value, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyColors();
}

int ReadingPill::firstBaseline()
{
    return verticalPadding + QFontMetrics(textStyleFont(TextStyle::callout)).ascent();
}

void ReadingPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double ratio = painter.device()->devicePixelRatioF();
    const QColor green = kitColor(KitColor::green, palette());
    // Filling an antialiased capsule costs far more than copying one: a list of pills draws each size once.
    const QString key =
        QStringLiteral("tavlen-reading-pill-%1x%2@%3-%4").arg(width()).arg(height()).arg(ratio).arg(green.rgba());
    QPixmap capsule;
    if (!QPixmapCache::find(key, &capsule)) {
        capsule = QPixmap(QSizeF(size() * ratio).toSize());
        capsule.setDevicePixelRatio(ratio);
        capsule.fill(Qt::transparent);
        QPainter capsulePainter(&capsule);
        paintCapsule(capsulePainter, QRectF(rect()), green);
        capsulePainter.end();
        QPixmapCache::insert(key, capsule);
    }
    painter.drawPixmap(0, 0, capsule);
}

void ReadingPill::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
    }
    QWidget::changeEvent(event);
}

void ReadingPill::applyColors()
{
    // The name lies on the pill's green, itself on a result panel's tint or a card.
    const QColor tint = withOpacity(kitColor(KitColor::green, palette()), fillOpacity);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, secondaryColor(tintedPalette(palette(), tint)));
    m_name->setPalette(namePalette);
}

} // namespace tavlen::ui
