/*
 * Tests textFaults in both directions: it must report a text that is cut, overlapped or clipped,
 * and stay silent about one that is whole or can be scrolled to. Each test builds a small window,
 * shows it, waits until it is exposed and handles the pending events, because visibility and
 * geometry count only then. The first test looks for one expected fault per row of a table; the
 * other two fail on any fault at all.
 */
#include "WholeTexts.h"

#include "ChartTextChart.h"
#include "StepsWarningBanner.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavlen::ui::test {
namespace {

// The walk finds each kind of text a user cannot read, in a window of plain widgets placed by hand.
TEST(WholeTextsTest, findsTheTextAUserCannotRead)
{
    using Kind = TextFault::Kind;

    struct Row
    {
        const char* name;
        // The widget returned is a descendant of the window, which owns and deletes it, so the
        // pointer holds only as long as that window.
        std::function<QWidget*(QWidget& window)> make; // gives the widget at fault
        Kind kind;
    };

    // Only the height of 12 makes the fault: a field's text may scroll sideways, so textFaults
    // never holds its width against it.
    const auto field = [](QWidget* made) {
        made->setGeometry(10, 10, 200, 12);
        return made;
    };
    const auto labelAt = [](QWidget& window, const QRect& place) {
        auto* label = new QLabel(QStringLiteral("Monitor name"), &window);
        label->setGeometry(place);
        return label;
    };
    const Row rows[] = {
        {"a line edit shorter than its text",
         [&](QWidget& window) { return field(new QLineEdit(QStringLiteral("https://shop.example/"), &window)); },
         Kind::cut},
        {"a combo box shorter than its text",
         [&](QWidget& window) {
             auto* box = new QComboBox(&window);
             box->addItem(QStringLiteral("Every hour"));
             return field(box);
         },
         Kind::cut},
        {"a time edit shorter than its text",
         [&](QWidget& window) { return field(new QTimeEdit(&window)); },
         Kind::cut},
        {"a text edit without room for a line",
         [&](QWidget& window) { return field(new QTextEdit(QStringLiteral("Read the price."), &window)); },
         Kind::cut},
        {"a label under a field",
         [&](QWidget& window) {
             // The label spans x 10 to 159 and the line edit starts at 60, so they share a strip
             // 100 wide. The label has to be created first: of two overlapping texts, textFaults
             // blames the one that comes first among the window's children.
             QLabel* label = labelAt(window, {10, 10, 150, 30});
             (new QLineEdit(&window))->setGeometry(60, 10, 200, 30);
             return label;
         },
         Kind::overlapped},
        {"a label under a banner",
         [&](QWidget& window) {
             QLabel* label = labelAt(window, {10, 100, 150, 30});
             auto* banner = new StepsWarningBanner(&window);
             banner->setMessage(QStringLiteral("The steps could not be saved."));
             // The banner takes y 90 to 149 and so hides the whole label, at 100 to 129. A banner
             // counts as a cover, not a text, so the label is blamed whichever was created first.
             banner->setGeometry(0, 90, 400, 60);
             return label;
         },
         Kind::overlapped},
        {"a label under a chart's lane",
         [&](QWidget& window) {
             QLabel* label = labelAt(window, {10, 100, 150, 30});
             auto series = std::make_shared<ChartSeries>();
             series->window = {0, 3'600'000};
             series->hasTextLane = true;
             (new ChartTextChart(series, &window))->setGeometry(0, 80, 480, 60);
             return label;
         },
         Kind::overlapped},
        {"a label past a view that does not scroll sideways",
         [&](QWidget& window) {
             auto* list = new QListWidget(&window);
             // With the bar switched off the view does not count as scrolling sideways, so the
             // row's real width is compared with the view's and found to reach past it.
             list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             list->setGeometry(10, 10, 120, 200);
             list->addItem(QString());
             auto* row = new QLabel(QStringLiteral("Weather in Oslo, every morning"));
             list->setItemWidget(list->item(0), row);
             // Holds the label at the full length of its text. Squeezed into the item's width it
             // would be cut, which is another kind of fault than the clipping expected here.
             row->setFixedWidth(row->sizeHint().width());
             return row;
         },
         Kind::clipped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.resize(500, 300);
        // The widgets are made before the window is shown, so they become visible with it; a child
        // added afterwards would stay hidden, and hidden texts are not judged.
        const QWidget* atFault = row.make(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        bool found = false;
        for (const TextFault& fault : textFaults(window)) {
            // Both widget and kind must match. Further faults in the same window do not fail the
            // row.
            found = found || (fault.widget == atFault && fault.kind == row.kind);
        }
        EXPECT_TRUE(found) << "not found";
    }
}

// Fields as tall as Qt makes them, each beside its label in a form, are whole.
TEST(WholeTextsTest, findsNothingInAWholeForm)
{
    // The window is given no size, so it takes the one its layout asks for.
    QWidget window;
    auto* form = new QFormLayout(&window);
    form->addRow(QStringLiteral("Address"), new QLineEdit(QStringLiteral("https://shop.example/")));
    auto* box = new QComboBox;
    box->addItem(QStringLiteral("Every hour"));
    form->addRow(QStringLiteral("Repeat"), box);
    form->addRow(QStringLiteral("From"), new QTimeEdit);
    form->addRow(QStringLiteral("Instructions"), new QTextEdit(QStringLiteral("Read the price.")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    for (const TextFault& fault : textFaults(window)) {
        // Adds a failure for each fault without stopping, so one run lists them all.
        ADD_FAILURE() << fault.description;
    }
}

// A row wider than a list that scrolls sideways is reached by scrolling: whole.
TEST(WholeTextsTest, findsNothingWhereAViewScrollsToTheText)
{
    QWidget window;
    window.resize(500, 300);
    auto* list = new QListWidget(&window);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setGeometry(10, 10, 120, 200);
    list->addItem(QString());
    auto* row = new QLabel(QStringLiteral("Weather in Oslo, every morning"));
    // The range of the scroll bar comes from the items, not from the widgets set on them. Without
    // this hint the bar could have nothing to scroll, and the row would count as clipped.
    list->item(0)->setSizeHint(row->sizeHint());
    list->setItemWidget(list->item(0), row);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    for (const TextFault& fault : textFaults(window)) {
        ADD_FAILURE() << fault.description;
    }
}

} // namespace
} // namespace tavlen::ui::test
