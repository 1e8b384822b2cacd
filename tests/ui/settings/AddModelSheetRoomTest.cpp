#include "AIModelSettingsView.h"
#include "AddModelView.h"
#include "FormInSight.h"
#include "NativeGeometry.h"
#include "OffscreenScreenRun.h"
#include "ScreenArea.h"
#include "SettingsFixture.h"
#include "TavlenButton.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace tavlen::ui {
namespace {

using test::waitUntil;

class AddModelSheetRoomTest : public test::SettingsFixture
{
protected:
    // Settings on the AI models pane, with its models read; null when it did not show.
    AIModelSettingsView* openModelsPane()
    {
        view().setSelection(SettingsPane::models);
        keepOnScreen(view());
        view().show();
        if (!QTest::qWaitForWindowExposed(&view()) || !waitUntil([&] { return !models.isLoading(); })) {
            return nullptr;
        }
        return view().findChild<AIModelSettingsView*>(QStringLiteral("settings-models"));
    }

    // The sheet as Add model opens it; null when it did not show.
    static AddModelView* openSheet(AIModelSettingsView& pane)
    {
        auto* add = pane.findChild<TavlenButton*>(QStringLiteral("models-add"));
        if (add == nullptr) {
            return nullptr;
        }
        QTest::mouseClick(add, Qt::LeftButton);
        AddModelView* sheet = pane.addModelSheet();
        return sheet && QTest::qWaitForWindowExposed(sheet) ? sheet : nullptr;
    }

    static void chooseProvider(AddModelView& sheet, Provider provider)
    {
        auto* providers = sheet.findChild<QComboBox*>(QStringLiteral("add-model-provider"));
        ASSERT_NE(providers, nullptr);
        const int index = providers->findData(static_cast<int>(provider));
        providers->setCurrentIndex(index);
        Q_EMIT providers->activated(index);
    }

    // A keyboard user types the Ollama server's address, tabs to Connect and presses Space.
    void connectWithTheKeyboard(AddModelView& sheet, const std::string& host)
    {
        chooseProvider(sheet, Provider::ollama);
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        auto* field = sheet.findChild<QLineEdit*>(QStringLiteral("add-model-host"));
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(host));
        QTest::keyClick(field, Qt::Key_Tab);
        auto* connect = sheet.findChild<TavlenButton*>(QStringLiteral("add-model-connect"));
        ASSERT_NE(connect, nullptr);
        ASSERT_EQ(sheet.focusWidget(), connect);
        QTest::keyClick(connect, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !models.discovery().isConnecting(); }));
    }
};

// At 225 % desktop fonts on a laptop's 1366×768 screen with a panel at its top and a taller one at its bottom the
// sheet is shorter than its size and its form scrolls. What a step makes appear, or gives the focus, lies wholly in
// what the form shows, and every label there is as tall as its text. The model box focused after connecting had sat
// below it, a refusal to add at the form's bottom out of sight (the click seemed to do nothing), and a connection
// error's second line under its edge.
TEST_F(AddModelSheetRoomTest, whatAppearsOrTakesTheFocusInAShortSheetIsWhollyInSight)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, 216);
        return;
    }

    struct Row
    {
        const char* name;
        std::function<void(AddModelView&)> act;
        const char* inSight;
    };

    const Row rows[] = {
        {"connected: the model box, which takes the focus",
         [this](AddModelView& sheet) {
             connectWithTheKeyboard(sheet, serverURL());
             auto* model = sheet.findChild<QWidget*>(QStringLiteral("add-model-model"));
             ASSERT_TRUE(model && model->isVisible());
             EXPECT_EQ(sheet.focusWidget(), model);
         },
         "add-model-model"},
        {"a connection error of two lines",
         [this](AddModelView& sheet) {
             // A server that has gone: nothing answers at its address.
             const std::string gone = [] { return test::LoopbackHttpServer().baseURL(); }();
             connectWithTheKeyboard(sheet, gone);
             auto* error = sheet.findChild<QLabel*>(QStringLiteral("add-model-discovery-error"));
             ASSERT_TRUE(error && error->isVisible());
             ASSERT_GT(test::drawnText(*error).lines, 1) << "one line: the row shows nothing";
         },
         "add-model-discovery-error"},
        {"a model already configured: the refusal under the form",
         [this](AddModelView& sheet) {
             chooseProvider(sheet, Provider::openAI);
             auto* picker = sheet.findChild<QComboBox*>(QStringLiteral("add-model-model"));
             ASSERT_NE(picker, nullptr);
             ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
             const int index = picker->findText(QStringLiteral("gpt-5"));
             picker->setCurrentIndex(index);
             Q_EMIT picker->activated(index);
             auto* add = sheet.findChild<TavlenButton*>(QStringLiteral("add-model-add"));
             ASSERT_NE(add, nullptr);
             QTest::mouseClick(add, Qt::LeftButton);
             ASSERT_TRUE(waitUntil([&] { return !models.isSaving() && models.error(); }));
         },
         "add-model-error"},
    };
    finish(keyStores.at(Provider::openAI)->save("sk-openai-1"));
    SQLiteModelRepository repository(m_database);
    test::waitBounded(repository.add(ModelSelection{Provider::openAI, "gpt-5", std::nullopt}));
    QScreen& screen = *QGuiApplication::primaryScreen();
    test::ScopedAvailableArea area(screen);
    area.setInDevicePixels({0, 24, 1366, 680});
    AIModelSettingsView* pane = openModelsPane();
    ASSERT_NE(pane, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AddModelView* sheet = openSheet(*pane);
        ASSERT_NE(sheet, nullptr);
        ASSERT_LT(sheet->height(), AddModelView::preferredSize.height()) << "the sheet has its size: room enough";
        auto* form = sheet->findChild<QScrollArea*>(QStringLiteral("add-model-form"));
        ASSERT_NE(form, nullptr);

        row.act(*sheet);
        ASSERT_FALSE(HasFatalFailure());
        test::settleLayouts();
        auto* inSight = sheet->findChild<QWidget*>(QString::fromLatin1(row.inSight));
        ASSERT_TRUE(inSight && inSight->isVisible()) << row.inSight;
        EXPECT_GT(form->verticalScrollBar()->maximum(), 0) << "the form is not taller than the sheet: nothing to see";
        EXPECT_TRUE(test::isWhollyInSight(*inSight, *form->viewport()))
            << test::placeInSight(*inSight, *form->viewport());
        EXPECT_EQ(test::squeezedIn(*form->widget()), "");

        sheet->reject();
        test::flushDeferredDeletes();
        ASSERT_TRUE(waitUntil([&] { return pane->addModelSheet() == nullptr; }));
    }
}

