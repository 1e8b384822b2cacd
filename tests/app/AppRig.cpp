/*
 * Writes the starting defaults to the app's settings file, builds a TavlenApp over the rig's
 * temporary folders and takes it down again. The constructor and relaunch share one build step,
 * and relaunch and the destructor share one end step, so a restarted app goes through the same
 * shutdown as a finished one. The folders and the bundle outlive each app, which is how a relaunch
 * finds the earlier files.
 */
#include "AppRig.h"

#include "BoundedWait.h"
#include "BrowserClient.h"
#include "StepsStore.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

namespace tavlen::test {

AppRig::AppRig(const QVariantMap& defaults, const std::function<void(TavlenAppEnvironment&)>& adjust)
{
    {
        // The inner scope destroys this QSettings, which writes its values to the file, before
        // build constructs the app that reads them.
        QSettings stored(QString::fromStdString(defaultsFile().string()), QSettings::IniFormat);
        for (auto entry = defaults.begin(); entry != defaults.end(); ++entry) {
            stored.setValue(entry.key(), entry.value());
        }
    }
    build(adjust);
}

void AppRig::build(const std::function<void(TavlenAppEnvironment&)>& adjust)
{
    TavlenAppEnvironment environment;
    environment.bundleDirectory = m_bundle.root();
    // No clock, zone or wake watchers of the machine: the tests never change them.
    environment.scheduler.watchClockAndWake = false;
    // Runs after the rig's own settings, so a test can override them or alter the bundle before
    // the app exists.
    if (adjust) {
        adjust(environment);
    }
    m_app = std::make_unique<TavlenApp>(std::move(environment));
}

AppRig::~AppRig()
{
    end();
}

void AppRig::relaunch(const std::function<void(TavlenAppEnvironment&)>& adjust)
{
    end();
    build(adjust);
}

void AppRig::end()
{
    // Which wait did not end: the quit's decision (a question about unsaved changes nobody answered, say) or the
    // steps store's last tasks.
    const char* waiting = "the quit's decision and the services' stop";
    try {
        if (m_app->appDelegate().hasFinishedLaunching() && !m_app->browser().isStopping()) {
            waitBounded(m_app->appDelegate().prepareForTermination(), std::chrono::seconds(30));
        }
        waiting = "the steps store's tasks";
        waitBounded(m_app->stepsStore().waitUntilIdle(true), std::chrono::seconds(30));
    } catch (const std::exception& error) {
        // Recorded, not rethrown: end also runs in the destructor, where an escaping exception
        // would terminate the test program.
        ADD_FAILURE() << "the app did not end: " << waiting << ": " << error.what();
    }
    m_app.reset();
    QCoreApplication::processEvents();
    flushDeferredDeletes();
}

std::filesystem::path AppRig::workspaceFile() const
{
    return m_home / "data" / m_bundle.identifier() / "Tavlen.sqlite";
}

std::filesystem::path AppRig::defaultsFile() const
{
    return m_home / "config" / m_bundle.identifier() / "Tavlen.ini";
}

QVariant AppRig::storedDefault(const QString& key) const
{
    return QSettings(QString::fromStdString(defaultsFile().string()), QSettings::IniFormat).value(key);
}

} // namespace tavlen::test
