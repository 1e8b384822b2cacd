/*
 * Stacks two storage warnings in one picture, the steps banner above the workspace banner, with
 * fixed messages and no real failure behind them.
 */
#include "Scene.h"
#include "StepsWarningBanner.h"
#include "TavlenButton.h"
#include "WorkspaceBanner.h"

#include <QVBoxLayout>

namespace tavlen::screenshots {
namespace {

// The banners that report storage failures above the Steps tab and the workspace's detail column.
std::unique_ptr<QWidget> storageBanners()
{
    auto widget = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent. Adding it to the layout makes widget its owner, and the same holds
    // for the banner below.
    auto* results = new ui::StepsWarningBanner;
    results->setMessage(QStringLiteral("Results have not been stored. The disk is full. Free some space, then "
                                       "try again."));
    results->button()->setText(QStringLiteral("Retry saving results"));
    layout->addWidget(results);
    // The retry handler is empty because the picture needs just the button.
    auto* sidebar = new ui::WorkspaceBanner(QStringLiteral("Retry"), [] {});
    sidebar->present(QStringLiteral("Sidebar information unavailable. The workspace is busy. Wait a moment, then try "
                                    "again."));
    layout->addWidget(sidebar);
    layout->addStretch(1);
    return widget;
}

const SceneRegistrar banners{QStringLiteral("workspace-storage-banners"), storageBanners, QSize(560, 200)};

} // namespace
} // namespace tavlen::screenshots