struct ScreenRow
{
    const char* name;
    QSize size;
    int fontDpi;
    QRect free; // in device pixels
    QSize sheet;
};

void PrintTo(const ScreenRow& screen, std::ostream* out)
{
    *out << screen.name;
}

std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

class AddModelSheetSizeTest : public AddModelSheetRoomTest, public ::testing::WithParamInterface<ScreenRow>
{};

// Where the free area holds the sheet at its size, it has it, without a scroll bar, also while it is measured before
// the desktop has framed it. The room had been measured with a frame larger than desktops draw while Settings' real
// one was known, and came out a few points short: 580×413, 580×417, 582×417 with a scroll bar.
TEST_P(AddModelSheetSizeTest, theSheetHasItsSizeWhereTheFreeAreaHoldsIt)
{
    const ScreenRow& row = GetParam();
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen(row.size, row.fontDpi);
        return;
    }
    QScreen& screen = *QGuiApplication::primaryScreen();
    test::ScopedAvailableArea area(screen);
    area.setInDevicePixels(row.free);
    AIModelSettingsView* pane = openModelsPane();
    ASSERT_NE(pane, nullptr);
    // The sheet as Add model opens it over Settings. An offscreen window knows its frame as soon as it exists, where a
    // desktop frames a window only once it has mapped it, after the sheet was measured: one without a frame stands
    // for a sheet the desktop has not framed yet.
    AddModelView sheet(models, pane);
    sheet.setWindowFlag(Qt::FramelessWindowHint);
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* form = sheet.findChild<QScrollArea*>(QStringLiteral("add-model-form"));
    ASSERT_NE(form, nullptr);
    test::settleLayouts();

    EXPECT_EQ(sizeText(sheet.size()), sizeText(row.sheet));
    EXPECT_FALSE(form->verticalScrollBar()->isVisible());
    const QRect frame = test::nativeGeometry(*sheet.windowHandle());
    EXPECT_TRUE(row.free.contains(frame)) << "from " << frame.y() << " to " << frame.bottom();
    sheet.reject();
}

// At 150 % the sheet's 580 × 420 points are 870 × 630 device pixels, on the desktop's steps of two; at 225 % it is
// 582 × 422, the size on those steps next above.
INSTANTIATE_TEST_SUITE_P(
    Screens,
    AddModelSheetSizeTest,
    ::testing::Values(ScreenRow{"Laptop1280x720At150WithABottomPanel", {1280, 720}, 144, {0, 0, 1280, 693}, {580, 420}},
                      ScreenRow{"Laptop1366x768At150WithTwoPanels", {1366, 768}, 144, {0, 40, 1366, 701}, {580, 420}},
                      ScreenRow{
                          "Screen1920x1080At225WithABottomPanel", {1920, 1080}, 216, {0, 0, 1920, 1053}, {582, 422}}),
    [](const ::testing::TestParamInfo<ScreenRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace tavlen::ui
