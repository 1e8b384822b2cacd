/*
 * Tests the application assembled by AppRig, from construction through launch to termination. A
 * test prepares the rig's files, defaults or environment first, then calls
 * applicationDidFinishLaunching on the delegate, which starts the services, and uses waitUntil for
 * states that arrive later. Construction alone must leave the home folder empty, and a second
 * start or launch call must not repeat work. The keep-awake test also runs a logind object in a
 * second thread on a private bus and watches a pipe to learn when the application lets go of its
 * inhibitor.
 */
#include "AppRig.h"
#include "AppUpdater.h"
#include "BoundedWait.h"
#include "BrowserClient.h"
#include "KeepAwakeSettings.h"
#include "LoginItemSettings.h"
#include "MainBundle.h"
#include "ModelSettings.h"
#include "MonitorDatabase.h"
#include "MonitorWorkspace.h"
#include "PrivateBus.h"
#include "ProviderKeySettings.h"
#include "StepsNavigation.h"
#include "StepsStore.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace tavlen::test {
namespace {

// Descends into subfolders and lists folders as well as files, so an empty result means that
// nothing at all was created. The iterator throws if the folder itself does not exist.
std::vector<std::filesystem::path> entriesBelow(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    return entries;
}

TEST(TavlenAppTest, BuildingTheApplicationOpensNothing)
{
    AppRig rig;
    // Checked before this test first calls app(), and again at the end, once the getters and the
    // updater have been used; a file made by either stage therefore shows up.
    EXPECT_EQ(entriesBelow(rig.m_home.path()), std::vector<std::filesystem::path>{});
    EXPECT_FALSE(std::filesystem::exists(rig.m_bundle.rendezvous()));

    auto& app = rig.app();
    EXPECT_EQ(app.bundleIdentifier(), rig.m_bundle.identifier());
    EXPECT_EQ(app.database().url(), rig.workspaceFile());
    EXPECT_FALSE(app.browser().isStarted());
    EXPECT_FALSE(app.scheduler().isStarted());
    // Loading is already reported although nothing has started, so an empty registry here means
    // not yet read, not that no models exist.
    EXPECT_TRUE(app.modelSettings().isLoading());
    EXPECT_TRUE(app.modelSettings().registry().models.empty());
    EXPECT_FALSE(app.keepAwake().isEnabled());
    EXPECT_EQ(app.loginItem().status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(app.workspace().loadState(), WorkspaceLoadState::loading());
    EXPECT_EQ(app.stepsNavigation().workspace(), &app.workspace());
    // An assertion rather than an expectation, since the indexing below would run out of range
    // with fewer than three entries. The order is checked too.
    ASSERT_EQ(app.credentials().size(), 3u);
    EXPECT_EQ(app.credentials()[0]->provider(), ModelSelection::Provider::openAI);
    EXPECT_EQ(app.credentials()[1]->provider(), ModelSelection::Provider::anthropic);
    EXPECT_EQ(app.credentials()[2]->provider(), ModelSelection::Provider::gemini);

    const auto& delegate = rig.delegate();
    EXPECT_EQ(delegate.keepAwake, &app.keepAwake());
    EXPECT_EQ(delegate.browser, &app.browser());
    EXPECT_EQ(delegate.stepsNavigation.data(), &app.stepsNavigation());
    EXPECT_EQ(delegate.scheduler.data(), &app.scheduler());
    EXPECT_TRUE(delegate.startServices);
    EXPECT_TRUE(delegate.refreshLoginItem);
    EXPECT_FALSE(delegate.hasFinishedLaunching());
    EXPECT_EQ(delegate.mainWindowOpenRequest(), std::nullopt);

    // The updater is made on first use, and once.
    auto& updater = app.updater();
    EXPECT_EQ(&app.updater(), &updater);
    EXPECT_FALSE(updater.configuration().enabled);
    EXPECT_EQ(entriesBelow(rig.m_home.path()), std::vector<std::filesystem::path>{});
}

// A damaged installation: the application builds and starts all the same, and the Chrome connection says what is
// wrong.
TEST(TavlenAppTest, ABundleWithoutItsBrowserResourcesStartsAndSaysSo)
{
    // One way to spoil a resource of the bundle; contents also decides between the words invalid
    // and missing in the trace.
    struct Damage
    {
        const char* file;
        const char* contents; // nullptr: removed
    };

    // Each file is tried missing and invalid. The first invalid text is cut off before its closing
    // brace and does not parse; the second is well-formed JSON, but an array rather than an
    // object.
    for (const auto& [file, contents] : {Damage{"config.json", nullptr},
                                         Damage{"config.json", "{\"limits\": 3"},
                                         Damage{"schema.json", nullptr},
                                         Damage{"schema.json", "[]"}}) {
        SCOPED_TRACE(std::string(file) + (contents ? " invalid" : " missing"));

        // Declared before the rig, so it is destroyed after it: the override stays in place while
        // the application exists. Being a destructor, it also runs when a failed assertion leaves
        // the test early, and the next round or test does not inherit the folder.
        struct RestoreBundle
        {
            ~RestoreBundle() { overrideMainBundleDirectory(std::nullopt); }
        } restore;

        AppRig rig({}, [file, contents](TavlenAppEnvironment& environment) {
            const auto resource = environment.bundleDirectory / "Resources" / file;
            // Removal serves both kinds of damage. For the invalid kind the stream below creates
            // the file anew, and as a temporary it is flushed and closed at the end of its
            // statement.
            std::filesystem::remove(resource);
            if (contents) {
                std::ofstream(resource) << contents;
            }
            overrideMainBundleDirectory(environment.bundleDirectory);
        });
        rig.delegate().applicationDidFinishLaunching(false);
        const BrowserClientState& client = rig.app().browser().state();
        // The client is a reference to the live state, so it can be polled here; the message is
        // read only once set-up has ended.
        ASSERT_TRUE(waitUntil([&] { return !client.isSettingUp(); }));
        ASSERT_TRUE(client.errorMessage().has_value());
        EXPECT_TRUE(client.errorMessage()->starts_with("Browser resources are missing. Reinstall Tavlen."))
            << *client.errorMessage();
        EXPECT_TRUE(rig.delegate().mainWindowOpenRequest().has_value());
        EXPECT_TRUE(rig.app().scheduler().isStarted());
    }
}

TEST(TavlenAppTest, StartingTheServicesLoadsTheWorkspaceAndSchedulesItsMonitors)
{
    AppRig rig;
    const Uuid monitorID = Uuid::random();
    {
        // The monitor is stored before the services start. waitBounded holds until the write is
        // done, and the block then closes this connection, so the row is there for the
        // application's own load.
        MonitorDatabase database(rig.workspaceFile());
        waitBounded(database.write([&](SqliteConnection& connection) {
            connection.execute("INSERT INTO monitors (id, name, version, created_at_ms, schedule_enabled) VALUES ('" +
                               monitorID.lowercaseString() + "', 'Prices', 1, 1000, 1)");
        }));
    }
    auto& app = rig.app();
    rig.delegate().applicationDidFinishLaunching(false);

    ASSERT_TRUE(waitUntil([&] { return app.workspace().loadState().isReady(); }));
    ASSERT_EQ(app.workspace().monitors().size(), 1u);
    EXPECT_EQ(app.workspace().monitors()[0].id, monitorID);
    EXPECT_TRUE(app.browser().isStarted());
    EXPECT_TRUE(app.scheduler().isStarted());
    // Once the workspace is ready the scheduler's passes see the monitor's schedule.
    EXPECT_TRUE(waitUntil([&] { return app.scheduler().snapshot().states.count(monitorID) == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !app.modelSettings().isLoading(); }));
    // Without a stored choice nothing keeps the computer awake, and the choice false is stored.
    EXPECT_FALSE(app.keepAwake().isEnabled());
    // The choice is compared as the text false, not as a boolean.
    EXPECT_EQ(rig.storedDefault(QStringLiteral("keepMacAwake")), QVariant(QStringLiteral("false")));

    struct stat info
    {};

    ASSERT_EQ(::stat(rig.workspaceFile().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0600 leaves reading and writing
    // to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second start changes nothing that runs: no second load, and the browser client keeps its set-up.
    ASSERT_TRUE(waitUntil([&] { return !app.workspace().isBusy(); }));
    // Connected only after the first load has settled, so that load's own signal cannot set the
    // flag.
    bool reloaded = false;
    QObject::connect(&app.workspace(), &MonitorWorkspaceState::loadStateChanged, [&] { reloaded = true; });
    app.startServices();
    EXPECT_FALSE(reloaded);
    EXPECT_FALSE(app.workspace().isBusy());
}

TEST(TavlenAppTest, KeyChangesResetTheModelDiscoveryOnlyForItsOwnProvider)
{
    AppRig rig;
    auto& discovery = rig.app().modelSettings().discovery();
    discovery.setProvider(ModelSelection::Provider::anthropic);
    for (const auto& credentials : rig.app().credentials()) {
        SCOPED_TRACE(static_cast<int>(credentials->provider()));
        // Set again in each round because the matching provider clears it: the openAI round keeps
        // claude-test, the anthropic round leaves nullopt, and the gemini round would then fail
        // without a fresh value.
        discovery.setSelectedModelIdentifier("claude-test");
        credentials->onCredentialsWillChange();
        const bool own = credentials->provider() == ModelSelection::Provider::anthropic;
        EXPECT_EQ(discovery.selectedModelIdentifier(), own ? std::nullopt : std::optional<std::string>("claude-test"));
        // Nothing reloads while the Add model sheet is not showing.
        credentials->onCredentialsChanged();
        EXPECT_FALSE(discovery.isConnecting());
    }
}

// logind's Inhibit on a private bus, answered from a thread of its own.
class InhibitingLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Atomic because the slot raises it in the logind thread while the test reads it from its own.
    std::atomic<int> calls = 0;
    // The write end of the pipe, or -1 before the first call. It is set before calls is raised, so
    // a reader that sees the new count sees this descriptor as well.
    int keptEnd = -1;

public Q_SLOTS:

    // Hands out the read end of a new pipe as the inhibitor and keeps the write end, through which
    // the test can tell when the last copy of the read end is closed.
    QDBusUnixFileDescriptor Inhibit(const QString&, const QString&, const QString&, const QString&)
    {
        int ends[2];
        if (::pipe(ends) != 0) {
            return {};
        }
        keptEnd = ends[1];
        ++calls;
        // QDBusUnixFileDescriptor duplicates what it is given, so the original has to be closed
        // here; left open, it would keep the pipe's read side alive and the release would never
        // show.
        QDBusUnixFileDescriptor handed(ends[0]);
        ::close(ends[0]);
        return handed;
    }
};

TEST(TavlenAppTest, AStoredKeepAwakeChoiceTakesOneInhibitorAtStartAndQuittingReleasesIt)
{
    PrivateBus bus;
    QThread thread;
    thread.start();
    auto* logind = new InhibitingLogind;
    // An object with a parent cannot be moved to another thread, so logind has none and is deleted
    // by hand at the end. In its own thread it can answer while the test's thread waits for a
    // reply.
    logind->moveToThread(&thread);
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("logind"));
    ASSERT_TRUE(
        service.registerObject(QStringLiteral("/org/freedesktop/login1"), logind, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
    {
        // The stored choice is in place before the application is built. The inner block ends the
        // rig while the bus and the logind thread still run.
        AppRig rig({{QStringLiteral("keepMacAwake"), true}}, [&](TavlenAppEnvironment& environment) {
            environment.systemBus = [address = bus.address()] {
                return QDBusConnection::connectToBus(address, QStringLiteral("app"));
            };
        });
        EXPECT_EQ(logind->calls, 0);
        rig.delegate().applicationDidFinishLaunching(false);
        // The repeated launch call must not take a second inhibitor; the count below stays at 1.
        rig.delegate().applicationDidFinishLaunching(false);
        EXPECT_EQ(logind->calls, 1);
        EXPECT_TRUE(rig.app().keepAwake().isEnabled());

        rig.delegate().applicationWillTerminate();
        // The copies in the bus messages close on their own time; ours must close for the end to report it.
        EXPECT_TRUE(waitUntil([&] {
            // With a timeout of 0 poll only looks and returns. POLLERR on a pipe's write end means
            // that no read end is open any more; it is reported without being asked for in events.
            pollfd entry{logind->keptEnd, POLLOUT, 0};
            ::poll(&entry, 1, 0);
            return (entry.revents & POLLERR) != 0;
        })) << "the inhibitor is still held";
        // Quitting releases the inhibitor but leaves the stored choice on for the next start.
        EXPECT_EQ(rig.storedDefault(QStringLiteral("keepMacAwake")), QVariant(QStringLiteral("true")));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    // The thread has to end before logind is deleted, so that no slot can still be running in it.
    thread.quit();
    thread.wait();
    ::close(logind->keptEnd);
    delete logind;
}

} // namespace
} // namespace tavlen::test

#include "TavlenAppTest.moc"
