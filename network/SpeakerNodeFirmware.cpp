// The speaker node's firmware entry points: which updater a family has, and
// running it on the firmware window's worker thread.
#include "SpeakerNode.h"

#include "FirmwareUpdaterGen1.h"
#include "FirmwareUpdaterGen2.h"
#include "kesKNetEngine.h"

#include <initializer_list>

namespace
{
    bool IsOneOf (const juce::String& text, std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            if (text == n)
                return true;
        return false;
    }

    // The generation-2 families the generation-2 updater serves.
    bool HasGeneration2Updater (const juce::String& className)
    {
        // The match is exact, so a class name in neither this list nor the generation-1 list gets
        // no updater.
        return IsOneOf (className, { "TwowayGen2", "WooferExtensionGen2", "ThreewayGen2", "SubwooferGen2" });
    }

    // Units whose barcode in the loudspeaker is not their own.
    struct FixedBarcode
    {
        int64_t serial;
        const char* barcode;
    };
    constexpr FixedBarcode kFixedBarcodes[] {
        { 8400741, "K205AW61002214" }, { 8400991, "K205AW61002524" }, { 8401001, "K205AW61002523" },
        { 14680582, "K205AP21000013" }, { 1051410, "K205AP21001559" },
    };
}

bool SpeakerNode::IsGeneration1MonitorClass (const juce::String& className)
{
    return IsOneOf (className, { "TwowayGen1", "ThreewayGen1", "ThreewayGen1_1" });
}

// A listed serial wins over whatever barcode was read: 1051410 gives K205AP21001559 even if
// ownBarcode differs. Any other serial gets ownBarcode back unchanged, also when it is empty.
juce::String SpeakerNode::FirmwareBarcodeFor (int64_t unitSerial, const juce::String& ownBarcode)
{
    for (const auto& f : kFixedBarcodes)
        if (f.serial == unitSerial)
            return f.barcode;
    return ownBarcode;
}

// The next CheckFirmwareUpdate makes a fresh updater. This must not run during UpdateFirmware,
// which would still be using the object destroyed here.
void SpeakerNode::DeleteFirmwareUpdaters()
{
    updaterGen1.reset();
    updaterGen2.reset();
}

// Makes the family's updater on first use and keeps it for later calls; UpdateFirmware depends on
// that, as its branches skip a null updater. Only generation 2 is asked for a result: for other
// classes status stays untouched.
int SpeakerNode::CheckFirmwareUpdate (juce::String& status)
{
    const auto className = GetModelClassName();
    if (IsGeneration1MonitorClass (className))
    {
        if (updaterGen1 == nullptr)
            updaterGen1 = std::make_unique<FirmwareUpdaterGen1>();
        return kFirmwareNoCheck;
    }
    if (HasGeneration2Updater (className))
    {
        if (updaterGen2 == nullptr)
            updaterGen2 = std::make_unique<FirmwareUpdaterGen2>();
        return updaterGen2->CheckForUpdate (descriptor, status);
    }
    return kFirmwareNoCheck;
}

// Returns true only when an updater's Run does. A missing address, a failed Init and a class
// without an updater all give false.
bool SpeakerNode::UpdateFirmware (FirmwareUpdateProgress* window)
{
    juce::Logger::writeToLog ("UpdateFirmware START");
    juce::String status;
    const int check = CheckFirmwareUpdate (status);
    const auto className = GetModelClassName();
    bool completed = false;

    // The missing address ends the update only when no check was made. After any other result a
    // generation-2 unit goes on without one, and its updater asks for the address itself.
    if (check == kFirmwareNoCheck && busAddress == kNoAddress)
    {
        juce::Logger::writeToLog ("\tDevice " + juce::String (serial) + " has no bus address: no firmware update");
    }
    else if (IsGeneration1MonitorClass (className) && updaterGen1 != nullptr)
    {
        juce::String imageName = FirmwareUpdaterGen1::kNoImageName;
        FirmwareUpdaterGen1::ChooseImage (descriptor, imageName);
        if (updaterGen1->Init (this, imageName, engine, window))
        {
            // The update writes the barcode back: it must be known first.
            if (GetBarcode().isEmpty())
                ReadBarcode();
            updaterGen1->SetBarcodeText (FirmwareBarcodeFor (serial, barcode));
            completed = updaterGen1->Run();
        }
        else
        {
            juce::Logger::writeToLog ("\tNo firmware image for device " + juce::String (serial) + " (" + descriptor + ")");
        }
    }
    else if (HasGeneration2Updater (className) && updaterGen2 != nullptr)
    {
        juce::String imageName = FirmwareUpdaterGen1::kNoImageName;
        updaterGen2->FindImage (descriptor, imageName);
        // The lambda loads busAddress at each call, so a change during the update is seen. It
        // captures this, so the node must outlive its use.
        if (updaterGen2->Init ([this] { return busAddress.load(); }, imageName, engine, window))
            completed = updaterGen2->Run();
    }

    juce::Logger::writeToLog ("UpdateFirmware END");
    return completed;
}
