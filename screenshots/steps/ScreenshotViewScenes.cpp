/*
 * Draws a page-like capture in memory and shows it in the screenshot view and in crop previews.
 * One shared FixturePage feeds both, and fixtureInputs adds three regions laid around shapes
 * painted on it, so a change to the painted coordinates calls for a change to the regions and
 * drags. screenshotScene applies the inputs at once, then leaves zooming, scrolling and the mouse
 * drag to a timer callback, because those depend on the view's geometry. The registrars differ in
 * selection, zoom steps and drag.
 */
#include "Scene.h"
#include "StepsCapture.h"
#include "StepsCropPreview.h"
#include "StepsScreenshotView.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace tavlen::screenshots {
namespace {

using ui::StepsScreenshotView;
using ui::StepsScreenshotViewInputs;
using ui::StepsZoomRequest;

// A page-like capture: a dark header band, a title, paragraphs of grey bars and a price box.
class FixturePage final : public StepsCapture
{
public:
    FixturePage()
    {
        // Four bytes per pixel, the layout that the buffer size and the row copy below count on.
        QImage page(1280, 2400, QImage::Format_RGBA8888);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.fillRect(0, 0, 1280, 90, QColor(0x1f, 0x2a, 0x44));
        painter.fillRect(120, 150, 520, 36, QColor(0x22, 0x22, 0x22));
        for (int block = 0; block < 8; ++block) {
            // Tops run from 240 to 240 + 7 * 270 = 2130. The last bar of the last block ends at
            // 2130 + 150 + 12 = 2292, inside the 2400 pixel page.
            const int top = 240 + block * 270;
            for (int line = 0; line < 6; ++line) {
                painter.fillRect(120, top + line * 30, line == 5 ? 420 : 760, 12, QColor(0x9a, 0x9a, 0x9a));
            }
        }
        painter.fillRect(940, 240, 220, 140, QColor(0xf2, 0xf5, 0xfa));
        painter.fillRect(970, 280, 150, 40, QColor(0x1a, 0x7f, 0x37));
        // Painting must be finished before the pixels are read below.
        painter.end();
        m_image.width = std::uint32_t(page.width());
        m_image.height = std::uint32_t(page.height());
        // 1280 * 2400 * 4 = 12,288,000 bytes with no initial content. The loop below has to write
        // each row in full, or the picture would show leftover memory.
        m_image.pixels = PixelBuffer::uninitialised(std::size_t(page.width()) * page.height() * 4);
        // Copies row by row through constScanLine, so the source may have its own row stride while
        // the target rows stay tightly packed.
        for (int y = 0; y < page.height(); ++y) {
            std::memcpy(
                m_image.pixels.data() + std::size_t(y) * page.width() * 4, page.constScanLine(y), page.width() * 4);
        }
    }

    const RgbaImage& image() const override { return m_image; }

private:
    RgbaImage m_image;
};

const std::shared_ptr<const StepsCapture>& fixturePage()
{
    // Built on the first call and then shared, so the scenes and crop previews don't paint or copy
    // the page again.
    static const std::shared_ptr<const StepsCapture> page = std::make_shared<FixturePage>();
    return page;
}

StepsScreenshotViewInputs fixtureInputs(bool selected)
{
    StepsScreenshotViewInputs inputs;
    inputs.screenshot = fixturePage();
    inputs.zoomRequest = {Uuid::random(), StepsZoomRequest::Action::fit};
    // Rectangles in capture pixels, as x, y, width and height. The first two leave a margin of 10
    // around a painted shape: the title at 120, 150 sized 520 by 36 gives 110, 140, 540, 56. The
    // third surrounds the second block of bars, whose top is 510.
    inputs.regions = {
        {Uuid::random(), 2, StepKind::read, {110, 140, 540, 56}},
        {Uuid::random(), 3, StepKind::read, {930, 230, 240, 160}},
        {Uuid::random(), 4, StepKind::read, {110, 500, 780, 200}},
    };
    if (selected) {
        // The region around the price box. Random ids are made on each call, so the selection has
        // to be read back from the list just filled.
        inputs.selectedID = inputs.regions[1].id;
    }
    return inputs;
}

// The view with the inputs applied and, once shown, some zoom steps (then the selected region brought to the
// middle, as a user zooming in on it would) and an optional drag in progress.
std::unique_ptr<QWidget> screenshotScene(StepsScreenshotViewInputs inputs,
                                         std::vector<StepsZoomRequest::Action> zooms,
                                         std::optional<std::pair<QPointF, QPointF>> drag)
{
    auto view = std::make_unique<StepsScreenshotView>();
    view->apply(inputs);
    // Runs once the event loop is reached, when the view can have its shown size. The view is also
    // the timer's context object, so the callback is dropped if the view is destroyed first. The
    // other captures are copies, since this function has returned by then, and the lambda is
    // mutable because it rewrites the zoom request in its copy.
    QTimer::singleShot(0, view.get(), [view = view.get(), inputs, zooms, drag]() mutable {
        for (StepsZoomRequest::Action action : zooms) {
            // A new id per action makes two zoomIn steps in a row two distinct requests and not
            // the same input applied twice.
            inputs.zoomRequest = {Uuid::random(), action};
            view->apply(inputs);
        }
        // Without a selection this yields end(), and the scrolling below is skipped.
        const auto selected = std::find_if(inputs.regions.begin(), inputs.regions.end(), [&](const auto& region) {
            return inputs.selectedID && region.id == *inputs.selectedID;
        });
        if (!zooms.empty() && selected != inputs.regions.end()) {
            const BrowserRect& rect = selected->rect;
            const QPointF centre(rect.x + rect.width / 2.0, rect.y + rect.height / 2.0);
            // The distance of the region's centre from the middle of the viewport. For the price
            // region the centre is 930 + 120 = 1050, 230 + 80 = 310. If that point shows 300
            // pixels right of the middle, the horizontal bar moves on by 300, which brings it to
            // the middle. The scroll bars clamp values beyond their range, so a region near the
            // page's edge may stay off centre.
            const QPointF offset = view->viewportPoint(centre) - QRectF(view->viewport()->rect()).center();
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + int(offset.x()));
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + int(offset.y()));
        }
        // There is no release on purpose of the picture: the drag stays in progress. The points
        // are in capture pixels and are converted here, after zooming and scrolling, so they match
        // the final view.
        if (drag) {
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->viewportPoint(drag->first).toPoint());
            QTest::mouseMove(view->viewport(), view->viewportPoint(drag->second).toPoint());
        }
    });
    return view;
}

