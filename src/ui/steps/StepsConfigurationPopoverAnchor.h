#pragma once

#ifndef Q_MOC_RUN
#include "StepsValidationContext.h"
#endif

#include "KitPopup.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tavlen {
class ModelSettings;
class Step;
} // namespace tavlen

namespace tavlen::ui {

class StepsConfigurationPopover;
class StepsConfigurationPresentation;

// Shows a step's configuration popover below the card's configure button while the card's presentation says so.
// The popover closes on Escape, on a click outside it (a click on the configure button itself only closes it)
// and when the presentation turns false; however it closes, it turns the presentation false, releases its content
// and then, after the close has been handled, tells the validation context (the editor focuses an input that
// waited for it). While open it grows and shrinks with its content in place. Destroying the anchor closes the
// popover quietly. Main thread only.
class StepsConfigurationPopoverAnchor : public QObject
{
    Q_OBJECT

public:
    // setPresented writes the card's presentation; manageModels opens the AI models settings. The step and the
    // models must outlive the anchor; the popup goes with it.
    StepsConfigurationPopoverAnchor(QWidget* button,
                                    std::shared_ptr<Step> step,
                                    ModelSettings* models,
                                    std::optional<StepsValidationContext> validation,
                                    std::function<void()> manageModels,
                                    std::function<void(bool)> setPresented,
                                    QObject* parent = nullptr);
    ~StepsConfigurationPopoverAnchor() override;

    // Opens the popover when presented and the button is on screen (a later update tries again otherwise); an
    // open popover only takes the new lock. Closes an open popover when not presented.
    void update(bool isPresented, bool isEditingLocked);

    KitPopup& popup() const { return *m_popup; }

    // The open popover's content, or null.
    StepsConfigurationPopover* popover() const;

    const StepsConfigurationPresentation& presentation() const { return *m_presentation; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resizePopover(QSize size);
    void didClose();

    QPointer<QWidget> m_button;
    std::shared_ptr<Step> m_step;
    ModelSettings* m_models;
    std::optional<StepsValidationContext> m_validation;
    std::function<void()> m_manageModels;
    std::function<void(bool)> m_setPresented;
    QPointer<KitPopup> m_popup;
    StepsConfigurationPresentation* m_presentation;
};

} // namespace tavlen::ui
