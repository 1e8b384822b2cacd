#include "AIModelSettingsView.h"
#include "AddModelView.h"
#include "EventLoopSettling.h"
#include "OffscreenScreenRun.h"
#include "ScreenArea.h"
#include "SettingsFixture.h"
#include "SizeWalk.h"
#include "TavlenButton.h"
#include "WindowPlacement.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlen::ui {
namespace {

using test::waitUntil;

// The settings window and the Add model sheet keep to the screen's free area: as a panel grows or shrinks, each
// takes the room there is and its form scrolls in what it is given. At 100 % to 225 % desktop fonts, with keys
// saved for every provider and a dozen models (every pane taller than a small area), every free area from a
// sliver to the whole screen lets the application go idle within a few rounds, no bar coming and going more than
// twice: a form narrowed by its vertical bar grows taller, and a bar that undid its own reason would come and go for
// ever.
class SettingsSettlingAtFontDpiTest : public test::SettingsFixture, public ::testing::WithParamInterface<int>
{
protected:
    void fillSettings()
    {
        for (const Provider provider : {Provider::openAI, Provider::anthropic, Provider::gemini}) {
            finish(keyStores.at(provider)->save("sk-settling-key"));
        }
        SQLiteModelRepository repository(m_database);
        for (int model = 0; model < 12; ++model) {
            test::waitBounded(repository.add(
                ModelSelection{Provider::openAI, "gpt-settling-" + std::to_string(model), std::nullopt}));
        }
    }

    // Every free area of the walk, the window following it; `what` names the window for a failure. In the small
    // areas the window's form scrolls.
    static void walkFreeAreas(test::ScopedAvailableArea& area, const QWidget& window, const std::string& what)
    {
        bool scrolled = false;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        std::vector<QSize> sizes = test::heightsThereAndBack(160, screen.height(), {screen.width(), 480}, 6, 10);
        for (const QSize& size : test::widthsThereAndBack(280, screen.width(), {screen.height(), 360}, 13, 17)) {
            sizes.push_back(size);
        }
        test::WalkFaults faults(what, "the free area");
        for (const QSize& size : sizes) {
            area.set(QRect(screen.topLeft(), size));
            const std::string fault = test::faultOf(test::settleApplication());
            for (const QAbstractScrollArea* form : window.findChildren<QAbstractScrollArea*>()) {
                scrolled = scrolled || (form->isVisible() && form->verticalScrollBar()->isVisible());
            }
            if (!faults.note(size, fault)) {
                return;
            }
        }
        EXPECT_TRUE(scrolled) << what << ": the form never scrolled";
    }
};

TEST_P(SettingsSettlingAtFontDpiTest, everyPaneSettlesInEveryFreeArea)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    fillSettings();
    test::ScopedAvailableArea area(*QGuiApplication::primaryScreen());
    keepOnScreen(view());
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    ASSERT_TRUE(waitUntil([&] { return !models.isLoading(); }));
    for (const SettingsPane pane : allSettingsPanes()) {
        view().setSelection(pane);
        ASSERT_TRUE(test::settleApplication().settled);
        ASSERT_NO_FATAL_FAILURE(walkFreeAreas(area, view(), "the " + storedText(pane).toStdString() + " pane"));
    }
}

TEST_P(SettingsSettlingAtFontDpiTest, theAddModelSheetSettlesInEveryFreeArea)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    fillSettings();
    test::ScopedAvailableArea area(*QGuiApplication::primaryScreen());
    view().setSelection(SettingsPane::models);
    keepOnScreen(view());
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    ASSERT_TRUE(waitUntil([&] { return !models.isLoading(); }));
    auto* pane = view().findChild<AIModelSettingsView*>(QStringLiteral("settings-models"));
    ASSERT_NE(pane, nullptr);
    auto* add = pane->findChild<TavlenButton*>(QStringLiteral("models-add"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    AddModelView* sheet = pane->addModelSheet();
    ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
    // A cloud provider with its key: the sheet lists its models and shows the picker, its tallest form.
    auto* providers = sheet->findChild<QComboBox*>(QStringLiteral("add-model-provider"));
    ASSERT_NE(providers, nullptr);
    const int openAI = providers->findData(static_cast<int>(Provider::openAI));
    providers->setCurrentIndex(openAI);
    Q_EMIT providers->activated(openAI);
    auto* picker = sheet->findChild<QComboBox*>(QStringLiteral("add-model-model"));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    ASSERT_TRUE(test::settleApplication().settled);
    ASSERT_NO_FATAL_FAILURE(walkFreeAreas(area, *sheet, "the Add model sheet"));
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         SettingsSettlingAtFontDpiTest,
                         ::testing::Values(96, 120, 144, 168, 192, 216),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui
