#pragma once

#include <QObject>
#include <QRect>

#include <vector>

class QWindow;

namespace tavlen::test {

// Every geometry a shown window is asked for while this lives, in device pixels, as the desktop would receive them.
// The offscreen platform applies a request at once; with window-system events delivered as they are raised (as this
// sets, until it ends, when they are queued again as tests have them), each request reaches the window as it is made,
// so none hides behind a later one.
class GeometryRequests final : public QObject
{
public:
    explicit GeometryRequests(QWindow& window);
    ~GeometryRequests() override;

    const std::vector<QRect>& all() const { return m_requests; }

    void clear() { m_requests.clear(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow& m_window;
    std::vector<QRect> m_requests;
};

} // namespace tavlen::test
