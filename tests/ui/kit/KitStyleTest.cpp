#include "KitStyle.h"

#include "KitColors.h"
#include "PixelContrast.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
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
        auto* picker = new QComboBox;
        picker->addItems({QStringLiteral("GPT-4.1 mini"), QStringLiteral("Claude Sonnet")});
        for (QWidget* widget : std::initializer_list<QWidget*>{line, time, text, box, picker}) {
            layout->addWidget(widget);
        }
        surface.resize(240, 240);
        surface.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
        const QImage pixels = surface.grab().toImage();

        for (QWidget* field : std::initializer_list<QWidget*>{line, time, text, picker}) {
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

// A picker a view points at (the invalid one of a form) gets focus from the program, not the keyboard: it shows
// the ring all the same, in the focus ring colour, and loses it with the focus.
TEST_P(KitStyleTest, aPickerFocusedByTheProgramShowsItsRing)
{
    QWidget surface;
    surface.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&surface);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* picker = new QComboBox;
    picker->addItems({QStringLiteral("Choose a model"), QStringLiteral("GPT-4.1 mini")});
    auto* other = new QLineEdit;
    layout->addWidget(picker);
    layout->addWidget(other);
    surface.resize(240, 100);
    surface.show();
    surface.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&surface));
    const QColor ring = focusRingColor(surface.palette());
    // The ring's colour on the left edge, half way down.
    const auto edgeHoldsRing = [&] {
        const QImage pixels = surface.grab().toImage();
        const QRect frame = picker->geometry();
        for (int x = frame.left() - 1; x <= frame.left() + 2; ++x) {
            const QColor shown = pixels.pixelColor(x, frame.center().y());
            if (std::abs(shown.red() - ring.red()) <= 24 && std::abs(shown.green() - ring.green()) <= 24 &&
                std::abs(shown.blue() - ring.blue()) <= 24) {
                return true;
            }
        }
        return false;
    };

    other->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(edgeHoldsRing()) << "no ring without focus";
    picker->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(picker->hasFocus());
    EXPECT_TRUE(edgeHoldsRing()) << "focused by the program";
}

// The open tab of a document tab widget (the detail view's and the settings' tabs) is marked so it stands out from
// the others by 3:1, where Fusion marks it by a shade of the button colour.
TEST_P(KitStyleTest, theOpenDocumentTabStandsOutFromTheOthers)
{
    QTabWidget tabs;
    tabs.setDocumentMode(true);
    for (const QString& name : {QStringLiteral("Steps"), QStringLiteral("History"), QStringLiteral("Charts")}) {
        tabs.addTab(new QLabel(name), name);
    }
    tabs.setCurrentIndex(1);
    tabs.resize(360, 120);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QTabBar* bar = tabs.tabBar();
    const QImage pixels = bar->grab().toImage();
    const QRect open = bar->tabRect(1);
    for (const int closed : {0, 2}) {
        SCOPED_TRACE(closed);
        const QRect other = bar->tabRect(closed);
        // The same spot in each tab, row by row from its top to its bottom, away from the texts and the tab's sides.
        double strongest = 1;
        for (int y = open.top(); y <= open.bottom(); ++y) {
            const QColor inOpen = pixels.pixelColor(open.left() + 4, y);
            const QColor inOther = pixels.pixelColor(other.left() + 4, y);
            strongest = std::max(strongest, test::wcagContrast(inOpen, inOther));
        }
        EXPECT_GE(strongest, 3.0);
    }
}

// The thumb of a scroll bar stands out from its groove by 3:1.
TEST_P(KitStyleTest, scrollBarThumbsStandOutFromTheirGroove)
{
    QScrollArea area;
    auto* page = new QLabel(QStringLiteral("A long page"));
    page->setFixedSize(900, 900);
    area.setWidget(page);
    area.resize(300, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    for (QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()}) {
        const bool vertical = bar->orientation() == Qt::Vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        bar->setValue(bar->maximum() / 2);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.upsideDown = false;
        const QRect thumb =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        ASSERT_FALSE(thumb.isEmpty());
        const QImage pixels = bar->grab().toImage();
        // Along the middle of the bar: the groove before the thumb against the thumb's middle.
        const QPoint middle = thumb.center();
        const QPoint groove = vertical ? QPoint(middle.x(), thumb.top() - 6) : QPoint(thumb.left() - 6, middle.y());
        EXPECT_GE(test::wcagContrast(pixels.pixelColor(middle), pixels.pixelColor(groove)), 3.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances,
                         KitStyleTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui
