/*
 * Sizes the labels of a form so that those sharing a Column report the same width, and each is at
 * least as tall as the inputs beside it. A label adds itself to its column when built, and both
 * size hints pass through fitted, which asks the column for its widest label.
 */
#include "StepsFormLabel.h"

#include <QLayout>

#include <algorithm>

namespace tavlen::ui {

int StepsFormLabel::Column::width() const
{
    int widest = 0;
    for (const QPointer<StepsFormLabel>& label : m_labels) {
        if (label) {
            // QLabel's own hint is named on purpose: the override goes through fitted back to this
            // method and would never end.
            widest = std::max(widest, label->QLabel::sizeHint().width());
        }
    }
    return widest;
}

StepsFormLabel::StepsFormLabel(const QString& text, std::shared_ptr<Column> column, QLayout* inputs, QWidget* parent)
    : QLabel(text, parent)
    , m_column(std::move(column))
    , m_inputs(inputs)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_column->m_labels.emplace_back(this);
}

QSize StepsFormLabel::sizeHint() const
{
    return fitted(QLabel::sizeHint());
}

QSize StepsFormLabel::minimumSizeHint() const
{
    return fitted(QLabel::minimumSizeHint());
}

QSize StepsFormLabel::fitted(QSize own) const
{
    const int inputsHeight = m_inputs ? m_inputs->sizeHint().height() : 0;
    // An own size of 40 by 16, a column 72 wide and inputs 24 tall give 72 by 24.
    return {std::max(own.width(), m_column->width()), std::max(own.height(), inputsHeight)};
}

} // namespace tavlen::ui
