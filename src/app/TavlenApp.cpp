/*
 * Builds the application's long-lived objects, wires them together and starts the services. The
 * identifier read from the bundle names the database, the browser directory and the settings file;
 * the database feeds the repositories and key stores, and on these rest the steps store, workspace
 * and scheduler. The order of construction matters, because later objects are handed references or
 * pointers to earlier ones. Hooks between the objects hold weak pointers, and the delegate
 * receives startServices as a callback to run later.
 */
#include "TavlenApp.h"

#include "AppUpdater.h"
#include "BrowserBridgeResources.h"
#include "BrowserClient.h"
#include "BrowserConfiguration.h"
#include "BrowserConnectionDirectory.h"
#include "BrowserRegistration.h"
#include "CloudHTTPTransport.h"
#include "CloudModelClient.h"
#include "InfoDictionary.h"
#include "KeepAwakeSettings.h"
#include "LoginItemSettings.h"
#include "MainAppLoginItemService.h"
#include "MainBundle.h"
#include "ModelSettings.h"
#include "MonitorDatabase.h"
#include "MonitorWorkspace.h"
#include "OllamaHTTPTransport.h"
#include "OpenAIHTTPTransport.h"
#include "ProviderKeySettings.h"
#include "SQLiteModelRepository.h"
#include "SQLiteMonitorRepository.h"
#include "StepsCaptureService.h"
#include "StepsNavigation.h"
#include "StepsStore.h"
#include "TavlenAppParts.h"
#include "UserDirectories.h"

