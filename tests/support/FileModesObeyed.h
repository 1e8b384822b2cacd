#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tavlen::test {

// Root passes every check of a file's mode, so a test of what a user meets at a file they may not write would
// prove nothing when run as root. While this lives, the calling thread is held to file modes as the files' owner
// is: it gives up the effective capabilities that override them. A thread keeps the capabilities of the thread
// that started it, so a worker started meanwhile (a database's executor, say) is held to them for its whole life.
// For a user other than root it changes nothing.
class FileModesObeyed
{
public:
    FileModesObeyed()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) {
            throw std::runtime_error(std::string("capget: ") + std::strerror(errno));
        }
        __user_cap_data_struct held[2] = {m_saved[0], m_saved[1]};
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (::syscall(SYS_capset, &m_header, held) != 0) {
            throw std::runtime_error(std::string("capset: ") + std::strerror(errno));
        }
    }

    // The permitted capabilities were kept, so the effective ones may be raised back to them.
    ~FileModesObeyed() { ::syscall(SYS_capset, &m_header, m_saved); }

    FileModesObeyed(const FileModesObeyed&) = delete;
    FileModesObeyed& operator=(const FileModesObeyed&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
};

} // namespace tavlen::test
