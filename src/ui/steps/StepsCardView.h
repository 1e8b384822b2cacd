#pragma once

#ifndef Q_MOC_RUN
#include "StepsValidationContext.h"
#include "Uuid.h"
#endif

#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tavlen {
class ModelSettings;
class Step;
class StepsDraft;
class StepsStore;
} // namespace tavlen

namespace tavlen::ui {

class StepsConfigurationPopoverAnchor;
class StepsCropPreview;
class StepsDiagramState;
class StepsOpenPageCard;
class StepsReadFields;
class StepsReadingResults;
class StepsTestControl;
class TavlenButton;

// One step of the diagram: a header row (number, kind, configure, and for Read steps move up, move down and
// delete), a divider, a Read step's crop preview and the step's body (the Open page card, or a Read step's
// fields and readings). A Read card is dragged to reorder the steps (the drop rule of the diagram's geometry)
// and tapped to select its region; the Open page card does neither. It keeps a Read step's model consistent with
// the configured models and never shows errors of its own. The configure button opens the step's configuration
// popover, one at a time in the diagram; manageModels is its "Manage AI models…". Main thread only.
class StepsCardView : public QWidget
{
    Q_OBJECT

public:
    StepsCardView(Uuid monitorID,
                  std::shared_ptr<Step> step,
                  std::shared_ptr<StepsDraft> draft,
                  StepsStore& store,
                  StepsDiagramState& diagram,
                  ModelSettings* models,
                  std::optional<StepsValidationContext> validation,
                  std::function<void()> manageModels,
                  QWidget* parent = nullptr);
    ~StepsCardView() override;

    const std::shared_ptr<Step>& step() const { return m_step; }

    // The step's position in the draft; the Open page step is 0, so Read steps show 1, 2, 3…
    int index() const { return m_index; }

    void setIndex(int index);

    // Why the step cannot be tested now (none: it can); the diagram gives every card its reason at once.
    void setTestBlocker(const std::optional<std::string>& reason);

    // The header row's rectangle in the card's coordinates.
    QRect headerGeometry() const;

    StepsOpenPageCard* openPageCard() const { return m_openPageCard; }

    StepsTestControl* testControl() const { return m_testControl; }

    StepsCropPreview* cropPreview() const { return m_crop; }

    StepsReadingResults* readingResults() const { return m_results; }

    // The configure button's popover.
    StepsConfigurationPopoverAnchor& configuration() const { return *m_configuration; }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;

Q_SIGNALS:
    // A test of this Read step that the card started has ended and its results show.
    void testResultsShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool isRead() const;
    bool isRunningSteps() const;
    void buildHeader();
    void refresh();
    void refreshDrag();
    void refreshTestability();
    void refreshSelection();
    void refreshCrop();
    void refreshResults();
    void reconcileModel();
    void testStep();
    void appendedStep(const Uuid& stepID);

    Uuid m_monitorID;
    std::shared_ptr<Step> m_step;
    std::shared_ptr<StepsDraft> m_draft;
    StepsStore& m_store;
    StepsDiagramState& m_diagram;
    ModelSettings* m_models;
    std::optional<StepsValidationContext> m_validation;
    int m_index = 0;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    bool m_borderSelected = false;
    // Whether this step's results are brought into view when its test ends: asked for while the run starts (it may
    // end there), then watched while it goes on; a run that ended without reaching the step leaves none waiting.
    enum class Reveal
    {
        none,
        asked,
        running,
    };
    Reveal m_reveal = Reveal::none;
    QVBoxLayout* m_layout;
    QWidget* m_header;
    QHBoxLayout* m_headerLayout;
    QLabel* m_number = nullptr;
    TavlenButton* m_configure = nullptr;
    TavlenButton* m_moveUp = nullptr;
    TavlenButton* m_moveDown = nullptr;
    TavlenButton* m_delete = nullptr;
    StepsCropPreview* m_crop = nullptr;
    StepsTestControl* m_testControl = nullptr;
    // Why the user's test of this Read step was refused, while that holds; the results stay as they were.
    QLabel* m_refusal = nullptr;
    StepsReadingResults* m_results = nullptr;
    StepsReadFields* m_fields = nullptr;
    StepsOpenPageCard* m_openPageCard = nullptr;
    StepsConfigurationPopoverAnchor* m_configuration = nullptr;
};

} // namespace tavlen::ui
