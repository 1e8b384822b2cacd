#include "PixelContrast.h"
#include "SQLiteModelRepository.h"
#include "SettingsFixture.h"
#include "TextStyles.h"
#include "WidgetTestEnvironment.h"

#include <QFontInfo>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;

// Every text of every settings pane, measured on its pixels in the light and the dark appearance: notes are set at
// a size that reads at a glance, not in captions stacked under larger text, and each reads at 4.5:1.
class SettingsLegibilityTest : public test::SettingsFixture, public ::testing::WithParamInterface<WidgetTestAppearance>
{
protected:
    void SetUp() override { test::switchWidgetTestAppearance(GetParam()); }

    void TearDown() override
    {
        test::SettingsFixture::TearDown();
        test::switchWidgetTestAppearance(WidgetTestAppearance::light);
    }
};

TEST_P(SettingsLegibilityTest, everyNoteIsReadableInBothAppearances)
{
    // Two configured models, so their rows show the provider and the default mark under and beside the names.
    SQLiteModelRepository repository(m_database);
    test::waitBounded(repository.add({ModelSelection::Provider::openAI, "gpt-5", std::nullopt}));
    test::waitBounded(repository.add({ModelSelection::Provider::ollama, "llama3.2:latest", "http://localhost:11434"}));
    loginService->current = LoginItemStatus::requiresApproval;
    loginItem.refresh();

    const int smallest = QFontInfo(textStyleFont(TextStyle::callout)).pixelSize();
    for (const SettingsPane pane : {SettingsPane::general, SettingsPane::models, SettingsPane::apiKeys}) {
        SCOPED_TRACE(static_cast<int>(pane));
        view().setSelection(pane);
        view().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
        ASSERT_TRUE(test::waitUntil([&] { return !models.isLoading(); }));
        QCoreApplication::sendPostedEvents();
        QWidget* shown = view().tabs().currentWidget();
        const QImage pixels = shown->grab().toImage();
        int measured = 0;
        for (const QLabel* label : shown->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(shown) || label->text().isEmpty() || label->textFormat() == Qt::RichText) {
                continue;
            }
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(QFontInfo(label->font()).pixelSize(), smallest);
            const QRect area(label->mapTo(shown, QPoint(0, 0)), label->size());
            EXPECT_GE(test::inkContrast(pixels, area), 4.5);
            ++measured;
        }
        EXPECT_GE(measured, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances,
                         SettingsLegibilityTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui
