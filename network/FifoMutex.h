#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A lock taken in the order it was asked for. The bus is one: whoever asks
// for it while a request is on the wire goes next, so a user's request waits
// for the request in progress and never for the rest of a sequence whose
// thread would otherwise take the bus again at once.
class FifoMutex
{
public:
    FifoMutex() = default;

    void lock()
    {
        std::unique_lock<std::mutex> g (mutex);
        const uint64_t ticket = next++;
        turn.wait (g, [this, ticket] { return serving == ticket; });
    }

    void unlock()
    {
        {
            std::lock_guard<std::mutex> g (mutex);
            ++serving;
        }
        turn.notify_all();
    }

    // The threads that hold it or wait for it now (for the tests that look).
    int Queued()
    {
        std::lock_guard<std::mutex> g (mutex);
        return (int) (next - serving);
    }

    FifoMutex (const FifoMutex&) = delete;
    FifoMutex& operator= (const FifoMutex&) = delete;

private:
    std::mutex mutex;
    std::condition_variable turn;
    uint64_t next = 0;
    uint64_t serving = 0;
};
