#pragma once

#ifndef Q_MOC_RUN
#include "StepsValidationContext.h"
#endif

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;

namespace tavlen {
class ModelSettings;
class Step;
} // namespace tavlen

namespace tavlen::ui {

class StepsConfigurationPresentation;
class StepsFocusRegistry;

// What a step's configuration popover shows: the title ("Open page settings" or "Read settings") and the
// configuration form of the step's kind, in a scrolling area 480 wide and as high as the padded content (at most
// 520). Its inputs take part in a focus of their own, so validation inside the popover moves the popover's
// keyboard, not the editor's: when the popover is shown, and at every new attempt to save while it is, the first
// issue of the workflow takes the keyboard if it is one of this popover's inputs, scrolled to the middle. Main
// thread only.
class StepsConfigurationPopover : public QWidget
{
    Q_OBJECT

public:
    // resize is asked for the popover's new content size whenever the measured height changes; manageModels is
    // the Read form's "Manage AI models…". The step, the models and the presentation must outlive the content.
    StepsConfigurationPopover(std::shared_ptr<Step> step,
                              ModelSettings* models,
                              bool isEditingLocked,
                              std::optional<StepsValidationContext> validation,
                              StepsConfigurationPresentation& presentation,
                              std::function<void()> manageModels,
                              std::function<void(QSize)> resize,
                              QWidget* parent = nullptr);
    ~StepsConfigurationPopover() override;

    // Every configuration control is disabled while locked; the title stays enabled.
    void setEditingLocked(bool locked);

    // The height of the scrolling area.
    int contentHeight() const { return m_contentHeight; }

    QSize sizeHint() const override;

    QLabel* title() const { return m_title; }

    // The step's configuration form.
    QWidget* form() const { return m_form; }

    QScrollArea* scrollArea() const { return m_scroll; }

    StepsFocusRegistry& focus() const { return *m_focus; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMeasuredHeight();
    void focusFirstIssue();

    std::shared_ptr<Step> m_step;
    std::optional<StepsValidationContext> m_validation;
    StepsConfigurationPresentation& m_presentation;
    std::function<void(QSize)> m_resize;
    StepsFocusRegistry* m_focus;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QLabel* m_title;
    QWidget* m_form;
    int m_contentHeight;
    bool m_measurePending = false;
};

} // namespace tavlen::ui
