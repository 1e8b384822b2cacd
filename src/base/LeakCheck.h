#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TAVLEN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVLEN_LEAK_CHECK 1
#endif
#endif

#ifdef TAVLEN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace tavlen {

// In the sanitizer build, runs the leak check now, once a program has torn down everything of its own and before
// Qt's threads end at exit: Qt ends its D-Bus thread without joining it, and a check at exit that came before that
// thread had freed its data reported the data as leaked (now and then, and often on a busy machine). A leak found
// ends the program as the check at exit would. Elsewhere, nothing.
inline void checkForLeaksNow()
{
#ifdef TAVLEN_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

} // namespace tavlen
