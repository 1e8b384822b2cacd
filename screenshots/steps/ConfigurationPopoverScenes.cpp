#include "KitPopup.h"
#include "ModelSettings.h"
#include "Scene.h"
#include "StepsAddStepHint.h"
#include "StepsCardView.h"
#include "StepsConfigurationPopoverAnchor.h"
#include "StepsDiagramState.h"
#include "StepsDiagramView.h"
#include "StepsEditorView.h"
#include "StepsOpenPageCard.h"
#include "StepsStoreWorld.h"
#include "TavlenButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlen::screenshots {
namespace {

constexpr int popoverRoom = 220;
constexpr int hintRoom = 60;
constexpr int screenMargin = 200;
const QSize popoverSceneSize(800 + popoverRoom, 640);

enum class PopoverSetup
{
    openPage,        // the Open page step's settings
    openPageInvalid, // …with a delay and a viewport out of range, after a refused save
    read,            // a Read step's settings
    readInvalid,     // …without a model and with a time-out that is no number, after a refused save
    addStepHint,     // the pointer resting on "Add step" before an area is drawn
};

// Paints the popups that float over the scene where they lie on screen, so the picture shows them as a user
// sees them.
class FloatingPopups final : public QWidget
{
public:
    FloatingPopups(std::function<std::vector<QWidget*>()> popups, QWidget* parent)
        : QWidget(parent)
        , m_popups(std::move(popups))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (QWidget* popup : m_popups()) {
            if (popup && popup->isVisible()) {
                painter.drawPixmap(mapFromGlobal(popup->pos()), popup->grab());
            }
        }
    }

private:
    std::function<std::vector<QWidget*>()> m_popups;
};

// The Steps tab over a workspace file of its own with the real steps store, with one step's popover open.
class ConfigurationPopoverScene final : public QWidget, public ReadyScene
{
public:
    explicit ConfigurationPopoverScene(PopoverSetup setup)
        : m_setup(setup)
    {
        m_world.store(m_world.document({{test::numberField("Price")}}));
        m_session = m_world.load();
        const auto& steps = m_session->draft()->steps();
        if (setup == PopoverSetup::openPageInvalid) {
            m_world.pageSettings(m_session).setScreenshotDelayText("90");
            m_world.pageSettings(m_session).setViewportWidthText("0");
            m_session->setShowsValidation(true);
        }
        if (setup == PopoverSetup::readInvalid) {
            m_world.readSettings(m_session).setModelID(std::nullopt);
            m_world.readSettings(m_session).setTimeoutText("soon");
            m_session->setShowsValidation(true);
        }
        m_stepID = (setup == PopoverSetup::read || setup == PopoverSetup::readInvalid) ? steps.at(1)->id()
                                                                                       : steps.front()->id();
        auto* layout = new QVBoxLayout(this);
        // A popover is centred on its card's settings button near the editor's right edge and hangs past the
        // window, as on a display; the scene keeps room for it beside the editor. The add-step hint, centred on a
        // button near the left edge, hangs past that edge.
        if (setup == PopoverSetup::addStepHint) {
            layout->setContentsMargins(hintRoom, 0, 0, 0);
        } else {
            layout->setContentsMargins(0, 0, popoverRoom, 0);
        }
        m_view = new ui::StepsEditorView(m_world.m_monitor, m_world.m_store, nullptr, &m_models);
        layout->addWidget(m_view);
        m_popups = new FloatingPopups([this] { return popups(); }, this);
        // Away from the screen's edges, as a window on a display mostly is: a popup near the window's edge is
        // centred on its button instead of being kept on the screen.
        move(screenMargin, screenMargin);
    }

    // The world goes after the view and delivers what is still posted, a paint of the popups among it: they then
    // find no view.
    ~ConfigurationPopoverScene() override
    {
        delete m_view;
        m_view = nullptr;
    }

    // The popover open, or the hint shown once the pointer has rested long enough.
    bool isReady() const override
    {
        const std::vector<QWidget*> shown = popups();
        return !shown.empty() &&
               std::all_of(shown.begin(), shown.end(), [](QWidget* popup) { return popup && popup->isVisible(); });
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // Once the window is on screen, as a click would.
        QTimer::singleShot(0, this, [this] { present(); });
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_popups->setGeometry(rect());
        m_popups->raise();
    }

private:
    struct World final : test::StepsStoreWorld
    {
        void TestBody() override {}
    };

    ui::StepsCardView* card() const
    {
        return m_view && m_view->diagram() ? m_view->diagram()->card(m_stepID) : nullptr;
    }

    void present()
    {
        ui::StepsCardView* shown = card();
        if (!shown) {
            return;
        }
        if (m_setup == PopoverSetup::addStepHint) {
            ui::TavlenButton* button = shown->openPageCard()->addStepButton();
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)));
            QApplication::sendEvent(button, &enter);
            return;
        }
        m_view->diagram()->state().setConfigurationStepID(m_stepID);
    }

    std::vector<QWidget*> popups() const
    {
        ui::StepsCardView* shown = card();
        if (!shown) {
            return {};
        }
        if (m_setup == PopoverSetup::addStepHint) {
            return {&shown->openPageCard()->addStepHint().popup()};
        }
        return {&shown->configuration().popup()};
    }

    PopoverSetup m_setup;
    World m_world;
    // The world's one configured model, so the Read step's picker shows it.
    ModelSettings m_models{nullptr, nullptr, ModelRegistry{m_world.m_configured, m_world.m_modelID}};
    std::shared_ptr<StepsSession> m_session;
    Uuid m_stepID;
    ui::StepsEditorView* m_view = nullptr;
    FloatingPopups* m_popups = nullptr;
};

std::function<std::unique_ptr<QWidget>()> scene(PopoverSetup setup)
{
    return [setup] { return std::make_unique<ConfigurationPopoverScene>(setup); };
}

const SceneRegistrar openPage{u"steps-popover-open-page"_qs, scene(PopoverSetup::openPage), popoverSceneSize};
const SceneRegistrar openPageInvalid{
    u"steps-popover-open-page-invalid"_qs, scene(PopoverSetup::openPageInvalid), popoverSceneSize};
const SceneRegistrar read{u"steps-popover-read"_qs, scene(PopoverSetup::read), popoverSceneSize};
const SceneRegistrar readInvalid{u"steps-popover-read-invalid"_qs, scene(PopoverSetup::readInvalid), popoverSceneSize};
const SceneRegistrar addStepHint{
    u"steps-add-step-hint"_qs, scene(PopoverSetup::addStepHint), QSize(800 + hintRoom, 480)};

} // namespace
} // namespace tavlen::screenshots
