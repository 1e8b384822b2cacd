#include "CaptureWindowAttention.h"

#include "BrowserLog.h"
#include "XcbReplies.h"
#include "XcbReplyDeadline.h"

#include <pthread.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace tavlen {

namespace {

// The capture window's page title (extension/capture-window.html). While no capture tab is active there, Chrome
// titles the window with it, followed by " - " and its own name; a window showing a page of the user's, even in the
// capture window once it became theirs, is titled after that page. Chrome's windows share one process, class and
// client machine, so the title is the one thing that tells Tavlen's window from the user's.
constexpr std::string_view captureWindowTitle = "Tavlen captures";
// Longer titles than a capture window's are not read whole.
constexpr std::uint32_t titleWords = 64;
// EWMH: remove, and a request made for the user as a taskbar makes it.
constexpr std::uint32_t removeState = 0;
constexpr std::uint32_t fromPager = 2;
// A server answers these few requests in milliseconds; one that has not within this is stuck.
constexpr auto answerBound = std::chrono::seconds(2);
// How long the end waits for a clearing under way: the mark is cosmetic, and the end is the user's.
constexpr auto endWait = std::chrono::seconds(1);
// A clearing still under way this long after it connected waits for a greeting past every bound of its own.
constexpr auto stuckAfter = answerBound + std::chrono::seconds(3);
// Clearings left waiting for a greeting at once: a display that greets no one holds no more threads than these.
constexpr int mostLeftBehind = 4;

bool isCaptureWindowTitle(std::string_view title)
{
    if (!title.starts_with(captureWindowTitle)) {
        return false;
    }
    title.remove_prefix(captureWindowTitle.size());
    return title.empty() || title.starts_with(" - ");
}

enum Atom : std::size_t
{
    clientList,
    name,
    utf8,
    state,
    demandsAttention,
    atomCount
};

constexpr std::array<std::string_view, atomCount> atomNames = {
    "_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_STATE", "_NET_WM_STATE_DEMANDS_ATTENTION"};

// The atoms, or none when the server has not met one of them: no window manager has marked anything then.
std::optional<std::array<xcb_atom_t, atomCount>> atomsOf(xcb_connection_t* connection, XcbReplyDeadline& answers)
{
    std::array<xcb_intern_atom_cookie_t, atomCount> asked{};
    for (std::size_t each = 0; each < atomCount; ++each) {
        asked[each] =
            xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(atomNames[each].size()), atomNames[each].data());
    }
    std::array<xcb_atom_t, atomCount> atoms{};
    bool known = true;
    for (std::size_t each = 0; each < atomCount; ++each) {
        const auto reply = answers.reply<xcb_intern_atom_reply_t>(asked[each].sequence);
        atoms[each] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        known = known && atoms[each] != XCB_ATOM_NONE;
    }
    if (!known) {
        return std::nullopt;
    }
    return atoms;
}

std::string_view textOf(const xcb_get_property_reply_t* reply, xcb_atom_t type)
{
    if (!reply || reply->type != type || reply->format != 8) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(reply))};
}

// Names a server that missed the bound, so that a mark left is explained in the log.
void reportLate(const XcbReplyDeadline& answers, const std::string& display, const std::atomic<bool>& quiet)
{
    if (answers.passed() && !quiet) {
        qCInfo(browserLog,
               "The X server of %s did not answer within %lld s: the capture window's attention mark may be left",
               display.c_str(),
               static_cast<long long>(answerBound.count()));
    }
}

// Four round trips, whatever the number of windows: the atoms, the window manager's list of windows, the title and
// states of every window on it (each set asked for at once), and the last one below. All are awaited within one
// bound; a server that misses it leaves the mark. What it logs, it logs only while logging may.
void clearOn(xcb_connection_t* connection, const std::string& display, const std::atomic<bool>& quiet)
{
    XcbReplyDeadline answers(connection, answerBound);
    const auto atoms = atomsOf(connection, answers);
    if (!atoms) {
        reportLate(answers, display, quiet);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto listed = answers.reply<xcb_get_property_reply_t>(
        xcb_get_property(connection, 0, root, (*atoms)[clientList], XCB_ATOM_WINDOW, 0, 4096).sequence);
    const std::vector<xcb_window_t> windows = propertyValues(listed.get(), XCB_ATOM_WINDOW);

    struct Asked
    {
        xcb_get_property_cookie_t title;
        xcb_get_property_cookie_t states;
    };

    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        asked.push_back({xcb_get_property(connection, 0, window, (*atoms)[name], (*atoms)[utf8], 0, titleWords),
                         xcb_get_property(connection, 0, window, (*atoms)[state], XCB_ATOM_ATOM, 0, 64)});
    }
    for (std::size_t each = 0; each < windows.size(); ++each) {
        const auto title = answers.reply<xcb_get_property_reply_t>(asked[each].title.sequence);
        const auto states = answers.reply<xcb_get_property_reply_t>(asked[each].states.sequence);
        if (!isCaptureWindowTitle(textOf(title.get(), (*atoms)[utf8]))) {
            continue;
        }
        const std::vector<xcb_atom_t> held = propertyValues(states.get(), XCB_ATOM_ATOM);
        if (std::find(held.begin(), held.end(), (*atoms)[demandsAttention]) == held.end()) {
            continue;
        }
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = windows[each];
        message.type = (*atoms)[state];
        message.data.data32[0] = removeState;
        message.data.data32[1] = (*atoms)[demandsAttention];
        message.data.data32[3] = fromPager;
        xcb_send_event(connection,
                       0,
                       root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        if (!quiet) {
            qCInfo(browserLog,
                   "The capture window 0x%x was marked as asking for attention: the window manager was asked to take "
                   "the mark off",
                   windows[each]);
        }
    }
    // A round trip before the connection closes: an X server that sees a client hang up may drop it before handling
    // what it had sent, and without it a request to take a mark off was now and then lost.
    const auto handled = answers.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection).sequence);
    reportLate(answers, display, quiet);
}

} // namespace

