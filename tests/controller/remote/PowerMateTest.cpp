/*
 * Tests how a knob's USB input reports become turns, presses and long presses, and how the knob
 * opens, closes and loses its device. A fake HidApi, owned by the knob, works on a State that the
 * fixture owns, so a test can queue reports or make calls fail after handing the fake over.
 * Reports pass from that queue through Drain, which gathers them into one set of events, to Poll,
 * which hands the set out and clears it. The knob has to be opened before either call can yield
 * anything.
 */
#include "controller/remote/kesPowerMateUSB.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{

// The USB side of a PowerMate: its input reports as the test queues them.
struct KnobHid final : public HidApi
{
    struct State
    {
        bool attached = true;
        bool initFails = false;
        bool unplugged = false;
        std::deque<std::vector<uint8_t>> reports;
        int opens = 0, closes = 0, exits = 0;
        // Starts at -1 so that a SetNonblocking call that never came can be told from one with 0
        // or 1.
        int nonblocking = -1;
    };

    explicit KnobHid (State& s) : state (s) {}

    int Init() override { return state.initFails ? -1 : 0; }
    int Exit() override { ++state.exits; return 0; }
    std::vector<DeviceInfo> Enumerate (uint16_t, uint16_t) override
    {
        // The ids asked for are ignored and a foreign device comes first, so the knob code has to
        // pick by vendor and product itself; taking the first entry would try the mouse.
        std::vector<DeviceInfo> list { { "/dev/hidraw-mouse", 0x046D, 0xC077, L"" } };
        if (state.attached)
            list.push_back ({ "/dev/hidraw-knob", kesPowerMateUSB::kVendorId, kesPowerMateUSB::kProductId, L"" });
        return list;
    }
    Device* OpenPath (const std::string& path) override
    {
        if (path != "/dev/hidraw-knob")
            return nullptr;
        ++state.opens;
        // Only a non-null handle is needed. The fake never looks into it, so its own address will
        // do.
        return reinterpret_cast<Device*> (this);
    }
    int SetNonblocking (Device*, int n) override { state.nonblocking = n; return 0; }
    int Write (Device*, const uint8_t*, size_t) override { return -1; }
    int ReadTimeout (Device*, uint8_t* data, size_t length, int) override
    {
        // Checked before the queue, so an unplugged knob fails even with reports waiting. A result
        // of 0 means no report for now and is no failure.
        if (state.unplugged)
            return -1;
        if (state.reports.empty())
            return 0;
        auto r = state.reports.front();
        state.reports.pop_front();
        // Never writes past the caller's buffer. The report has already left the queue, so
        // whatever does not fit is gone.
        const size_t n = std::min (length, r.size());
        std::copy (r.begin(), r.begin() + (long) n, data);
        return (int) n;
    }
    void Close (Device*) override { ++state.closes; }

    State& state;
};

// One input report: button state, then the rotation byte.
std::vector<uint8_t> Report (uint8_t button, uint8_t rotation)
{
    return { button, rotation, 0, 0, 0, 0 };
}

struct PowerMate : public ::testing::Test
{
    // Declared before the knob, whose fake keeps a reference to it, so the state outlives any call
    // made while the knob is destroyed.
    KnobHid::State hid;
    kesPowerMateUSB knob { std::make_unique<KnobHid> (hid), false };

    struct Events
    {
        bool polled = false;
        int rotation = 0;
        bool pressed = false, longPressed = false;
    };

    // Starts from cleared events, so when Poll returns false and writes nothing, the result shows
    // no turn and no press.
    Events Poll()
    {
        Events e;
        e.polled = knob.Poll (e.rotation, e.pressed, e.longPressed);
        return e;
    }
};

struct DrainCase
{
    const char* what;
    std::vector<std::vector<uint8_t>> reports;
    int rotation;
    bool pressed, longPressed;
};

class PowerMateDrain : public PowerMate, public ::testing::WithParamInterface<DrainCase> {};

TEST_P (PowerMateDrain, TurnsReportsIntoEvents)
{
    knob.Open();
    ASSERT_TRUE (knob.IsConnected());
    for (auto& r : GetParam().reports)
        hid.reports.push_back (r);

    // One drain reads all the reports of a case, so the single Poll after it sees their sum.
    knob.Drain();
    const auto e = Poll();
    EXPECT_TRUE (e.polled);
    EXPECT_EQ (e.rotation, GetParam().rotation);
    EXPECT_EQ (e.pressed, GetParam().pressed);
    EXPECT_EQ (e.longPressed, GetParam().longPressed);
}

