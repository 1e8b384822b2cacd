#pragma once

#include "ScreenshotPicture.h"

#include <functional>
#include <memory>

namespace tavlen::ui {

// Draws the screenshot view's pictures off the main thread, one at a time, so the main thread never waits for the
// threads a smooth scaled drawing spreads over. A request made while one is drawn waits and is replaced by any
// later one: a quick run of zoom steps draws the first and the last. A drawn picture comes back through onDrawn on
// the main thread, unless it was discarded or the renderer is gone by then. Main thread only.
class ScreenshotPictureRenderer
{
public:
    using Job = std::function<ScreenshotPicture()>;
    // Runs a job on another thread; the default runs it on the background pool.
    using Runner = std::function<void(std::function<void()>)>;

    explicit ScreenshotPictureRenderer(std::function<void(ScreenshotPicture)> onDrawn, Runner runner = {});
    ~ScreenshotPictureRenderer();

    ScreenshotPictureRenderer(const ScreenshotPictureRenderer&) = delete;
    ScreenshotPictureRenderer& operator=(const ScreenshotPictureRenderer&) = delete;

    void request(Job job);
    // Drops the waiting request and whatever the one being drawn brings (the screenshot changed).
    void discard();

private:
    struct State;

    static void startNext(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

} // namespace tavlen::ui
