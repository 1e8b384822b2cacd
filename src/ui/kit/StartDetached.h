#pragma once

#include "TaskHandle.h"

#include <concepts>
#include <type_traits>
#include <utility>

namespace tavlen::ui {

// Starts work that a view does not wait for: a save, a retry, a load whose outcome comes back through the state
// the view observes. start is called at once and kept, with everything it captured, until its task ends, even
// when the view goes first. So it captures by value what the work needs (a pointer to a model or the workspace,
// a copy of an id), never the view's this or a reference to one of its members.
//
//     startDetached([workspace = &m_workspace, id = m_monitorID] { return workspace->saveChanges(id); });
template <class Start>
requires std::invocable<Start&>

void startDetached(Start start)
{
    using Result = typename std::invoke_result_t<Start&>::value_type;
    TaskHandle<Result>([start = std::move(start)](std::stop_token) mutable { return start(); });
}

} // namespace tavlen::ui