struct CaptureWindowAttention::Clearing
{
    // One thread's clearing. Abandoned, it clears nothing more and logs nothing when it comes back.
    struct Run
    {
        std::atomic<bool> abandoned = false;
    };

    // Clears, once more when clear() was called meanwhile, then says it is idle; a run left behind only ends.
    void run(const std::shared_ptr<Run>& self)
    {
        std::unique_lock lock(mutex);
        do {
            const std::string on = display;
            again = false;
            started = std::chrono::steady_clock::now();
            lock.unlock();
            clearOnDisplay(on, self->abandoned);
            lock.lock();
        } while (again && !self->abandoned);
        if (current == self) {
            current.reset();
            idle.notify_all();
        } else {
            --leftBehind;
        }
    }

    static void clearOnDisplay(const std::string& display, const std::atomic<bool>& quiet)
    {
        // Connecting waits for the server's greeting without a bound of libxcb's own: a server that never gives
        // it holds this thread until it hangs up, and a later clear() leaves it behind.
        const auto connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>(
            xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
        if (xcb_connection_has_error(connection.get()) != 0) {
            if (!quiet) {
                qCDebug(
                    browserLog, "No X display to clear the capture window's attention mark on: %s", display.c_str());
            }
            return;
        }
        clearOn(connection.get(), display, quiet);
    }

    // Whether the run under way is stuck: past every bound of its own, it waits for a greeting that may never come.
    bool isStuck() const { return std::chrono::steady_clock::now() - started > stuckAfter; }

    std::mutex mutex;
    std::condition_variable idle;
    // The run under way; none while idle.
    std::shared_ptr<Run> current;
    std::chrono::steady_clock::time_point started;
    bool again = false;
    // Runs left behind that have not come back yet.
    int leftBehind = 0;
    // DISPLAY as the last clear() read it.
    std::string display;
};

CaptureWindowAttention::CaptureWindowAttention()
    : m_clearing(std::make_shared<Clearing>())
{}

CaptureWindowAttention::~CaptureWindowAttention()
{
    std::unique_lock lock(m_clearing->mutex);
    if (m_clearing->idle.wait_for(lock, endWait, [this] { return !m_clearing->current; })) {
        return;
    }
    // Nothing more is cleared, and nothing logged, as the process may be ending around it.
    m_clearing->current->abandoned = true;
    qCInfo(browserLog,
           "The X server of %s has not answered: the capture window's attention mark is left as it is, and its "
           "clearing is not waited for",
           m_clearing->display.c_str());
}

void CaptureWindowAttention::clear()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return;
    }
    auto run = std::make_shared<Clearing::Run>();
    {
        const std::lock_guard lock(m_clearing->mutex);
        m_clearing->display = display;
        if (m_clearing->current) {
            if (!m_clearing->isStuck() || m_clearing->leftBehind >= mostLeftBehind) {
                m_clearing->again = true;
                return;
            }
            m_clearing->current->abandoned = true;
            ++m_clearing->leftBehind;
            qCInfo(browserLog,
                   "The X server of %s has not greeted the capture window's clearing: a new clearing starts",
                   display);
        }
        m_clearing->current = run;
        m_clearing->again = false;
        m_clearing->started = std::chrono::steady_clock::now();
    }
    try {
        // Detached, and holding only what it shares with this object: the end need not wait for a stuck server.
        std::thread worker([clearing = m_clearing, run] { clearing->run(run); });
        pthread_setname_np(worker.native_handle(), "capture-attn");
        worker.detach();
    } catch (const std::system_error& failure) {
        const std::lock_guard lock(m_clearing->mutex);
        if (m_clearing->current == run) {
            m_clearing->current.reset();
        }
        qCWarning(
            browserLog, "The capture window's attention mark was left: no thread to clear it (%s)", failure.what());
    }
}

} // namespace tavlen