// A report with the button down adds no rotation, even if its rotation byte is set. Up to five
// button reports in one drain make a press, and the sixth turns it into a long press. The case
// names get underscores for their spaces, which test names may not contain.
INSTANTIATE_TEST_SUITE_P (Reports, PowerMateDrain, ::testing::Values (
    DrainCase { "three steps right", { Report (0, 1), Report (0, 1), Report (0, 1) }, 3, false, false },
    DrainCase { "a large value is one step", { Report (0, 0x05) }, 1, false, false },
    DrainCase { "negative is one step left", { Report (0, 0xFB) }, -1, false, false },
    DrainCase { "button and rotation is a press", { Report (1, 0x01) }, 0, true, false },
    DrainCase { "one button report", { Report (1, 0) }, 0, true, false },
    // A held button is a long press alone, so that the press's mute toggle does not swallow it.
    DrainCase { "six button reports", std::vector<std::vector<uint8_t>> (6, Report (1, 0)), 0, false, true },
    DrainCase { "five are no long press", std::vector<std::vector<uint8_t>> (5, Report (1, 0)), 0, true, false },
    DrainCase { "nothing", {}, 0, false, false }),
    [] (const auto& info) { return juce::String (info.param.what).replace (" ", "_").toStdString(); });

TEST_F (PowerMate, AFloodIsReadABoundedAmountPerPeriod)
{
    knob.Open();
    // The 44 above the limit show up in the second drain, which proves that the bounded read loses
    // nothing.
    const int reports = kesPowerMateUSB::kMaxReportsPerDrain + 44;
    for (int i = 0; i < reports; ++i)
        hid.reports.push_back (Report (0, 1));

    knob.Drain();
    EXPECT_EQ (Poll().rotation, kesPowerMateUSB::kMaxReportsPerDrain);
    EXPECT_EQ (hid.reports.size(), 44u) << "the rest waits for the next period";
    knob.Drain();
    EXPECT_EQ (Poll().rotation, 44);
}

TEST_F (PowerMate, TheLibraryIsReleasedAsOftenAsItWasInitialised)
{
    hid.attached = false;
    knob.Open();
    knob.Close();
    EXPECT_EQ (hid.exits, 1) << "initialised without a knob found";
    // Without an Open in between, a second Close must not release the library again, or the
    // releases would outnumber the initialisations.
    knob.Close();
    EXPECT_EQ (hid.exits, 1);
}

TEST_F (PowerMate, PollClearsTheEvents)
{
    knob.Open();
    hid.reports.push_back (Report (0, 1));
    hid.reports.push_back (Report (1, 0));
    knob.Drain();
    EXPECT_EQ (Poll().rotation, 1);
    const auto second = Poll();
    // True tells that the knob is connected, not that something happened, so a poll without new
    // events still succeeds.
    EXPECT_TRUE (second.polled);
    EXPECT_EQ (second.rotation, 0);
    EXPECT_FALSE (second.pressed);
}

TEST_F (PowerMate, UnpluggedKnobStopsPolling)
{
    knob.Open();
    hid.reports.push_back (Report (0, 1));
    hid.unplugged = true;
    knob.Drain();
    EXPECT_FALSE (knob.IsConnected());

    // Start values that Poll would hardly produce by itself, so any write on the failing path
    // would show.
    int rotation = 42;
    bool pressed = true, longPressed = true;
    EXPECT_FALSE (knob.Poll (rotation, pressed, longPressed));
    EXPECT_EQ (rotation, 42) << "the caller's values are left alone";
    EXPECT_TRUE (pressed);
}

TEST_F (PowerMate, OpenFindsOnlyThePowerMate)
{
    knob.Open();
    EXPECT_TRUE (knob.IsConnected());
    EXPECT_EQ (hid.nonblocking, 1);

    knob.Close();
    EXPECT_FALSE (knob.IsConnected());
    EXPECT_EQ (hid.closes, 1);
    EXPECT_EQ (hid.exits, 1);

    knob.Open();
    knob.Open();   // opening again does not leak the first handle
    // One opening before the Close and two after it. The third closed the second's handle first,
    // which makes two closes and leaves one handle open.
    EXPECT_EQ (hid.opens, 3);
    EXPECT_EQ (hid.closes, 2);
}

TEST_F (PowerMate, NoKnobNoConnection)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        // The first round has a working library but no knob, the second a knob but a library that
        // fails to initialise. Both use the same object, so a failed Open must leave it fit for
        // another try.
        hid.attached = variant != 0;
        hid.initFails = variant != 0;
        knob.Open();
        EXPECT_FALSE (knob.IsConnected());
        int r = 0;
        bool p = false, l = false;
        EXPECT_FALSE (knob.Poll (r, p, l));
        knob.Drain();   // nothing to read from
    }
}

}
