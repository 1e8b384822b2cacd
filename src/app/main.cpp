#include "TavlenMain.h"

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

int main(int argc, char** argv)
{
    const int status = tavlen::runTavlen(argc, argv);
#ifdef TAVLEN_LEAK_CHECK
    // In the sanitizer build, the leak check runs once Tavlen has torn everything of its own down, before Qt's own
    // threads end at exit: Qt ends its D-Bus thread without joining it, and a check at exit that ran before that
    // thread had freed its data reported the data as leaked (now and then, and often on a busy machine).
    __lsan_do_leak_check();
#endif
    return status;
}
