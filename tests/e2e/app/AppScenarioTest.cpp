#include "AppRig.h"
#include "BoundedWait.h"
#include "BrowserClient.h"
#include "BrowserClientState.h"
#include "ChromiumProcess.h"
#include "ElidedLabel.h"
#include "MainThreadWatchdog.h"
#include "MainWindow.h"
#include "ModelServer.h"
#include "ModelSettings.h"
#include "MonitorWorkspace.h"
#include "SettingsView.h"
#include "ShellCommands.h"
#include "StepsNavigation.h"
#include "StepsScreenshotView.h"
#include "StepsStore.h"
#include "SymbolLabel.h"
#include "TavlenScenes.h"
#include "TestPages.h"
#include "VirtualTime.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

constexpr auto connectBound = 90s;
// A main thread that goes this long without turning its event loop hangs. How long it goes on a calm machine is a
// speed figure, which the scenario prints as its longest gap; on a loaded machine gaps of a few hundred
// milliseconds come from the machine, not from Tavlen.
constexpr std::chrono::milliseconds hangingMainThread = 5s;

// The process's CPU time so far (user and system).
std::chrono::microseconds processTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto time = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return time(usage.ru_utime) + time(usage.ru_stime);
}

// Ends the scenario at its first failure that makes the rest pointless.
struct ScenarioStopped : std::runtime_error
{
    ScenarioStopped()
        : std::runtime_error("the scenario stopped at the failure above")
    {}
};

