#include "AIModelSettingsView.h"
#include "AddModelView.h"
#include "BoundedWait.h"
#include "FormInSight.h"
#include "GeometryRequests.h"
#include "NativeGeometry.h"
#include "OffscreenScreenRun.h"
#include "ScreenArea.h"
#include "SettingsFixture.h"
#include "TavlenButton.h"
#include "WindowPlacement.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::waitUntil;

class SettingsViewTest : public test::SettingsFixture
{
protected:
    template <class T> T* find(QWidget* under, const QString& name)
    {
        T* found = under->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    QWidget* keySection(Provider provider)
    {
        return find<QWidget>(&view(),
                             QStringLiteral("api-key-") + QString::fromUtf8(ModelSelection::storedText(provider)));
    }

    QString labelText(QWidget* under, const QString& name) { return find<QLabel>(under, name)->text(); }

    bool shown(QWidget* under, const QString& name)
    {
        auto* widget = under->findChild<QWidget*>(name);
        return widget && widget->isVisible();
    }

    // A model configured before the view reads them.
    void addConfiguredModel(const char* identifier)
    {
        SQLiteModelRepository repository(m_database);
        test::waitBounded(repository.add(ModelSelection{Provider::openAI, identifier, std::nullopt}));
    }

    void open()
    {
        view().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    }

    // Opened on the pane, as after a restart (measured before anything in it was ever shown), with the models
    // and the keys read.
    void openOnPane(SettingsPane pane)
    {
        defaults.setValue(QStringLiteral("selectedSettingsPane"), storedText(pane));
        dropView();
        open();
        ASSERT_TRUE(waitUntil([&] { return !models.isLoading(); }));
        for (const auto& credentials : this->credentials) {
            ASSERT_TRUE(waitUntil([&] { return credentials->hasSavedKey().has_value() && !credentials->activity(); }));
        }
    }

    void close()
    {
        view().hide();
        QCoreApplication::processEvents();
    }
};

// On a laptop's 1366×768 screen, where every pane has room.
TEST_F(SettingsViewTest, OpensOnThePaneLastChosenAndSizesByIt)
{
    if (!test::isOffscreenScreenRun()) {
        test::runOnOffscreenScreen(
            {1366, 768}, 96, QStringLiteral("SettingsViewTest.OpensOnThePaneLastChosenAndSizesByIt"));
        return;
    }
    open();
    EXPECT_EQ(view().selection(), SettingsPane::general);
    EXPECT_EQ(view().size(), QSize(640, 460));
    const QStringList tabs = {view().tabs().tabText(0), view().tabs().tabText(1), view().tabs().tabText(2)};
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("General"), QStringLiteral("AI models"), QStringLiteral("API keys")}));

    view().tabs().setCurrentIndex(1);
    EXPECT_EQ(defaults.value(QStringLiteral("selectedSettingsPane")).toString(), QStringLiteral("models"));
    EXPECT_EQ(view().size(), QSize(640, 620));
    dropView();
    EXPECT_EQ(view().selection(), SettingsPane::models);

    defaults.setValue(QStringLiteral("selectedSettingsPane"), QStringLiteral("advanced"));
    dropView();
    EXPECT_EQ(view().selection(), SettingsPane::general);
    EXPECT_EQ(view().size(), QSize(640, 460));
    // Choosing the pane that shows changes nothing, the stored choice neither.
    view().setSelection(SettingsPane::general);
    EXPECT_EQ(defaults.value(QStringLiteral("selectedSettingsPane")).toString(), QStringLiteral("advanced"));
}

