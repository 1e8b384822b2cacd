#include "AccessibleApp.h"
#include "BoundedWait.h"
#include "HeadedChromiumFixture.h"
#include "LoopbackHttpServer.h"
#include "MonitorDatabase.h"
#include "ProviderAnswers.h"
#include "SQLiteStepsRepository.h"
#include "WorkspaceFixture.h"

#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// A monitor's capture shown in its Steps tab, by the real Tavlen with Debian's Chromium and Tavlen's extension, on a
// small screen between two panels, at large desktop fonts: the Open page test run, Check now with Steps showing, and
// the window made narrower with a capture showing. After each, the window still answers. Each capture is of a page
// as tall as puts its picture, fitted to the screenshot pane, on the edge of the pane's scroll bar.
class HeadedStepsCaptureAtFontDpiTest : public HeadedChromiumFixture, public ::testing::WithParamInterface<int>
{
protected:
    // A frozen Tavlen never answers; a busy machine answers late, so the bound is far above a moment.
    static constexpr auto answerBound = 30s;
    static constexpr auto captureBound = 120s;
    // The Open page step's viewport: the captures are this wide, and as tall as the page once it is taller than 400.
    static constexpr int pageWidth = 1280;

    HeadedStepsCaptureAtFontDpiTest()
    {
        // The page, as tall as the test says, and a model server that reads its price.
        m_site.setHandler([this](const RecordedRequest& request) {
            if (request.path == "/api/tags") {
                return ScriptedAnswer::json(200, ollamaTags({"llava:13b"}));
            }
            if (request.path == "/api/chat") {
                return ScriptedAnswer::json(
                    200, ollamaChatAnswer(ollamaValues({{m_price.lowercaseString(), 12.5}}), "llava:13b"));
            }
            ScriptedAnswer page;
            page.contentType = "text/html";
            // Each capture must be of the page as tall as the test says now.
            page.headers.emplace_back("Cache-Control", "no-store");
            page.body =
                "<!doctype html><html><body style=\"margin:0\"><div style=\"height:" + std::to_string(m_pageHeight) +
                "px;background:linear-gradient(#9bd,#fdb)\"><h1 style=\"margin:0;padding:20px;font:32px "
                "sans-serif\">Kettle 12.50</h1></div></body></html>";
            return page;
        });
    }

