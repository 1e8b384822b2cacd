/*
 * Drives the toolbar's Chrome connection button and the popover it opens with mouse clicks, key
 * presses and Qt's accessibility interfaces, then checks what a user or a screen reader would
 * meet. A test sets the connection's state by hand, or in one case runs a live client with fake
 * extensions, and then builds the button in a shown window. State set before the window is built
 * tests the first display; state set later tests that button and popover follow. Closing hides the
 * popover before its object goes, so tests that need a fresh one wait for the pointer to become
 * null. The clipboard outlives each window, so tests that judge its text put something on it
 * first.
 */
#include "BrowserConnectionButton.h"

#include "AccessibleFields.h"
#include "BoundedWait.h"
#include "BrowserClientHarness.h"
#include "BrowserConnectionControls.h"
#include "BrowserConnectionLabel.h"
#include "BrowserConnectionPopover.h"
#include "ExtensionsAddressCopy.h"
#include "FrameSides.h"
#include "GuidanceLabel.h"
#include "KitPopup.h"
#include "NativeGeometry.h"
#include "OffscreenScreenRun.h"
#include "PathLineBreaks.h"
#include "ShellText.h"
#include "StandInBrowserConnection.h"
#include "TavlenButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlen::ui {
namespace {

using test::listedProfile;
using test::waitUntil;

// Handed to every button built here, and expected back in the guidance and in the launcher's list
// of shown folders. It must stay above pasteGuidance, whose initialiser reads it: globals of one
// source file are initialised from top to bottom.
const QString folder = QStringLiteral("/opt/tavlen/lib/tavlen/Resources/extension");

// The button in a shown window, as the toolbar holds it.
struct ButtonInWindow
{
    // The connection is taken by reference, so a test declares it before this object and it is
    // destroyed after it. The launcher is shared, so a test can set it up beforehand and read what
    // it recorded after a click.
    explicit ButtonInWindow(
        BrowserConnection& connection,
        std::shared_ptr<test::StandInChromeLauncher> chrome = std::make_shared<test::StandInChromeLauncher>())
        : launcher(std::move(chrome))
        , button(new BrowserConnectionButton(connection, launcher, folder))
    {
        auto* layout = new QVBoxLayout(&window);
        // The layout gives the button to the window as its child, so the window deletes it.
        layout->addWidget(button);
        window.resize(300, 80);
        window.show();
        // Simulated clicks need a window that is on screen. A constructor cannot use ASSERT, which
        // returns from the function, so a failure is only recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Opens the popover as a user would. Nothing is waited for between the click and the checks,
    // so the popover has to be up when the click returns. The controls belong to this showing: the
    // reference must not be used after the popover has closed.
    BrowserConnectionControls& open()
    {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->showsConnection());
        EXPECT_TRUE(button->popup().isVisible());
        return button->popover()->controls();
    }

    // Searches the current popover at each call, at any depth, and gives null when nothing has the
    // name. It needs an open popover. Look a row up again after a state change, since rows are
    // rebuilt and an earlier pointer may be to a replaced one.
    template <class T> T* find(const QString& name) { return button->popover()->findChild<T*>(name); }

    // False both for a widget that does not exist and for one that is hidden, so a test need not
    // know which way the popover leaves a control out.
    bool shown(const QString& name)
    {
        auto* widget = find<QWidget>(name);
        return widget && widget->isVisible();
    }

    // The text as written, without the marks that say where its lines may break.
    QString text(const QString& name) { return withoutBreakMarks(find<QLabel>(name)->text()); }

    std::shared_ptr<test::StandInChromeLauncher> launcher;
    QWidget window;
    BrowserConnectionButton* button;
};

// Every text of an element and of all below it, as a screen reader walking the window's tree meets them.
void collectTexts(QAccessibleInterface* element, QStringList& texts)
{
    // An element is listed before its children, empty texts are left out and repeated ones are
    // kept, so that a caller can count how often a text would be read.
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
        if (const QString text = element->text(kind); !text.isEmpty()) {
            texts.append(text);
        }
    }
    for (int index = 0; index < element->childCount(); ++index) {
        if (QAccessibleInterface* child = element->child(index)) {
            collectTexts(child, texts);
        }
    }
}

// The button is one element: its status is read once, as its value, and the label inside it that shows the same
// status is not in the tree.
TEST(BrowserConnectionButtonTest, theStatusIsReadOnceAsTheButtonsValue)
{
    test::StandInBrowserConnection connection;
    ButtonInWindow view(connection);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(view.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->childCount(), 0);
    // childAt takes screen coordinates, hence mapToGlobal. The label lies inside the button, and a
    // null answer at the centre means that pointing there finds the button itself and no element
    // within it.
    EXPECT_EQ(button->childAt(view.button->mapToGlobal(view.button->rect().center()).x(),
                              view.button->mapToGlobal(view.button->rect().center()).y()),
              nullptr);

    QStringList texts;
    collectTexts(QAccessible::queryAccessibleInterface(&view.window), texts);
    // count compares whole strings, so a label reading "Chrome: Disconnected" would not raise it.
    // The next check looks for that longer text by itself.
    EXPECT_EQ(texts.count(QStringLiteral("Disconnected")), 1) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Chrome: Disconnected"))) << texts.join(u'|').toStdString();
}

