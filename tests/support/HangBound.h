#pragma once

#include <chrono>

namespace tavlen::test {

// How long a test waits for something that should come before it fails as a hang. It bounds a lost wake-up and
// never measures speed: with every core busy and the sanitizers on, what takes milliseconds alone can take many
// seconds, and a test must still pass. Well inside the five minutes ctest gives each test.
inline constexpr std::chrono::seconds hangBound{120};

} // namespace tavlen::test
