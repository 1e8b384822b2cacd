/*
 * Lays out a warning symbol beside a wrapping, selectable message, with a button below; the
 * message label itself stores the text that message() returns.
 */
#include "StepsWarningBanner.h"

#include "KitColors.h"
#include "KitTextColor.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {

StepsWarningBanner::StepsWarningBanner(QWidget* parent)
    : QWidget(parent)
    , m_message(new QLabel(this))
    , m_button(new TavlenButton(
          TavlenButtonStyle{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular}, this))
{
    // Must come before the symbol is sized, because its side is the line height of this widget's
    // font. Child labels without a font of their own inherit it too.
    setFont(textStyleFont(TextStyle::callout));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    auto* symbol = new QLabel(this);
    const int side = QFontMetrics(font()).height();
    // A storage error reads in the kit's error colour wherever it shows.
    setSymbol(symbol, QStringLiteral("exclamationmark.triangle"), QSize(side, side), kitColorRule(KitColor::red));
    setTextColor(m_message, kitColorRule(KitColor::red));
    label->addWidget(symbol, 0, Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The stretch gives the message all the width the symbol leaves.
    label->addWidget(m_message, 1);
    layout->addLayout(label);
    // Left alignment keeps the button at its own width instead of filling the banner.
    layout->addWidget(m_button, 0, Qt::AlignLeft);
}

QString StepsWarningBanner::message() const
{
    return m_message->text();
}

void StepsWarningBanner::setMessage(const QString& message)
{
    m_message->setText(message);
}

} // namespace tavlen::ui