TEST(BrowserConnectionButtonTest, NothingConnectedOffersTheExtensionAndEscapeCloses)
{
    test::StandInBrowserConnection connection;
    ButtonInWindow view(connection);
    EXPECT_EQ(view.button->label().text(), QStringLiteral("Chrome: Disconnected"));
    EXPECT_EQ(view.button->label().symbolName(), QStringLiteral("exclamationmark.circle.fill"));
    EXPECT_EQ(view.button->toolTip(), QStringLiteral("Waiting for Chrome...\nClick to manage the Chrome connection."));
    EXPECT_EQ(view.button->accessibleName(), QStringLiteral("Chrome connection"));
    // The same interface is asked before and after the popover opens, so its state has to be
    // worked out at each call: collapsed here, expanded once the popover shows.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Chrome connection"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Show Chrome connection controls"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Disconnected"));
    EXPECT_TRUE(accessible->state().collapsed);

    view.open();
    EXPECT_TRUE(accessible->state().expanded);
    EXPECT_EQ(view.button->popup().width() - 2, 480);
    EXPECT_EQ(view.text(QStringLiteral("chrome-connection-title")), QStringLiteral("Waiting for Chrome..."));
    EXPECT_EQ(view.find<QLabel>(QStringLiteral("chrome-connection-title-symbol"))->accessibleName(),
              QStringLiteral("globe"));
    EXPECT_TRUE(view.text(QStringLiteral("chrome-connection-guidance")).contains(folder));
    EXPECT_TRUE(view.shown(QStringLiteral("chrome-connection-install")));
    // The launcher was given no Chrome by this test, so the guidance starts with installing Chrome
    // itself and not with opening it.
    EXPECT_TRUE(
        view.text(QStringLiteral("chrome-connection-guidance")).startsWith(QStringLiteral("Install Google Chrome")))
        << "no Chrome program in the test's path";
    EXPECT_FALSE(view.shown(QStringLiteral("chrome-connection-progress")));

    // Escape hides the popup and resets showsConnection before the key press returns. Only the
    // popover object goes later, in the event loop, which is why the null pointer is waited for
    // and the other two are not.
    QTest::keyClick(view.button->popover(), Qt::Key_Escape);
    EXPECT_FALSE(view.button->popup().isVisible());
    EXPECT_FALSE(view.button->showsConnection());
    ASSERT_TRUE(waitUntil([&] { return view.button->popover() == nullptr; }));
    // A second showing builds a new popover, which must come up without a link error.
    view.open();
    EXPECT_FALSE(view.shown(QStringLiteral("chrome-connection-link-error")));
}

