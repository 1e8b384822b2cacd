#include "AddModelView.h"
#include "AppUpdater.h"
#include "KeepAwakeSettings.h"
#include "LoginItemSettings.h"
#include "ModelRepository.h"
#include "ModelSettings.h"
#include "MonitorDatabase.h"
#include "OllamaHTTPTransport.h"
#include "OpenAIHTTPTransport.h"
#include "ProviderKeySettings.h"
#include "SQLiteProviderKeyStore.h"
#include "Scene.h"
#include "SceneSettling.h"
#include "SettingsView.h"

#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>

namespace tavlen::screenshots {
namespace {

using Provider = ModelSelection::Provider;

class FixedLoginItem final : public LoginItemServicing
{
public:
    LoginItemStatus status() const override { return LoginItemStatus::requiresApproval; }

    void registerLoginItem() override {}

    void unregisterLoginItem() override {}

    void openSystemSettings() override {}
};

// Two configured models, whatever is asked: the window reads them each time it appears.
class FixedModels final : public ModelRepository
{
public:
    QCoro::Task<ModelRegistry> registry(std::stop_token) override { co_return ModelRegistry(m_registry); }

    QCoro::Task<ModelRegistry> add(ModelSelection, std::stop_token) override { co_return ModelRegistry(m_registry); }

    QCoro::Task<ModelRegistry> setDefault(Uuid, std::stop_token) override { co_return ModelRegistry(m_registry); }

    QCoro::Task<ModelRegistry> remove(Uuid, std::stop_token) override { co_return ModelRegistry(m_registry); }

private:
    ModelRegistry m_registry = [] {
        ModelRegistry registry;
        registry.models = {{Uuid::random(), {Provider::openAI, "gpt-5", std::nullopt}},
                           {Uuid::random(), {Provider::ollama, "llama3.2:latest", "http://localhost:11434"}}};
        registry.defaultID = registry.models[0].id;
        return registry;
    }();
};

class IdleKeepAwake final : public KeepAwakeServicing
{
public:
    void setEnabled(bool) override {}
};

// What the settings window is built from: a workspace file in a temporary folder (never read for these pictures),
// two configured models, system services in fixed states, and the pane to open on.
struct SettingsParts
{
    explicit SettingsParts(const QString& pane) { defaults.setValue(QStringLiteral("selectedSettingsPane"), pane); }

    ui::SettingsView::Parts parts()
    {
        std::vector<ProviderKeySettings*> keys;
        for (const auto& settings : credentials) {
            keys.push_back(settings.get());
        }
        return {.credentials = keys,
                .models = models,
                .updater = updater,
                .loginItem = loginItem,
                .keepAwake = keepAwake,
                .defaults = defaults};
    }

    QTemporaryDir folder;
    MonitorDatabase database{std::filesystem::path(folder.filePath(QStringLiteral("Tavlen.sqlite")).toStdString())};
    ModelSettings models{
        std::make_shared<FixedModels>(),
        std::make_unique<ModelDiscovery>(ModelDiscovery::KeyStores{},
                                         std::make_shared<CloudModelClient>(nullptr),
                                         std::make_shared<OllamaClient>(std::make_shared<OllamaHTTPTransport>()),
                                         std::make_shared<OpenAIHTTPTransport>())};
    std::vector<std::unique_ptr<ProviderKeySettings>> credentials = [this] {
        std::vector<std::unique_ptr<ProviderKeySettings>> all;
        for (const Provider provider : {Provider::openAI, Provider::anthropic, Provider::gemini}) {
            all.push_back(std::make_unique<ProviderKeySettings>(
                provider, std::make_shared<SQLiteProviderKeyStore>(database, provider)));
        }
        return all;
    }();
    LoginItemSettings loginItem{std::make_unique<FixedLoginItem>()};
    QSettings defaults{folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat};
    KeepAwakeSettings keepAwake{defaults, std::make_unique<IdleKeepAwake>()};
    AppUpdater updater{nlohmann::json{{"CFBundleShortVersionString", "0.1.0"}}, false, {}};
};

// The settings window itself, tabs and size as a user sees it, open on one pane.
class SettingsScene final : private SettingsParts, public ui::SettingsView, public ReadyScene
{
public:
    explicit SettingsScene(const QString& pane)
        : SettingsParts(pane)
        , ui::SettingsView(parts())
    {}

    // The models read and the saved keys checked, as the window shows them once it has looked.
    bool isReady() const override
    {
        const auto checked = [](const auto& keys) { return keys->hasSavedKey().has_value() && !keys->activity(); };
        return nothingSpins(*this) && !models.isLoading() &&
               std::all_of(credentials.begin(), credentials.end(), checked);
    }
};

// The Add model sheet as it opens on OpenAI with no key saved: the note that sends the user to the API keys.
class AddModelScene final : private SettingsParts, public ui::AddModelView, public ReadyScene
{
public:
    AddModelScene()
        : SettingsParts(QStringLiteral("models"))
        , ui::AddModelView(models)
    {}

    bool isReady() const override { return nothingSpins(*this); }
};

const SceneRegistrar general{QStringLiteral("settings-general"),
                             [] { return std::make_unique<SettingsScene>(QStringLiteral("general")); }};
const SceneRegistrar models{QStringLiteral("settings-models"),
                            [] { return std::make_unique<SettingsScene>(QStringLiteral("models")); }};
const SceneRegistrar apiKeys{QStringLiteral("settings-api-keys"),
                             [] { return std::make_unique<SettingsScene>(QStringLiteral("apiKeys")); }};
const SceneRegistrar addModel{QStringLiteral("settings-add-model"), [] { return std::make_unique<AddModelScene>(); }};

} // namespace
} // namespace tavlen::screenshots