    // A copy of the bundle under an identifier of its own: every Tavlen of one bundle meets Chrome through the same
    // connection directory, which another test's Tavlen running beside this one may own.
    void copyBundle()
    {
        std::filesystem::copy(builtBundle,
                              m_bundle,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::create_hard_links);
        // A file of its own, not the build's through a hard link.
        std::filesystem::remove(m_bundle / "Info.json");
        std::ofstream(m_bundle / "Info.json")
            << R"({"CFBundleIdentifier": ")" << m_identifier
            << R"(", "CFBundleName": "Tavlen", "CFBundleShortVersionString": "0.1.0", "CFBundleVersion": "1"})";
    }

    // The monitor "Kettle": an Open page step of the site's page, and a Read step of its price by an Ollama model on
    // the site's server.
    void storeMonitor()
    {
        const std::filesystem::path data = m_home / "data" / m_identifier;
        std::filesystem::create_directories(data);
        MonitorDatabase database(data / "Tavlen.sqlite");
        const Uuid monitorID = Uuid::random();
        const Uuid modelID = Uuid::random();
        waitBounded(database.write([&](SqliteConnection& connection) {
            connection.execute("INSERT INTO monitors (id, name, version, created_at_ms) VALUES ('" +
                               monitorID.lowercaseString() + "', 'Kettle', 1, 1000)");
            connection.execute("INSERT INTO configured_models (id, provider, model_identifier, ollama_host) VALUES ('" +
                               modelID.lowercaseString() + "', 'ollama', 'llava:13b', '" + m_site.baseURL() + "')");
            connection.execute("UPDATE app_settings SET default_model_id = '" + modelID.lowercaseString() +
                               "' WHERE id = 1");
        }));
        StepsDocument document;
        const Uuid openPageID = Uuid::random();
        document.steps.emplace_back(openPageID,
                                    std::nullopt,
                                    std::nullopt,
                                    StepsDocument::OpenPage{m_site.baseURL() + "/kettle.html",
                                                            0,
                                                            BrowserCaptureSettings{pageWidth, 400, 1, false}});
        document.steps.emplace_back(Uuid::random(),
                                    openPageID,
                                    BrowserRect{0, 0, 400, 80},
                                    StepsDocument::Read{{numberField("Price", m_price)}, modelID, 60});
        SQLiteStepsRepository steps(database);
        waitBounded(steps.saveSteps(monitorID, std::nullopt, StepsWorkflow{document}));
    }

    // Chromium as the user's Chrome, with a window of its own and Tavlen's extension, on Tavlen's display.
    void startChromiumWithTheExtension()
    {
        const QString extension = QString::fromStdString((m_bundle / "Resources" / "extension").string());
        QProcess chromium;
        auto environment = m_environment;
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
        chromium.setProcessEnvironment(environment);
        chromium.setProgram(QString::fromStdString((m_home / "bin" / "chromium").string()));
        chromium.setArguments({QStringLiteral("--load-extension=") + extension,
                               QStringLiteral("--disable-extensions-except=") + extension,
                               QStringLiteral("--disable-gpu"),
                               QStringLiteral("--disable-component-update"),
                               QStringLiteral("--disable-sync"),
                               QStringLiteral("--enable-logging=stderr"),
                               QStringLiteral("--v=0"),
                               QStringLiteral("about:blank")});
        ASSERT_TRUE(chromium.startDetached());
        // Its window takes the focus as it shows, and the extension says hello: the user comes back to Tavlen then.
        ASSERT_TRUE(waitUntil(
            [&] {
                std::ifstream log(m_chromiumLog);
                const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
                return !chromiumWindows().empty() && text.find("connected as") != std::string::npos;
            },
            90s))
            << "Chromium's extension never said hello";
    }

    // Chooses the Chromium profile in the Chrome connection popover, as a new user does once the extension is in.
    void useChromiumsProfile()
    {
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_main}));
        const auto mainNode = m_app.window(QStringLiteral("Tavlen"));
        ASSERT_TRUE(mainNode);
        const auto button = m_app.find(
            *mainNode, [&](const QString& path) { return m_app.name(path) == QStringLiteral("Chrome connection"); });
        ASSERT_TRUE(button) << "no Chrome connection button in the toolbar";
        m_app.press(button->path);
        std::optional<AccessibleApp::Node> use;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto focus = m_app.focused();
                if (!focus || focus->ancestors.empty()) {
                    return false;
                }
                const AccessibleApp::Node popover{focus->ancestors.front(), {}};
                use = m_app.find(popover, [&](const QString& path) {
                    return m_app.name(path) == QStringLiteral("Use this profile");
                });
                return use.has_value();
            },
            90s))
            << "Chromium's profile did not come into the popover: " << shownTexts();
        m_app.press(use->path);
        ASSERT_TRUE(waitUntil([&] { return !m_app.isShown(use->path); }, 60s)) << "the profile was not chosen";
        key(QStringLiteral("Escape"));
    }

    // The names of what the focused window shows, for a failure's message.
    std::string shownTexts()
    {
        const auto focus = m_app.focused();
        if (!m_app.window(QStringLiteral("Tavlen"))) {
            return "Tavlen does not answer";
        }
        if (!focus || focus->ancestors.empty()) {
            return "nothing has the focus";
        }
        std::string texts;
        for (const auto& node : m_app.findAll({focus->ancestors.front(), {}},
                                              [&](const QString& path) { return !m_app.name(path).isEmpty(); })) {
            texts += '"' + m_app.name(node.path).toStdString() + "\" ";
        }
        return texts;
    }

    // Opens the monitor and its Steps tab.
    void openSteps()
    {
        std::optional<AccessibleApp::Node> mainNode;
        std::optional<AccessibleApp::Node> row;
        ASSERT_TRUE(waitUntil(
            [&] {
                mainNode = m_app.window(QStringLiteral("Tavlen"));
                row =
                    mainNode
                        ? m_app.find(*mainNode,
                                     [&](const QString& path) { return m_app.name(path) == QStringLiteral("Kettle"); })
                        : std::nullopt;
                return row.has_value();
            },
            60s))
            << "no monitor Kettle in the sidebar";
        ASSERT_NO_FATAL_FAILURE(clickOn(m_app, m_main, *mainNode, row->path));
        ASSERT_TRUE(waitUntil(
            [&] {
                m_window = m_app.window(QStringLiteral("Tavlen"));
                m_stepsTab = m_window ? tab(QStringLiteral("Steps")) : std::nullopt;
                m_scheduleTab = m_window ? tab(QStringLiteral("Schedule")) : std::nullopt;
                m_testButton = m_window ? named(QStringLiteral("Test step: Open page")) : std::nullopt;
                return m_stepsTab && m_scheduleTab && m_testButton;
            },
            60s))
            << "the monitor's Steps tab did not show";
    }

    std::optional<AccessibleApp::Node> tab(const QString& name)
    {
        return m_app.find(*m_window, [&](const QString& path) {
            return m_app.role(path) == QStringLiteral("page tab") && m_app.name(path) == name;
        });
    }

    std::optional<AccessibleApp::Node> named(const QString& name)
    {
        return m_app.find(*m_window, [&](const QString& path) { return m_app.name(path) == name; });
    }

    // Waits until the Steps tab shows a capture of the page at its present height.
    void waitForTheCapture(const char* after)
    {
        const QString size = QStringLiteral("%1 \u00D7 %2").arg(pageWidth).arg(m_pageHeight.load());
        ASSERT_TRUE(waitUntil(
            [&] {
                m_screenshot = m_app.find(*m_window, [&](const QString& path) {
                    return m_app.name(path).startsWith(QStringLiteral("Full-page screenshot."));
                });
                return m_screenshot && named(size).has_value();
            },
            captureBound))
            << "no capture " << size.toStdString() << " showed " << after << ": " << shownTexts();
    }

    // The window answers: the Schedule tab chosen hides the screenshot, Steps chosen again shows it.
    void expectTheWindowAnswers(const char* after)
    {
        m_app.press(m_scheduleTab->path);
        ASSERT_TRUE(waitUntil([&] { return !m_app.isShown(m_screenshot->path); }, answerBound))
            << "Tavlen did not answer " << after;
        m_app.press(m_stepsTab->path);
        ASSERT_TRUE(waitUntil([&] { return m_app.isShown(m_screenshot->path); }, answerBound))
            << "Tavlen did not answer " << after;
    }

    // The height of a page whose picture, fitted to the screenshot pane's whole width less `narrower` points, is
    // taller than the pane, and shorter at that width less the vertical bar's: halfway between the two.
    int heightOnTheEdge(double narrower = 0)
    {
        const QRect pane = m_app.extents(m_screenshot->path);
        const double width = pane.width() - narrower;
        const double tallAtWhole = pane.height() / width;
        const double tallLessBar = pane.height() / (width - m_barWidth);
        return static_cast<int>(std::lround(pageWidth * (tallAtWhole + tallLessBar) / 2));
    }

    // The process in it too: the same test of another build run on this machine at the same time would own the
    // connection directory of an identifier named after the font dpi alone.
    const std::string m_identifier =
        "org.tavlen.TavlenHeaded" + std::to_string(GetParam()) + "." + std::to_string(::getpid());
    const std::filesystem::path m_bundle = m_home / "Tavlen";
    const Uuid m_price = Uuid::random();
    std::atomic<int> m_pageHeight{4000};
    LoopbackHttpServer m_site;
    AccessibleApp m_app;
    QString m_main;
    int m_barWidth = 0;
    std::optional<AccessibleApp::Node> m_window;
    std::optional<AccessibleApp::Node> m_stepsTab;
    std::optional<AccessibleApp::Node> m_scheduleTab;
    std::optional<AccessibleApp::Node> m_testButton;
    std::optional<AccessibleApp::Node> m_screenshot;
};

