/*
 * Turns an error kind into its sentence by pointing into existing text, so what() builds no
 * string.
 */
#include "ProviderKeyError.h"

#include "TransportText.h"

namespace tavlen {

const char* ProviderKeyError::what() const noexcept
{
    switch (m_kind) {
    case Kind::empty:
        return provider_text::keyEmpty.data();
    case Kind::invalidCharacters:
        return provider_text::keyInvalidCharacters.data();
    case Kind::invalidStoredData:
        return provider_text::keyInvalidStoredData.data();
    case Kind::readOnly:
        return provider_text::keyReadOnly.data();
    case Kind::storage:
        // Leaves the switch for the return below, which also serves a value outside the enum.
        break;
    }
    return provider_text::keyStorage.data();
}

} // namespace tavlen
