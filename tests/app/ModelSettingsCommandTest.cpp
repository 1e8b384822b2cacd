#include "AppRig.h"
#include "KeepAwakeSettings.h"
#include "SettingsPane.h"
#include "SettingsView.h"
#include "ShellCommands.h"
#include "TavlenScenes.h"

#include <QAction>
#include <QSettings>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

// The steps editor's "Manage AI models…" keeps the AI models pane as the chosen one and runs the one settings
// command, which brings the settings window up on that pane, also when it last showed another.
TEST(ModelSettingsCommandTest, storesTheModelsPaneAndShowsTheSettingsOnIt)
{
    AppRig rig({{QStringLiteral("selectedSettingsPane"), QStringLiteral("apiKeys")}});
    TavlenScenes scenes(rig.app());
    int commands = 0;
    QObject::connect(&scenes.commands().openSettings(), &QAction::triggered, [&] { ++commands; });
    EXPECT_EQ(scenes.settings().selection(), ui::SettingsPane::apiKeys);

    ASSERT_TRUE(scenes.openModelSettings);
    scenes.openModelSettings();
    EXPECT_EQ(commands, 1) << "through the one settings command";
    EXPECT_TRUE(scenes.settings().isVisible());
    EXPECT_EQ(scenes.settings().selection(), ui::SettingsPane::models);
    EXPECT_EQ(scenes.settings().tabs().currentIndex(), 1);
    EXPECT_EQ(rig.app().keepAwake().defaults().value(QStringLiteral("selectedSettingsPane")).toString(),
              QStringLiteral("models"));

    // The plain command keeps whatever pane was chosen last.
    scenes.settings().setSelection(ui::SettingsPane::general);
    scenes.settings().hide();
    scenes.commands().openSettings().trigger();
    EXPECT_TRUE(scenes.settings().isVisible());
    EXPECT_EQ(scenes.settings().selection(), ui::SettingsPane::general);
    scenes.settings().hide();
}

} // namespace
} // namespace tavlen::test
