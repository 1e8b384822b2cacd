#pragma once

namespace tavlen::test {

// A screen reader listening, as Qt's platform sees one (the accessibility bridge turned on): accessibility events
// are then made and sent, where a widget test on the offscreen platform otherwise sends none. Off again at the end.
class ScopedScreenReaderListening
{
public:
    ScopedScreenReaderListening();
    ~ScopedScreenReaderListening();

    ScopedScreenReaderListening(const ScopedScreenReaderListening&) = delete;
    ScopedScreenReaderListening& operator=(const ScopedScreenReaderListening&) = delete;
};

} // namespace tavlen::test
