#include "SettingsLabels.h"

#include "KitColors.h"
#include "KitTextColor.h"

#include <QGroupBox>
#include <QLabel>

namespace tavlen::ui {

QLabel* makeSettingsLabel(const QString& identifier,
                          SettingsLabelKind kind,
                          std::optional<TextStyle> style,
                          const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(identifier);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Notes read at one size below the text they explain, never in a caption too small to read at a glance.
    if (!style && kind == SettingsLabelKind::secondary) {
        style = TextStyle::callout;
    }
    if (style) {
        label->setFont(textStyleFont(*style));
    }
    if (kind != SettingsLabelKind::plain) {
        setTextColor(label,
                     kind == SettingsLabelKind::error ? kitColorRule(KitColor::red) : TextColorRule(&secondaryColor));
    }
    return label;
}

void showOptionalText(QLabel* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

void useHeadlineTitle(QGroupBox* section)
{
    // The box draws its title in its own font, which its content would inherit; only the weight is set, so size
    // and family still follow the window.
    QFont heading;
    heading.setWeight(textStyleFont(TextStyle::headline).weight());
    section->setFont(heading);
    QFont regular;
    regular.setWeight(QFont::Normal);
    for (QWidget* child : section->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->testAttribute(Qt::WA_SetFont)) {
            child->setFont(regular);
        }
    }
}

} // namespace tavlen::ui
