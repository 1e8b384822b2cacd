#include "InMemoryBrowserProfileRepository.h"

namespace tavlen::test {

QCoro::Task<std::optional<std::string>> InMemoryBrowserProfileRepository::selectedProfileID()
{
    if (readFailure) {
        throw *readFailure;
    }
    // A copy: QCoro moves from an lvalue given to co_return, which would empty the stored choice.
    co_return std::optional<std::string>(stored);
}

QCoro::Task<void> InMemoryBrowserProfileRepository::setSelectedProfileID(std::string profileID)
{
    if (writeFailure) {
        throw *writeFailure;
    }
    stored = std::move(profileID);
    co_return;
}

} // namespace tavlen::test
