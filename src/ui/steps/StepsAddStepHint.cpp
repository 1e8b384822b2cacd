#include "StepsAddStepHint.h"

#include "KitPopup.h"
#include "StepsEditorText.h"
#include "TextStyles.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

namespace tavlen::ui {

namespace {

// The hint never wraps; a popup larger than this would cover too much of the card.
constexpr QSize largestHint{320, 80};

} // namespace

StepsAddStepHint::StepsAddStepHint(QWidget* button, const TimeSource& time, QObject* parent)
    : QObject(parent)
    , m_button(button)
    // Its own window without a parent: the button it explains is disabled, and the hint must not look it.
    , m_popup(new KitPopup(KitPopup::Kind::hover))
    , m_state(
          time, [this] { return isOnScreen(); }, [this] { apply(); })
{
    m_popup->setObjectName(QStringLiteral("steps-add-step-hint"));
    auto* label = new QLabel(text::selectAreaFirst());
    label->setTextFormat(Qt::PlainText);
    label->setFont(textStyleFont(TextStyle::callout));
    label->setContentsMargins(10, 10, 10, 10);
    m_popup->setContent(label);
    m_popup->setSizeRule([](QSize hint) { return hint.boundedTo(largestHint); });
    button->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            m_state.setHovered(false);
        }
    });
}

StepsAddStepHint::~StepsAddStepHint()
{
    if (m_watchesApplication) {
        qApp->removeEventFilter(this);
    }
    delete m_popup;
}

void StepsAddStepHint::setNeeded(bool needed)
{
    m_state.setNeeded(needed);
}

bool StepsAddStepHint::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The type first: a button being destroyed is no longer a widget when its last events arrive.
    if ((type == QEvent::Enter || type == QEvent::Leave || type == QEvent::Hide) && watched == m_button) {
        m_state.setHovered(type == QEvent::Enter);
    }
    if (m_watchesApplication && (type == QEvent::Wheel || (type == QEvent::KeyPress &&
                                                           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape))) {
        m_state.setHovered(false);
    }
    return QObject::eventFilter(watched, event);
}

bool StepsAddStepHint::isOnScreen() const
{
    return m_button && m_button->isVisible() && m_button->window()->isVisible() && !m_button->visibleRegion().isEmpty();
}

void StepsAddStepHint::apply()
{
    const bool watching = m_state.phase() != StepsAddStepHintState::Phase::idle;
    if (watching != m_watchesApplication) {
        m_watchesApplication = watching;
        if (watching) {
            qApp->installEventFilter(this);
        } else {
            qApp->removeEventFilter(this);
        }
    }
    if (m_state.phase() == StepsAddStepHintState::Phase::shown && m_button) {
        m_popup->showAt(m_button, PopupEdge::above);
    } else if (m_popup->isVisible()) {
        m_popup->hide();
    }
}

} // namespace tavlen::ui
