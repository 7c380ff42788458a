// A model is driven from the message thread, the service thread and workers,
// and the service lets a page's request go between two of its own. A
// request goes out as the operation that built it built it, whatever another
// thread sends through the same model meanwhile.

#include "TwowayGen2TestSupport.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{

// At the first request of the "service" thread, before it reaches the bus,
// another thread's operation runs to its end: the lend of the controller
// lock between two requests of a pass.
struct LendOnceGate
{
    static inline std::atomic<std::thread::id> serviceThread {};
    static inline std::atomic<bool> lent { false };
    static inline std::function<void()> between;

    explicit LendOnceGate (std::function<void()> whatRunsBetween)
    {
        between = std::move (whatRunsBetween);
        lent = false;
        kesKNetEngine::SetRequestGate (&Gate);
    }
    ~LendOnceGate() { kesKNetEngine::SetRequestGate (nullptr); }

    static bool Gate()
    {
        if (std::this_thread::get_id() == serviceThread.load() && ! lent.exchange (true))
            between();
        return true;
    }
};

TEST (ModelRequests, AnotherThreadsRequestThroughTheSameModelLeavesTheBuiltOneIntact)
{
    OnlineTwowayGen2 t;
    {
        LendOnceGate gate ([&]
        {
            std::thread page ([&] { t.model.SetLevel (-10.0, false); });
            page.join();
        });
        std::thread service ([&]
        {
            LendOnceGate::serviceThread = std::this_thread::get_id();
            t.model.SetDelay (25.0, false);
        });
        service.join();
        EXPECT_TRUE (LendOnceGate::lent.load());
    }

    // The page's level first (it went between), then the delay as the
    // service built it: 25 ms is 1200 samples at 48 kHz.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 28 7A 26", "05 10 02 00 00 04 B0" }));
    EXPECT_NEAR (t.device.DelayMs(), 25.0, 1e-9);
    EXPECT_EQ (t.bus.network.GetBadCrcCount(), 0);
}

} // namespace