// A pane of another height gives the window its size in one request that carries a place inside the screen's free
// area. The size alone had been asked for at the place in Qt's copy of the geometry, here past the screen's right
// edge where the user had dragged the window, and only then fitted.
TEST_F(SettingsViewTest, AnotherPaneAsksForTheWindowsSizeAndAPlaceInsideTogether)
{
    if (!test::isOffscreenScreenRun()) {
        test::runOnOffscreenScreen(
            {1366, 768},
            96,
            QStringLiteral("SettingsViewTest.AnotherPaneAsksForTheWindowsSizeAndAPlaceInsideTogether"));
        return;
    }
    keepOnScreen(view());
    open();
    QWindow& handle = *view().windowHandle();
    const QRect area = test::nativeAvailableGeometry(*view().screen());
    const QMargins frame = test::nativeFrameMargins(handle);
    const auto framed = [&] { return test::nativeGeometry(handle).marginsAdded(frame); };
    // The desktop frames it, then the user drags it partly past the right edge, where it stays.
    test::configureAsTheDesktop(handle, view().geometry().translated(1, 1));
    QCoreApplication::processEvents();
    const QRect dragged = view().geometry().translated(area.right() - framed().right() + 60, 0);
    test::configureAsTheDesktop(handle, dragged);
    QCoreApplication::processEvents();
    ASSERT_EQ(view().geometry(), dragged);

    test::GeometryRequests requests(handle);
    view().setSelection(SettingsPane::models);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Grown in place, as far as the area lets it.
    EXPECT_GT(view().height(), 460);
    EXPECT_TRUE(area.contains(framed()));
    ASSERT_FALSE(requests.all().empty()) << "the new size was never asked for";
    ASSERT_EQ(requests.all().size(), 1U) << "first at " << requests.all().front().x() << ","
                                         << requests.all().front().y();
    EXPECT_TRUE(area.contains(requests.all().front().marginsAdded(frame)));
}

// The window has a fixed size per pane, so a pane taller than it would hide its last section behind a scroll bar
// where the screen has room for the whole pane (a laptop's 1366×768).
TEST_F(SettingsViewTest, EveryPaneShowsWhollyInItsWindowWithoutScrolling)
{
    if (!test::isOffscreenScreenRun()) {
        test::runOnOffscreenScreen(
            {1366, 768}, 96, QStringLiteral("SettingsViewTest.EveryPaneShowsWhollyInItsWindowWithoutScrolling"));
        return;
    }
    for (const SettingsPane pane : allSettingsPanes()) {
        SCOPED_TRACE(tabLabel(pane).toStdString());
        openOnPane(pane);
        ASSERT_FALSE(HasFatalFailure());
        QCoreApplication::processEvents();
        QWidget* content = view().tabs().currentWidget();
        ASSERT_NE(content, nullptr);
        QList<QAbstractScrollArea*> scrolls = content->findChildren<QAbstractScrollArea*>();
        if (auto* own = qobject_cast<QAbstractScrollArea*>(content)) {
            scrolls.append(own);
        }
        for (QAbstractScrollArea* scroll : scrolls) {
            if (!scroll->isVisible()) {
                continue;
            }
            SCOPED_TRACE(scroll->objectName().toStdString());
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        }
        close();
    }
}

// Larger desktop fonts on a laptop's screen (125 % and 150 %) make the API keys taller than the screen's free area,
// and the AI models pane too once it lists models: the window stays within the area and the pane scrolls to its
// last section; Add model, below the models' own scrolling list, stays in the window.
TEST_F(SettingsViewTest, APaneTallerThanTheScreensFreeAreaScrollsInAWindowThatFits)
{
    if (!test::isOffscreenScreenRun()) {
        for (const int dpi : {120, 144}) {
            SCOPED_TRACE(dpi);
            test::runOnOffscreenScreen(
                {1366, 768},
                dpi,
                QStringLiteral("SettingsViewTest.APaneTallerThanTheScreensFreeAreaScrollsInAWindowThatFits"));
        }
        return;
    }
    for (const char* identifier : {"gpt-4o",
                                   "gpt-4o-mini",
                                   "gpt-4.1",
                                   "gpt-5",
                                   "gpt-5-mini",
                                   "o3",
                                   "o4-mini",
                                   "claude-sonnet-4",
                                   "gemini-2.5-pro",
                                   "llama3"}) {
        addConfiguredModel(identifier);
    }
    for (const SettingsPane pane : allSettingsPanes()) {
        SCOPED_TRACE(tabLabel(pane).toStdString());
        openOnPane(pane);
        ASSERT_FALSE(HasFatalFailure());
        // An error under the last key grows the form while the window shows.
        if (pane == SettingsPane::apiKeys) {
            auto* field = find<QLineEdit>(keySection(Provider::gemini), QStringLiteral("api-key-field"));
            ASSERT_NE(field, nullptr);
            QTest::keyClicks(field, QStringLiteral("sk one"));
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_TRUE(shown(keySection(Provider::gemini), QStringLiteral("api-key-error")));
        }
        QCoreApplication::processEvents();
        const QRect area = view().screen()->availableGeometry();
        ASSERT_LT(area.height(), 768) << "the screen is not scaled as larger fonts scale it";
        EXPECT_TRUE(area.contains(view().frameGeometry()))
            << view().frameGeometry().height() << " high on " << area.height();

        QWidget* content = view().tabs().currentWidget();
        auto* scroll = qobject_cast<QScrollArea*>(content);
        if (scroll == nullptr) {
            scroll = content->findChild<QScrollArea*>();
        }
        ASSERT_NE(scroll, nullptr);
        if (pane != SettingsPane::general) {
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "not taller than the area: the test shows nothing";
        }
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        // The bottom of the form's last section lies in what the scroll area shows.
        QWidget* last = nullptr;
        for (QWidget* child : scroll->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && (last == nullptr || child->geometry().bottom() > last->geometry().bottom())) {
                last = child;
            }
        }
        ASSERT_NE(last, nullptr);
        const int bottom = last->mapTo(scroll->viewport(), QPoint(0, last->height() - 1)).y();
        EXPECT_TRUE(bottom >= 0 && bottom < scroll->viewport()->height())
            << last->objectName().toStdString() << " ends at " << bottom << " of " << scroll->viewport()->height();
        auto* add = view().findChild<QWidget*>(QStringLiteral("models-add"));
        if (pane == SettingsPane::models) {
            ASSERT_TRUE(add != nullptr && add->isVisible());
            EXPECT_TRUE(view().rect().contains(QRect(add->mapTo(&view(), QPoint(0, 0)), add->size())));
        }
        close();
    }
}

TEST_F(SettingsViewTest, EscapeAndCtrlWCloseTheWindowButEscapeInTheAddModelSheetClosesOnlyTheSheet)
{
    const struct
    {
        const char* name;
        QKeySequence key;
    } rows[] = {
        {"Escape", QKeySequence(Qt::Key_Escape)},
        {"Ctrl+W", QKeySequence(Qt::CTRL | Qt::Key_W)},
    };

    view().setSelection(SettingsPane::apiKeys);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        view().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
        // Also from inside a text field, which takes most keys for itself.
        auto* field = find<QLineEdit>(keySection(Provider::openAI), QStringLiteral("api-key-field"));
        ASSERT_TRUE(waitUntil([&] { return field->isEnabled(); }));
        field->setFocus();
        QTest::keySequence(field, row.key);
        EXPECT_FALSE(view().isVisible());
    }

    view().setSelection(SettingsPane::models);
    open();
    view().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    auto* pane = find<AIModelSettingsView>(&view(), QStringLiteral("settings-models"));
    ASSERT_TRUE(waitUntil([&] { return !models.isLoading(); }));
    QTest::mouseClick(find<TavlenButton>(pane, QStringLiteral("models-add")), Qt::LeftButton);
    AddModelView* sheet = pane->addModelSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    // A key sent from outside an event loop leaves the closed sheet's deletion to an explicit flush.
    test::flushDeferredDeletes();
    EXPECT_EQ(pane->addModelSheet(), nullptr);
    EXPECT_TRUE(view().isVisible());
}