// Compares the complete set of visible texts and buttons with the expected one, so an instruction
// or button too many fails as surely as a missing one.
TEST(BrowserConnectionButtonTest, EachStateShowsOneInstructionAndOnlyTheButtonsItNames)
{
    const QString title = QStringLiteral("chrome-connection-title");

    struct Row
    {
        const char* name;
        bool settingUp;
        bool chromeInstalled;
        std::vector<BrowserProfile> profiles;
        std::optional<std::string> selected;
        // The order is free except for the first entry, which has to be the title: it is compared
        // with the title label by itself at the end.
        QStringList texts;
        QStringList buttons;
    };

    // Between them the rows vary setting up, Chrome being installed, a listed profile and a
    // selected one. While setting up no button is offered, even with Chrome installed. A profile
    // with the ID 11111111-aaaa is listed as 11111111 beside its name.
    const Row rows[] = {
        {"connecting",
         true,
         true,
         {},
         std::nullopt,
         {QStringLiteral("Preparing the Chrome connection\u2026"),
          QStringLiteral("Open Chrome. If needed, install the Tavlen extension in the profile you want to use. When "
                         "it appears here, choose Use this profile.")},
         {}},
        {"nothing connected",
         false,
         true,
         {},
         std::nullopt,
         {QStringLiteral("Waiting for Chrome..."),
          QStringLiteral("Open Chrome. If needed, install the Tavlen extension in the profile you want to use: "
                         "choose Install Chrome extension to copy the address chrome://extensions, paste it into "
                         "Chrome's address bar and press Enter, turn on Developer mode, choose Load unpacked and "
                         "select the folder %1. When it appears here, choose Use this profile.")
              .arg(folder)},
         {QStringLiteral("Install Chrome extension")}},
        {"no Chrome",
         false,
         false,
         {},
         std::nullopt,
         {QStringLiteral("Waiting for Chrome..."),
          QStringLiteral("Install Google Chrome, then open chrome://extensions in the profile you want to use, turn "
                         "on Developer mode, choose Load unpacked and select the folder %1. When it appears here, "
                         "choose Use this profile. Until Chrome is installed, Install Chrome extension opens only "
                         "the extension folder.")
              .arg(folder)},
         {QStringLiteral("Install Chrome extension")}},
        {"a profile to choose",
         false,
         true,
         {listedProfile("11111111-aaaa", "Work")},
         std::nullopt,
         {QStringLiteral("Select a Chrome profile to continue."),
          QStringLiteral("Work"),
          QStringLiteral("11111111"),
          QStringLiteral("Choose Use this profile for the Chrome profile you want Tavlen to use. Sign into websites "
                         "directly in that profile.")},
         {QStringLiteral("Use this profile")}},
        {"connected",
         false,
         true,
         {listedProfile("11111111-aaaa", "Work", true)},
         std::string("11111111-aaaa"),
         {QStringLiteral("Connected to Chrome"),
          QStringLiteral("Work"),
          QStringLiteral("11111111"),
          QStringLiteral("Selected"),
          QStringLiteral("Keep Chrome open. Sign into websites directly in the selected profile.")},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::StandInBrowserConnection connection;
        // All state is set before the button exists, so each row tests what is shown from the
        // start and not how an open popover changes.
        connection.clientState.setSettingUp(row.settingUp);
        connection.clientState.setProfiles(row.profiles);
        connection.clientState.setSelectedProfileID(row.selected);
        auto launcher = std::make_shared<test::StandInChromeLauncher>();
        // Otherwise the launcher keeps the value it was made with, which the row "no Chrome"
        // relies on.
        if (row.chromeInstalled) {
            launcher->chrome = QStringLiteral("/usr/bin/chromium");
        }
        ButtonInWindow view(connection, launcher);
        BrowserConnectionControls& controls = view.open();
        QStringList texts;
        // isVisibleTo asks whether a label would show if the controls did, so the answer does not
        // hang on the window itself. Labels without text, such as one holding just a symbol, are
        // passed over.
        for (const QLabel* label : controls.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&controls) && !label->text().isEmpty()) {
                texts << withoutBreakMarks(label->text());
            }
        }
        QStringList buttons;
        for (const QAbstractButton* button : controls.findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(&controls)) {
                buttons << button->text();
            }
        }
        // Sorted copies are compared, because the order in which findChildren meets the widgets is
        // no part of the promise. The row itself stays unsorted, since its first text is still
        // needed as the title.
        QStringList expectedTexts = row.texts;
        QStringList expectedButtons = row.buttons;
        // Sorting keeps duplicates, so a text shown twice still makes the comparison fail.
        for (QStringList* list : {&texts, &buttons, &expectedTexts, &expectedButtons}) {
            list->sort();
        }
        // Joined into one string, a failure prints both whole lists side by side.
        EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(), expectedTexts.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(buttons.join(QLatin1Char('|')).toStdString(), expectedButtons.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(view.text(title), row.texts.front());
    }
}

// A screen reader walking the application's tree with the popover open finds every control of the popover, each with
// its role and its name: Qt leaves a popup window out of the application's children.
TEST(BrowserConnectionButtonTest, theOpenPopoversControlsAreReachedFromTheApplication)
{
    const struct
    {
        const char* name;
        std::vector<BrowserProfile> profiles;
        QString control;
    } rows[] = {
        {"nothing connected", {}, QStringLiteral("Install Chrome extension")},
        {"a profile to choose", {listedProfile("11111111-aaaa", "Work")}, QStringLiteral("Use this profile")},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::StandInBrowserConnection connection;
        connection.clientState.setProfiles(row.profiles);
        auto launcher = std::make_shared<test::StandInChromeLauncher>();
        launcher->chrome = QStringLiteral("/usr/bin/chromium");
        ButtonInWindow view(connection, launcher);
        view.open();
        // The walk starts from the application and looks for the popup's controls, so the popover
        // has to be open by now.
        const test::AccessibleFields found = test::accessibleFieldsOf(view.button->popup());
        // ADD_FAILURE does not end the test: every fault is reported and the search for the named
        // control still runs.
        for (const std::string& fault : found.faults) {
            ADD_FAILURE() << fault;
        }
        const std::vector<QString> names = found.names();
        EXPECT_NE(std::find(names.begin(), names.end(), row.control), names.end())
            << "no control named \"" << row.control.toStdString() << "\" is reached";
    }
}

