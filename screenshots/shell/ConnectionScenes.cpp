#include "BrowserConnectionLabel.h"
#include "BrowserConnectionPopover.h"
#include "ExtensionsAddressCopy.h"
#include "Scene.h"
#include "StandInBrowserConnection.h"

#include <QVBoxLayout>

namespace tavlen::screenshots {
namespace {

using test::listedProfile;

// A fixed path rather than one looked up, so the popover is given the same folder on every
// machine.
const QString extensionFolder = QStringLiteral("/usr/local/lib/tavlen/Resources/extension");

// The toolbar label over the popover's content, with the client in one state; the stand-in lives as long as the
// picture.
class ConnectionScene : public QWidget
{
public:
    explicit ConnectionScene(const std::function<void(test::StandInBrowserConnection&)>& arrange,
                             bool chromeInstalled = true,
                             bool addressCopied = false)
    {
        // Has to come first: the label's status is worked out once, below, from the state as it
        // then is, and nothing here updates it afterwards.
        arrange(m_connection);
        if (addressCopied) {
            m_addressCopy.copy();
        }
        auto launcher = std::make_shared<test::StandInChromeLauncher>();
        if (chromeInstalled) {
            launcher->chrome = QStringLiteral("/usr/bin/chromium");
        }
        auto* layout = new QVBoxLayout(this);
        auto* label = new ui::BrowserConnectionLabel;
        label->setStatus(ui::browserConnectionStatus(
            ui::BrowserConnectionFacts::from(m_connection.state(), m_connection.canSelectProfile())));
        layout->addWidget(label);
        auto* popover = new ui::BrowserConnectionPopover(m_connection, launcher, extensionFolder, m_addressCopy);
        // Held at its size hint so that the layout does not stretch it to the scene's width.
        popover->setFixedSize(popover->sizeHint());
        layout->addWidget(popover);
    }

private:
    // Declared before m_addressCopy, which is constructed from it; members are built in this
    // order.
    test::StandInBrowserConnection m_connection;
    ui::ExtensionsAddressCopy m_addressCopy{m_connection};
};

template <class... Arguments> std::function<std::unique_ptr<QWidget>()> connectionScene(Arguments... arguments)
{
    return [=] { return std::make_unique<ConnectionScene>(arguments...); };
}

const SceneRegistrar disconnected{QStringLiteral("shell-connection-disconnected"), connectionScene([](auto&) {})};
const SceneRegistrar noChrome{QStringLiteral("shell-connection-disconnected-no-chrome"),
                              connectionScene([](auto&) {}, false)};
// The copied flag is the third argument, so chromeInstalled has to be spelled out although true is
// its default.
const SceneRegistrar addressCopied{QStringLiteral("shell-connection-address-copied"),
                                   connectionScene([](auto&) {}, true, true)};
const SceneRegistrar connecting{
    QStringLiteral("shell-connection-connecting"),
    connectionScene([](test::StandInBrowserConnection& c) { c.clientState.setSettingUp(true); })};
// Two profiles and no selected one, which sets this apart from the connected scene.
const SceneRegistrar profileNeeded{
    QStringLiteral("shell-connection-profile-needed"), connectionScene([](test::StandInBrowserConnection& c) {
        c.clientState.setProfiles({listedProfile("a81f2c4e-profile", "Personal"), listedProfile("b7", "Work")});
    })};
const SceneRegistrar connected{
    QStringLiteral("shell-connection-connected"), connectionScene([](test::StandInBrowserConnection& c) {
        // Must equal the id of a listed profile; "b7" is the one called Work.
        c.clientState.setSelectedProfileID(std::string("b7"));
        c.clientState.setProfiles({listedProfile("a81f2c4e-profile", "Personal"), listedProfile("b7", "Work", true)});
    })};
// Sets a selection under way and both error texts together, so a single scene covers them.
const SceneRegistrar failing{
    QStringLiteral("shell-connection-errors"), connectionScene([](test::StandInBrowserConnection& c) {
        c.canSelect = false;
        c.clientState.setProfiles({listedProfile("a81f2c4e-profile", "Personal")});
        c.clientState.setSelectingProfile(true);
        c.clientState.setConnectionError(std::string("Chrome's native messaging folder could not be written."));
        c.clientState.setSelectionError(std::string("Could not save the Chrome profile. The disk is full."));
    })};

} // namespace
} // namespace tavlen::screenshots
