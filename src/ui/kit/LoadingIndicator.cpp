/*
 * Sets a small spinner and a label side by side; the spinner starts and stops itself as the row is
 * shown and hidden.
 */
#include "LoadingIndicator.h"

#include "ProgressSpinner.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tavlen::ui {

LoadingIndicator::LoadingIndicator(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_spinner(new ProgressSpinner(ProgressSpinner::Size::small, this))
    , m_text(new QLabel(text, this))
{
    // The size hint is the widest it grows, so spare room does not stretch the row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);
}

QString LoadingIndicator::text() const
{
    return m_text->text();
}

} // namespace tavlen::ui
