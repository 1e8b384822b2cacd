#include "StepsBrowser.h"

namespace tavlen {

QCoro::Task<BrowserSnapshot> StepsBrowser::capturePart(BrowserRect, std::chrono::milliseconds, std::stop_token stop)
{
    // The whole page shows the part too; its own command bounds it.
    auto capturing = captureSnapshot(0, std::move(stop));
    co_return co_await std::move(capturing);
}

} // namespace tavlen