namespace tavlen {

namespace {

// A missing entry, one that is not a string and an empty one all give the fallback: both 7 and ""
// do. The type is checked before the value is read, since get<std::string> throws on another type.
std::string identifierInInfo(const nlohmann::json& info)
{
    const auto found = info.find("CFBundleIdentifier");
    if (found == info.end() || !found->is_string() || found->get<std::string>().empty()) {
        return std::string(fallbackBundleIdentifier);
    }
    return found->get<std::string>();
}

// The viewport new Open page steps start with; a broken installation leaves the default, and the browser client
// reports the broken resources itself when it starts.
BrowserCaptureSettings defaultCaptureSettings(const BrowserBridgeResources& resources)
{
    return resources.isLoaded() ? resources.configuration().captureSettings : BrowserConfiguration{}.captureSettings;
}

// Takes the pointer by value so that the coroutine's frame keeps its own copy while suspended; a
// capture of the calling lambda could be gone by then. With the navigation destroyed, nothing is
// left to object and leaving is allowed.
QCoro::Task<bool> allowNavigationThrough(QPointer<StepsNavigation> navigation)
{
    if (!navigation) {
        co_return true;
    }
    co_return co_await navigation->allowLeaving(false);
}

} // namespace

TavlenApp::TavlenApp(TavlenAppEnvironment environment)
    : m_appDelegate(std::make_unique<AppDelegate>())
    , m_environment(std::move(environment))
{
    // Filled in before anything else, since the info dictionary, the browser registrations, the
    // extension folder and the login item's program path all start from it.
    if (m_environment.bundleDirectory.empty()) {
        m_environment.bundleDirectory = mainBundleDirectory();
    }
    const nlohmann::json info = readInfoDictionary(m_environment.bundleDirectory);
    // Holds copies of info and the factory, as info is local to this constructor and the updater
    // is made only at the first call of updater().
    m_makeUpdater = [info, factory = m_environment.updaterController] {
        return std::make_unique<AppUpdater>(info, AppUpdater::isTestingEnvironment(), factory);
    };
    m_bundleIdentifier = identifierInInfo(info);
    m_database = std::make_unique<MonitorDatabase>(MonitorDatabase::defaultFileURL(m_bundleIdentifier));
    m_parts = std::make_unique<TavlenAppParts>(*m_database, m_environment.providers);

    // The program's one load of the bridge's resources.
    const BrowserBridgeResources resources = BrowserBridgeResources::load();
    BrowserClient::Options browserOptions;
    browserOptions.directory = browserConnectionDirectory(m_bundleIdentifier);
    // The host registered for the browsers is the one of this bundle, whose identifier names the directory above.
    // Without its resources the client's set-up reports the broken installation instead.
    if (resources.isLoaded()) {
        browserOptions.registrations =
            BrowserRegistration::standard(m_environment.bundleDirectory, resources.configuration());
    }
    browserOptions.extensionDirectory = m_environment.bundleDirectory / "Resources" / "extension";
    m_browser =
        std::make_unique<BrowserClient>(m_parts->profileRepository, systemTime(), resources, std::move(browserOptions));

    using Provider = ModelSelection::Provider;
    // OpenAI gets a new store over the database here and another for the discovery below;
    // Anthropic and Gemini use the store objects held by m_parts in both places.
    m_credentials.push_back(std::make_unique<ProviderKeySettings>(
        Provider::openAI, std::make_shared<SQLiteProviderKeyStore>(*m_database, Provider::openAI)));
    m_credentials.push_back(
        std::make_unique<ProviderKeySettings>(Provider::anthropic, m_parts->keyStores[Provider::anthropic]));
    m_credentials.push_back(
        std::make_unique<ProviderKeySettings>(Provider::gemini, m_parts->keyStores[Provider::gemini]));

    auto cloudTransport = std::make_shared<CloudHTTPTransport>(m_environment.providers.cloud);
    ModelDiscovery::KeyStores discoveryStores{
        {Provider::openAI, std::make_shared<SQLiteProviderKeyStore>(*m_database, Provider::openAI)},
        {Provider::anthropic, m_parts->keyStores[Provider::anthropic]},
        {Provider::gemini, m_parts->keyStores[Provider::gemini]},
    };
    // Shared, because the workspace receives it too and the credential hooks watch it through weak
    // pointers.
    m_modelSettings = std::make_shared<ModelSettings>(
        std::make_shared<SQLiteModelRepository>(*m_database),
        std::make_unique<ModelDiscovery>(std::move(discoveryStores),
                                         std::make_shared<CloudModelClient>(cloudTransport),
                                         std::make_shared<OllamaClient>(std::make_shared<OllamaHTTPTransport>()),
                                         std::make_shared<OpenAIHTTPTransport>(m_environment.providers.openAI)));

    // The capture service is handed the browser client, and the steps store the capture service,
    // which fixes the order of these lines.
    m_capture = std::make_unique<StepsCaptureService>(*m_browser);
    m_stepsStore = std::make_shared<StepsStore>(m_parts->stepsRepository,
                                                *m_capture,
                                                m_parts->router.get(),
                                                m_parts->checkRepository,
                                                m_parts->chartReader,
                                                defaultCaptureSettings(resources));
    m_stepsNavigation = std::make_unique<StepsNavigation>(m_stepsStore);
    m_workspace = std::make_unique<MonitorWorkspace>(
        std::make_shared<SQLiteMonitorRepository>(*m_database, systemTime()), m_stepsStore, m_modelSettings);
    // The steps store reads the configured models from the same settings the workspace and the settings see.
    m_stepsStore->setModels(*m_modelSettings);
    // The navigation is made before the workspace, so it learns of it here and not in its
    // constructor.
    m_stepsNavigation->setWorkspace(m_workspace.get());

    // The function tells the scheduler whether the workspace is loaded. Through the QPointer it
    // answers false once the workspace is destroyed, where a bare pointer would dangle.
    m_scheduler = std::make_unique<MonitorScheduler>(
        m_parts->scheduleRepository,
        *m_stepsStore,
        [workspace = QPointer<MonitorWorkspace>(m_workspace.get())] {
            return workspace && workspace->loadState().isReady();
        },
        m_environment.scheduler);
    // Needs the credentials, model settings, steps store, navigation, workspace and scheduler to
    // exist, since the hooks copy their pointers at this moment. Run before the scheduler is made,
    // for example, it would leave a schedule change without effect for good.
    installHooks();

    // The identifier is a folder of the path, so bundles with different identifiers keep separate
    // settings: "org.example.app" gives org.example.app/Tavlen.ini under the user's configuration
    // directory.
    const auto defaultsFile = userConfigDirectory() / m_bundleIdentifier / "Tavlen.ini";
    m_defaults = std::make_unique<QSettings>(QString::fromStdString(defaultsFile.string()), QSettings::IniFormat);
    m_loginItem = std::make_unique<LoginItemSettings>(
        std::make_unique<MainAppLoginItemService>(MainAppLoginItemService::defaultEntryFile(m_bundleIdentifier),
                                                  m_environment.bundleDirectory / "bin" / "tavlen"));
    m_keepAwake = std::make_unique<KeepAwakeSettings>(
        *m_defaults, std::make_unique<SystemKeepAwakeService>(m_environment.systemBus));

    // The delegate gets bare pointers and owns none of these objects; they must stay alive for as
    // long as it uses them.
    m_appDelegate->keepAwake = m_keepAwake.get();
    m_appDelegate->browser = m_browser.get();
    m_appDelegate->stepsNavigation = m_stepsNavigation.get();
    m_appDelegate->scheduler = m_scheduler.get();
    m_appDelegate->startServices = [this] { startServices(); };
    m_appDelegate->refreshLoginItem = [loginItem = m_loginItem.get()] { loginItem->refresh(); };
}

// Defaulted here, where the owned types are complete, as unique_ptr needs to delete them.
TavlenApp::~TavlenApp() = default;

// Shares the constructor's lookup and fallback, so both agree on a bundle's identifier without a
// TavlenApp being built. An empty path is passed on as it is, not replaced by the main bundle's
// directory.
std::string TavlenApp::bundleIdentifierOf(const std::filesystem::path& bundleDirectory)
{
    return identifierInInfo(readInfoDictionary(bundleDirectory));
}

void TavlenApp::installHooks()
{
    for (const auto& credentials : m_credentials) {
        const auto provider = credentials->provider();
        // The weak pointer keeps this hook from prolonging the store's life, and a hook that runs
        // after the store is gone does nothing. The provider is copied, as the loop's variable
        // ends with each turn.
        credentials->onWillRemove = [store = std::weak_ptr<StepsStore>(m_stepsStore), provider] {
            if (const auto steps = store.lock()) {
                steps->cancelReadingForProvider(provider);
            }
        };
        // Resets the discovery only when it is set to the provider whose key changes: a new Gemini
        // key leaves a discovery for OpenAI alone.
        credentials->onCredentialsWillChange = [models = std::weak_ptr<ModelSettings>(m_modelSettings), provider] {
            if (const auto settings = models.lock(); settings && settings->discovery().provider() == provider) {
                settings->discovery().reset();
            }
        };
        // Besides the provider, the discovery must be presented; otherwise a changed key starts no
        // refresh here.
        credentials->onCredentialsChanged = [models = std::weak_ptr<ModelSettings>(m_modelSettings), provider] {
            if (const auto settings = models.lock();
                settings && settings->discovery().provider() == provider && settings->discovery().isPresented()) {
                settings->discovery().refresh();
            }
        };
    }
    m_workspace->setAllowNavigation([navigation = QPointer<StepsNavigation>(m_stepsNavigation.get())] {
        return allowNavigationThrough(navigation);
    });
    // New or changed schedules make the scheduler check again through this hook; the QPointer
    // turns it into a no-op once the scheduler is destroyed.
    m_workspace->setOnSchedulesChanged([scheduler = QPointer<MonitorScheduler>(m_scheduler.get())] {
        if (scheduler) {
            scheduler->requestCheck();
        }
    });
}

// Makes the updater at the first call and returns the same one afterwards; the reference stays
// owned by this object.
AppUpdater& TavlenApp::updater()
{
    if (!m_updater) {
        m_updater = m_makeUpdater();
    }
    return *m_updater;
}

// The workspace is started before the scheduler, whose readiness function looks at the workspace's
// load state. That function also covers a workspace that is not ready yet when the scheduler
// starts.
void TavlenApp::startServices()
{
    m_keepAwake->setEnabled(m_keepAwake->storedPreference());
    m_workspace->start();
    // A client already started or still stopping is left alone, so running this function again
    // does not start the browser client twice.
    if (!m_browser->isStarted() && !m_browser->isStopping()) {
        m_browser->start();
    }
    m_scheduler->start();
}

} // namespace tavlen
