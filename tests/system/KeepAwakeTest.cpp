#include "BoundedWait.h"
#include "KeepAwakeSettings.h"
#include "PrivateBus.h"
#include "StandInLogind.h"
#include "SystemKeepAwakeService.h"
#include "SystemServiceError.h"
#include "TemporaryDirectory.h"

#include <QDBusConnection>
#include <QSettings>

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

// Records every call; fails the next calls while told to.
class ScriptedKeepAwakeService final : public KeepAwakeServicing
{
public:
    void setEnabled(bool enabled) override
    {
        // Recorded before the throw, so a refused attempt counts as a call too; the failure test
        // expects exactly that one call.
        calls.push_back(enabled);
        if (failing) {
            throw SystemServiceError("The system returned power management error org.example.Refused.");
        }
    }

    std::vector<bool> calls;
    bool failing = false;
};

// Settings over a scripted service, with defaults in a file of their own.
struct KeepAwakeRig
{
    KeepAwakeRig()
    {
        auto service = std::make_unique<ScriptedKeepAwakeService>();
        // Taken before the move: the settings own the service from then on, and this pointer lasts
        // only as long as they do.
        m_service = service.get();
        m_settings = std::make_unique<KeepAwakeSettings>(m_defaults, std::move(service));
    }

    // An invalid QVariant means the key was never written, which toBool() could not tell from a
    // stored false.
    QVariant stored() const { return m_defaults.value(QStringLiteral("keepMacAwake")); }

    // The order of these members matters. The path of m_defaults is built from m_directory, and
    // destruction runs backwards: the settings go before the defaults they were built on, and
    // QSettings can write its file while m_directory is still there.
    TemporaryDirectory m_directory;
    QSettings m_defaults{QString::fromStdString((m_directory / "Tavlen.ini").string()), QSettings::IniFormat};
    ScriptedKeepAwakeService* m_service = nullptr;
    std::unique_ptr<KeepAwakeSettings> m_settings;
};

