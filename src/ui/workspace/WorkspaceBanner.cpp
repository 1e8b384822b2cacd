/*
 * Lays out a wrapping line of text beside a button and shows the pair while there is a text to
 * present.
 */
#include "WorkspaceBanner.h"

#include "KitColors.h"
#include "KitTextColor.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tavlen::ui {

WorkspaceBanner::WorkspaceBanner(const QString& buttonTitle, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
    , m_button(
          new TavlenButton(buttonTitle, {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular}, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_text->setFont(textStyleFont(TextStyle::callout));
    m_text->setWordWrap(true);
    // The banners report storage and scheduling failures: in the kit's error colour, as every storage error.
    setTextColor(m_text, kitColorRule(KitColor::red));
    m_button->setFont(textStyleFont(TextStyle::callout));
    layout->addWidget(m_text, 1);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    // The connection owns the action from here on. It must hold a callable, since calling an empty
    // std::function throws.
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    setVisible(false);
}

QString WorkspaceBanner::text() const
{
    return m_text->text();
}

void WorkspaceBanner::present(const std::optional<QString>& text)
{
    // Having a text decides the visibility, not its length: an empty string still shows the
    // banner, while none clears the label and hides it.
    m_text->setText(text.value_or(QString()));
    setVisible(text.has_value());
}

} // namespace tavlen::ui