// The Add model sheet at larger desktop fonts on a laptop's 1366×768 screen with a panel at its top and its bottom.
// Its 580 × 420 had been taller than the free area from 175 % on: the frame ended under the bottom panel, or past the
// screen's edge, with Cancel and Add model, and the desktop could not shrink it. It keeps its size where the area
// holds it; elsewhere it takes the room, its header and footer in sight and its form scrolling between them, and it
// follows the area as a panel changes while it shows.
class AddModelSheetOnSmallScreenTest : public SettingsViewTest, public ::testing::WithParamInterface<int>
{};

TEST_P(AddModelSheetOnSmallScreenTest, theSheetAndItsButtonsLieInsideTheFreeArea)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    QScreen& screen = *QGuiApplication::primaryScreen();
    test::ScopedAvailableArea area(screen);
    area.setInDevicePixels({0, 24, 1366, 720});
    view().setSelection(SettingsPane::models);
    keepOnScreen(view());
    open();
    ASSERT_TRUE(waitUntil([&] { return !models.isLoading(); }));
    auto* pane = find<AIModelSettingsView>(&view(), QStringLiteral("settings-models"));
    ASSERT_NE(pane, nullptr);
    auto* add = find<TavlenButton>(pane, QStringLiteral("models-add"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    AddModelView* sheet = pane->addModelSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QWindow& handle = *sheet->windowHandle();
    auto* form = find<QScrollArea>(sheet, QStringLiteral("add-model-form"));
    ASSERT_NE(form, nullptr);
    const auto expectInSight = [&] {
        const QRect free = test::nativeAvailableGeometry(screen);
        const QRect frame = test::nativeGeometry(handle).marginsAdded(test::nativeFrameMargins(handle));
        EXPECT_TRUE(free.contains(frame))
            << "frame " << frame.y() << " to " << frame.bottom() << " in " << free.y() << " to " << free.bottom();
        EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize()) << "resizable";
        for (const char* name : {"add-model-cancel", "add-model-add"}) {
            auto* button = find<TavlenButton>(sheet, QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            const QRect inSheet(button->mapTo(sheet, QPoint()), button->size());
            EXPECT_TRUE(button->isVisible() && sheet->rect().contains(inSheet)) << name;
        }
    };
    expectInSight();
    if (screen.devicePixelRatio() <= 1.5) {
        EXPECT_EQ(sheet->size(), AddModelView::preferredSize);
        EXPECT_FALSE(form->verticalScrollBar()->isVisible());
    } else {
        EXPECT_LT(sheet->height(), AddModelView::preferredSize.height());
    }
    // With a server's host to type the form grows; never squeezed (each field at its least height, each label as tall
    // as its text), it scrolls where the room is less than it needs.
    auto* provider = find<QComboBox>(sheet, QStringLiteral("add-model-provider"));
    ASSERT_NE(provider, nullptr);
    provider->setCurrentIndex(3);
    Q_EMIT provider->activated(3);
    test::settleLayouts();
    EXPECT_EQ(test::squeezedIn(*form->widget()), "");
    expectInSight();

    // The bottom panel grows, and then goes: the sheet takes the room it has, up to its size.
    for (const QRect& device : {QRect(0, 24, 1366, 680), QRect(0, 0, 1366, 768)}) {
        SCOPED_TRACE(device.height());
        area.setInDevicePixels(device);
        ASSERT_TRUE(waitUntil([&] {
            return device.contains(test::nativeGeometry(handle).marginsAdded(test::nativeFrameMargins(handle)));
        }));
        QCoreApplication::processEvents();
        expectInSight();
        EXPECT_GE(sheet->height(),
                  std::min(AddModelView::preferredSize.height(), availableWindowSize(*sheet).height()));
    }
    sheet->reject();
}

INSTANTIATE_TEST_SUITE_P(FontDpi, AddModelSheetOnSmallScreenTest, ::testing::Values(96, 120, 144, 168, 192, 216));

TEST_F(SettingsViewTest, SectionTitlesReadAsHeadingsAboveRegularContent)
{
    open();
    int titled = 0;
    for (QGroupBox* section : view().findChildren<QGroupBox*>()) {
        if (section->title().isEmpty()) {
            continue;
        }
        SCOPED_TRACE(section->title().toStdString());
        ++titled;
        EXPECT_GT(section->font().weight(), QFont::Normal);
        EXPECT_EQ(section->font().pixelSize(), view().font().pixelSize());
    }
    EXPECT_GE(titled, 6) << "Startup, Sleep, Updates, the models' two and one per API key";
    EXPECT_EQ(find<QCheckBox>(&view(), QStringLiteral("keep-awake-toggle"))->font().weight(), QFont::Normal);
    EXPECT_EQ(find<QLineEdit>(keySection(Provider::openAI), QStringLiteral("api-key-field"))->font().weight(),
              QFont::Normal);
}

TEST_F(SettingsViewTest, AKeyIsCheckedSavedReplacedAndRemovedAndATypedKeyIsDroppedOnClose)
{
    finish(keyStores.at(Provider::anthropic)->save("sk-ant-saved"));
    view().setSelection(SettingsPane::apiKeys);
    open();
    QWidget* openAI = keySection(Provider::openAI);
    QWidget* anthropic = keySection(Provider::anthropic);
    auto* field = find<QLineEdit>(openAI, QStringLiteral("api-key-field"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("OpenAI API key"));
    ASSERT_TRUE(waitUntil([&] { return field->isEnabled() && !shown(anthropic, QStringLiteral("api-key-activity")); }));
    EXPECT_EQ(labelText(openAI, QStringLiteral("api-key-status")), QStringLiteral("No API key saved"));
    EXPECT_EQ(labelText(anthropic, QStringLiteral("api-key-status")), QStringLiteral("API key saved"));
    EXPECT_TRUE(find<QLineEdit>(anthropic, QStringLiteral("api-key-field"))->text().isEmpty());
    EXPECT_TRUE(shown(anthropic, QStringLiteral("api-key-remove")));
    EXPECT_FALSE(shown(openAI, QStringLiteral("api-key-remove")));

    // Blank: the button stays disabled and Return shows the empty-key sentence, focus kept in the field.
    auto* save = find<TavlenButton>(openAI, QStringLiteral("api-key-save"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(labelText(openAI, QStringLiteral("api-key-error")), QStringLiteral("Enter an API key."));
    EXPECT_TRUE(field->hasFocus());

    // An inner space is refused and stays; surrounding spaces are trimmed away.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("sk one"));
    EXPECT_FALSE(shown(openAI, QStringLiteral("api-key-error")));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(labelText(openAI, QStringLiteral("api-key-error")),
              QStringLiteral("The API key cannot contain spaces, line breaks, or control characters."));
    EXPECT_EQ(field->text(), QStringLiteral("sk one"));
    EXPECT_TRUE(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("  sk-openai-1  "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] { return labelText(openAI, QStringLiteral("api-key-status")) == QStringLiteral("API key saved"); }));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(save->text(), QStringLiteral("Replace key"));
    EXPECT_EQ(finish(keyStores.at(Provider::openAI)->apiKey()), "sk-openai-1");

    // Removal asks nothing.
    QTest::mouseClick(find<TavlenButton>(anthropic, QStringLiteral("api-key-remove")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return labelText(anthropic, QStringLiteral("api-key-status")) == QStringLiteral("No API key saved"); }));
    EXPECT_FALSE(shown(anthropic, QStringLiteral("api-key-remove")));
    EXPECT_FALSE(finish(keyStores.at(Provider::anthropic)->hasKey()));

    // A key typed and refused, then the window closed: reopened, neither the text nor the error is there.
    auto* gemini = find<QLineEdit>(keySection(Provider::gemini), QStringLiteral("api-key-field"));
    QTest::keyClicks(gemini, QStringLiteral("AIza key"));
    QTest::keyClick(gemini, Qt::Key_Return);
    EXPECT_TRUE(shown(keySection(Provider::gemini), QStringLiteral("api-key-error")));
    close();
    open();
    ASSERT_TRUE(waitUntil([&] { return gemini->isEnabled(); }));
    EXPECT_TRUE(gemini->text().isEmpty());
    EXPECT_FALSE(shown(keySection(Provider::gemini), QStringLiteral("api-key-error")));
}

TEST_F(SettingsViewTest, AddingAModelFromTheListingOfALoopbackServer)
{
    finish(keyStores.at(Provider::openAI)->save("sk-openai-1"));
    view().setSelection(SettingsPane::models);
    open();
    auto* pane = find<AIModelSettingsView>(&view(), QStringLiteral("settings-models"));
    ASSERT_TRUE(waitUntil([&] { return !models.isLoading(); }));
    EXPECT_TRUE(shown(pane, QStringLiteral("models-empty")));
    EXPECT_FALSE(shown(pane, QStringLiteral("models-default-section")));
    EXPECT_FALSE(shown(pane, QStringLiteral("models-retry")));

    QTest::mouseClick(find<TavlenButton>(pane, QStringLiteral("models-add")), Qt::LeftButton);
    AddModelView* sheet = pane->addModelSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(580, 420));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto* add = find<TavlenButton>(sheet, QStringLiteral("add-model-add"));
    auto* picker = find<QComboBox>(sheet, QStringLiteral("add-model-model"));
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(labelText(sheet, QStringLiteral("add-model-status")), QStringLiteral("Connected"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Select a model"));
    EXPECT_FALSE(add->isEnabled());
    picker->setCurrentIndex(2);
    Q_EMIT picker->activated(2);
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->addModelSheet() == nullptr; }));

    // The first model is the default; the database holds it.
    ASSERT_EQ(models.registry().models.size(), 1u);
    const ConfiguredModel added = models.registry().models[0];
    EXPECT_EQ(added.selection.modelIdentifier, "gpt-5");
    EXPECT_EQ(models.registry().defaultID, added.id);
    EXPECT_EQ(queryText("SELECT model_identifier FROM configured_models"), "gpt-5");
    EXPECT_EQ(queryText("SELECT default_model_id FROM app_settings"), added.id.lowercaseString());
    auto* row = find<QWidget>(pane, QStringLiteral("model-") + QString::fromStdString(added.id.lowercaseString()));
    EXPECT_NE(row->findChild<QLabel*>(QStringLiteral("model-default")), nullptr);
    EXPECT_TRUE(shown(pane, QStringLiteral("models-default-section")));
    EXPECT_EQ(find<QComboBox>(pane, QStringLiteral("models-default"))->currentText(),
              QStringLiteral("gpt-5 \u00b7 OpenAI"));

    // The same model again: the sheet stays open with the refusal.
    QTest::mouseClick(find<TavlenButton>(pane, QStringLiteral("models-add")), Qt::LeftButton);
    sheet = pane->addModelSheet();
    picker = find<QComboBox>(sheet, QStringLiteral("add-model-model"));
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    picker->setCurrentIndex(2);
    Q_EMIT picker->activated(2);
    QTest::mouseClick(find<TavlenButton>(sheet, QStringLiteral("add-model-add")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown(sheet, QStringLiteral("add-model-error")); }));
    EXPECT_EQ(labelText(sheet, QStringLiteral("add-model-error")), QStringLiteral("This model is already configured."));
    EXPECT_TRUE(sheet->isVisible());

    // Closing the window with the sheet open leaves the discovery reset.
    close();
    EXPECT_TRUE(models.discovery().models().empty());
    EXPECT_FALSE(models.discovery().selectedModelIdentifier());
    EXPECT_FALSE(models.discovery().isConnecting());
}

