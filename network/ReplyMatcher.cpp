#include "ReplyMatcher.h"

#include "KNetFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    bool IsDeviceAddress (uint8_t address) noexcept
    {
        return address >= KNetFrame::kAdapterAddress && address <= KNetFrame::kLastSpeakerAddress;
    }

    // The first few of a kind, then every tenfold: a link that keeps
    // answering late does not flood the log, and the count still shows.
    bool WorthALine (int count) noexcept
    {
        if (count <= 3)
            return true;
        while (count % 10 == 0)
            count /= 10;
        return count == 1;
    }

    void Log (const juce::String& line)
    {
        juce::Logger::writeToLog (line);
    }
}

ReplyMatcher::Request ReplyMatcher::Describe (const KNetBuffer& framed, double nowMs)
{
    Request r;
    r.address = framed.data[0];
    r.command = framed.data[1];
    r.writtenAtMs = nowMs;
    if (r.address != KNetFrame::kUnaddressedDevices || r.command != kAssignAddressCommand)
        return r;

    // The payload without its escaping, CRC and end flag.
    std::vector<uint8_t> plain;
    const int end = std::min (framed.length, KNetBuffer::kCapacity) - 1;
    for (int i = 2; i < end; ++i)
    {
        uint8_t b = framed.data[(size_t) i];
        if (b == KNetFrame::kEscape && i + 1 < end)
            b = (uint8_t) (framed.data[(size_t) ++i] ^ KNetFrame::kEscapeXor);
        plain.push_back (b);
    }
    if (plain.size() >= 6)
        r.givenAddress = plain[plain.size() - 3];
    return r;
}

ReplyMatcher::Match ReplyMatcher::MatchOf (const Request& request, uint8_t source) noexcept
{
    if (IsDeviceAddress (request.address))
        return source == request.address ? Match::own : Match::none;
    // A device without an address answers from none of the devices'
    // addresses; one that is given an address may answer from it. Whatever
    // else answers the identity broadcast or the unaddressed devices is a
    // device that should not (the bus master tells of it): it is theirs
    // only when nobody else's.
    if (request.address == KNetFrame::kUnaddressedDevices
        || (request.address == KNetFrame::kBroadcastAddress && request.command == KNetFrame::kIdentityBroadcastCommand))
        return ! IsDeviceAddress (source) || source == request.givenAddress ? Match::own : Match::loose;
    return Match::none;
}

void ReplyMatcher::Forget (double nowMs)
{
    while (! owed.empty() && (nowMs - owed.front().writtenAtMs > kOwedForMs || owed.size() > kMostOwed))
        owed.pop_front();
}

bool ReplyMatcher::FitsOlder (const Request& older, const Request& newer, double nowMs) const noexcept
{
    // Before the link has answered anything, the older one, which came
    // first on the wire, unless its reply would come later than any wait:
    // such a link is too slow to tell, and a request never answered must
    // not take the replies of the next ones.
    if (! lastLatencyMs)
        return nowMs - older.writtenAtMs < kLongestWaitMs;
    const auto fit = [&] (const Request& r) { return std::fabs (nowMs - r.writtenAtMs - *lastLatencyMs); };
    return fit (older) < fit (newer);
}

ReplyMatcher::Verdict ReplyMatcher::Judge (uint8_t source, const Request* current, double nowMs)
{
    Forget (nowMs);
    std::optional<size_t> older;
    for (size_t i = 0; i < owed.size() && ! older; ++i)
        if (MatchOf (owed[i], source) == Match::own)
            older = i;
    const auto currentMatch = current != nullptr ? MatchOf (*current, source) : Match::none;

    // The same request again before the link has answered anything: its
    // reply says the same whichever of them it answers, and is this one's
    // answer. Replies come in order: it is taken for the oldest's, and this
    // one's own may still come.
    if (older && currentMatch == Match::own && ! lastLatencyMs && IsSameRequest (owed[*older], *current))
    {
        NoteReplyFrom (source);
        owed.erase (owed.begin() + (long) *older);
        owed.push_back (*current);
        return Verdict::answer;
    }
    if (older && (currentMatch != Match::own || FitsOlder (owed[*older], *current, nowMs)))
    {
        TakeLate (*older, source, nowMs);
        return Verdict::late;
    }
    // A request to every device takes a reply from a device's address only
    // when no request to that address waits for its reply.
    const bool owedElsewhere = unansweredSince[source] >= 0.0 && nowMs - unansweredSince[source] <= kOwedForMs;
    if (currentMatch == Match::own || (currentMatch == Match::loose && ! owedElsewhere))
    {
        NoteReplyFrom (source);
        // Taken from an owed request too old to tell (requests of one kind
        // to one place: the reply is the same): it teaches nothing of the
        // link, and the owed requests may still be answered.
        if (! older)
            Answered (*current, nowMs);
        return Verdict::answer;
    }
    for (size_t i = 0; i < owed.size(); ++i)
    {
        if (MatchOf (owed[i], source) == Match::loose)
        {
            TakeLate (i, source, nowMs);
            return Verdict::late;
        }
    }
    if (owedElsewhere)
    {
        // Its request was answered no more (a later one was): late all the same.
        NoteReplyFrom (source);
        const int late = ++lateReplies;
        if (WorthALine (late))
            Log (juce::String::formatted ("\tA reply from address %d came after its request's wait: dropped as late (%d so far)",
                                          (int) source, late));
        return Verdict::late;
    }
    Stray (source);
    return Verdict::stray;
}

