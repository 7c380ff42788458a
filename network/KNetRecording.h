#pragma once

#include "KNetMessage.h"

#include <optional>
#include <vector>

// What a piece of code would have sent on the bus, in order, kept instead of
// sent (kesKNetEngine::Record): requests as they were built, and the pauses
// between them.
struct KNetRecordedStep
{
    int pauseMs = 0;           // > 0: a pause, no request
    KNetBuffer request;
    bool framed = false;       // the request was framed already (a retry)

    bool IsPause() const noexcept { return pauseMs > 0; }
    // The same bytes.
    bool SameRequest (const KNetRecordedStep& other) const noexcept;
    // A request of the same kind: to the same address, of the same command
    // and length, and (when it has more than one payload byte) with the same
    // first payload byte, which selects the setting, the filter slot or a
    // read. Such requests differ only in the values they carry.
    bool SameKind (const KNetRecordedStep& other) const noexcept;
    // The request sets what another one sets: the same address, command
    // and length, and the same payload bytes up to its last one, three at
    // most (what a request's leading bytes select: a setting, its selector,
    // a filter slot), whatever value it carries.
    bool SetsTheSameAs (const KNetRecordedStep& other) const noexcept;
};

using KNetRecording = std::vector<KNetRecordedStep>;

namespace KNetRecordings
{
    // The requests count of a recording, pauses not counted.
    int RequestCount (const KNetRecording& recording) noexcept;

    // What to send to a device that has what `sent` sent it, so that it ends
    // as `wanted` would leave it: the requests of `wanted` that differ from
    // the request in the same place of `sent`, each with the pauses that
    // follow it there; and when `wanted` sets the same thing again later,
    // its last such request too, so that what the device keeps is the last
    // word of `wanted`. Nothing when the two are alike. No answer (nullopt)
    // when the two do not pair request for request with requests of the same
    // kind (another count, another order, a read where the other writes):
    // then only the whole of `wanted` is sound.
    std::optional<KNetRecording> Difference (const KNetRecording& sent, const KNetRecording& wanted);
}
