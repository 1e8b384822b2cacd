#include "StepsConfigurationForm.h"

#include "KitColors.h"
#include "KitTextColor.h"
#include "StepsFieldWrapper.h"
#include "TextStyles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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

QBoxLayout* makeFormRow(const std::shared_ptr<StepsFormLabel::Column>& labels,
                        const QString& label,
                        StepsFieldWrapper* field,
                        std::initializer_list<QWidget*> after,
                        std::initializer_list<QWidget*> below,
                        QWidget* parent)
{
    // Centred in the inputs' height, the field's text and the texts after it share a line, and the label, as tall
    // as the inputs and centred, joins it.
    auto* inputs = new QHBoxLayout;
    inputs->setSpacing(8);
    inputs->addWidget(field, 0, Qt::AlignVCenter);
    for (QWidget* widget : after) {
        inputs->addWidget(widget, 0, Qt::AlignVCenter);
    }
    inputs->addStretch();
    auto* content = new QVBoxLayout;
    content->setSpacing(3);
    content->addLayout(inputs);
    content->addWidget(field->releaseMessageLabel(parent));
    for (QWidget* widget : below) {
        content->addWidget(widget);
    }
    content->addStretch();
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* title = new StepsFormLabel(label, labels, inputs, parent);
    title->setBuddy(field->control());
    if (qobject_cast<QComboBox*>(field->control())) {
        // Qt names a picker on this platform by its choice, and finds its label only among the widgets beside it: a
        // label there, never shown, leads a screen reader from the picker to the row's label.
        auto* spoken = new QLabel(label, field);
        spoken->setBuddy(field->control());
        spoken->hide();
    }
    row->addWidget(title, 0, Qt::AlignTop);
    row->addLayout(content, 1);
    return row;
}

bool isShowingValidation(const StepsFieldEnvironment& environment)
{
    return environment.validation && environment.validation->session &&
           environment.validation->session->showsValidation();
}

} // namespace tavlen::ui
