#include "PixelContrast.h"
#include "TavlenButton.h"
#include "WidgetTestEnvironment.h"

#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;
using Variant = TavlenButtonStyle::Variant;
using Size = TavlenButtonStyle::Size;

class TavlenButtonContrastTest : public ::testing::TestWithParam<WidgetTestAppearance>
{
protected:
    void SetUp() override { test::switchWidgetTestAppearance(GetParam()); }

    void TearDown() override { test::switchWidgetTestAppearance(WidgetTestAppearance::light); }
};

// A destructive title ("Delete", "Remove") is red on the button's fill, which darkens it on a light window and
// lightens it on a dark one; it reads there (4.5:1) on the window and on a card, idle, under the pointer and
// pressed.
TEST_P(TavlenButtonContrastTest, destructiveTitlesReadOnTheirFill)
{
    for (const QPalette::ColorRole behind : {QPalette::Window, QPalette::Base}) {
        QWidget surface;
        surface.setBackgroundRole(behind);
        surface.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(12, 12, 12, 12);
        auto* regular = new TavlenButton(QStringLiteral("Delete"), {Variant::standard, Size::regular});
        auto* compact = new TavlenButton(QStringLiteral("Remove"), {Variant::standard, Size::compact});
        for (TavlenButton* button : {regular, compact}) {
            button->setRole(ButtonRole::destructive);
            layout->addWidget(button);
        }
        surface.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));

        const struct
        {
            const char* name;
            bool hovered;
            bool pressed;
        } states[] = {{"idle", false, false}, {"hovered", true, false}, {"pressed", true, true}};

        for (const auto& state : states) {
            for (TavlenButton* button : {regular, compact}) {
                SCOPED_TRACE(std::string(behind == QPalette::Window ? "on the window, " : "on a card, ") + state.name +
                             ", " + button->text().toStdString());
                if (state.hovered) {
                    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
                    QCoreApplication::sendEvent(button, &enter);
                    // The end of the hover's fade is what stays on screen.
                    ASSERT_TRUE(
                        QTest::qWaitFor([&] { return button->currentAppearance().fillOpacity >= 0.11 - 1e-9; }));
                }
                button->setDown(state.pressed);
                const QImage pixels = surface.grab().toImage();
                // The title, inside the capsule's padding: its fill is the background there.
                const QRect title = button->geometry().adjusted(10, 4, -10, -4);
                EXPECT_GE(test::inkContrast(pixels, title), 4.5)
                    << "on " << test::backgroundIn(pixels, title).name().toStdString();
                button->setDown(false);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances,
                         TavlenButtonContrastTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui
