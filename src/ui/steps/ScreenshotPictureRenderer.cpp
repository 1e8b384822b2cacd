#include "ScreenshotPictureRenderer.h"

#include "Background.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <optional>

namespace tavlen::ui {

struct ScreenshotPictureRenderer::State
{
    std::function<void(ScreenshotPicture)> onDrawn;
    Runner runner;
    bool drawing = false;
    std::optional<Job> waiting;
    // Bumped by discard(): a picture of an earlier generation is not handed on.
    int generation = 0;
};

ScreenshotPictureRenderer::ScreenshotPictureRenderer(std::function<void(ScreenshotPicture)> onDrawn, Runner runner)
    : m_state(std::make_shared<State>())
{
    m_state->onDrawn = std::move(onDrawn);
    m_state->runner =
        runner ? std::move(runner) : Runner([](std::function<void()> job) { backgroundPool().start(std::move(job)); });
}

ScreenshotPictureRenderer::~ScreenshotPictureRenderer() = default;

void ScreenshotPictureRenderer::request(Job job)
{
    m_state->waiting = std::move(job);
    if (!m_state->drawing) {
        startNext(m_state);
    }
}

void ScreenshotPictureRenderer::discard()
{
    m_state->waiting.reset();
    ++m_state->generation;
}

void ScreenshotPictureRenderer::startNext(const std::shared_ptr<State>& state)
{
    if (!state->waiting) {
        return;
    }
    Job job = std::move(*state->waiting);
    state->waiting.reset();
    state->drawing = true;
    // The job reaches back only through a weak reference, posted to the application object, which outlives every
    // view: a renderer destroyed meanwhile is simply not told.
    std::weak_ptr<State> weak = state;
    const int generation = state->generation;
    state->runner([job = std::move(job), weak, generation] {
        ScreenshotPicture picture = job();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, generation, picture = std::move(picture)]() mutable {
                const std::shared_ptr<State> alive = weak.lock();
                if (!alive) {
                    return;
                }
                alive->drawing = false;
                if (generation == alive->generation) {
                    alive->onDrawn(std::move(picture));
                }
                startNext(alive);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tavlen::ui
