#include "BoundedWait.h"
#include "OutOfProcessFixture.h"

#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// The real tavlen on a 1366×768 screen managed by Debian's openbox, its windows read as the desktop sees them.
class HeadedWindowsTest : public OutOfProcessFixture
{
protected:
    void startOnSmallScreen()
    {
        startThroughXvfb({QStringLiteral("-s"), QStringLiteral("-screen 0 1366x768x24")},
                         {QStringLiteral(TAVLEN_SOURCE_DIR "/tests/app/openbox-session.sh")},
                         {builtProgram()},
                         QProcess::ForwardedChannels);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                        .value_or(QString())
                        .contains(QStringLiteral("window id")))
            << "openbox did not start";
    }

    // Numbers of an X property, as xprop prints them; empty when the property is not set.
    std::vector<int> numbers(const QStringList& arguments)
    {
        const QString text = run(QStringLiteral("xprop"), arguments).value_or(QString());
        std::vector<int> values;
        const int equals = text.indexOf(QLatin1Char('='));
        if (equals < 0) {
            return values;
        }
        for (const QString& value : text.mid(equals + 1).split(QLatin1Char(','))) {
            values.push_back(value.trimmed().toInt());
        }
        return values;
    }

    // The screen's area that windows may take.
    QRect workArea()
    {
        const std::vector<int> area = numbers({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
        return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
    }

    // The shown window of that title.
    std::optional<QString> window(const QString& title)
    {
        const auto found = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"),
                                QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"),
                                QLatin1Char('^') + title + QLatin1Char('$')});
        if (!found || found->trimmed().isEmpty()) {
            return std::nullopt;
        }
        return found->split(QLatin1Char('\n')).value(0).trimmed();
    }

    // A window with the frame openbox draws around it, on the screen; none before openbox has framed it.
    std::optional<QRect> frameOf(const QString& id)
    {
        const std::vector<int> extents = numbers({QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).value_or(QString());
        const auto field = [&info](const char* name) {
            const auto match =
                QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
            return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
        };
        const auto x = field("Absolute upper-left X");
        const auto y = field("Absolute upper-left Y");
        const auto width = field("Width");
        const auto height = field("Height");
        if (extents.size() != 4 || !x || !y || !width || !height || !info.contains(QStringLiteral("IsViewable"))) {
            return std::nullopt;
        }
        // _NET_FRAME_EXTENTS: left, right, top, bottom.
        return QRect(
            *x - extents[0], *y - extents[2], *width + extents[0] + extents[1], *height + extents[2] + extents[3]);
    }

    bool hasIcon(const QString& id)
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ICON")})
            .value_or(QString())
            .contains(QStringLiteral("_NET_WM_ICON(CARDINAL) ="));
    }

    // Waits until the window's frame lies wholly in the area; false (with the last frame seen) when it never does.
    bool framedInside(const QString& id, const QRect& area, std::optional<QRect>& frame)
    {
        return waitUntil(
            [&] {
                frame = frameOf(id);
                return frame && area.contains(*frame);
            },
            60s);
    }

    static std::string describe(const std::optional<QRect>& frame)
    {
        if (!frame) {
            return "not framed";
        }
        return std::to_string(frame->x()) + "," + std::to_string(frame->y()) + " " + std::to_string(frame->width()) +
               "x" + std::to_string(frame->height());
    }
};

TEST_F(HeadedWindowsTest, TheMainWindowAndSettingsOpenWhollyOnASmallScreenWithTavlensIcon)
{
    startOnSmallScreen();
    const QRect screen = workArea();
    ASSERT_EQ(screen, QRect(0, 0, 1366, 768));

    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    std::optional<QRect> mainFrame;
    EXPECT_TRUE(framedInside(*main, screen, mainFrame)) << "main window " << describe(mainFrame);
    EXPECT_TRUE(hasIcon(*main));

    // A panel that comes after the window, as at a login where Tavlen starts before the panel: the window moves off it.
    QProcess panel;
    auto environment = m_environment;
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
    panel.setProcessEnvironment(environment);
    panel.start(QStringLiteral("xmessage"),
                {QStringLiteral("-name"),
                 QStringLiteral("tavlen-panel"),
                 QStringLiteral("-geometry"),
                 QStringLiteral("1366x60+0+708"),
                 QStringLiteral("panel")});
    std::optional<QString> panelWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto found =
                run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("^tavlen-panel$")});
            panelWindow = found ? std::optional(found->trimmed().split(QLatin1Char('\n')).value(0)) : std::nullopt;
            return panelWindow && !panelWindow->isEmpty();
        },
        60s));
    ASSERT_TRUE(run(QStringLiteral("xprop"),
                    {QStringLiteral("-id"),
                     *panelWindow,
                     QStringLiteral("-f"),
                     QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                     QStringLiteral("32c"),
                     QStringLiteral("-set"),
                     QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                     QStringLiteral("0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0, 1365")}));
    const QRect belowPanel(0, 0, 1366, 708);
    ASSERT_TRUE(waitUntil([&] { return workArea() == belowPanel; }, 60s)) << "openbox did not make room for the panel";
    EXPECT_TRUE(framedInside(*main, belowPanel, mainFrame)) << "main window above the panel " << describe(mainFrame);
    panel.kill();
    panel.waitForFinished(30000);
    ASSERT_TRUE(waitUntil([&] { return workArea() == screen; }, 60s));

    // Settings, from the keyboard in the main window.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *main}));
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = window(QStringLiteral("Tavlen Settings"))).has_value(); }, 60s))
        << "Settings did not show";
    std::optional<QRect> settingsFrame;
    EXPECT_TRUE(framedInside(*settings, screen, settingsFrame)) << "Settings " << describe(settingsFrame);
    EXPECT_TRUE(hasIcon(*settings));
    ASSERT_TRUE(mainFrame && settingsFrame);
    const QPoint offset = settingsFrame->center() - mainFrame->center();
    // Within what openbox draws differently around a window of fixed size (no grip at its bottom edge).
    EXPECT_LE(std::abs(offset.x()), 4) << describe(settingsFrame) << " over " << describe(mainFrame);
    EXPECT_LE(std::abs(offset.y()), 4) << describe(settingsFrame) << " over " << describe(mainFrame);

    // The taller AI models pane: its bottom row, with Add model, stays on the screen.
    const int generalHeight = settingsFrame->height();
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+Tab")}));
    EXPECT_TRUE(waitUntil(
        [&] {
            settingsFrame = frameOf(*settings);
            return settingsFrame && settingsFrame->height() > generalHeight && screen.contains(*settingsFrame);
        },
        60s))
        << "Settings on AI models " << describe(settingsFrame);
    terminate();
}

} // namespace
} // namespace tavlen::test