TEST_F(SettingsViewTest, OllamaLoadsOnlyOnConnectAndReturnInTheHostDoesNotAdd)
{
    view().setSelection(SettingsPane::models);
    open();
    auto* pane = find<AIModelSettingsView>(&view(), QStringLiteral("settings-models"));
    ASSERT_TRUE(waitUntil([&] { return !models.isLoading(); }));
    QTest::mouseClick(find<TavlenButton>(pane, QStringLiteral("models-add")), Qt::LeftButton);
    AddModelView* sheet = pane->addModelSheet();
    // OpenAI without a key saved: only the note, no button.
    ASSERT_TRUE(waitUntil([&] { return shown(sheet, QStringLiteral("add-model-missing-key")); }));
    EXPECT_EQ(labelText(sheet, QStringLiteral("add-model-missing-key")),
              QStringLiteral("Add your OpenAI API key in Settings \u2192 API keys first."));
    EXPECT_FALSE(shown(sheet, QStringLiteral("add-model-connect")));
    // The note wraps in the row's room up to the section's right edge, not in half of it (a spinner may stand
    // before it while the sheet loads).
    auto* note = find<QLabel>(sheet, QStringLiteral("add-model-missing-key"));
    auto* section = find<QWidget>(sheet, QStringLiteral("add-model-models"));
    section->layout()->activate();
    const QRect room = section->contentsRect() - section->layout()->contentsMargins();
    EXPECT_EQ(note->mapTo(section, note->rect().topRight()).x(), room.right());

    auto* provider = find<QComboBox>(sheet, QStringLiteral("add-model-provider"));
    provider->setCurrentIndex(3);
    Q_EMIT provider->activated(3);
    auto* host = find<QLineEdit>(sheet, QStringLiteral("add-model-host"));
    ASSERT_TRUE(host->isVisible());
    EXPECT_EQ(labelText(sheet, QStringLiteral("add-model-status")), QStringLiteral("Not connected"));
    const std::size_t requestsBefore = m_server.requests().size();
    host->selectAll();
    QTest::keyClicks(host, QString::fromStdString(serverURL()));
    EXPECT_EQ(m_server.requests().size(), requestsBefore);
    QTest::keyClick(host, Qt::Key_Return);
    auto* picker = find<QComboBox>(sheet, QStringLiteral("add-model-model"));
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    ASSERT_TRUE(find<TavlenButton>(sheet, QStringLiteral("add-model-add"))->isEnabled());

    // One more character resets the listing; Return there connects again instead of adding.
    QTest::keyClicks(host, QStringLiteral("/"));
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(find<TavlenButton>(sheet, QStringLiteral("add-model-add"))->isEnabled());
    QTest::keyClick(host, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !models.discovery().isConnecting(); }));
    EXPECT_TRUE(models.registry().models.empty());
    EXPECT_TRUE(sheet->isVisible());
}

