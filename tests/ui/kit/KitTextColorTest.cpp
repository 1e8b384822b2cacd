#include "KitTextColor.h"

#include "KitColors.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;

void useAppearance(WidgetTestAppearance appearance)
{
    test::applyWidgetTestLook(appearance);
    QCoreApplication::sendPostedEvents();
}

class KitTextColorTest : public ::testing::Test
{
protected:
    void TearDown() override { useAppearance(WidgetTestAppearance::light); }
};

TEST_F(KitTextColorTest, aTextColourFollowsTheAppearanceAndItsParent)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* secondary = new QLabel(QStringLiteral("Stored locally"));
    auto* red = new QLabel(QStringLiteral("Enter a number"), &window);
    setTextColor(secondary, &secondaryColor); // before it has a parent
    setTextColor(red, [](const QPalette& palette) { return kitColor(KitColor::red, palette); });
    layout->addWidget(secondary);
    layout->addWidget(red);

    for (const auto appearance :
         {WidgetTestAppearance::light, WidgetTestAppearance::dark, WidgetTestAppearance::light}) {
        SCOPED_TRACE(appearance == WidgetTestAppearance::dark ? "dark" : "light");
        useAppearance(appearance);
        const QPalette expected = test::widgetTestPalette(appearance);
        EXPECT_EQ(secondary->palette().color(QPalette::WindowText), secondaryColor(expected));
        EXPECT_EQ(red->palette().color(QPalette::WindowText), kitColor(KitColor::red, expected));
        EXPECT_EQ(red->palette().color(QPalette::Text), kitColor(KitColor::red, expected));
    }

    // A parent of its own colours (a selected row, say) colours the text by its palette; a new rule replaces the old.
    QPalette selected = window.palette();
    selected.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(selected);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), secondaryColor(selected));
    setTextColor(secondary, &primaryColor);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), QColor(Qt::white));
}

} // namespace
} // namespace tavlen::ui