// Tavlen as a new user meets it: the application over an empty home, the real host, Debian's Chromium with
// Tavlen's extension, a model provider on 127.0.0.1, and the windows driven by their objects' names.
class AppScenarioTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_schedulerTime.setDate(systemTime().date());
        m_rig =
            std::make_unique<AppRig>(QVariantMap{}, [this](TavlenAppEnvironment& environment) { adjust(environment); });
        m_scenes = std::make_unique<TavlenScenes>(m_rig->app());
    }

    // The model server on 127.0.0.1 and the scheduler's clock, which the test moves.
    void adjust(TavlenAppEnvironment& environment)
    {
        environment.providers.openAI = QUrl(QString::fromStdString(m_model.baseURL()));
        environment.scheduler.time = &m_schedulerTime;
    }

    void TearDown() override
    {
        if (HasFailure() && m_rig) {
            discardOnQuit();
        }
        if (m_chromium) {
            if (HasFailure()) {
                std::cerr << "The extension's log:\n"
                          << m_chromium->extensionLog() << "The end of Chromium's log:\n"
                          << m_chromium->logTail(40);
            }
            m_rig.reset();
            EXPECT_TRUE(m_chromium->stop()) << "Chromium left processes behind";
        }
        m_scenes.reset();
        m_rig.reset();
    }

    // A scenario that failed part-way can leave edits unsaved: its end answers the quit's question as the user
    // would, instead of leaving it open until the quit gives up.
    void discardOnQuit()
    {
        StepsNavigation& navigation = m_rig->app().stepsNavigation();
        const auto answer = [&navigation] {
            if (navigation.promptMonitorID()) {
                QTimer::singleShot(
                    0, &navigation, [&navigation] { navigation.decide(StepsNavigation::Choice::discard); });
            }
        };
        QObject::connect(&navigation, &StepsNavigation::promptMonitorIDChanged, &navigation, answer);
        answer();
    }

    // Where the application stood, for a failure's message: Chrome as the browser client knows it, the steps
    // store's run, and the status and failure lines of the Open page step.
    std::string whereItStood()
    {
        std::ostringstream out;
        const BrowserClient& client = m_rig->app().browser();
        const BrowserClientState& browser = client.state();
        out << "Chrome: " << browser.connectionState() << ", its status " << browser.status().state
            << (browser.hasSelectedStatus() ? "" : " (not yet told)")
            << (browser.checkingStatus() ? ", asking for its status" : "")
            << (browser.working() ? ", a command running" : "") << (browser.executionID() ? ", a session owned" : "")
            << (client.isIdle() ? ", idle" : ", not idle");
        if (const auto error = browser.errorMessage()) {
            out << ", error: " << *error;
        }
        const StepsStore& store = m_rig->app().stepsStore();
        out << "; steps store " << (store.isBusy() ? "busy" : "idle") << (store.isNavigating() ? ", navigating" : "");
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (auto* label : window->findChildren<QLabel*>(QStringLiteral("steps-capture-status"))) {
                if (label->isVisible()) {
                    out << "; capture status: " << label->text().toStdString();
                }
            }
            for (auto* label : window->findChildren<ui::SymbolLabel*>(QStringLiteral("steps-page-failure"))) {
                if (label->isVisible()) {
                    out << "; Open page failure: " << label->text().toStdString();
                }
            }
        }
        return out.str();
    }

    // Names the scenario's current step for the stalls it causes; the watchdog starts with the first step after
    // the launch (the program's start runs before its event loop does).
    void phase(const char* name)
    {
        m_phase = name;
        if (!m_watchdog) {
            m_watchdog.emplace(hangingMainThread);
        }
        m_watchdog->setPhase(QString::fromUtf8(name));
    }

    // Starts Chromium once the application has registered its host for it.
    void startChromium()
    {
        BrowserClient& browser = m_rig->app().browser();
        ASSERT_TRUE(waitUntil([&] { return !browser.state().isSettingUp(); }, connectBound));
        ASSERT_EQ(browser.state().connectionError(), std::nullopt);
        // Starting Chromium is the test's own blocking work.
        m_watchdog->pause();
        m_chromium =
            std::make_unique<ChromiumProcess>(m_rig->m_home / "config" / "chromium", m_rig->m_home / "chromium.log");
        m_watchdog->resume();
        ASSERT_TRUE(waitUntil([&] { return !browser.state().profiles().empty(); }, connectBound))
            << "Chromium's extension never said hello";
    }

    // The widget named name of type T among every window's widgets, once it exists and is visible.
    template <class T> T* shown(const QString& name, std::chrono::milliseconds bound = hangBound)
    {
        T* found = nullptr;
        const auto look = [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == name && qobject_cast<T*>(window) && window->isVisible()) {
                    found = qobject_cast<T*>(window);
                    return true;
                }
                for (T* child : window->findChildren<T*>(name)) {
                    if (child->isVisible()) {
                        found = child;
                        return true;
                    }
                }
            }
            return false;
        };
        if (!waitUntil(look, bound)) {
            ADD_FAILURE() << "no visible " << name.toStdString() << " during " << m_phase << "; visible:\n"
                          << visibleNames().toStdString() << "\n"
                          << whereItStood();
            throw TimedOut();
        }
        return found;
    }

    // Clicks the tab of that label.
    void chooseTab(QTabWidget* tabs, const QString& label)
    {
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->tabText(index) == label) {
                click(tabs->tabBar(), tabs->tabBar()->tabRect(index).center());
                ASSERT_EQ(tabs->currentIndex(), index);
                return;
            }
        }
        FAIL() << "no tab " << label.toStdString();
    }

    // Clicks a widget once it is enabled, as a user waits for a control to become available.
    void click(QWidget* widget, std::optional<QPoint> at = std::nullopt)
    {
        expectSoon([&] { return widget->isEnabled(); }, "a control enabled");
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.value_or(widget->rect().center()));
    }

    // Settings, API keys: the OpenAI key typed and saved; AI models: the model server's one model added.
    void addKeyAndModel()
    {
        phase("settings: API key");
        m_scenes->showSettings();
        auto* tabs = shown<QTabWidget>(QStringLiteral("settings-tabs"));
        chooseTab(tabs, QStringLiteral("API keys"));
        QWidget* openAI = shown<QWidget>(QStringLiteral("api-key-openAI"));
        auto* field = openAI->findChild<QLineEdit*>(QStringLiteral("api-key-field"));
        ASSERT_NE(field, nullptr);
        expectSoon([&] { return field->isEnabled(); }, "the key field enabled");
        QTest::keyClicks(field, QStringLiteral("sk-scenario"));
        QTest::keyClick(field, Qt::Key_Return);
        auto* status = openAI->findChild<QLabel*>(QStringLiteral("api-key-status"));
        expectSoon([&] { return status->text() == QStringLiteral("API key saved"); }, "the key saved");

        phase("settings: add model");
        chooseTab(tabs, QStringLiteral("AI models"));
        click(shown<QWidget>(QStringLiteral("models-add")));
        auto* picker = shown<QComboBox>(QStringLiteral("add-model-model"));
        const int index = picker->findData(QString::fromUtf8(ModelServer::modelName));
        ASSERT_GE(index, 0) << "the listing's model is not offered";
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
        click(shown<QWidget>(QStringLiteral("add-model-add")));
        expectSoon([&] { return m_rig->app().modelSettings().registry().models.size() == 1; }, "the model added");
        EXPECT_EQ(m_rig->app().modelSettings().registry().models[0].selection.modelIdentifier, ModelServer::modelName);
        EXPECT_EQ(queryText("SELECT model_identifier FROM configured_models"), ModelServer::modelName);
        m_scenes->settings().hide();
    }

    // Fails the scenario where it stands: what follows would only wait for what cannot come.
    [[noreturn]] void stopScenario(const std::string& why)
    {
        ADD_FAILURE() << why << " during " << m_phase << "\n" << whereItStood();
        throw ScenarioStopped();
    }

    // Waits for condition, failing the scenario's current step when it does not come.
    void
    expectSoon(const std::function<bool()>& condition, const char* what, std::chrono::milliseconds bound = hangBound)
    {
        if (!waitUntil(condition, bound)) {
            ADD_FAILURE() << what << " did not happen during " << m_phase << "\n" << whereItStood();
            throw TimedOut();
        }
    }

    // The first column of the first row of a query on the application's workspace file, through a read-only
    // connection of the test's own (so it also answers while the application ends), as text ("NULL" for NULL).
    // While the application writes, the query sleeps in SQLite's busy handler: the test's own blocking work,
    // outside the watch.
    std::string queryText(const std::string& sql)
    {
        if (m_watchdog) {
            m_watchdog->pause();
        }
        const std::string result = firstColumnText(m_rig->workspaceFile(), sql);
        if (m_watchdog) {
            m_watchdog->resume();
        }
        return result;
    }

    static std::string firstColumnText(const std::filesystem::path& file, const std::string& sql)
    {
        sqlite3* connection = nullptr;
        std::string result = "NULL";
        if (sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(connection, 5000);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
                result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(connection);
        return result;
    }

    // The names of every visible named widget, for a failure's message.
    static QString visibleNames()
    {
        QStringList names;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (QWidget* child : window->findChildren<QWidget*>()) {
                if (child->isVisible() && !child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_")) {
                    names << child->objectName();
                }
            }
        }
        return names.join(u' ');
    }

    // The visible widgets whose names start with prefix.
    static std::vector<QWidget*> visibleWithPrefix(const QString& prefix)
    {
        std::vector<QWidget*> found;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (QWidget* child : window->findChildren<QWidget*>()) {
                if (child->objectName().startsWith(prefix) && child->isVisible()) {
                    found.push_back(child);
                }
            }
        }
        return found;
    }

    // The first visible widget of type T whose name starts with prefix.
    template <class T> T* shownWithPrefix(const QString& prefix)
    {
        T* found = nullptr;
        const auto look = [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                for (T* child : window->findChildren<T*>()) {
                    if (child->objectName().startsWith(prefix) && child->isVisible()) {
                        found = child;
                        return true;
                    }
                }
            }
            return false;
        };
        if (!waitUntil(look, hangBound)) {
            ADD_FAILURE() << "no visible " << prefix.toStdString() << "… during " << m_phase << "\n" << whereItStood();
            throw TimedOut();
        }
        return found;
    }

    // The Chrome connection popover: this Chrome profile is the one to use.
    void chooseProfile()
    {
        phase("choose the Chrome profile");
        click(shown<QWidget>(QStringLiteral("chrome-connection")));
        QWidget* use = shown<QWidget>(QStringLiteral("chrome-profile-use"));
        click(use);
        BrowserClient& browser = m_rig->app().browser();
        expectSoon([&] { return browser.state().isConnected(); }, "the profile chosen");
        m_profileChosen = std::chrono::steady_clock::now();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : use, Qt::Key_Escape);
    }

    // The new-monitor sheet: a name, Return; the monitor is stored and selected.
    void createMonitor()
    {
        phase("create a monitor");
        click(shown<QWidget>(QStringLiteral("workspace-new-monitor")));
        auto* name = shown<QLineEdit>(QStringLiteral("new-monitor-name"));
        QTest::keyClicks(name, QStringLiteral("Kettle"));
        QTest::keyClick(name, Qt::Key_Return);
        expectSoon([&] { return queryText("SELECT name FROM monitors") == "Kettle"; }, "the monitor stored");
        auto* title = shown<ui::ElidedLabel>(QStringLiteral("monitor-detail-name"));
        EXPECT_EQ(title->text(), QStringLiteral("Kettle"));
    }

    // The Open page step: its URL typed, Return tests it once the card no longer says Chrome is busy (its status
    // comes a moment after the profile's choice), and Chrome's capture shows in the card. A test that did not
    // start, or failed, fails the scenario at once with what the card says.
    void openPage()
    {
        phase("open the page");
        auto* url = shown<QLineEdit>(QStringLiteral("steps-page-url"));
        QWidget* card = url->parentWidget();
        while (card && !card->objectName().startsWith(u"steps-card-")) {
            card = card->parentWidget();
        }
        auto* status = card ? card->findChild<QLabel*>(QStringLiteral("steps-capture-status")) : nullptr;
        auto* failure = card ? card->findChild<ui::SymbolLabel*>(QStringLiteral("steps-page-failure")) : nullptr;
        auto* size = card ? card->findChild<QLabel*>(QStringLiteral("steps-image-size")) : nullptr;
        if (!status || !failure || !size) {
            stopScenario("the Open page card's lines are not found");
        }
        if (status->isVisible()) {
            // How long the card still says Chrome is busy after the profile's choice is a speed figure.
            const std::string said = status->text().toStdString();
            expectSoon([&] { return !status->isVisible(); }, "Chrome ready for the test");
            const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                     m_profileChosen);
            std::cout << "The Open page card said \"" << said << "\" until " << after.count()
                      << " ms after the profile's choice\n";
        }
        QTest::mouseClick(url, Qt::LeftButton);
        QTest::keyClicks(url, QString::fromStdString(m_pages.url("/prices.html")));
        QTest::keyClick(url, Qt::Key_Return);
        // A refused test says why on the status line.
        if (!m_rig->app().stepsStore().isBusy() && !failure->isVisible()) {
            stopScenario(status->isVisible() ? "Return started no test: " + status->text().toStdString()
                                             : "Return started no test and said nothing");
        }
        expectSoon([&] { return size->isVisible() || failure->isVisible(); }, "the test's end");
        if (failure->isVisible()) {
            stopScenario("the test failed: " + failure->text().toStdString());
        }
        expectSoon([&] { return !size->text().isEmpty(); }, "the capture shown");
        EXPECT_TRUE(size->text().startsWith(QStringLiteral("1280")) || size->text().startsWith(QStringLiteral("2560")))
            << size->text().toStdString();
    }

    // The kettle's price drawn out on the capture, then a Read step added for it from the "Add step" menu.
    void drawRegionAndAddRead()
    {
        phase("draw the region");
        auto* view = shown<ui::StepsScreenshotView>({});
        const QString size = shown<QLabel>(QStringLiteral("steps-image-size"))->text();
        const double scale = size.section(QChar(u' '), 0, 0).toDouble() / 1280.0;
        ASSERT_GT(scale, 0) << size.toStdString();
        const BrowserRect region = TestPages::kettlePriceRegion;
        const QPoint from = view->viewportPoint(QPointF(region.x, region.y) * scale).toPoint();
        const QPoint to =
            view->viewportPoint(QPointF(region.x + region.width, region.y + region.height) * scale).toPoint();
        QWidget* viewport = view->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);

        phase("add a Read step");
        click(shownWithPrefix<QWidget>(QStringLiteral("add-step-")));
        QMenu* menu = nullptr;
        expectSoon(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu != nullptr;
            },
            "the Add step menu");
        QAction* read = menu->actions().value(0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(), QStringLiteral("Read"));
        click(menu, menu->actionGeometry(read).center());
        expectSoon([&] { return visibleWithPrefix(QStringLiteral("steps-card-")).size() == 2; },
                   "the Read step's card");
    }

    // The identifier of the Read step's card: the card that is not the Open page's.
    QString readStepID()
    {
        const QString openPage = shownWithPrefix<QWidget>(QStringLiteral("add-step-"))->objectName().mid(9);
        for (QWidget* card : visibleWithPrefix(QStringLiteral("steps-card-"))) {
            if (card->objectName().mid(11) != openPage) {
                return card->objectName().mid(11);
            }
        }
        ADD_FAILURE() << "no Read step card";
        throw TimedOut();
    }

    // The Read step's fields on its card: a Number field "Price" and a Text field "Label"; in its configuration
    // popover, the model added in Settings.
    void configureRead()
    {
        phase("configure the Read step");
        const QString id = readStepID();
        QWidget* card = shown<QWidget>(QStringLiteral("steps-card-") + id);
        if (card->findChildren<QLineEdit*>(QStringLiteral("readFieldName")).size() < 2) {
            click(card->findChild<QWidget*>(QStringLiteral("addReadField")));
        }
        const auto names = card->findChildren<QLineEdit*>(QStringLiteral("readFieldName"));
        const auto types = card->findChildren<QComboBox*>(QStringLiteral("readFieldType"));
        ASSERT_EQ(names.size(), 2);
        ASSERT_EQ(types.size(), 2);
        const std::pair<QString, QString> fields[] = {{QStringLiteral("Price"), QStringLiteral("Number")},
                                                      {QStringLiteral("Label"), QStringLiteral("Text")}};
        for (int index = 0; index < 2; ++index) {
            names[index]->setFocus();
            names[index]->selectAll();
            QTest::keyClicks(names[index], fields[index].first);
            const int type = types[index]->findText(fields[index].second);
            ASSERT_GE(type, 0) << fields[index].second.toStdString();
            types[index]->setCurrentIndex(type);
            Q_EMIT types[index]->activated(type);
        }

        click(shown<QWidget>(QStringLiteral("steps-config-") + id));
        QWidget* form = shown<QWidget>(QStringLiteral("stepsReadConfiguration"));
        auto* model = form->findChild<QComboBox*>(QStringLiteral("readModel"));
        ASSERT_NE(model, nullptr);
        const int modelIndex = model->findText(QString::fromUtf8(ModelServer::modelName), Qt::MatchStartsWith);
        ASSERT_GE(modelIndex, 0);
        model->setCurrentIndex(modelIndex);
        Q_EMIT model->activated(modelIndex);
        QTest::keyClick(model, Qt::Key_Escape);
        expectSoon([&] { return !form->isVisible(); }, "the popover closed");
    }

    // The Read step's Test: the pills show the price and the label read by the model server.
    void testRead()
    {
        phase("test the Read step");
        const QString id = readStepID();
        QWidget* test = shown<QWidget>(QStringLiteral("steps-test-step-") + id);
        click(test->findChild<QAbstractButton*>() ? test->findChild<QAbstractButton*>() : test);
        QWidget* card = shown<QWidget>(QStringLiteral("steps-card-") + id);
        expectSoon([&] { return card->findChildren<QWidget*>(QStringLiteral("readingPill")).size() == 2; },
                   "two reading pills",
                   60s);
        const QString pills = card->findChild<QWidget*>(QStringLiteral("readingPills"))->accessibleName() +
                              card->findChildren<QWidget*>(QStringLiteral("readingPill"))[0]->accessibleName();
        EXPECT_TRUE(pills.contains(QStringLiteral("49.9"))) << pills.toStdString();
        EXPECT_EQ(queryText("SELECT count(*) FROM monitor_checks"), "0") << "a test stores no check";
    }

    // Save: the steps and their region are in the workspace file.
    void save()
    {
        phase("save");
        click(shown<QWidget>(QStringLiteral("monitor-save-button")));
        expectSoon([&] { return queryText("SELECT count(*) FROM monitor_steps") == "1"; }, "the steps stored");
        const std::string workflow = queryText("SELECT workflow_json FROM monitor_steps");
        EXPECT_NE(workflow.find(m_pages.url("/prices.html")), std::string::npos) << workflow;
        EXPECT_NE(workflow.find("\"Price\""), std::string::npos) << workflow;
        EXPECT_NE(workflow.find("\"Label\""), std::string::npos) << workflow;
    }

    QTabWidget* detailTabs() { return shown<QTabWidget>(QStringLiteral("monitor-detail-tabs")); }

    // The Schedule tab: checks on, every hour (the default), saved.
    void setSchedule()
    {
        phase("schedule");
        chooseTab(detailTabs(), QStringLiteral("Schedule"));
        auto* enabled = shown<QAbstractButton>(QStringLiteral("schedule-enabled"));
        click(enabled, QPoint(8, enabled->height() / 2));
        ASSERT_TRUE(enabled->isChecked());
        click(shown<QWidget>(QStringLiteral("monitor-save-button")));
        expectSoon([&] { return queryText("SELECT schedule_enabled FROM monitors") == "1"; }, "the schedule stored");
    }

    // Check now: one check with the price and the label, and the model's usage.
    void checkNow()
    {
        phase("check now");
        click(shown<QWidget>(QStringLiteral("monitor-check-button")));
        expectSoon([&] { return queryText("SELECT count(*) FROM check_readings") == "2"; }, "the check stored");
        EXPECT_EQ(queryText("SELECT count(*) FROM monitor_checks"), "1");
        EXPECT_EQ(queryText("SELECT error_code FROM monitor_checks"), "NULL");
        EXPECT_EQ(queryText("SELECT number_value FROM check_readings WHERE field_name = 'Price'"), "49.9");
        EXPECT_NE(queryText("SELECT text_value FROM check_readings WHERE field_name = 'Label'"), "NULL");
        EXPECT_NE(queryText("SELECT usage_json FROM monitor_checks"), "NULL");
    }

    // The Charts tab draws the price; the History tab lists the check and shows its usage.
    void chartsAndHistory()
    {
        phase("charts");
        chooseTab(detailTabs(), QStringLiteral("Charts"));
        shownWithPrefix<QWidget>(QStringLiteral("chart-"));
        expectSoon([&] { return accessibleTexts(detailTabs()->currentWidget()).contains(QStringLiteral("49.9")); },
                   "the price in the chart");

        phase("history");
        chooseTab(detailTabs(), QStringLiteral("History"));
        QWidget* row = shownWithPrefix<QWidget>(QStringLiteral("check-row-"));
        click(shownWithPrefix<QWidget>(QStringLiteral("expand-check-")));
        shown<QWidget>(QStringLiteral("check-usage-grid"));
        // Each row loads its readings once it is shown.
        expectSoon([&] { return accessibleTexts(row).contains(QStringLiteral("49.9")); },
                   "the price in the check's row");
    }

    // The accessible names and descriptions of a widget and everything in it, and the texts of its labels.
    static QString accessibleTexts(QWidget* root)
    {
        QStringList texts;
        std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
            if (node == nullptr || depth > 40) {
                return;
            }
            texts << node->text(QAccessible::Name) << node->text(QAccessible::Value)
                  << node->text(QAccessible::Description);
            for (int child = 0; child < node->childCount(); ++child) {
                walk(node->child(child), depth + 1);
            }
        };
        walk(QAccessible::queryAccessibleInterface(root), 0);
        return texts.join(u'\n');
    }

    // The schedule's next check comes when the scheduler's clock passes the hour.
    void scheduledCheck()
    {
        phase("scheduled check");
        m_schedulerTime.setDate(systemTime().date().addingSeconds(61 * 60));
        expectSoon([&] { return queryText("SELECT count(*) FROM monitor_checks") == "2"; }, "the scheduled check");
        EXPECT_EQ(queryText("SELECT count(*) FROM check_readings"), "4");
        expectSoon([&] { return visibleWithPrefix(QStringLiteral("check-row-")).size() == 2; },
                   "the scheduled check listed");
    }

    // An unsaved edit, then Quit: the prompt asks; Discard lets Tavlen end and the edit is not stored.
    void quitWithUnsavedEdit()
    {
        phase("quit");
        chooseTab(detailTabs(), QStringLiteral("Steps"));
        auto* url = shown<QLineEdit>(QStringLiteral("steps-page-url"));
        url->setFocus();
        QTest::keyClicks(url, QStringLiteral("?edited"));
        m_scenes->commands().quit().trigger();
        auto* prompt = shown<QMessageBox>({});
        EXPECT_EQ(prompt->text(), QStringLiteral("Save changes to this monitor?"));
        QAbstractButton* discard = nullptr;
        for (QAbstractButton* button : prompt->buttons()) {
            if (button->text() == QStringLiteral("Discard")) {
                discard = button;
            }
        }
        ASSERT_NE(discard, nullptr);
        click(discard);
        expectSoon([&] { return m_rig->app().browser().isStopping(); }, "Tavlen ending");
        EXPECT_EQ(queryText("SELECT instr(workflow_json, '?edited') FROM monitor_steps"), "0");
    }

    // Tavlen started again over the same files, Chromium still running: the profile chosen before is connected
    // and idle again by itself, and the next scheduled check runs and stores its readings.
    void startAgainAndCheckOnSchedule()
    {
        phase("start again");
        // Building the application again is the test's own work, as its first start was.
        m_watchdog->pause();
        // The quit asked the application's event loop to end, as it does in the program; Qt then runs no event
        // loop (nor the test's waits) until QCoreApplication::exec has run and returned once more.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        QCoreApplication::exec();
        m_scenes.reset();
        m_rig->relaunch([this](TavlenAppEnvironment& environment) { adjust(environment); });
        m_scenes = std::make_unique<TavlenScenes>(m_rig->app());
        m_rig->delegate().applicationDidFinishLaunching(false);
        m_watchdog->resume();
        BrowserClient& browser = m_rig->app().browser();
        const auto started = std::chrono::steady_clock::now();
        expectSoon([&] { return browser.isIdle(); }, "Chrome's profile idle again", connectBound);
        std::cout
            << "After the restart Chrome's profile was idle in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms\n";
        EXPECT_EQ(browser.state().connectionState(), "Connected to Chrome");

        phase("scheduled check after the restart");
        m_schedulerTime.setDate(systemTime().date().addingSeconds(3 * 60 * 60));
        expectSoon([&] { return std::stoi(queryText("SELECT count(*) FROM monitor_checks")) >= 3; },
                   "the scheduled check after the restart",
                   60s);
        EXPECT_EQ(queryText("SELECT count(*) FROM monitor_checks WHERE error_code IS NOT NULL"), "0");
        EXPECT_EQ(queryText("SELECT count(*) FROM check_readings WHERE number_value = 49.9"),
                  queryText("SELECT count(*) FROM monitor_checks"));
    }

    ModelServer m_model;
    VirtualTime m_schedulerTime;
    TestPages m_pages;
    std::optional<MainThreadWatchdog> m_watchdog;
    std::chrono::steady_clock::time_point m_profileChosen;
    std::string m_phase;
    std::unique_ptr<AppRig> m_rig;
    std::unique_ptr<TavlenScenes> m_scenes;
    std::unique_ptr<ChromiumProcess> m_chromium;
};