// Takes one open popover through a client's life: connecting, two profiles to choose from, choices
// refused, and connected with an error. The popover is opened once and never reopened, so each
// change has to reach the widgets already on screen.
TEST(BrowserConnectionButtonTest, FollowsTheClientWhileOpen)
{
    test::StandInBrowserConnection connection;
    auto& state = connection.clientState;
    state.setSettingUp(true);
    ButtonInWindow view(connection);
    EXPECT_EQ(view.button->label().text(), QStringLiteral("Chrome: Connecting\u2026"));
    EXPECT_TRUE(view.button->label().symbolName().isEmpty());
    const auto* labelText = view.button->label().findChild<QWidget*>(QStringLiteral("chrome-connection-text"));
    ASSERT_NE(labelText, nullptr);
    // Taken while the spinner stands before the text, to be compared once a symbol has replaced
    // it.
    const int connectingTextX = labelText->x();
    view.open();
    EXPECT_TRUE(view.shown(QStringLiteral("chrome-connection-progress")));
    // The progress has a line of its own under the title, where the title's symbol starts.
    const auto* progress = view.find<QWidget>(QStringLiteral("chrome-connection-progress"));
    const auto* titleSymbol = view.find<QWidget>(QStringLiteral("chrome-connection-title-symbol"));
    // Positions are settled by the layout in the event loop, so this one is waited for; whether
    // the progress shows at all can be asked right away.
    EXPECT_TRUE(waitUntil([&] {
        return progress->y() > view.find<QWidget>(QStringLiteral("chrome-connection-title"))->geometry().bottom();
    }));
    EXPECT_EQ(progress->x(), titleSymbol->x());
    EXPECT_FALSE(view.shown(QStringLiteral("chrome-connection-install")));
    EXPECT_FALSE(view.text(QStringLiteral("chrome-connection-guidance")).contains(QStringLiteral("Install")));

    state.setProfiles({listedProfile("11111111-aaaa", "Work"), listedProfile("2222", "Home")});
    state.setSettingUp(false);
    // Read straight after the setters with no turn of the event loop between, so the button's
    // label has to follow the state at once.
    EXPECT_EQ(view.button->label().text(), QStringLiteral("Chrome: Select profile"));
    EXPECT_EQ(view.button->label().symbolName(), QStringLiteral("person.crop.circle.badge.questionmark"));
    // The symbol takes the spinner's place: the status text does not move.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(labelText->x(), connectingTextX);
    auto* work = view.find<QWidget>(QStringLiteral("chrome-profile-11111111-aaaa"));
    ASSERT_NE(work, nullptr);
    // Only direct children count, so a label nested deeper, for example inside one of the row's
    // other widgets, does not satisfy this.
    EXPECT_NE(work->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    auto* use = work->findChild<TavlenButton*>(QStringLiteral("chrome-profile-use"));
    ASSERT_NE(use, nullptr);
    EXPECT_TRUE(use->isEnabled());
    // The popover grows to its new rows on the next turn of the event loop; a click lands once the button shows.
    EXPECT_TRUE(waitUntil([&] { return use->visibleRegion().contains(use->rect().center()); }));
    QTest::mouseClick(use, Qt::LeftButton);
    // The whole list is compared: one click makes exactly one choice, and it carries the full ID,
    // not the shortened one on display.
    EXPECT_EQ(connection.chosen, std::vector<std::string>{"11111111-aaaa"});

    // A client that refuses choices disables every row's button.
    connection.canSelect = false;
    // canSelect is changed before this, so the rows rebuilt for this change already find choices
    // refused.
    state.setSelectingProfile(true);
    // The rebuilt rows show once the event loop has run; the rows they replace are hidden at once.
    const auto shownUseButtons = [&] {
        QList<TavlenButton*> shown;
        for (auto* button : view.button->popover()->findChildren<TavlenButton*>(QStringLiteral("chrome-profile-use"))) {
            if (button->isVisible()) {
                shown.append(button);
            }
        }
        return shown;
    };
    // Two profiles are listed and none is selected, so two buttons must show. Asking for visible
    // ones leaves out the hidden buttons of the replaced rows, which findChildren can still
    // return.
    ASSERT_TRUE(waitUntil([&] { return shownUseButtons().size() == 2; }));
    const QList<TavlenButton*> useButtons = shownUseButtons();
    ASSERT_EQ(useButtons.size(), 2);
    for (auto* button : useButtons) {
        EXPECT_FALSE(button->isEnabled());
    }

    state.setSelectedProfileID("2222");
    state.setSelectingProfile(false);
    state.setOperationError("The page did not load.\nChrome stopped answering.");
    EXPECT_EQ(view.button->label().text(), QStringLiteral("Chrome: Connected"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.button)->text(QAccessible::Value),
              QStringLiteral("Connected"));
    // Three breaks make four lines: two for the error, which has a break of its own, besides the
    // two that a tooltip has when nothing is connected.
    EXPECT_EQ(view.button->toolTip().count(QLatin1Char('\n')), 3);
    EXPECT_EQ(view.text(QStringLiteral("chrome-connection-title")), QStringLiteral("Connected to Chrome"));
    EXPECT_EQ(view.text(QStringLiteral("chrome-connection-error")),
              QStringLiteral("The page did not load.\nChrome stopped answering."));
    // The error stands beside the guidance and does not replace it.
    EXPECT_EQ(view.text(QStringLiteral("chrome-connection-guidance")),
              QStringLiteral("Keep Chrome open. Sign into websites directly in the selected profile."));
}

TEST(BrowserConnectionButtonTest, ChromeIsLookedUpOncePerShowingAndOneClientStepMovesThePopoverOnce)
{
    test::StandInBrowserConnection connection;
    auto& state = connection.clientState;
    state.setProfiles({listedProfile("11111111-aaaa", "Work", true)});
    state.setSelectedProfileID(std::string("11111111-aaaa"));
    ButtonInWindow view(connection);
    BrowserConnectionControls& controls = view.open();
    // Opening the popover is what looks Chrome up. The count must still be 1 after all the state
    // changes below, so refreshing the display must not look again.
    EXPECT_EQ(view.launcher->chromeLookups, 1);
    QSignalSpy changed(&controls, &BrowserConnectionControls::contentChanged);
    // Opening may leave changes of its own waiting in the event loop. They are let through and
    // cleared, so that what is counted from here on comes from the setters below.
    QCoreApplication::processEvents();
    changed.clear();
    const int shownHeight = view.button->popup().height();

    // A check passes through states the popover does not show.
    state.setWorking(true);
    state.setExecutionID(std::string("execution"));
    state.setCheckingStatus(true);
    state.setWorking(false);
    // The signal is sent from the event loop, so a count of 0 means something only after the loop
    // has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);

    // One step that changes several things shown: each shows at once, and the popover follows once.
    state.setSelectingProfile(true);
    state.setSelectedProfileID(std::nullopt);
    state.setOperationError(std::string("The page did not load.\nChrome stopped answering."));
    // No event has run since the three setters: the texts are already new while the signal is
    // still to come. That split is what lets one step with several changes resize the popover
    // once.
    EXPECT_EQ(view.text(QStringLiteral("chrome-connection-title")),
              QStringLiteral("Select a Chrome profile to continue."));
    EXPECT_EQ(view.find<QLabel>(QStringLiteral("chrome-connection-title-symbol"))->accessibleName(),
              QStringLiteral("globe"));
    EXPECT_TRUE(view.shown(QStringLiteral("chrome-connection-progress")));
    EXPECT_TRUE(view.shown(QStringLiteral("chrome-connection-error")));
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    // The wait ends at the first signal. This further turn gives a second one the chance to
    // arrive, so that three setters sending more than one signal would be caught by the next
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GT(view.button->popup().height(), shownHeight) << "the popover grew to the error";
    EXPECT_EQ(view.launcher->chromeLookups, 1);

    view.button->setShowsConnection(false);
    // Opening again has to build a new popover for the second lookup to take place, so the old one
    // must be gone first.
    ASSERT_TRUE(waitUntil([&] { return view.button->popover() == nullptr; }));
    view.open();
    EXPECT_EQ(view.launcher->chromeLookups, 2) << "looked up again for the next showing";
}

// Chrome opens no chrome:// address handed to it by another program: the click opens Chrome and puts the address on
// the clipboard, and the popover says where to paste it, never that the page opened.
TEST(BrowserConnectionButtonTest, InstallingOpensChromeCopiesTheExtensionsAddressAndShowsTheFolder)
{
    struct Row
    {
        const char* name;
        // No value stands for a machine without Chrome.
        std::optional<QString> chrome;
        // The outcome the launcher reports. It is not read for the row without Chrome, where
        // nothing is started.
        bool opens;
        QString error;
        // Expected after the click. For the row without Chrome it is the same text as before it,
        // since nothing was copied.
        QString guidance;
        QString clipboard;
    };

    const QString users = QStringLiteral("what the user had copied");
    const QString paste =
        QStringLiteral("The address chrome://extensions was copied. In Chrome, in the profile you want to use, paste "
                       "it into the address bar and press Enter, turn on Developer mode, choose Load unpacked and "
                       "select the folder %1. When the extension appears here, choose Use this profile.")
            .arg(folder);
    // Without Chrome nothing can open its extensions page: the folder opens, the popover says what to do and the
    // user's clipboard is left alone.
    const Row rows[] = {
        {"Chrome opens", QStringLiteral("/usr/bin/chromium"), true, {}, paste, QStringLiteral("chrome://extensions")},
        {"Chrome fails",
         QStringLiteral("/usr/bin/google-chrome"),
         false,
         QStringLiteral("Could not open Google Chrome. Open Chrome and visit chrome://extensions."),
         paste,
         QStringLiteral("chrome://extensions")},
        {"no Chrome",
         std::nullopt,
         false,
         QStringLiteral("Google Chrome is not installed, so its extensions page could not open. Install Google "
                        "Chrome, open chrome://extensions in it and load the extension folder that opened."),
         QStringLiteral("Install Google Chrome, then open chrome://extensions in the profile you want to use, turn "
                        "on Developer mode, choose Load unpacked and select the folder %1. When it appears here, "
                        "choose Use this profile. Until Chrome is installed, Install Chrome extension opens only "
                        "the extension folder.")
             .arg(folder),
         users},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set afresh for each row: the one before leaves the extensions address behind, which
        // would pass for this row's own copy or hide that the user's text was overwritten.
        QGuiApplication::clipboard()->setText(users);
        test::StandInBrowserConnection connection;
        auto launcher = std::make_shared<test::StandInChromeLauncher>();
        launcher->chrome = row.chrome;
        // Makes the launcher hold back its answer until resume is called, so that the test can
        // look at the time between the click and Chrome's start.
        launcher->chromeOutcome.emplace();
        ButtonInWindow view(connection, launcher);
        view.open();
        auto* install = view.find<TavlenButton>(QStringLiteral("chrome-connection-install"));
        const QString guidance = QStringLiteral("chrome-connection-guidance");
        // Kept to prove below that the click really changed the guidance and that the expected
        // text was not there from the start.
        const QString standing = view.text(guidance);
        QTest::mouseClick(install, Qt::LeftButton);
        if (row.chrome) {
            // Disabled until Chrome has started or failed to; the address is on the clipboard before Chrome shows.
            EXPECT_FALSE(install->isEnabled());
            EXPECT_EQ(view.text(guidance).toStdString(), row.guidance.toStdString());
            EXPECT_NE(row.guidance, standing);
            EXPECT_EQ(launcher->openedChrome, std::vector<QString>{*row.chrome});
            // Only now does the launcher answer, with success or failure as the row says. The
            // install button comes back in both cases.
            launcher->chromeOutcome->resume(row.opens);
        } else {
            EXPECT_TRUE(launcher->openedChrome.empty());
        }
        ASSERT_TRUE(waitUntil([&] { return install->isEnabled(); }));
        // The folder is shown once per click in each row, whether Chrome opened, failed or is not
        // there.
        EXPECT_EQ(launcher->shownFolders, std::vector<QString>{folder});
        EXPECT_EQ(view.shown(QStringLiteral("chrome-connection-link-error")), !row.error.isEmpty());
        // The error label is read even when hidden: after a success it must hold no text, not
        // merely be out of sight.
        EXPECT_EQ(view.text(QStringLiteral("chrome-connection-link-error")).toStdString(), row.error.toStdString());
        EXPECT_EQ(view.text(guidance).toStdString(), row.guidance.toStdString());
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), row.clipboard.toStdString());
        // The popover grows to the new sentence: all of it shows.
        auto* label = view.find<QLabel>(guidance);
        EXPECT_TRUE(waitUntil([&] { return label->visibleRegion() == QRegion(label->rect()); }))
            << "guidance shows " << label->visibleRegion().boundingRect().height() << " of " << label->height()
            << " px";
    }
}

