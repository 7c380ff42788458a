#pragma once

#include "ConfirmedHold.h"

class DeviceModel;
class SpeakerGroup;

// The bus side's half of a ConfirmedHold: what a window's request holds, the
// controller lock held. Nothing is held once released: a hold that comes
// after the window let go would never be let go.
struct ConfirmedHolding
{
    static void HoldModel (ConfirmedHold& hold, DeviceModel& model);
    static void HoldProfile (ConfirmedHold& hold, SpeakerGroup& group);
};