const SceneRegistrar fit{QStringLiteral("steps-screenshot-fit"),
                         [] { return screenshotScene(fixtureInputs(true), {}, std::nullopt); },
                         QSize(720, 520)};

const SceneRegistrar unselected{QStringLiteral("steps-screenshot-unselected"),
                                [] { return screenshotScene(fixtureInputs(false), {}, std::nullopt); },
                                QSize(720, 520)};

const SceneRegistrar zoomedIn{
    QStringLiteral("steps-screenshot-zoom-2x"),
    [] {
        using A = StepsZoomRequest::Action;
        return screenshotScene(fixtureInputs(true), {A::actual, A::zoomIn, A::zoomIn, A::zoomIn}, std::nullopt);
    },
    QSize(720, 520)};

const SceneRegistrar zoomedOut{QStringLiteral("steps-screenshot-zoom-out"),
                               [] {
                                   using A = StepsZoomRequest::Action;
                                   return screenshotScene(fixtureInputs(true), {A::zoomOut, A::zoomOut}, std::nullopt);
                               },
                               QSize(720, 520)};

const SceneRegistrar resizing{
    QStringLiteral("steps-screenshot-resizing"),
    [] {
        // The drag starts on the bottom right corner of the selected price region, 930 + 240 =
        // 1170 and 230 + 160 = 390, and pulls it outwards.
        return screenshotScene(fixtureInputs(true), {}, std::pair<QPointF, QPointF>({1170, 390}, {1230, 620}));
    },
    QSize(720, 520)};

// Nothing is selected, and the press at 140, 720 lies below the third region, which ends at 500 +
// 200 = 700, so the drag begins on free page.
const SceneRegistrar creating{
    QStringLiteral("steps-screenshot-new-selection"),
    [] {
        // Both ends inside the fitted view: a drag past its edge scrolls on for as long as the button is held, so
        // the picture depended on when it was taken.
        return screenshotScene(fixtureInputs(false), {}, std::pair<QPointF, QPointF>({140, 720}, {620, 860}));
    },
    QSize(720, 520)};

// Crop previews of a selected, an unselected and an outside region, each shown once its crop is made (which the
// program waits for in every scene).
class CropPreviews : public QWidget
{
public:
    CropPreviews()
    {
        auto* layout = new QVBoxLayout(this);
        // The last region starts at x = 1400, beyond the page width of 1280, so it has no pixels
        // to crop.
        const std::pair<BrowserRect, bool> cases[] = {
            {{930, 230, 240, 160}, true}, {{110, 140, 540, 56}, false}, {{1400, 10, 50, 50}, false}};
        for (const auto& [region, selected] : cases) {
            auto* preview = new ui::StepsCropPreview(this);
            preview->setSource(fixturePage(), region);
            preview->setSelected(selected);
            layout->addWidget(preview);
        }
    }
};

const SceneRegistrar crops{
    QStringLiteral("steps-crop-previews"), [] { return std::make_unique<CropPreviews>(); }, QSize(520, 300)};

} // namespace
} // namespace tavlen::screenshots