// Runs the popover against a real client, where a choice is answered later and not at once as by a
// hand-set state.
TEST(BrowserConnectionButtonTest, ChoosingAProfileOfALiveClient)
{
    test::BrowserClientHarness harness;
    harness.start();
    // Both are declared before the connections that answer through their responders. Locals are
    // destroyed in reverse order, so the connections go first.
    test::FakeExtension work;
    test::FakeExtension home;
    auto workChrome = harness.connect("work-profile-1", "Work");
    workChrome->setResponder(work.responder());
    auto homeChrome = harness.connect("home-profile-2", "Home");
    homeChrome->setResponder(home.responder());
    ClientBrowserConnection connection(harness.client());
    ButtonInWindow view(connection);
    // With two profiles connected none is taken by itself; the user has to choose.
    EXPECT_EQ(view.button->label().text(), QStringLiteral("Chrome: Select profile"));
    view.open();

    auto* row = view.find<QWidget>(QStringLiteral("chrome-profile-home-profile-2"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->findChild<TavlenButton*>(QStringLiteral("chrome-profile-use")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        // The row is looked up again at each try, since the answer may replace it. The mark of the
        // selected profile appears only once the client has taken the choice.
        auto* chosen = view.find<QWidget>(QStringLiteral("chrome-profile-home-profile-2"));
        return chosen && chosen->isVisible() && chosen->findChild<QWidget*>(QStringLiteral("chrome-profile-selected"));
    }));
    EXPECT_EQ(harness.state().selectedProfileID(), "home-profile-2");
    EXPECT_EQ(view.button->label().text(), QStringLiteral("Chrome: Connected"));
    auto* other = view.find<QWidget>(QStringLiteral("chrome-profile-work-profile-1"));
    ASSERT_NE(other, nullptr);
    // The other profile keeps its button, so the user can still switch.
    EXPECT_NE(other->findChild<TavlenButton*>(QStringLiteral("chrome-profile-use")), nullptr);
}