// A keyboard user connects with Space on the button, then presses Space again to go on: that must not cancel.
TEST_F(SettingsViewTest, SpaceAfterConnectGoesOnInTheSheetInsteadOfCancellingIt)
{
    struct Row
    {
        const char* name;
        std::string hostPath;
        std::string focused;
    };

    const Row rows[] = {
        {"the models listed: on to the model picker", "", "add-model-model"},
        {"no listing: back on the button to connect again", "/missing", "add-model-connect"},
    };
    view().setSelection(SettingsPane::models);
    open();
    auto* pane = find<AIModelSettingsView>(&view(), QStringLiteral("settings-models"));
    ASSERT_TRUE(waitUntil([&] { return !models.isLoading(); }));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::mouseClick(find<TavlenButton>(pane, QStringLiteral("models-add")), Qt::LeftButton);
        AddModelView* sheet = pane->addModelSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        auto* provider = find<QComboBox>(sheet, QStringLiteral("add-model-provider"));
        provider->setCurrentIndex(3);
        Q_EMIT provider->activated(3);
        auto* host = find<QLineEdit>(sheet, QStringLiteral("add-model-host"));
        host->setFocus(Qt::TabFocusReason);
        host->selectAll();
        QTest::keyClicks(host, QString::fromStdString(serverURL() + row.hostPath));
        QTest::keyClick(host, Qt::Key_Tab);
        auto* connect = find<TavlenButton>(sheet, QStringLiteral("add-model-connect"));
        ASSERT_EQ(sheet->focusWidget(), connect);

        QTest::keyClick(connect, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !models.discovery().isConnecting(); }));
        QWidget* focused = sheet->focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName().toStdString(), row.focused);
        QTest::keyClick(focused, Qt::Key_Space);
        EXPECT_TRUE(sheet->isVisible()) << "the sheet was cancelled";
        if (auto* picker = qobject_cast<QComboBox*>(focused)) {
            picker->hidePopup();
        }
        sheet->close();
        test::flushDeferredDeletes();
        ASSERT_EQ(pane->addModelSheet(), nullptr);
    }
}