TEST_F(AppScenarioTest, aNewUserWatchesAPriceFromSettingsToScheduledChecks)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const auto cpuStart = processTime();

    m_rig->delegate().applicationDidFinishLaunching(false);
    ui::MainWindow* window = m_scenes->mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    phase("connect Chrome");
    startChromium();
    addKeyAndModel();
    chooseProfile();
    createMonitor();
    openPage();
    drawRegionAndAddRead();
    configureRead();
    testRead();
    save();
    setSchedule();
    checkNow();
    chartsAndHistory();
    scheduledCheck();
    quitWithUnsavedEdit();
    startAgainAndCheckOnSchedule();

    const auto wall =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wallStart);
    const auto cpu = std::chrono::duration_cast<std::chrono::milliseconds>(processTime() - cpuStart);
    std::cout << "Scenario: " << wall.count() << " ms wall, " << cpu.count() << " ms of the test process's CPU ("
              << (wall.count() > 0 ? 100.0 * cpu.count() / wall.count() : 0) << " %); longest main-thread gap "
              << m_watchdog->longestGap().count() << " ms\n";
    EXPECT_TRUE(m_watchdog->stalls().empty()) << "the main thread hung:\n" << m_watchdog->report().toStdString();
}

TEST_F(AppScenarioTest, theWatchdogSeesABlockedMainThread)
{
    phase("blocked");
    QTest::qWait(20);
    std::this_thread::sleep_for(hangingMainThread + 30ms);
    QTest::qWait(20);
    ASSERT_EQ(m_watchdog->stalls().size(), 1u);
    EXPECT_GE(m_watchdog->stalls()[0].length, hangingMainThread);
    EXPECT_EQ(m_watchdog->stalls()[0].phase, QStringLiteral("blocked"));
}

} // namespace
} // namespace tavlen::test