TEST(KeepAwakeSettingsTest, CallsTheServiceOnlyForAChangeAndStoresEveryChoiceThatDidNotFail)
{
    struct Case
    {
        const char* name;
        std::vector<bool> choices;
        std::vector<bool> expectedCalls;
        bool expectedEnabled;
    };

    // A fresh rig is off. With {true, true} the first choice calls the service and the second
    // already matches the state, so one call remains; {false} matches from the start and makes
    // none.
    const Case cases[] = {
        {"enable twice takes one", {true, true}, {true}, true},
        {"the current value makes no call", {false}, {}, false},
        {"enable then disable", {true, false}, {true, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepAwakeRig fresh;
        for (const bool choice : c.choices) {
            fresh.m_settings->setEnabled(choice);
        }
        EXPECT_EQ(fresh.m_service->calls, c.expectedCalls);
        EXPECT_EQ(fresh.m_settings->isEnabled(), c.expectedEnabled);
        EXPECT_EQ(fresh.stored().toBool(), c.expectedEnabled);
        EXPECT_EQ(fresh.m_settings->error(), std::nullopt);
    }
}

TEST(KeepAwakeSettingsTest, AFailedChangeShowsItsSentenceAndKeepsStateAndPreference)
{
    KeepAwakeRig rig;
    rig.m_service->failing = true;
    rig.m_settings->setEnabled(true);
    EXPECT_FALSE(rig.m_settings->isEnabled());
    EXPECT_FALSE(rig.stored().isValid());
    EXPECT_EQ(rig.m_settings->error(),
              "Couldn\u2019t enable Keep computer awake: The system returned power management error "
              "org.example.Refused.");

    // The next attempt with the current value clears the sentence without calling the service.
    rig.m_settings->setEnabled(false);
    EXPECT_EQ(rig.m_service->calls.size(), 1u);
    EXPECT_EQ(rig.m_settings->error(), std::nullopt);
    // The choice is stored although the service was not asked: matching the current state skips
    // the call, not the write.
    EXPECT_EQ(rig.stored(), QVariant(false));

    // A successful enable first, so that the refused disable has an enabled state and a stored
    // true to preserve.
    rig.m_service->failing = false;
    rig.m_settings->setEnabled(true);
    rig.m_service->failing = true;
    rig.m_settings->setEnabled(false);
    EXPECT_TRUE(rig.m_settings->isEnabled());
    EXPECT_TRUE(rig.stored().toBool());
    EXPECT_EQ(rig.m_settings->error(),
              "Couldn\u2019t disable Keep computer awake: The system returned power management error "
              "org.example.Refused.");
}

TEST(KeepAwakeSettingsTest, QuittingReleasesWithoutForgettingTheChoice)
{
    KeepAwakeRig rig;
    // Nothing is held yet, so the release must not reach the service.
    rig.m_settings->releaseForQuit();
    EXPECT_TRUE(rig.m_service->calls.empty());

    rig.m_settings->setEnabled(true);
    rig.m_settings->releaseForQuit();
    EXPECT_EQ(rig.m_service->calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(rig.m_settings->isEnabled());
    // The release turned the state off, but the preference is still true: quitting is not a choice
    // of the user, and the two values may differ from here on.
    EXPECT_TRUE(rig.m_settings->storedPreference());

    rig.m_settings->setEnabled(true);
    // A refused release leaves the state enabled, since the service did not let go, and has a
    // sentence of its own, different from the one for disabling.
    rig.m_service->failing = true;
    rig.m_settings->releaseForQuit();
    EXPECT_TRUE(rig.m_settings->isEnabled());
    EXPECT_EQ(rig.m_settings->error(),
              "Couldn\u2019t release sleep prevention: The system returned power management error "
              "org.example.Refused.");
}

class SystemKeepAwakeServiceTest : public ::testing::Test
{
protected:
    // Qt keeps connections by name for the whole process, and connectToBus returns the existing
    // one if the name is taken. Dropping "client" here lets the next test connect to its own bus;
    // the body runs before m_bus is destroyed.
    ~SystemKeepAwakeServiceTest() override { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

    SystemKeepAwakeService service()
    {
        // The service gets a function that opens the connection, not a connection. The address is
        // captured by value, so the function does not depend on the fixture.
        return SystemKeepAwakeService(
            [address = m_bus.address()] { return QDBusConnection::connectToBus(address, QStringLiteral("client")); });
    }

    PrivateBus m_bus;
};

TEST_F(SystemKeepAwakeServiceTest, HoldsOneIdleInhibitorUntilDisabledOrDestroyed)
{
    StandInLogind logind(m_bus.address());
    {
        auto keepAwake = service();
        keepAwake.setEnabled(true);
        // Enabling while an inhibitor is held must not take a second one, or a single disable
        // would leave one behind.
        keepAwake.setEnabled(true);
        ASSERT_EQ(logind.inhibitCalls(), 1);
        EXPECT_EQ(logind.lastArguments(),
                  (std::vector<QString>{QStringLiteral("idle"),
                                        QStringLiteral("Tavlen"),
                                        QStringLiteral("Tavlen scheduled monitoring"),
                                        QStringLiteral("block")}));
        EXPECT_TRUE(logind.isHeld(0));

        keepAwake.setEnabled(false);
        // isHeld turns false only when every copy of the read end is closed, which need not have
        // happened when setEnabled returns.
        EXPECT_TRUE(waitUntil([&] { return !logind.isHeld(0); })) << "the inhibitor is still held";
        // Disabling with nothing held has to be harmless; the enable after it takes inhibitor 1.
        keepAwake.setEnabled(false);

        keepAwake.setEnabled(true);
        ASSERT_EQ(logind.inhibitCalls(), 2);
        EXPECT_TRUE(logind.isHeld(1));
    }
    // Nobody disabled the second inhibitor. Leaving the scope destroyed keepAwake, so its
    // destructor must have let go, while logind still lives to observe it.
    EXPECT_TRUE(waitUntil([&] { return !logind.isHeld(1); })) << "the inhibitor is still held";
}

// Without logind a user reads that the computer's power management is not there, not the bus's error name; the
// choice stays off and nothing is held.
TEST_F(SystemKeepAwakeServiceTest, WithoutLogindSettingsSayThatPowerManagementIsUnavailable)
{
    // An empty folder: a socket path inside it leads to no bus, so the connection itself fails.
    const TemporaryDirectory nowhere;

    struct Case
    {
        const char* name;
        QString address;
    };

    for (const Case& row :
         {Case{"a system bus without logind", m_bus.address()},
          Case{"no system bus",
               QStringLiteral("unix:path=") + QString::fromStdString((nowhere / "no-bus").string())}}) {
        SCOPED_TRACE(row.name);
        // Both rows use this name, so each must disconnect at its end; otherwise the second row
        // would be handed the first row's connection.
        const QString connection = QStringLiteral("without-logind");
        auto service = std::make_unique<SystemKeepAwakeService>(
            [&] { return QDBusConnection::connectToBus(row.address, connection); });
        // Bound before the service moves into the settings, so the test can still ask the service
        // itself whether it holds anything.
        const SystemKeepAwakeService& keepAwake = *service;
        TemporaryDirectory directory;
        QSettings defaults(QString::fromStdString((directory / "Tavlen.ini").string()), QSettings::IniFormat);
        KeepAwakeSettings settings(defaults, std::move(service));

        settings.setEnabled(true);
        EXPECT_EQ(settings.error(),
                  "Couldn\u2019t enable Keep computer awake: The computer\u2019s power management (logind) isn\u2019t "
                  "available.");
        EXPECT_FALSE(settings.isEnabled());
        EXPECT_FALSE(keepAwake.holdsInhibitor());
        QDBusConnection::disconnectFromBus(connection);
    }
}

TEST_F(SystemKeepAwakeServiceTest, SettingsOverTheRealServiceReleaseAtQuit)
{
    StandInLogind logind(m_bus.address());
    TemporaryDirectory directory;
    QSettings defaults(QString::fromStdString((directory / "Tavlen.ini").string()), QSettings::IniFormat);
    KeepAwakeSettings settings(defaults, std::make_unique<SystemKeepAwakeService>(service()));
    settings.setEnabled(true);
    // Stops the test if no inhibitor was taken, because isHeld(0) would then throw from
    // vector::at.
    ASSERT_EQ(logind.inhibitCalls(), 1);
    settings.releaseForQuit();
    EXPECT_TRUE(waitUntil([&] { return !logind.isHeld(0); })) << "the inhibitor is still held";
    EXPECT_TRUE(settings.storedPreference());
}

} // namespace
} // namespace tavlen::test
