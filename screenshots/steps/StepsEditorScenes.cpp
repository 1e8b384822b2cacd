#include "Scene.h"
#include "SceneSettling.h"
#include "StepsDiagramView.h"
#include "StepsEditorView.h"
#include "StepsStoreWorld.h"

#include <QVBoxLayout>

namespace tavlen::screenshots {
namespace {

enum class EditorSetup
{
    loading,     // the first load still reading
    unavailable, // the monitor is gone, so the load failed
    openPage,    // a new monitor: one Open page step
    threeReads,  // a captured page with three Read steps, one selected, one without a field name
};

// The Steps tab over a workspace file of its own with the real steps store.
class StepsEditorScene final : public QWidget, public ReadyScene
{
public:
    explicit StepsEditorScene(EditorSetup setup)
        : m_setup(setup)
    {
        if (setup == EditorSetup::unavailable) {
            m_world.execute("DELETE FROM monitors");
        }
        if (setup == EditorSetup::loading) {
            m_world.m_repository.readDelay =
                std::chrono::seconds(30); // virtual time: the read waits until the scene ends
        }
        if (setup == EditorSetup::threeReads) {
            StepsDocument document = m_world.document(
                {{test::numberField("Price")}, {test::textField("Headline")}, {test::numberField("Rating")}});
            // Apart on the 320 × 200 capture, so each region shows with its number.
            const BrowserRect regions[] = {{16, 16, 200, 40}, {16, 80, 130, 40}, {170, 80, 130, 40}};
            for (std::size_t index = 0; index < std::size(regions); ++index) {
                document.steps[index + 1].region = regions[index];
            }
            m_world.store(document);
        }
        if (setup != EditorSetup::loading) {
            const auto session = m_world.load();
            if (setup == EditorSetup::threeReads) {
                capture(session);
            }
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new ui::StepsEditorView(m_world.m_monitor, m_world.m_store, nullptr);
        layout->addWidget(m_view);
    }

    ~StepsEditorScene() override { delete m_view; }

    // The session loaded and shown; the first load's scene shows it still reading.
    bool isReady() const override { return m_setup == EditorSetup::loading || nothingSpins(*this); }

private:
    struct World final : test::StepsStoreWorld
    {
        void TestBody() override {}

        using WorkspaceFixture::execute;
    };

    // A test of the last step: the page is captured and read; then the second step is selected and the third
    // loses its field name, with validation shown as after a refused save.
    void capture(const std::shared_ptr<StepsSession>& session)
    {
        const auto& steps = session->draft()->steps();
        // The model takes a while to answer, as a real one does, so the results tell a running time.
        m_world.m_reader.hold = true;
        m_world.m_reader.answersAfter = std::chrono::milliseconds(2400);
        m_world.m_store.startExecution(m_world.m_monitor, StepsExecutionMode::testStep(steps.back()->id()));
        m_world.advanceUntil([&] { return !m_world.m_store.isBusy(); });
        session->draft()->setSelectedID(steps[2]->id());
        std::vector<ReadingField> fields = m_world.readSettings(session, 3).fields();
        fields.front().name.clear();
        m_world.readSettings(session, 3).setFields(fields);
        session->setShowsValidation(true);
    }

    EditorSetup m_setup;
    World m_world;
    ui::StepsEditorView* m_view = nullptr;
};

const SceneRegistrar stepsLoading{
    u"steps-tab-loading"_qs, [] { return std::make_unique<StepsEditorScene>(EditorSetup::loading); }, QSize(700, 400)};
const SceneRegistrar stepsUnavailable{u"steps-tab-unavailable"_qs,
                                      [] { return std::make_unique<StepsEditorScene>(EditorSetup::unavailable); },
                                      QSize(700, 400)};
const SceneRegistrar stepsOpenPage{u"steps-tab-open-page"_qs,
                                   [] { return std::make_unique<StepsEditorScene>(EditorSetup::openPage); },
                                   QSize(700, 560)};
const SceneRegistrar threeReads{u"steps-tab-three-reads"_qs,
                                [] { return std::make_unique<StepsEditorScene>(EditorSetup::threeReads); },
                                QSize(760, 1800)};

} // namespace
} // namespace tavlen::screenshots