// The guidance after a copy, shared by the tests below. It is built from folder when the program
// starts and so has to come after it in the file.
const QString pasteGuidance =
    QStringLiteral("The address chrome://extensions was copied. In Chrome, in the profile you want to use, paste it "
                   "into the address bar and press Enter, turn on Developer mode, choose Load unpacked and select the "
                   "folder %1. When the extension appears here, choose Use this profile.")
        .arg(folder);

// Chrome takes the focus as it opens, which closes the popover: opened again, the popover still says the address
// was copied and where to paste it, until the clipboard holds something else or the extension connects.
TEST(BrowserConnectionButtonTest, theCopiedAddressIsStillTheStepWhenThePopoverOpensAgain)
{
    const QString guidance = QStringLiteral("chrome-connection-guidance");
    test::StandInBrowserConnection connection;
    auto launcher = std::make_shared<test::StandInChromeLauncher>();
    launcher->chrome = QStringLiteral("/usr/bin/chromium");
    ButtonInWindow view(connection, launcher);
    // One full round: open, note the guidance before the click, install, then close as Chrome
    // taking the focus would. It returns the text from before the click. ASSERT cannot be used
    // here, because it returns without a value from a lambda that returns a string.
    const auto install = [&] {
        view.open();
        const QString standing = view.text(guidance);
        auto* button = view.find<TavlenButton>(QStringLiteral("chrome-connection-install"));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return button->isEnabled(); }));
        view.button->setShowsConnection(false);
        EXPECT_TRUE(waitUntil([&] { return view.button->popover() == nullptr; }));
        return standing;
    };
    // Leaves the popover open, so whoever calls it has to close it before the next round.
    const auto reopened = [&] {
        view.open();
        return view.text(guidance).toStdString();
    };
    // This first result is the reference for the whole test. Later rounds ignore theirs.
    const QString standing = install();
    EXPECT_EQ(reopened(), pasteGuidance.toStdString());
    view.button->setShowsConnection(false);

    // The user copies something else while the popover is closed.
    QGuiApplication::clipboard()->setText(QStringLiteral("a password"));
    EXPECT_EQ(reopened(), standing.toStdString());

    // And while it is open: it changes at once.
    view.button->setShowsConnection(false);
    ASSERT_TRUE(waitUntil([&] { return view.button->popover() == nullptr; }));
    install();
    view.open();
    // Differs from the copied address by just its last slash. It counts as something else all the
    // same, so the clipboard is compared for the exact text.
    QGuiApplication::clipboard()->setText(QStringLiteral("chrome://extensions/"));
    EXPECT_EQ(view.text(guidance).toStdString(), standing.toStdString());

    // The extension connects and later goes (Chrome closed): the popover no longer speaks of a copy.
    view.button->setShowsConnection(false);
    ASSERT_TRUE(waitUntil([&] { return view.button->popover() == nullptr; }));
    install();
    // The profile comes and goes while the popover is closed, so the copy must be forgotten by
    // something that outlives a single showing.
    connection.clientState.setProfiles({listedProfile("11111111-aaaa", "Work")});
    connection.clientState.setProfiles({});
    // The address is still on the clipboard, which shows that the earlier guidance returns because
    // a profile connected and not because the clipboard changed.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("chrome://extensions"));
    EXPECT_EQ(reopened(), standing.toStdString());
}

