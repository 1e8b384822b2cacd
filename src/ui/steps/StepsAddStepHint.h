#pragma once

#ifndef Q_MOC_RUN
#include "StepsAddStepHintState.h"
#endif

#include <QObject>
#include <QPointer>

class QWidget;

namespace tavlen::ui {

class KitPopup;

// The hint above the Open page card's "Add step" button, "Select an area in the screenshot first.": shown in a
// hover popup once the pointer has rested on the button for a moment while the hint is needed, and taken away
// when the pointer leaves, on a scroll or Escape anywhere in the application, when the application goes to the
// background or the button is hidden. It only watches: every click and key still reaches its target. Main
// thread only.
class StepsAddStepHint : public QObject
{
    Q_OBJECT

public:
    // The button must outlive the hint, and so must the time source.
    StepsAddStepHint(QWidget* button, const TimeSource& time, QObject* parent = nullptr);
    ~StepsAddStepHint() override;

    const StepsAddStepHintState& state() const { return m_state; }

    void setNeeded(bool needed);

    KitPopup& popup() const { return *m_popup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOnScreen() const;
    void apply();

    QPointer<QWidget> m_button;
    KitPopup* m_popup;
    StepsAddStepHintState m_state;
    // The application-wide watch for scrolls and Escape, present from a pending showing until the dismissal.
    bool m_watchesApplication = false;
};

} // namespace tavlen::ui
