#include "StepsConfigurationForm.h"

#include "KitColors.h"
#include "KitTextColor.h"
#include "TextStyles.h"

#include <QLabel>

namespace tavlen::ui {

QLabel* makeFormLabel(const QString& text, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (secondary) {
        setTextColor(label, &secondaryColor);
    }
    return label;
}

QLabel* makeFormHint(const QString& text, bool red, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textStyleFont(TextStyle::caption));
    setTextColor(label, red ? kitColorRule(KitColor::red) : TextColorRule(&secondaryColor));
    return label;
}

bool isShowingValidation(const StepsFieldEnvironment& environment)
{
    return environment.validation && environment.validation->session &&
           environment.validation->session->showsValidation();
}

} // namespace tavlen::ui
