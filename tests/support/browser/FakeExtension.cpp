/*
 * Answers requests as an extension would, from a small state made of the current status, viewport,
 * URL and session count. A start replaces the status, viewport and URL, and a later capture builds
 * its snapshot from them. The status and snapshot builders also stand alone, for tests that write
 * their own answers. The mutex covers a whole answer, because the responder runs on a connection's
 * reader thread.
 */
#include "FakeExtension.h"

#include "Base64.h"
#include "Png.h"

#include <cmath>

namespace tavlen::test {

BrowserSnapshot
fakeSnapshot(const BrowserCaptureSettings& viewport, const std::string& url, const std::string& snapshotID)
{
    const auto width = static_cast<double>(viewport.width);
    const auto height = static_cast<double>(viewport.height);
    RgbaImage image;
    // The image is in device pixels while the geometry keeps viewport units. Halves round away
    // from zero: a width of 375 at a scale of 1.5 is 562.5 and becomes 563.
    image.width = static_cast<std::uint32_t>(std::lround(width * viewport.deviceScaleFactor));
    image.height = static_cast<std::uint32_t>(std::lround(height * viewport.deviceScaleFactor));
    // Four bytes a pixel, so 320 by 200 takes 256,000. The cast comes first so that the product is
    // not computed in 32 bits.
    image.pixels = PixelBuffer(static_cast<std::size_t>(image.width) * image.height * 4, 0xEE);

    BrowserSnapshot snapshot;
    snapshot.url = url;
    // The device scale factor enters the geometry for a mobile viewport only; otherwise that value
    // is 1.
    snapshot.geometry = {width, height, 0, 0, 0, 0, viewport.mobile ? viewport.deviceScaleFactor : 1, 1};
    snapshot.contentRect = {0, 0, width, height};
    snapshot.imageWidth = image.width;
    snapshot.imageHeight = image.height;
    snapshot.imageBase64 = base64Encode(encodePng(image));
    snapshot.snapshotID = snapshotID;
    // 50 ms after the page tree's finishing time below, which keeps the three fixed times in
    // order.
    snapshot.capturedAt = "2026-03-01T10:00:00.300Z";

    BrowserPageTree::Node page;
    page.id = "n1";
    page.kind = "element";
    page.frameId = "main";
    page.bounds = snapshot.contentRect;
    page.visibility = {true, true, std::nullopt, "none", "none"};
    page.source = "dom";
    page.role = "document";
    snapshot.pageTree.snapshotId = snapshotID;
    snapshot.pageTree.startedAt = "2026-03-01T10:00:00.000Z";
    snapshot.pageTree.finishedAt = "2026-03-01T10:00:00.250Z";
    snapshot.pageTree.status = "complete";
    snapshot.pageTree.nodes = {page};
    return snapshot;
}

BrowserStatus fakeStatus(const std::string& state, const std::optional<std::string>& sessionID)
{
    return BrowserStatus{state, sessionID, false, 20, std::nullopt, std::nullopt};
}

std::optional<BrowserResponse> FakeExtension::answer(const BrowserMessage& message)
{
    const std::lock_guard guard(m_mutex);
    if (const auto* cancel = std::get_if<BrowserMessage::Cancel>(&message.payload)) {
        // Viewport, URL and session count survive a cancel, so the next session still gets a new
        // number.
        m_status = fakeStatus("idle");
        return BrowserResponse{cancel->requestID, m_status, true, std::nullopt, std::nullopt};
    }
    const auto* request = std::get_if<BrowserMessage::Request>(&message.payload);
    if (!request) {
        return std::nullopt;
    }
    // Copies the status as it is before the command, which is why start has to set response.status
    // again.
    BrowserResponse response{request->request.requestID, m_status, true, std::nullopt, std::nullopt};
    switch (request->request.command) {
    case BrowserCommand::status:
        break;
    case BrowserCommand::start:
        m_status = fakeStatus("active", "session-" + std::to_string(++m_sessions));
        // A start without a viewport keeps the previous one, at first 320 by 200.
        m_viewport = request->request.viewport.value_or(m_viewport);
        m_url = request->request.url.value_or("");
        response.status = m_status;
        break;
    case BrowserCommand::capturePage:
        // The id follows the session, not the capture: two captures in session 1 are both
        // "snapshot-1", and one before any start is "snapshot-0".
        response.snapshot = fakeSnapshot(m_viewport, m_url, "snapshot-" + std::to_string(m_sessions));
        break;
    }
    return response;
}

FakeChrome::Responder FakeExtension::responder()
{
    // Captures this, so the extension must outlive the use of the responder by any connection.
    return [this](const BrowserMessage& message) { return answer(message); };
}

} // namespace tavlen::test
