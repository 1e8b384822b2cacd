/*
 * Holds one flag and signals after storing it, so a slot that calls isShown() reads the new value.
 */
#include "StepsConfigurationPresentation.h"

namespace tavlen::ui {

StepsConfigurationPresentation::StepsConfigurationPresentation(QObject* parent)
    : QObject(parent)
{}

void StepsConfigurationPresentation::setShown(bool shown)
{
    if (m_isShown == shown) {
        return;
    }
    m_isShown = shown;
    Q_EMIT isShownChanged();
}

} // namespace tavlen::ui