// Every start of a running Chrome opens another window of its: once Chrome was opened for the address still on the
// clipboard, a click while it runs opens none, and the popover says the same. A Chrome the user has closed opens again.
TEST(BrowserConnectionButtonTest, aFurtherClickWhileChromeRunsOpensNoOtherWindow)
{
    struct Row
    {
        const char* name;
        bool running;
        // What was started after two clicks: one entry if Chrome kept running, two if it was
        // closed in between.
        std::vector<QString> opened;
    };

    const QString chrome = QStringLiteral("/usr/bin/google-chrome");
    const Row rows[] = {
        {"Chrome runs", true, {chrome}},
        {"Chrome was closed", false, {chrome, chrome}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::StandInBrowserConnection connection;
        auto launcher = std::make_shared<test::StandInChromeLauncher>();
        launcher->chrome = chrome;
        launcher->chromeRunning = row.running;
        ButtonInWindow view(connection, launcher);
        view.open();
        auto* install = view.find<TavlenButton>(QStringLiteral("chrome-connection-install"));
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(install, Qt::LeftButton);
            // The button is disabled while a click is being handled. Without this wait the second
            // click could land on a disabled button and do nothing, and the row "Chrome runs"
            // would pass for the wrong reason.
            ASSERT_TRUE(waitUntil([&] { return install->isEnabled(); }));
        }
        EXPECT_EQ(launcher->openedChrome, row.opened);
        // The folder is shown for both clicks, even when the second one starts no Chrome.
        EXPECT_EQ(launcher->shownFolders, (std::vector<QString>{folder, folder}));
        EXPECT_FALSE(view.shown(QStringLiteral("chrome-connection-link-error")));
        EXPECT_EQ(view.text(QStringLiteral("chrome-connection-guidance")).toStdString(), pasteGuidance.toStdString());
    }
}

