/*
 * Compares two recorded request sequences and works out the shortened sequence that Difference
 * returns. The requests are paired by position with the pauses left out, and one pair of unlike
 * kind ends the comparison without a result. Paired requests with different bytes are marked for
 * sending, along with a later request that must follow them, and a last walk over the wanted
 * recording copies the marked ones with their pauses.
 */
#include "KNetRecording.h"

#include <algorithm>

namespace
{
    constexpr int kAddressIndex = 0;
    constexpr int kCommandIndex = 1;
    constexpr int kFirstPayloadIndex = 2;
    // A request ends with CRC high, CRC low and the end flag.
    constexpr int kTrailerBytes = 3;

    int PayloadBytes (const KNetBuffer& request) noexcept
    {
        return request.length - kFirstPayloadIndex - kTrailerBytes;
    }

    // The pointers refer into the recording itself, so it must stay alive and unchanged while they
    // are used.
    std::vector<const KNetRecordedStep*> RequestsOf (const KNetRecording& recording)
    {
        std::vector<const KNetRecordedStep*> requests;
        for (auto& step : recording)
            if (! step.IsPause())
                requests.push_back (&step);
        return requests;
    }
}

bool KNetRecordedStep::SameRequest (const KNetRecordedStep& other) const noexcept
{
    if (pauseMs != other.pauseMs || framed != other.framed || request.length != other.request.length)
        return false;
    // The length can exceed 256 because the cursor keeps counting past the buffer's end; the clamp
    // keeps the comparison inside the array.
    const int length = std::clamp (request.length, 0, KNetBuffer::kCapacity);
    return std::equal (request.data.begin(), request.data.begin() + length, other.request.data.begin());
}

bool KNetRecordedStep::SameKind (const KNetRecordedStep& other) const noexcept
{
    if (IsPause() || other.IsPause() || framed != other.framed || request.length != other.request.length)
        return false;
    if (request.length < kFirstPayloadIndex)
        return false;
    if (request.data[kAddressIndex] != other.request.data[kAddressIndex]
        || request.data[kCommandIndex] != other.request.data[kCommandIndex])
        return false;
    // A lone payload byte is taken as the value, so requests that differ only there are still of
    // the same kind.
    return PayloadBytes (request) < 2 || request.data[kFirstPayloadIndex] == other.request.data[kFirstPayloadIndex];
}

bool KNetRecordedStep::SetsTheSameAs (const KNetRecordedStep& other) const noexcept
{
    constexpr int kMostSelectorBytes = 3;
    if (! SameKind (other))
        return false;
    // The last payload byte is left out as value: five payload bytes compare three, two compare
    // one, and a single one compares none. The lower bound covers requests too short to have a
    // payload.
    const int selectors = std::clamp (PayloadBytes (request) - 1, 0, kMostSelectorBytes);
    return std::equal (request.data.begin() + kFirstPayloadIndex, request.data.begin() + kFirstPayloadIndex + selectors,
                       other.request.data.begin() + kFirstPayloadIndex);
}

namespace KNetRecordings
{
    int RequestCount (const KNetRecording& recording) noexcept
    {
        return (int) std::count_if (recording.begin(), recording.end(), [] (const auto& step) { return ! step.IsPause(); });
    }

    std::optional<KNetRecording> Difference (const KNetRecording& sent, const KNetRecording& wanted)
    {
        const auto before = RequestsOf (sent);
        const auto after = RequestsOf (wanted);
        if (before.size() != after.size())
            return std::nullopt;
        for (size_t i = 0; i < after.size(); ++i)
            if (! after[i]->SameKind (*before[i]))
                return std::nullopt;

        // The requests that differ, then the last later one that sets what
        // each of them sets: the device keeps the last word.
        std::vector<bool> send (after.size(), false);
        for (size_t i = 0; i < after.size(); ++i)
        {
            if (after[i]->SameRequest (*before[i]))
                continue;
            send[i] = true;
            // If sent set one thing to 3 and then 7, and wanted sets it to 5 and then 7, only the
            // first pair differs. Sending 5 alone would leave the device at 5, so the unchanged 7
            // is marked as well.
            for (size_t j = after.size(); j-- > i + 1;)
            {
                if (after[j]->SetsTheSameAs (*after[i]))
                {
                    send[j] = true;
                    break;
                }
            }
        }

        KNetRecording difference;
        size_t request = 0;
        bool sending = false;
        for (auto& step : wanted)
        {
            if (step.IsPause())
            {
                // A pause lets the device take the request before it.
                if (sending)
                    difference.push_back (step);
                continue;
            }
            // This index advances on requests only, which keeps it in step with the pause-free
            // list behind send. Pauses ahead of the first request are dropped, as sending starts
            // false.
            sending = send[request++];
            if (sending)
                difference.push_back (step);
        }
        return difference;
    }
}
