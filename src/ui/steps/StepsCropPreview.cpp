/*
 * Shows one of three things for a region of a screenshot: a warning when the region lies outside
 * it, a spinner while the crop is made, or the crop itself. setSource decides between the warning
 * and a crop, and gives m_crop the source as its key; makeCrop is the work behind that key,
 * cutting the pixels in the background and then filling the image view. Both set the visibility of
 * the same widgets, and the warning's own hidden state serves as the record of whether the region
 * is outside. A tap on the crop is passed on as selectRequested.
 */
#include "StepsCropPreview.h"

#include "Background.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "ProgressSpinner.h"
#include "ScreenshotCrop.h"
#include "StepsCropImageView.h"
#include "StepsEditorText.h"
#include "StepsScreenshot.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tavlen::ui {
namespace {

constexpr int warningSymbolSize = 12;

// The warning row: the triangle symbol and the sentence, in the caption font, orange.
QWidget* makeOutsideRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("stepsCropOutside"));
    auto* icon = new QLabel(row);
    setSymbol(icon,
              QStringLiteral("exclamationmark.triangle"),
              QSize(warningSymbolSize, warningSymbolSize),
              kitColorRule(KitColor::orange));
    auto* label = new QLabel(text::regionOutsideScreenshot(), row);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textStyleFont(TextStyle::caption));
    setTextColor(label, kitColorRule(KitColor::orange));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(icon);
    layout->addWidget(label);
    return row;
}

} // namespace

StepsCropPreview::StepsCropPreview(QWidget* parent)
    : QWidget(parent)
    , m_outside(makeOutsideRow(this))
    , m_spinner(new ProgressSpinner(ProgressSpinner::Size::small, this))
    , m_image(new StepsCropImageView(this))
    , m_crop(this, [this](Source source, std::stop_token stop) { return makeCrop(std::move(source), stop); })
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_outside);
    layout->addWidget(m_spinner);
    layout->addWidget(m_image, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch();
    m_outside->hide();
    m_image->hide();
    connect(m_image, &StepsCropImageView::tapped, this, &StepsCropPreview::selectRequested);
}

StepsCropPreview::~StepsCropPreview() = default;

void StepsCropPreview::setSource(std::shared_ptr<const StepsCapture> screenshot, const BrowserRect& region)
{
    // A missing screenshot counts as outside as well and shows the warning.
    const bool inside = screenshot && clampRegionToImage(region, screenshot->image().width, screenshot->image().height);
    // Set before the key is, because makeCrop asks isOutsideScreenshot() when it shows the spinner
    // and the picture.
    m_outside->setVisible(!inside);
    // The key stays as it was, so a crop under way may still finish behind the warning. makeCrop
    // checks for the warning before it shows the picture, and a return to the same region finds
    // the crop ready.
    if (!inside) {
        m_spinner->hide();
        m_image->hide();
        return;
    }
    Source source{std::move(screenshot), region};
    if (m_crop.key() && *m_crop.key() == source) {
        // Back to the crop made or being made: show it as it is.
        m_spinner->setVisible(m_crop.isRunning());
        // A run that ended without a crop shows neither spinner nor picture.
        m_image->setVisible(!m_crop.isRunning() && m_hasCrop);
        return;
    }
    m_crop.setKey(std::move(source));
}

void StepsCropPreview::setSelected(bool selected)
{
    m_selected = selected;
    // With isNewSource false the view ignores the empty image and keeps its picture, zoom and pan.
    m_image->configure(QImage(), false, selected);
}

bool StepsCropPreview::isOutsideScreenshot() const
{
    // isHidden() tells whether the row itself was hidden, so the answer holds even while the
    // preview or its window is not on screen; isVisible() would then be false in either case.
    return !m_outside->isHidden();
}

bool StepsCropPreview::isLoading() const
{
    return !m_spinner->isHidden();
}

QCoro::Task<void> StepsCropPreview::makeCrop(Source source, std::stop_token stop)
{
    // Cleared before the wait, so that setSource cannot take the previous source's picture for
    // this one's while the crop is being made.
    m_hasCrop = false;
    m_image->hide();
    m_spinner->setVisible(!isOutsideScreenshot());
    // The job shares the capture, so the pixels outlive the view if it goes first.
    auto job = [screenshot = source.screenshot, region = source.region] {
        return cropForPreview(screenshot->image(), region);
    };
    // A crop the view no longer wants (a new source, hidden, destroyed) that no thread has taken up is dropped.
    auto task = runInBackground(std::move(job), stop);
    std::optional<QImage> crop = co_await std::move(task);
    // A stopped run must leave the widgets alone: a newer run may already have put up the spinner
    // for its own source, and a late result would replace it with the wrong picture.
    if (stop.stop_requested()) {
        co_return;
    }
    m_spinner->hide();
    if (crop) {
        m_hasCrop = true;
        // The selection is read now, not when the run began, so a change made during the wait
        // shows in the border.
        m_image->configure(*crop, true, m_selected);
        m_image->setVisible(!isOutsideScreenshot());
    }
}

} // namespace tavlen::ui