TEST_P(HeadedStepsCaptureAtFontDpiTest, TheWindowAnswersWithACaptureOnTheEdgeOfItsScrollBar)
{
    ASSERT_NO_FATAL_FAILURE(copyBundle());
    ASSERT_NO_FATAL_FAILURE(storeMonitor());
    ASSERT_NO_FATAL_FAILURE(startBetweenTwoPanels(
        {.fontDpi = GetParam(), .program = QString::fromStdString((m_bundle / "bin" / "tavlen").string())}));
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    m_main = *main;
    m_app.connect(m_bus.address(), m_pid);
    ASSERT_TRUE(waitUntil([&] { return m_app.join(); }, 60s)) << "tavlen is not on the accessibility bus";
    m_app.followFocus();
    ASSERT_NO_FATAL_FAILURE(startChromiumWithTheExtension());
    ASSERT_NO_FATAL_FAILURE(useChromiumsProfile());
    ASSERT_NO_FATAL_FAILURE(openSteps());

    // A long page first, to learn the pane's room and its scroll bar's width.
    m_app.press(m_testButton->path);
    ASSERT_NO_FATAL_FAILURE(waitForTheCapture("after the first Open page test run"));
    const auto bar = m_app.find(*m_screenshot, [&](const QString& path) {
        const QRect extents = m_app.extents(path);
        return m_app.role(path) == QStringLiteral("scroll bar") && extents.height() > extents.width();
    });
    ASSERT_TRUE(bar) << "the long page's capture has no vertical scroll bar";
    m_barWidth = m_app.extents(bar->path).width();

    m_pageHeight = heightOnTheEdge();
    m_app.press(m_testButton->path);
    ASSERT_NO_FATAL_FAILURE(waitForTheCapture("after the Open page test run"));
    ASSERT_NO_FATAL_FAILURE(expectTheWindowAnswers("after the Open page test run"));

    m_pageHeight = heightOnTheEdge() + 1;
    const auto checkNow = named(QStringLiteral("Check now"));
    ASSERT_TRUE(checkNow) << "no Check now";
    ASSERT_TRUE(waitUntil([&] { return m_app.isEnabled(checkNow->path); }, captureBound))
        << "Check now stayed disabled: " << m_app.description(checkNow->path).toStdString();
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_main}));
    ASSERT_NO_FATAL_FAILURE(clickOn(m_app, m_main, *m_window, checkNow->path));
    ASSERT_NO_FATAL_FAILURE(waitForTheCapture("after Check now"));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Check now")).has_value(); }, captureBound))
        << "the check did not end";
    ASSERT_NO_FATAL_FAILURE(expectTheWindowAnswers("after Check now"));

    // The window made narrower a pixel at a time, as far as it goes, over a page whose edge lies halfway down the way.
    // At 225 % the window's least width is the small screen's.
    const auto client = clientOf(m_main);
    const auto least = sizeHint(m_main, "minimum");
    ASSERT_TRUE(client && least);
    const int way = client->width() - least->width();
    std::cout << "The window can go from " << client->width() << " to " << least->width() << " pixels wide\n";
    if (way > 0) {
        const double pointsPerPixel = static_cast<double>(m_app.extents(m_window->path).width()) / client->width();
        m_pageHeight = heightOnTheEdge(way * pointsPerPixel / 2);
        m_app.press(m_testButton->path);
        ASSERT_NO_FATAL_FAILURE(waitForTheCapture("before the window was made narrower"));
        for (int width = client->width() - 1; width >= least->width(); --width) {
            ASSERT_TRUE(
                run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowsize"), m_main, QString::number(width), QString::number(client->height())}));
        }
        ASSERT_NO_FATAL_FAILURE(expectTheWindowAnswers("after the window was made narrower"));
    }

    // Ctrl+Q ends it.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_main}));
    key(QStringLiteral("ctrl+q"));
    EXPECT_TRUE(m_tavlen.waitForFinished(60000)) << "Ctrl+Q did not end Tavlen";
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         HeadedStepsCaptureAtFontDpiTest,
                         ::testing::Values(192, 216),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::test
