/*
 * Takes the requests peculiar to the woofer systems, the bass-extension crossover and the
 * filter-term writes, and stores their values in live; whatever it does not know it hands back
 * with handled set to false.
 */
#include "VirtualWooferExtensionGen2.h"

namespace
{
    const char* const kModels[] = { "K236A", "K237A" };

    // Selector, index, five floats; slot writes carry one more 00.
    constexpr size_t kTermsPayload = 2 + 5 * 4;
}

bool VirtualWooferExtensionGen2::IsWooferExtensionGen2Model (const std::string& model)
{
    return IsModelIn (model, kModels);
}

VirtualWooferExtensionGen2::VirtualWooferExtensionGen2 (Identity id, Acoustics a)
    : VirtualGen2Family (std::move (id), a, kProcessingRate, kStoredSwitchBit)
{
}

std::optional<KNetReplyFrame> VirtualWooferExtensionGen2::HandleFamilyRequest (const KNetRequestFrame& request, bool& handled)
{
    handled = true;
    if (request.command == kExtensionCrossoverCommand)
    {
        live.extensionCrossoverHz = Word24 (request, 1);
        return Accept();
    }
    if (request.command == kSettingsCommand)
    {
        const uint8_t parameter = request.PayloadByte (0);
        if (parameter == kWriteFilter || parameter == kWriteBwBank || parameter == kWriteFwBank)
            return WriteTerms (request);
        // handled stays true here: the read counts as dealt with, though it gets no reply.
        if (parameter == kReadFilter)
            return std::nullopt;
    }
    handled = false;
    return std::nullopt;
}

std::optional<KNetReplyFrame> VirtualWooferExtensionGen2::WriteTerms (const KNetRequestFrame& request)
{
    const uint8_t parameter = request.PayloadByte (0);
    const int index = request.PayloadByte (1);
    const bool slot = parameter == kWriteFilter;
    // A slot write ends with one 00 byte; the bank writes do not.
    const size_t expected = kTermsPayload + (slot ? 1 : 0);
    const int count = slot ? kSlotCount : kBankSize;
    // Checked before live changes, so a refused write leaves terms and counters alone. A slot
    // write needs index 0 to 25 and 23 bytes, a bank write index 0 to 19 and 22 bytes.
    if (index >= count || request.payload.size() != expected)
        return Refusal();

    const Biquad b = TermsAt (request, 2);
    if (slot)
    {
        // Unstable terms are counted, yet still stored and accepted like others.
        if (! b.IsStable())
            ++unplayableFilterWrites;
        live.slots[(size_t) index] = b;
        ++filterWrites;
    }
    else
    {
        if (! b.IsStable())
            ++unplayableBankWrites;
        (parameter == kWriteBwBank ? live.bw : live.fw)[(size_t) index] = b;
        ++bankWrites;
    }
    return Accept();
}