bool ReplyMatcher::MayAnswer (uint8_t source, const Request& current, double nowMs)
{
    Forget (nowMs);
    const auto currentMatch = MatchOf (current, source);
    if (currentMatch == Match::none
        || (currentMatch == Match::loose && unansweredSince[source] >= 0.0 && nowMs - unansweredSince[source] <= kOwedForMs))
        return false;
    for (const auto& r : owed)
        if (MatchOf (r, source) == Match::own)
            return currentMatch == Match::own && ! FitsOlder (r, current, nowMs);
    return true;
}

bool ReplyMatcher::IsLateForCapture (uint8_t source, const Request& capture, double nowMs)
{
    Forget (nowMs);
    for (size_t i = 0; i < owed.size(); ++i)
    {
        if (MatchOf (owed[i], source) != Match::own)
            continue;
        if (MatchOf (capture, source) == Match::own && ! FitsOlder (owed[i], capture, nowMs))
            break;
        TakeLate (i, source, nowMs);
        return true;
    }
    NoteReplyFrom (source);
    Answered (capture, nowMs);
    return false;
}

bool ReplyMatcher::AnswersQuickly() const noexcept
{
    return lastLatencyMs && *lastLatencyMs * 2.0 < kShortestWaitMs;
}

bool ReplyMatcher::IsSameRequest (const Request& a, const Request& b) noexcept
{
    return a.address == b.address && a.command == b.command && a.givenAddress == b.givenAddress;
}

bool ReplyMatcher::SamePlace (const Request& owedRequest, const Request& next) noexcept
{
    // The same request again (a retry) is answered as it was: its reply
    // and the owed one's say the same.
    if (IsSameRequest (owedRequest, next))
        return false;
    if (IsDeviceAddress (next.address))
        return owedRequest.address == next.address || owedRequest.givenAddress == next.address;
    const auto unaddressed = [] (const Request& r) { return ! IsDeviceAddress (r.address); };
    return unaddressed (owedRequest) && unaddressed (next);
}

std::optional<double> ReplyMatcher::HoldUntil (const Request& next, double nowMs)
{
    Forget (nowMs);
    if (AnswersQuickly())
        return std::nullopt;
    // As long as the link has shown a reply may take: twice its last one,
    // or, before it has answered anything, the longest wait.
    const double owedFor = lastLatencyMs ? std::min ((double) kOwedForMs, std::max (2.0 * *lastLatencyMs, (double) WaitMs (next.command)))
                                         : (double) kLongestWaitMs;
    std::optional<double> until;
    for (const auto& r : owed)
        if (SamePlace (r, next) && r.writtenAtMs + owedFor > nowMs)
            until = std::max (until.value_or (0.0), r.writtenAtMs + owedFor);
    return until;
}

bool ReplyMatcher::IsOwedFrom (uint8_t source) const noexcept
{
    for (const auto& r : owed)
        if (MatchOf (r, source) == Match::own)
            return true;
    return false;
}

void ReplyMatcher::Unanswered (const Request& request)
{
    if (IsDeviceAddress (request.address))
        unansweredSince[request.address] = request.writtenAtMs;
    if (request.givenAddress >= 0)
        unansweredSince[(size_t) request.givenAddress] = request.writtenAtMs;
    owed.push_back (request);
    if (owed.size() > kMostOwed)
        owed.pop_front();
}

void ReplyMatcher::Answered (const Request& request, double nowMs)
{
    // The replies of the requests before it would have come before it.
    owed.clear();
    lastLatencyMs = nowMs - request.writtenAtMs;
    if (*lastLatencyMs <= kLongestWaitMs)
        tooSlow = false;
    // The service commands take longer on the device, not on the link.
    if (request.command != kServiceCommand)
        slow = *lastLatencyMs > kShortestWaitMs;
}

void ReplyMatcher::TakeLate (size_t index, uint8_t source, double nowMs)
{
    NoteReplyFrom (source);
    const auto latency = nowMs - owed[index].writtenAtMs;
    owed.erase (owed.begin(), owed.begin() + (long) index + 1);
    lastLatencyMs = latency;
    slow = true;
    const int late = ++lateReplies;
    if (WorthALine (late))
        Log (juce::String::formatted ("\tA reply from address %d came %d ms after its request, after its wait: dropped as late (%d so far)",
                                      (int) source, (int) std::lround (latency), late));

    if (latency > kLongestWaitMs)
    {
        if (! tooSlow)
            Log (juce::String (kTooSlowText)
                 + juce::String::formatted (": a reply came %d ms after its request; a reply is waited for %d ms at most",
                                            (int) std::lround (latency), kLongestWaitMs));
        tooSlow = true;
    }
    const int wanted = std::min (kLongestWaitMs, (int) std::ceil (latency * 1.5));
    if (wanted > waitMs)
    {
        waitMs = wanted;
        Log (juce::String::formatted ("\tReplies come late on this link: a reply is now waited for %d ms", waitMs));
    }
}

void ReplyMatcher::Stray (uint8_t source)
{
    const int stray = ++strayReplies;
    if (WorthALine (stray))
        Log (juce::String::formatted ("\tA reply from address %d answered no request waiting for one: dropped (%d so far)",
                                      (int) source, stray));
}

int ReplyMatcher::WaitMs (uint8_t command) const noexcept
{
    return std::max (command == kServiceCommand ? kServiceWaitMs : kShortestWaitMs, waitMs);
}

void ReplyMatcher::Reset()
{
    owed.clear();
    unansweredSince.fill (-1.0);
}
