#include "KitStyle.h"

#include "PixelContrast.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;

class KitStyleTest : public ::testing::TestWithParam<WidgetTestAppearance>
{
protected:
    void SetUp() override { test::switchWidgetTestAppearance(GetParam()); }

    void TearDown() override { test::switchWidgetTestAppearance(WidgetTestAppearance::light); }
};

// Fields on a window and on a card (Base, as step cards are): each must show an edge of 3:1 against what is
// around it, where Fusion's edge is the window colour darkened.
TEST_P(KitStyleTest, fieldsAndCheckboxesShowTheirEdgesOnWindowsAndCards)
{
    ASSERT_NE(qobject_cast<KitStyle*>(QApplication::style()), nullptr);
    for (const QPalette::ColorRole behind : {QPalette::Window, QPalette::Base}) {
        SCOPED_TRACE(behind == QPalette::Window ? "on the window" : "on a card");
        QWidget surface;
        surface.setBackgroundRole(behind);
        surface.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(12, 12, 12, 12);
        auto* line = new QLineEdit(QStringLiteral("https://example.com"));
        auto* time = new QTimeEdit;
        auto* text = new QPlainTextEdit(QStringLiteral("The price"));
        text->setFixedHeight(48);
        auto* box = new QCheckBox(QStringLiteral("Mobile"));
        for (QWidget* widget : std::initializer_list<QWidget*>{line, time, text, box}) {
            layout->addWidget(widget);
        }
        surface.resize(240, 200);
        surface.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
        const QImage pixels = surface.grab().toImage();

        for (QWidget* field : std::initializer_list<QWidget*>{line, time, text}) {
            SCOPED_TRACE(field->metaObject()->className());
            const QRect frame = field->geometry();
            const int middle = frame.center().y();
            // From the surface, across the left edge, into the field.
            EXPECT_GE(test::edgeContrast(pixels, {frame.left() - 4, middle}, {frame.left() + 3, middle}), 3.0);
        }
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QRect mark = indicator.translated(box->pos());
        EXPECT_GE(
            test::edgeContrast(pixels, {mark.left() - 3, mark.center().y()}, {mark.left() + 2, mark.center().y()}), 3.0)
            << "checkbox";
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances,
                         KitStyleTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui
