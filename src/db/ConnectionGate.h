#pragma once
// Who may use a provider's connection at a moment. Client libraries allow one thread at
// a time on a connection (SQLite's is opened without its lock, libpq's has none), yet an
// export's cursor reads on a thread of its own. The connection's own thread passes the
// gate for every call; reader threads pass it between rows, and step aside (park) as
// soon as the own thread wants the connection.
#include <atomic>
#include <condition_variable>
#include <mutex>

class TConnectionGate {
public:
    // The connection's own thread for the time of one call into the provider; nests.
    class TUse {
    public:
        explicit TUse(TConnectionGate& gate) : FGate(gate) { FGate.Enter(); }
        ~TUse() { FGate.Leave(); }
        TUse(const TUse&) = delete;
        TUse& operator=(const TUse&) = delete;

    private:
        TConnectionGate& FGate;
    };

    // Reader threads, counted by the own thread before one starts and after it is joined.
    void AddReader() { ++FReaders; }
    void RemoveReader() { --FReaders; }

    // A reader thread takes the connection once nobody holds or wants it; false (without
    // it) when stop is set first. Wake lets waiting readers see their stop.
    bool EnterReader(const std::atomic<bool>& stop);
    void LeaveReader();
    void Wake();
    // The own thread waits for the connection: a reader should step aside now.
    bool Wanted() const { return FWanted.load(std::memory_order_relaxed) != 0; }

private:
    void Enter();
    void Leave();
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FBusy = false;
    std::atomic<int> FWanted{0};
    // Only the own thread touches these two.
    int FReaders = 0;
    int FDepth = 0;
    bool FLocked = false;  // the own thread's use went through the mutex
};
