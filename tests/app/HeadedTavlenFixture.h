#pragma once

#include "AccessibleApp.h"
#include "OutOfProcessFixture.h"
#include "PrivateBus.h"

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {

// The desktop tavlen runs on: its window manager, its tray, its fonts, and tavlen's arguments.
struct Desktop
{
    QString manager = QStringLiteral("openbox");
    // A panel whose tray embeds its icons' windows (GNOME Flashback's, for one) instead of the D-Bus tray.
    bool embeddingTray = false;
    int fontDpi = 0; // the X default when 0
    QStringList arguments{};
    QString program = builtProgram(); // a bundle's tavlen
};

// The screen edge a panel lies along.
enum class ScreenEdge
{
    top,
    bottom,
};

// The real tavlen on a 1366×768 screen managed by a window manager of Debian's (openbox unless told), its windows read
// as the desktop sees them.
class HeadedTavlenFixture : public OutOfProcessFixture
{
protected:
    ~HeadedTavlenFixture() override;

    // Ends a process the test started: asked first, killed when it does not end.
    static void end(QProcess& process);

    // The session's accessibility bus, which Qt's bridge joins (as it does where a screen reader runs).
    void startAccessibilityBus();

    void startOnSmallScreen(const Desktop& desktop = {});

    // Tavlen on the accessibility bus and on the small screen between a 24 px panel at its top and one at its bottom.
    void startBetweenTwoPanels(const Desktop& desktop);

    // Numbers of an X property, as xprop prints them; empty when the property is not set.
    std::vector<int> numbers(const QStringList& arguments);

    // The screen's area that windows may take.
    QRect workArea();

    // The shown window of that title.
    std::optional<QString> window(const QString& title);

    void key(const QString& keys);

    // Clicks the middle of an object of a window with the pointer, as a user does: Qt's extents are in its scaled
    // pixels, the pointer in the screen's. window: the X window's id; windowNode: that window on the bus.
    void clickOn(AccessibleApp& app, const QString& window, const AccessibleApp::Node& windowNode, const QString& path);

    // A panel along the screen's edge, reserving its height there as a dock does (beside a panel already along
    // another edge); waits for the manager's work area.
    void addPanel(QProcess& panelProcess, ScreenEdge edge, int height);

    // A shown window without its frame, on the screen.
    std::optional<QRect> clientOf(const QString& id);

    // A window with the frame the window manager draws around it, on the screen; none before it has framed it.
    std::optional<QRect> frameOf(const QString& id);

    // Waits until the window's frame lies wholly in the area; false (with the last frame seen) when it never does.
    bool framedInside(const QString& id, const QRect& area, std::optional<QRect>& frame);

    // Waits until the window's frame lies wholly in the area and reads the same again once tavlen's event loop has
    // answered, so that a frame that only passes through the area, before tavlen has handled the move and the manager
    // what tavlen then asked, does not count. False (with the last frame seen) when it never does.
    bool frameSettlesInside(const QString& id, const QRect& area, std::optional<QRect>& frame);

    // The least (or largest) size a window asks for, as WM_NORMAL_HINTS says; none when it asks for none.
    std::optional<QSize> sizeHint(const QString& id, const char* which);

    static std::string describe(const std::optional<QRect>& frame);

    // A monitor of this name, made from the keyboard in the active main window; waits until the New monitor sheet has
    // come and gone.
    void createMonitor(const QString& name);

    // Settings' next pane, chosen from the keyboard as a user would; the first shows as Settings opens.
    void chooseSettingsPane(const QString& pane);

    // The settings pane last chosen, as kept in the user defaults.
    QString chosenSettingsPane();

    // Presses Settings' Add model as a screen reader presses it: once enabled, as it is not while the configured
    // models load, and only once, as each press starts Qt's animated click again.
    void pressAddModel(AccessibleApp& app);

    std::unique_ptr<PrivateBus> m_bareBus;
    QProcess m_accessibilityBus;
    QProcess m_topPanel;
    QProcess m_bottomPanel;
};

} // namespace tavlen::test
