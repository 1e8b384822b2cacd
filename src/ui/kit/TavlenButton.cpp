/*
 * Holds a button's state and turns it into a look that the painter functions draw. Setters and
 * events change members and ask for a repaint; paintEvent then computes the appearance afresh from
 * palette, style and state, so no look is cached. Hover is the one animated input: the events set
 * a flag, updateHoverTarget steers the animation, and its progress blends the idle look with the
 * hovered one. A spinner child exists exactly while the button is busy and is placed during
 * painting.
 */
#include "TavlenButton.h"

#include "KeyboardFocus.h"
#include "ProgressSpinner.h"
#include "TavlenButtonPainter.h"

#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace tavlen::ui {

namespace {

constexpr int hoverFadeMilliseconds = 100;

} // namespace

TavlenButton::TavlenButton(TavlenButtonStyle style, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    followKeyboardFocusIndication();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_hoverAnimation->setDuration(hoverFadeMilliseconds);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores its progress before asking for a repaint, as currentAppearance
    // reads only the stored number.
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverProgress = value.toDouble();
        update();
    });
}

TavlenButton::TavlenButton(const QString& title, TavlenButtonStyle style, QWidget* parent)
    : TavlenButton(style, parent)
{
    setText(title);
}

TavlenButton::~TavlenButton() = default;

bool TavlenButton::isBusy() const
{
    return m_spinner != nullptr;
}

TavlenButtonState TavlenButton::currentState() const
{
    TavlenButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = m_hovered;
    state.focused = hasFocus() && showsKeyboardFocus(this);
    // A checked toggle shows a selection, not the window's default action: it stays filled in a background window.
    state.windowActive = isActiveWindow() || (isCheckable() && isChecked());
    state.contrast = m_contrast;
    state.role = m_role;
    state.busy = isBusy();
    return state;
}

TavlenButtonStyle TavlenButton::shownStyle() const
{
    if (isCheckable() && isChecked() && m_style.variant == TavlenButtonStyle::Variant::standard) {
        // The size is kept, so checking a button changes its colours but not its room in the
        // layout.
        return {TavlenButtonStyle::Variant::primary, m_style.size};
    }
    return m_style;
}

TavlenButtonAppearance TavlenButton::currentAppearance() const
{
    const TavlenButtonColors colors = TavlenButtonColors::from(palette());
    const TavlenButtonStyle style = shownStyle();
    TavlenButtonState state = currentState();
    if (!state.enabled) {
        return tavlenButtonAppearance(style, state, colors);
    }
    // Only the hover of an enabled button fades; everything else is taken as it is now.
    state.hovered = false;
    const TavlenButtonAppearance idle = tavlenButtonAppearance(style, state, colors);
    state.hovered = true;
    const TavlenButtonAppearance hovered = tavlenButtonAppearance(style, state, colors);
    // Both looks share the current press and focus, so only hover is blended. A standard button at
    // rest has a fill opacity of 0.07 and hovered 0.11, so progress 0.5 paints 0.09; pressed, both
    // are 0.18 and the fill stays put.
    return blendAppearance(idle, hovered, m_hoverProgress);
}

void TavlenButton::setButtonStyle(TavlenButtonStyle style)
{
    m_style = style;
    updateGeometry();
    update();
}

void TavlenButton::setRole(ButtonRole role)
{
    m_role = role;
    update();
}

void TavlenButton::setSymbolName(const QString& symbolName)
{
    m_symbolName = symbolName;
    updateGeometry();
    update();
}

void TavlenButton::setSymbolTrails(bool trails)
{
    m_symbolTrails = trails;
    // The label is equally wide with the symbol on either side, so a repaint is enough.
    update();
}

void TavlenButton::setBusy(bool busy)
{
    if (busy == isBusy()) {
        return;
    }
    if (busy) {
        m_spinner = new ProgressSpinner(ProgressSpinner::Size::mini, this);
        m_spinner->show();
    } else {
        delete m_spinner;
        // isBusy reads this pointer, so it must be cleared along with the delete.
        m_spinner = nullptr;
    }
    updateGeometry();
    update();
}

void TavlenButton::setContrast(Contrast contrast)
{
    m_contrast = contrast;
    update();
}

TavlenButtonLabel TavlenButton::label() const
{
    // Being busy reserves the symbol's place even without a symbol name, which makes the button
    // wider and gives the spinner its room.
    return {text(), m_symbolName, isBusy(), m_symbolTrails};
}

QSize TavlenButton::sizeHint() const
{
    return tavlenButtonSize(m_style, label(), font());
}

void TavlenButton::paintEvent(QPaintEvent*)
{
    const TavlenButtonAppearance look = currentAppearance();
    QPainter painter(this);
    // The painter alone knows where the symbol place falls, so the spinner is moved to the
    // rectangle it returns and takes the label's current colour, also part way through a fade.
    const QRect symbolRect = paintTavlenButton(painter, rect(), shownStyle(), look, label(), font());
    if (m_spinner) {
        if (m_spinner->geometry() != symbolRect) {
            m_spinner->setGeometry(symbolRect);
        }
        m_spinner->setColor(look.foreground);
    }
}

QSize TavlenButton::minimumSizeHint() const
{
    return sizeHint();
}

void TavlenButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void TavlenButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void TavlenButton::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        // m_hovered is left as it is while disabled, so a button enabled again under the pointer
        // fades back to its hovered look.
        updateHoverTarget();
        break;
    case QEvent::FontChange:
        updateGeometry();
        break;
    default:
        break;
    }
    // Palette, enabled state and window activation all feed the look, so every kind of change
    // repaints.
    update();
    QAbstractButton::changeEvent(event);
}

bool TavlenButton::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void TavlenButton::setHovered(bool hovered)
{
    if (hovered == m_hovered) {
        return;
    }
    m_hovered = hovered;
    updateHoverTarget();
}

void TavlenButton::updateHoverTarget()
{
    const double target = (m_hovered && isEnabled()) ? 1.0 : 0.0;
    // The value hover is already moving to, or rests at when no fade runs. Comparing with it, not
    // with the current progress, keeps a repeated call from restarting a fade. If the pointer
    // leaves at progress 0.4 on the way to 1, the target 0 differs and a new fade runs from 0.4
    // down to 0.
    const double heading = m_hoverAnimation->state() == QAbstractAnimation::Running
                               ? m_hoverAnimation->endValue().toDouble()
                               : m_hoverProgress;
    if (target == heading) {
        return;
    }
    m_hoverAnimation->stop();
    // With nothing on screen to fade, the end value is taken at once; the animation is stopped
    // first so that it can't overwrite it.
    if (!isVisible()) {
        m_hoverProgress = target;
        update();
        return;
    }
    m_hoverAnimation->setStartValue(m_hoverProgress);
    m_hoverAnimation->setEndValue(target);
    m_hoverAnimation->start();
}

} // namespace tavlen::ui
