/*
 * Draws and drives a pair of arrows that step a delay held as text in the settings object. The
 * control keeps no value of its own: the base class asks stepEnabled which directions are open and
 * calls stepBy, which writes the new text to the settings. Their change signal then repaints the
 * control, so an edit made elsewhere refreshes the arrows in the same way.
 */
#include "StepsDelayStepper.h"

#include "Icons.h"
#include "KeyboardFocus.h"
#include "KitColors.h"
#include "StepsConfigurationRules.h"
#include "StepsEditorText.h"
#include "StepsOpenPageSettings.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace tavlen::ui {

namespace {

constexpr double cornerRadius = 5;
constexpr int arrowSide = 8;

} // namespace

StepsDelayStepper::StepsDelayStepper(StepsOpenPageSettings& settings, QWidget* parent)
    : QAbstractSpinBox(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("screenshotDelayStepper"));
    setAccessibleName(text::screenshotDelayAccessibleName());
    // Only the arrows: the text field beside it shows and edits the delay.
    lineEdit()->setReadOnly(true);
    lineEdit()->hide();
    setFrame(false);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_settings, &StepsOpenPageSettings::screenshotDelayTextChanged, this, [this] { update(); });
}

void StepsDelayStepper::stepBy(int steps)
{
    m_settings.setScreenshotDelay(steppedDelay(m_settings.screenshotDelayText(), steps));
}

QAbstractSpinBox::StepEnabled StepsDelayStepper::stepEnabled() const
{
    // paintEvent asks here too, so a disabled control shows both arrows greyed.
    if (!isEnabled()) {
        return StepNone;
    }
    const DelayStepping stepping = delayStepping(m_settings.screenshotDelayText());
    StepEnabled enabled = StepNone;
    if (stepping.up) {
        enabled |= StepUpEnabled;
    }
    if (stepping.down) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

void StepsDelayStepper::paintEvent(QPaintEvent*)
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QPalette& colors = palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 wide pen covers whole pixels along the edge instead of blurring over
    // two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(boundaryColor(colors), 1));
    painter.setBrush(colors.color(QPalette::Button));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);

    const StepEnabled enabled = stepEnabled();
    const double middle = height() / 2.0;

    // The halves meet at the widget's middle: at a height of 22 the frame runs from 0.5 to 21.5
    // and each half is 10.5 high.
    const struct
    {
        QRectF half;
        QStyle::SubControl control;
        StepEnabledFlag flag;
        const char* symbol;
    } halves[] = {
        {QRectF(frame.left(), frame.top(), frame.width(), middle - frame.top()),
         QStyle::SC_SpinBoxUp,
         StepUpEnabled,
         "chevron.up"},
        {QRectF(frame.left(), middle, frame.width(), frame.bottom() - middle),
         QStyle::SC_SpinBoxDown,
         StepDownEnabled,
         "chevron.down"},
    };

    for (const auto& half : halves) {
        const bool on = (enabled & half.flag) != 0;
        // An arrow is also the active part while the pointer merely hovers over it; the sunken
        // state tells a press.
        if (on && (option.activeSubControls & half.control) && (option.state & QStyle::State_Sunken)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(primaryColor(colors), 0.12));
            // The clip cuts the full rounded frame down to the pressed half, which keeps its outer
            // corners round and its inner edge straight. It must be lifted before the arrows are
            // drawn.
            painter.save();
            painter.setClipRect(half.half);
            painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
            painter.restore();
        }
        const QColor ink = on ? primaryColor(colors) : disabledTextColor(colors);
        const QPixmap arrow =
            kitIconPixmap(QString::fromLatin1(half.symbol), ink, QSize(arrowSide, arrowSide), devicePixelRatioF());
        const QPointF corner = half.half.center() - QPointF(arrowSide / 2.0, arrowSide / 2.0);
        painter.drawPixmap(corner, arrow);
    }
    painter.setPen(QPen(separatorColor(colors), 1));
    painter.drawLine(QPointF(frame.left() + 3, middle), QPointF(frame.right() - 3, middle));
    if (hasFocus() && showsKeyboardFocus(this)) {
        painter.setPen(QPen(focusRingColor(colors), 2));
        // The brush still holds a fill colour here; left set, it would paint over the arrows.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    }
}

QSize StepsDelayStepper::sizeHint() const
{
    // The arrow column of a spin box of the current style, at a line edit's height.
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize full = QAbstractSpinBox::sizeHint();
    // The style places the arrows inside this rectangle, so it takes the full spin box size, not
    // the widget's current one.
    option.rect = QRect(QPoint(0, 0), full);
    const QRect arrows = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    return QSize(arrows.width() + 2, full.height());
}

QSize StepsDelayStepper::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace tavlen::ui