TEST_F(SettingsViewTest, TheGeneralSectionsShowTheServicesAndTheirFailures)
{
    loginService->current = LoginItemStatus::requiresApproval;
    loginItem.refresh();
    open();
    auto* startAtLogin = find<QCheckBox>(&view(), QStringLiteral("login-item-toggle"));
    EXPECT_TRUE(startAtLogin->isChecked());
    EXPECT_TRUE(shown(&view(), QStringLiteral("login-item-open-settings")));
    QTest::mouseClick(find<TavlenButton>(&view(), QStringLiteral("login-item-open-settings")), Qt::LeftButton);
    EXPECT_EQ(loginService->openedSettings, 1);

    // A login item that cannot be written shows its sentence and the status read afterwards.
    loginService->current = LoginItemStatus::notRegistered;
    loginService->failure = "The autostart folder is read-only.";
    loginItem.refresh();
    EXPECT_FALSE(startAtLogin->isChecked());
    startAtLogin->click();
    EXPECT_FALSE(startAtLogin->isChecked());
    EXPECT_EQ(labelText(&view(), QStringLiteral("login-item-error")),
              QStringLiteral("Couldn\u2019t enable Start at login: The autostart folder is read-only."));
    loginService->current = LoginItemStatus::notFound;
    loginItem.refresh();
    EXPECT_FALSE(shown(&view(), QStringLiteral("login-item-error")));
    EXPECT_TRUE(labelText(&view(), QStringLiteral("login-item-note")).startsWith(QStringLiteral("The login item")));

    // The inhibitor refused: the sentence, the toggle off, the preference untouched.
    auto* keepAwakeToggle = find<QCheckBox>(&view(), QStringLiteral("keep-awake-toggle"));
    keepAwakeToggle->click();
    EXPECT_FALSE(keepAwakeToggle->isChecked());
    EXPECT_EQ(labelText(&view(), QStringLiteral("keep-awake-error")),
              QStringLiteral("Couldn\u2019t enable Keep computer awake: The system returned power management error "
                             "org.freedesktop.DBus.Error.AccessDenied."));
    EXPECT_FALSE(defaults.contains(QStringLiteral("keepMacAwake")));

    // This build does not update itself.
    EXPECT_EQ(labelText(&view(), QStringLiteral("installed-version")), QStringLiteral("1.4.2"));
    EXPECT_TRUE(shown(&view(), QStringLiteral("updates-unavailable")));
    EXPECT_EQ(labelText(&view(), QStringLiteral("updates-unavailable")),
              QStringLiteral("Tavlen does not update itself. To update, install a newer version the way you installed "
                             "this one."));
    EXPECT_EQ(view().findChild<QCheckBox*>(QStringLiteral("automatic-updates-toggle")), nullptr);
}

} // namespace
} // namespace tavlen::ui