// Where the guidance's lines break at every width from a narrow one to the popover's: within the folder only before
// an inner "/", never in the address; what is copied of it is the text as written.
TEST(BrowserConnectionButtonTest, theFolderBreaksOnlyBeforeASlashAndCopiesAsWritten)
{
    // The space in "some one" and the hyphen in "build-test" are places where ordinary word wrap
    // may break a line. Neither may be used here.
    const QString path = QStringLiteral("/home/some one/projects/tavlen/build-test/Tavlen/Resources/extension");
    GuidanceLabel label;
    label.setGuidance(shell_text::pasteExtensionsAddressGuidance(path), path, shell_text::extensionsAddress);
    const QString shown = label.text();
    // The rest of the test finds positions in the sentence as written, which works only if the
    // label's text differs from it by nothing but the break marks.
    ASSERT_EQ(withoutBreakMarks(shown), label.guidance());
    const qsizetype pathStart = label.guidance().indexOf(path);
    const qsizetype addressStart = label.guidance().indexOf(shell_text::extensionsAddress);
    int wrappedPaths = 0;
    // 121 widths, from 120 to 480 in steps of 3, so that line ends fall at many different places
    // of the folder and the address.
    for (int width = 120; width <= 480; width += 3) {
        SCOPED_TRACE(width);
        // The label's own layout: its font, word wrap at its width.
        QTextLayout layout(shown, label.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line needs its width before the next is created, since the width decides where
            // the next one starts.
            line.setLineWidth(width);
            // The layout counts positions in the text with marks, so the line is cut from that
            // text first and the marks are taken out afterwards.
            lines << withoutBreakMarks(shown.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        qsizetype at = 0;
        int pathLines = 0;
        for (const QString& line : lines) {
            // The space at which a line wraps belongs to the end of that line. Trimmed, the line
            // starts and ends at its first and last visible characters.
            const QString trimmed = line.trimmed();
            // Where this line starts in the sentence as written.
            at = label.guidance().indexOf(trimmed, at);
            ASSERT_GE(at, 0) << trimmed.toStdString();
            const qsizetype end = at + trimmed.size();
            // A line that starts exactly at the folder's first character did not break it, hence
            // the strict comparison. A line starting with "one/projects" lies inside the folder
            // without a leading slash and would fail.
            if (at > pathStart && at < pathStart + path.size()) {
                EXPECT_TRUE(trimmed.startsWith(u'/')) << "a line of the folder starts " << trimmed.toStdString();
            }
            // Counts the lines that start in the folder or end within it. A folder split once
            // gives two: the line where it begins and the line where it goes on. One that fits
            // inside a longer line gives none.
            if ((at >= pathStart && at < pathStart + path.size()) ||
                (end > pathStart && end < pathStart + path.size())) {
                ++pathLines;
            }
            // A line may end just before the address or just after it, but nowhere between.
            EXPECT_FALSE(end > addressStart && end < addressStart + shell_text::extensionsAddress.size())
                << "the address breaks after " << trimmed.toStdString();
            // A slash has to open the next line and not close this one, which also rules out a
            // break after a slash of the address.
            EXPECT_FALSE(trimmed.endsWith(u'/')) << trimmed.toStdString();
            // The search for the next line starts here, so words that occur earlier in the
            // sentence are not taken for it.
            at = end;
        }
        wrappedPaths += pathLines > 1 ? 1 : 0;
    }
    // Guards the test itself: if the folder never wrapped, the checks on its breaks would pass
    // without having looked at one.
    EXPECT_GT(wrappedPaths, 10) << "narrow widths wrap the folder";

    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    // The selection counts characters of the text with marks, so the folder is searched for in its
    // marked form.
    const qsizetype selected = shown.indexOf(withPathBreaks(path, path));
    ASSERT_GT(selected, 0);
    label.setSelection(static_cast<int>(selected), static_cast<int>(shown.size() - selected));
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    // From the folder to the end of the sentence, the copy must equal the text as written. A break
    // mark left in it would make a pasted path name another folder.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), label.guidance().mid(pathStart).toStdString());
}

// On a laptop's 1366x768 screen at larger desktop fonts Qt scales by 1.25 or 1.5 and rounds the popover's place
// and size each to device pixels: against the screen's right edge it stays within it, its frame whole on all four
// sides.
TEST(BrowserConnectionButtonTest, thePopoverStaysOnTheScreenWithItsFourBordersAtLargerFonts)
{
    // In an ordinary run the test only starts itself again, once for each font size, on an
    // offscreen screen of 1366x768; the checks below run there. The name passed on has to match
    // this test's own, so rename both together. Against the usual 96 dpi the three values scale by
    // 1, 1.25 and 1.5.
    if (!test::isOffscreenScreenRun()) {
        for (const int dpi : {96, 120, 144}) {
            SCOPED_TRACE(dpi);
            test::runOnOffscreenScreen(
                {1366, 768},
                dpi,
                QStringLiteral(
                    "BrowserConnectionButtonTest.thePopoverStaysOnTheScreenWithItsFourBordersAtLargerFonts"));
        }
        return;
    }
    test::StandInBrowserConnection connection;
    ButtonInWindow view(connection);
    QScreen& screen = *view.window.screen();
    const QRect available = screen.availableGeometry();
    // The toolbar's button at the screen's right edge, as in a maximised window.
    view.window.move(available.right() + 1 - view.window.frameGeometry().width(), available.top());
    // The platform may move the window later than asked. Opened too early, the popover would be
    // placed by the old position.
    ASSERT_TRUE(waitUntil([&] { return view.window.frameGeometry().right() == available.right(); }));
    view.open();
    QWindow* popover = view.button->popup().windowHandle();
    ASSERT_NE(popover, nullptr);
    // Compared in device pixels, since position and size are rounded separately and the overlap of
    // a pixel would not show in Qt's scaled coordinates.
    const QRect placed = test::nativeGeometry(*popover);
    const QRect area = test::nativeAvailableGeometry(screen);
    EXPECT_TRUE(area.contains(placed)) << "the popover at " << placed.x() << "," << placed.y() << " " << placed.width()
                                       << "x" << placed.height() << " on " << area.width() << "x" << area.height()
                                       << " at " << screen.devicePixelRatio();
    // Being on the screen is not enough, as a popover far to the left would be too. It has to stay
    // within two device pixels of the edge, where rounding matters.
    EXPECT_LE(area.right() - placed.right(), 2) << "against the right edge";
    const QImage image = view.button->popup().grab().toImage();
    // The grabbed image is in device pixels as well, so it can be held against the native
    // rectangle: a size rounded differently would cut off a side or add to it.
    EXPECT_EQ(image.size(), placed.size());
    EXPECT_EQ(test::missingFrameSides(image, view.button->popup().palette().color(QPalette::Window), 2).toStdString(),
              "");
}

} // namespace
} // namespace tavlen::ui
