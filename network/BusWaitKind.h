#pragma once

// What a thread waited for on the bus: a request and its reply, a pause
// between requests, or a measurement capture (which holds the bus for as
// long as its recording streams).
enum class BusWaitKind
{
    request,
    pause,
    capture
};
