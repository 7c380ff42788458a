#pragma once

#include "KNetMessage.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>

// Which request a reply that comes off the wire answers. A reply carries
// its source address, not the request it answers: a reply that comes after
// its request's wait (a slow link) would otherwise be read as the answer to
// whatever request is waiting then, and a ping's reply read as a device's
// identity makes up a device that does not exist.
//
// Replies come in the order of their requests, one request on the bus at a
// time. A request whose wait ends without its reply stays owed for a while:
// a reply from its address that comes later is its reply, late, and is
// dropped (counted in the log); so are the replies of requests before it,
// which can no longer come. A reply is taken as the answer to the waiting
// request only when it comes from where that request goes and no request
// owed before it claims it. When both could have it (the same address
// asked again), the one whose wait the reply fits best, as the link has
// answered so far, has it; before the link has answered anything, the
// older one, unless it is older than the longest wait.
//
// Unless the link has shown that it answers well within the wait, a request
// to where a reply to another request is still owed waits for that reply
// first (HoldUntil), so that no two different requests to one device are on
// their way at once: a link that has not answered yet, or answers slowly,
// never leaves a reply that could be either's. (The same request again, a
// retry, is answered as the first would be.) A reply from an address a request went to that is still
// unanswered is never the answer to a request to all devices.
//
// A link that answers late has its wait for a reply lengthened to half
// again what its late replies took, up to kLongestWaitMs; one slower than
// that is too slow, and the log says so. Used by the USB link under its
// lock only.
class ReplyMatcher
{
public:
    ReplyMatcher() { unansweredSince.fill (-1.0); }

    // The wait for a reply per input report, as long as the link answers in it.
    static constexpr int kShortestWaitMs = 60;
    // The service and flash commands take longer on the device.
    static constexpr int kServiceWaitMs = 300;
    static constexpr uint8_t kServiceCommand = 0x15;
    // A reply slower than this makes the link too slow to work with.
    static constexpr int kLongestWaitMs = 1000;
    // A request unanswered this long is answered no more.
    static constexpr int kOwedForMs = 4 * kLongestWaitMs;
    static constexpr size_t kMostOwed = 64;
    // The assignment request [F0 02 s2 s1 s0 a]: its device may answer from
    // the address it takes.
    static constexpr uint8_t kAssignAddressCommand = 0x02;

    // What a reply is matched by: where the request went, when.
    struct Request
    {
        uint8_t address = 0;
        uint8_t command = 0;
        int givenAddress = -1;   // the address an assignment request gives
        double writtenAtMs = 0.0;
    };
    // From a request as framed for the wire.
    static Request Describe (const KNetBuffer& framedRequest, double nowMs);

    enum class Verdict { answer, late, stray };
    // A whole reply from source came off the wire at nowMs while current
    // (none: nothing) waits for its answer. Drops and logs what is not the
    // answer.
    Verdict Judge (uint8_t source, const Request* current, double nowMs);
    // Whether a reply from source, cut short, may be current's (no owed
    // request claims it).
    bool MayAnswer (uint8_t source, const Request& current, double nowMs);
    // The request's wait ended without its answer: its reply may still come.
    void Unanswered (const Request& request);
    // Whether a reply from source may still come for a request owed.
    bool IsOwedFrom (uint8_t source) const noexcept;
    // Until when the request waits before it goes out for a reply owed to
    // where it goes; none when it may go now.
    std::optional<double> HoldUntil (const Request& next, double nowMs);
    // Whether a capture request's first report, from source, is the late
    // reply of an owed request (then dropped, and counted), else the
    // capture's own (the requests before it are answered no more).
    bool IsLateForCapture (uint8_t source, const Request& capture, double nowMs);

    // The wait for a reply to a request of this command, per input report.
    int WaitMs (uint8_t command) const noexcept;

    // A new opening of the adapter: nothing is owed any more.
    void Reset();

    int GetLateReplies() const noexcept { return lateReplies; }
    int GetStrayReplies() const noexcept { return strayReplies; }
    int GetOwedCount() const noexcept { return (int) owed.size(); }
    bool IsTooSlow() const noexcept { return tooSlow; }
    // The link answers, but later than the shortest wait (its replies are
    // waited for longer): it works, slowly. Over once it answers within
    // the shortest wait again.
    bool IsSlow() const noexcept { return slow; }

    static constexpr const char* kTooSlowText = "The link to the adapter is too slow";

private:
    enum class Match { none, loose, own };
    static Match MatchOf (const Request& request, uint8_t source) noexcept;
    void Forget (double nowMs);
    // owed[index] had its reply now: it and the ones before it go.
    void TakeLate (size_t index, uint8_t source, double nowMs);
    void Answered (const Request& request, double nowMs);
    void Stray (uint8_t source);
    // Which of the two requests a reply now would fit better.
    bool FitsOlder (const Request& older, const Request& newer, double nowMs) const noexcept;
    // The link has answered well within the shortest wait.
    bool AnswersQuickly() const noexcept;
    // Whether a reply to the one may come from where the other goes.
    static bool SamePlace (const Request& owedRequest, const Request& next) noexcept;
    // A retry: the same command to the same place.
    static bool IsSameRequest (const Request& a, const Request& b) noexcept;
    void NoteReplyFrom (uint8_t source) noexcept { unansweredSince[source] = -1.0; }

    std::deque<Request> owed;
    // When a request to each address last went unanswered; -1: none.
    std::array<double, 256> unansweredSince;
    std::optional<double> lastLatencyMs;
    int waitMs = kShortestWaitMs;
    // Read by the bus side's other threads (the pass asks whether the link
    // is too slow) while the link's holder writes them.
    std::atomic<int> lateReplies { 0 }, strayReplies { 0 };
    std::atomic<bool> tooSlow { false }, slow { false };
};
