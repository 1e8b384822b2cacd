#pragma once

namespace tavlen {

// What Tavlen tells the session manager while the session is saved or ended (XSMP's client messages);
// SessionManagerClient in the program. Each call is a no-op once the connection is gone.
class SessionManagerLink
{
public:
    virtual ~SessionManagerLink() = default;
    // Asks for leave to show windows during this save; interactionGranted follows when it is Tavlen's turn.
    virtual void requestInteraction() = 0;
    // Gives the leave to show windows back; with cancelShutdown the session goes on.
    virtual void interactionDone(bool cancelShutdown) = 0;
    // This save is done.
    virtual void saveDone() = 0;
};

} // namespace tavlen
