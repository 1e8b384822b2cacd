#include "StepsConfigurationPopoverAnchor.h"

#include "KitPopup.h"
#include "StepsConfigurationPopover.h"
#include "StepsConfigurationPresentation.h"

#include <QLayout>
#include <QMouseEvent>

namespace tavlen::ui {

StepsConfigurationPopoverAnchor::StepsConfigurationPopoverAnchor(QWidget* button,
                                                                 std::shared_ptr<Step> step,
                                                                 ModelSettings* models,
                                                                 std::optional<StepsValidationContext> validation,
                                                                 std::function<void()> manageModels,
                                                                 std::function<void(bool)> setPresented,
                                                                 QObject* parent)
    : QObject(parent)
    , m_button(button)
    , m_step(std::move(step))
    , m_models(models)
    , m_validation(std::move(validation))
    , m_manageModels(std::move(manageModels))
    , m_setPresented(std::move(setPresented))
    // Its own window without a parent: a card disabled while its steps run must not disable the popover's title.
    , m_popup(new KitPopup(KitPopup::Kind::interactive))
    , m_presentation(new StepsConfigurationPresentation(this))
{
    m_popup->setObjectName(QStringLiteral("steps-configuration-popup"));
    m_popup->installEventFilter(this);
    connect(m_popup, &KitPopup::closed, this, &StepsConfigurationPopoverAnchor::didClose);
}

StepsConfigurationPopoverAnchor::~StepsConfigurationPopoverAnchor()
{
    // Leaving quietly: no presentation change and no report.
    if (m_popup) {
        m_popup->removeEventFilter(this);
        disconnect(m_popup, nullptr, this, nullptr);
        m_popup->hide();
        m_popup->deleteLater();
    }
}

StepsConfigurationPopover* StepsConfigurationPopoverAnchor::popover() const
{
    return m_popup && m_popup->isVisible() ? qobject_cast<StepsConfigurationPopover*>(m_popup->content()) : nullptr;
}

void StepsConfigurationPopoverAnchor::update(bool isPresented, bool isEditingLocked)
{
    if (!m_popup || !m_button) {
        return;
    }
    if (!isPresented) {
        if (m_popup->isVisible()) {
            m_popup->close();
        }
        return;
    }
    if (StepsConfigurationPopover* open = popover()) {
        open->setEditingLocked(isEditingLocked);
        return;
    }
    if (!m_button->isVisible() || !m_button->window()->isVisible()) {
        return;
    }
    m_popup->setContent(new StepsConfigurationPopover(m_step,
                                                      m_models,
                                                      isEditingLocked,
                                                      m_validation,
                                                      *m_presentation,
                                                      m_manageModels,
                                                      [anchor = QPointer(this)](QSize size) {
                                                          // After the layout pass that measured it, not inside it.
                                                          QMetaObject::invokeMethod(
                                                              anchor,
                                                              [anchor, size] {
                                                                  if (anchor) {
                                                                      anchor->resizePopover(size);
                                                                  }
                                                              },
                                                              Qt::QueuedConnection);
                                                      }));
    m_popup->showAt(m_button, PopupEdge::below);
    m_presentation->setShown(true);
}

void StepsConfigurationPopoverAnchor::resizePopover(QSize size)
{
    if (!popover() || !m_button || !m_button->window()->isVisible() ||
        m_popup->size() == size.grownBy(m_popup->layout()->contentsMargins())) {
        return;
    }
    // Grows or shrinks in place, still attached below the button.
    m_popup->reposition();
}

bool StepsConfigurationPopoverAnchor::eventFilter(QObject* watched, QEvent* event)
{
    // A press outside the popup closes it; Qt then hands the press on to what lies under the pointer, so another
    // card's configure button opens its own popover at once. The press on this card's configure button must not
    // reach it, or it would open this popover again.
    if (event->type() == QEvent::MouseButtonPress && watched == m_popup && m_button) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const QRect button(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
        m_popup->setAttribute(Qt::WA_NoMouseReplay, button.contains(global));
    }
    return QObject::eventFilter(watched, event);
}

void StepsConfigurationPopoverAnchor::didClose()
{
    m_presentation->setShown(false);
    if (m_setPresented) {
        m_setPresented(false);
    }
    // The content goes once the close has been handled: the key or click that closed it may still be on its way
    // through the content's widgets.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_popup && !m_popup->isVisible()) {
                m_popup->setContent(nullptr);
            }
        },
        Qt::QueuedConnection);
    if (m_validation && m_validation->configurationDidClose) {
        QMetaObject::invokeMethod(this, m_validation->configurationDidClose, Qt::QueuedConnection);
    }
}

} // namespace tavlen::ui
