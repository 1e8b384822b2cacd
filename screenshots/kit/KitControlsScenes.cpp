#include "KitColors.h"
#include "KitTextColor.h"
#include "Scene.h"
#include "TextStyles.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavlen::screenshots {
namespace {

QComboBox* modelPicker()
{
    auto* combo = new QComboBox;
    combo->addItems({u"GPT-4.1 mini"_qs, u"Claude Sonnet"_qs, u"Llama 3.1 (local)"_qs});
    return combo;
}

// A page long and wide enough that both of its scroll bars show.
QScrollArea* scrolledPage()
{
    auto* area = new QScrollArea;
    auto* page = new QLabel;
    QStringList lines;
    for (int line = 1; line <= 30; ++line) {
        lines.append(
            u"Check %1 read the price of the product page at 12:%2 and found it unchanged since the last check"_qs
                .arg(line)
                .arg(line, 2, 10, QLatin1Char('0')));
    }
    page->setText(lines.join(u'\n'));
    page->setContentsMargins(8, 8, 8, 8);
    area->setWidget(page);
    area->setFixedHeight(120);
    return area;
}

// The controls the kit style draws over the platform's, on the window or on a card: pickers idle and focused, a
// field, document tabs with one chosen, and a scrolled page.
QWidget* controlsColumn(QPalette::ColorRole surface, const QString& title)
{
    auto* column = new QWidget;
    column->setBackgroundRole(surface);
    column->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(title);
    heading->setFont(ui::textStyleFont(ui::TextStyle::headline));
    layout->addWidget(heading);
    auto* caption = new QLabel(u"Secondary text on this surface"_qs);
    caption->setFont(ui::textStyleFont(ui::TextStyle::caption));
    ui::setTextColor(caption, &ui::secondaryColor);
    layout->addWidget(caption);
    auto* form = new QFormLayout;
    form->addRow(u"Model"_qs, modelPicker());
    auto* focused = modelPicker();
    focused->setObjectName(u"focused-picker"_qs);
    form->addRow(u"Focused"_qs, focused);
    auto* disabled = modelPicker();
    disabled->setEnabled(false);
    form->addRow(u"Disabled"_qs, disabled);
    form->addRow(u"Field"_qs, new QLineEdit(u"https://example.com/product"_qs));
    layout->addLayout(form);
    auto* tabs = new QTabWidget;
    tabs->setDocumentMode(true);
    for (const QString& name : {u"Steps"_qs, u"History"_qs, u"Charts"_qs}) {
        auto* content = new QLabel(name + u" of the monitor"_qs);
        content->setContentsMargins(8, 8, 8, 8);
        tabs->addTab(content, name);
    }
    tabs->setCurrentIndex(1);
    layout->addWidget(tabs);
    layout->addWidget(scrolledPage());
    return column;
}

const SceneRegistrar controls{u"kit-controls"_qs,
                              [] {
                                  auto page = std::make_unique<QWidget>();
                                  auto* row = new QHBoxLayout(page.get());
                                  row->setContentsMargins(0, 0, 0, 0);
                                  row->setSpacing(0);
                                  row->addWidget(controlsColumn(QPalette::Window, u"On the window"_qs));
                                  row->addWidget(controlsColumn(QPalette::Base, u"On a card"_qs));
                                  // Focus as a view gives it to a picker it points at: by the program, not the
                                  // keyboard. The window takes it once it is shown.
                                  auto* picker = page->findChild<QComboBox*>(u"focused-picker"_qs);
                                  QTimer::singleShot(0, picker, [picker] { picker->setFocus(); });
                                  return page;
                              },
                              QSize(760, 440)};

} // namespace
} // namespace tavlen::screenshots
