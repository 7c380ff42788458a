/*
 * Tells by a list of model texts whether a loudspeaker is of this kind, and hands identity,
 * acoustics, processing rate and stored-switch bit to the family base class.
 */
#include "VirtualTwowayGen2.h"

namespace
{
    const char* const kModels[] = { "K201A", "K202A", "K203A", "K204A", "K210A", "K216C", "K217A",
                                    "K224A", "K209A", "K238A", "K239B", "K239R", "K239" };

    constexpr uint8_t kStoredSwitchBit = 0x01;   // of status byte 3
}

bool VirtualTwowayGen2::IsTwowayGen2Model (const std::string& model)
{
    return IsModelIn (model, kModels);
}

VirtualTwowayGen2::VirtualTwowayGen2 (Identity id, Acoustics a)
    : VirtualGen2Family (std::move (id), a, kProcessingRate, kStoredSwitchBit)
{
}
