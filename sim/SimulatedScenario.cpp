/*
 * Turns a JSON scenario into the virtual devices of a simulated network. Reader functions first
 * copy each section into plain settings structs, and LoadFromText applies those structs to the
 * network only when no error was recorded. Every Reader writes to an error string owned by its
 * caller, so the first failure is kept and later ones are dropped. Load adds file access and puts
 * the file name before the message. The MIDI controller, the setup file and the loudspeaker names
 * have entry points of their own, which parse the file again and leave the network alone.
 */
#include "SimulatedScenario.h"
#include "SimulatedScenarioCalibrationSound.h"

#include "SimulatedKNetNetwork.h"
#include "SimulatedMicrophonePlacement.h"
#include "models/ParserGuard.h"
#include "VirtualGen1Monitor.h"
#include "VirtualMidiController.h"
#include "VirtualQJSubwoofer.h"
#include "VirtualSubwooferGen1.h"
#include "VirtualSubwooferGen2.h"
#include "VirtualTqxAdapter.h"
#include "VirtualAesEbuDev.h"
#include "VirtualThreewayGen2.h"
#include "VirtualTwowayGen2.h"
#include "VirtualWooferExtensionGen2.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace
{
    // 16777215, the largest 24-bit value. The count check in ReadLoudspeaker spells this figure
    // out in its message, so both must change together.
    constexpr int kMaxSerial = 0xFFFFFF;
    // Limit for the count of one entry; the sum over all entries is held to kMaxLoudspeakers in
    // LoadFromText.
    constexpr int kMaxCount = 200;
    // Bounds both a loudspeaker's captureReports and the report positions of the adapter's capture
    // faults, so a fault can be placed at any report a scenario can ask for.
    constexpr int kMaxCaptureReports = 20000;
    // A barcode must fit one reply frame. Longer than the program takes is
    // allowed, so that a scenario can simulate an overlong one.
    constexpr int kMaxBarcodeChars = 200;
    constexpr int kMaxGeneration1StatusBytes = 200;

    // Reads typed values out of one JSON object and keeps the first error,
    // named by its place in the file ("loudspeakers[2].serial").
    class Reader
    {
    public:
        // Keeps a reference to the caller's error string, which must outlive this reader and every
        // reader made from it by Child.
        Reader (const juce::var& objectToRead, juce::String pathOfObject, juce::String& firstError)
            : object (objectToRead), path (std::move (pathOfObject)), error (firstError) {}

        bool IsObject() const { return object.getDynamicObject() != nullptr; }
        // Something that is not an object has no keys, so a reader over a missing section answers
        // every question with its fallback. A key whose value is null does count as present, and
        // the typed readers below then reject it.
        bool Has (const char* key) const { return IsObject() && object.getDynamicObject()->hasProperty (key); }
        juce::var Get (const char* key) const { return Has (key) ? object[key] : juce::var(); }
        // At the root the path is empty and the key stands alone, as in "version"; deeper down it
        // gives "adapter.microphone.serial".
        juce::String Where (const char* key) const { return path.isEmpty() ? juce::String (key) : path + "." + key; }
        const juce::String& Path() const { return path; }

        // Recording an error does not stop the reading: callers carry on with fallback values and
        // must look at the error string before they use what was read.
        void Fail (const juce::String& text)
        {
            if (error.isEmpty())
                error = text;
        }

        // Both limits are inclusive. The fallback is returned as it is, without a range check, so
        // callers must pass one that makes sense.
        double Number (const char* key, double fallback, double low, double high)
        {
            if (! Has (key))
                return fallback;
            const auto v = Get (key);
            const bool numeric = v.isInt() || v.isInt64() || v.isDouble();
            // Only real numbers are converted; a text such as "12" would otherwise turn into 12
            // without complaint.
            const double d = numeric ? (double) v : 0.0;
            // The finite test is needed because NaN compares false against both limits and would
            // pass the range check.
            if (! numeric || ! std::isfinite (d) || d < low || d > high)
            {
                Fail (Where (key) + " must be a number from " + Format (low) + " to " + Format (high));
                return fallback;
            }
            return d;
        }

        // Accepts a number written with a decimal point as long as it is whole: 3.0 gives 3, while
        // 3.5 is an error.
        int Whole (const char* key, int fallback, int low, int high)
        {
            if (! Has (key))
                return fallback;
            const auto v = Get (key);
            const bool numeric = v.isInt() || v.isInt64() || v.isDouble();
            const double d = numeric ? (double) v : 0.5;
            // NaN differs from its own floor and an infinity lies outside the int limits, so this
            // needs no separate finite test.
            if (! numeric || d != std::floor (d) || d < low || d > high)
            {
                Fail (Where (key) + juce::String::formatted (" must be a whole number from %d to %d", low, high));
                return fallback;
            }
            // The value is now whole and within two int limits, so the cast loses nothing.
            return (int) d;
        }

        // Only JSON true and false are taken; 0, 1 and the text "true" are errors.
        bool Flag (const char* key, bool fallback)
        {
            if (! Has (key))
                return fallback;
            const auto v = Get (key);
            if (! v.isBool())
            {
                Fail (Where (key) + " must be true or false");
                return fallback;
            }
            return (bool) v;
        }

        // A missing key is an error only when required, but an empty text is an error even for an
        // optional key. An empty result without an error can therefore only be the fallback.
        std::string Text (const char* key, const std::string& fallback, bool required = false)
        {
            if (! Has (key))
            {
                if (required)
                    Fail (Where (key) + " is missing");
                return fallback;
            }
            const auto v = Get (key);
            if (! v.isString() || v.toString().isEmpty())
            {
                Fail (Where (key) + " must be a non-empty text");
                return fallback;
            }
            return v.toString().toStdString();
        }

        // A missing key gives a reader that returns fallbacks and records nothing, which makes
        // whole sections optional. A key holding anything but an object is an error. The child
        // shares this reader's error string.
        Reader Child (const char* key)
        {
            const auto v = Get (key);
            if (Has (key) && v.getDynamicObject() == nullptr)
                Fail (Where (key) + " must be an object");
            return Reader (v, Where (key), error);
        }

    private:
        // Prints a whole limit without decimals, so that a message says "from 60 to 200", while
        // 0.1 keeps its fraction.
        static juce::String Format (double d)
        {
            return d == std::floor (d) ? juce::String ((juce::int64) d) : juce::String (d);
        }

        juce::var object;
        juce::String path;
        juce::String& error;
    };

    // Limits the repeats of one knob or adapter event, and also how many MIDI script steps
    // LoadMidiController reads.
    constexpr int kMaxEventCount = 1000;

    // The "knob" object: a PowerMate beside the adapter, with what it does
    // before the program first reads it.
    struct KnobSettings
    {
        // Set when the scenario has a knob object at all; without one LoadFromText adds no
        // PowerMate.
        bool given = false;
        // False still adds a PowerMate to the network, but a detached one.
        bool present = true;
        std::vector<std::pair<std::string, int>> events;   // turnRight, turnLeft, press, hold; count
    };

    // error must be the same string the knob reader writes to, because the loop watches it to stop
    // at the first bad entry.
    KnobSettings ReadKnob (Reader knob, juce::String& error)
    {
        KnobSettings k;
        k.given = knob.IsObject();
        k.present = knob.Flag ("present", true);
        if (! knob.Has ("events"))
            return k;
        const auto list = knob.Get ("events");
        if (! list.isArray())
        {
            knob.Fail (knob.Where ("events") + " must be a list");
            return k;
        }
        for (int i = 0; i < list.size() && error.isEmpty(); ++i)
        {
            Reader entry (list[i], knob.Where ("events") + "[" + juce::String (i) + "]", error);
            // An element that is not an object has no keys, so it fails here with its event
            // reported as missing.
            const auto name = entry.Text ("event", {}, true);
            if (error.isEmpty() && name != "turnRight" && name != "turnLeft" && name != "press" && name != "hold")
                entry.Fail (entry.Where ("event") + " must be turnRight, turnLeft, press or hold");
            // A rejected entry is stored too; that does no harm, since the caller drops all
            // settings once an error is set.
            k.events.push_back ({ name, entry.Whole ("count", 1, 1, kMaxEventCount) });
        }
        return k;
    }

    // Read in the same way for the adapter and for loudspeakers, and held here until ApplyFirmware
    // hands it to the device's receiver.
    struct FirmwareSettings
    {
        VirtualFirmwareReceiverGen2::Faults faults;
        double preparationMs = VirtualFirmwareReceiverGen2::kDefaultPreparationMs;
    };

    // One entry of adapter.events: an event and how often it happens.
    struct AdapterEvent
    {
        // Empty when the entry gave a raw value instead of a name; QueueEvent tells the two kinds
        // apart by this alone.
        std::string name;
        int32_t value = 0;
        int count = 1;
    };

    // The initial values double as the fallbacks: ReadAdapter passes each field's present value to
    // the reader, so a default is changed here and nowhere else.
    struct AdapterSettings
    {
        // False when the scenario has no adapter object; the settings below are then read as
        // defaults but not applied.
        bool given = false;
        int firmwareBuild = 4167;
        std::string softwareVersion = "1.2.1";
        std::string barcode = "TQXAW2100001";
        VirtualTqxAdapter::Microphone microphone;
        VirtualTqxAdapter::Potentiometer potentiometer;
        VirtualTqxAdapter::CaptureFaults captureFaults;
        int pingsIgnored = 0;
        FirmwareSettings firmware;
        std::vector<AdapterEvent> events;
    };

    // The same names stand in the error message of ReadEvents and in the chain of QueueEvent. A
    // name added only here would be accepted and then do nothing.
    const char* const kEventNames[] { "knobUp", "knobDown", "knobPress", "remoteVolumeUp", "remoteVolumeDown",
                                      "remoteMute", "remoteGroupUp", "remoteGroupDown" };

    FirmwareSettings ReadFirmware (Reader firmware)
    {
        FirmwareSettings f;
        f.faults.refusesHeader = firmware.Flag ("refusesHeader", f.faults.refusesHeader);
        f.faults.refusesPacket = firmware.Whole ("refusesPacket", f.faults.refusesPacket, -1, 100000);
        // The upper limit follows the receiver's flash size, so it moves along when that constant
        // changes.
        f.faults.corruptsByteAt = firmware.Whole ("corruptsByteAt", (int) f.faults.corruptsByteAt, -1,
                                                  (int) VirtualFirmwareReceiverGen2::kFlashBytes);
        f.faults.failsFlashing = firmware.Flag ("failsFlashing", f.faults.failsFlashing);
        f.preparationMs = firmware.Number ("preparationMs", f.preparationMs, 0.0, 60000.0);
        return f;
    }

    // Replaces the receiver's faults as a whole, including those the scenario did not mention,
    // which go back to their defaults.
    void ApplyFirmware (const FirmwareSettings& settings, VirtualFirmwareReceiverGen2& receiver)
    {
        receiver.faults = settings.faults;
        receiver.preparationMs = settings.preparationMs;
    }

    // Returns the events in file order, or an empty list when one entry is wrong, with the reason
    // passed on through the adapter's reader.
    std::vector<AdapterEvent> ReadEvents (Reader& adapter)
    {
        std::vector<AdapterEvent> events;
        if (! adapter.Has ("events"))
            return events;
        const auto list = adapter.Get ("events");
        if (! list.isArray())
        {
            adapter.Fail (adapter.Where ("events") + " must be a list");
            return events;
        }
        for (int i = 0; i < list.size(); ++i)
        {
            // Each entry gets an error string of its own, because this function is not handed the
            // shared one. It shows whether this very entry failed, whatever went wrong earlier in
            // the file.
            juce::String error;
            Reader entry (list[i], adapter.Where ("events") + "[" + juce::String (i) + "]", error);
            AdapterEvent e;
            // An entry with "value" is a raw event and its "event" key is not looked at; without
            // "value" a known name is required.
            if (! entry.IsObject())
                entry.Fail (entry.Path() + " must be an object");
            else if (entry.Has ("value"))
                e.value = (int32_t) entry.Whole ("value", 0, INT32_MIN, INT32_MAX);
            else
            {
                e.name = entry.Text ("event", {}, true);
                if (error.isEmpty() && std::find_if (std::begin (kEventNames), std::end (kEventNames),
                                                     [&e] (const char* n) { return e.name == n; }) == std::end (kEventNames))
                    entry.Fail (entry.Where ("event") + " must be one of knobUp, knobDown, knobPress, remoteVolumeUp, "
                                "remoteVolumeDown, remoteMute, remoteGroupUp, remoteGroupDown");
            }
            e.count = entry.Whole ("count", 1, 1, kMaxEventCount);
            if (error.isNotEmpty())
            {
                adapter.Fail (error);
                return {};
            }
            events.push_back (e);
        }
        return events;
    }

    // Repeats the call count times: knobUp with count 3 makes three calls of TurnKnob (1), not one
    // of TurnKnob (3).
    void QueueEvent (VirtualTqxAdapter& adapter, const AdapterEvent& e)
    {
        using Remote = VirtualTqxAdapter::Remote;
        for (int n = 0; n < e.count; ++n)
        {
            if (e.name.empty())              adapter.InjectEventValue (e.value);
            else if (e.name == "knobUp")     adapter.TurnKnob (1);
            else if (e.name == "knobDown")   adapter.TurnKnob (-1);
            else if (e.name == "knobPress")  adapter.PressKnob();
            else if (e.name == "remoteVolumeUp")   adapter.SendRemote (Remote::volumeUp);
            else if (e.name == "remoteVolumeDown") adapter.SendRemote (Remote::volumeDown);
            else if (e.name == "remoteMute")       adapter.SendRemote (Remote::mute);
            else if (e.name == "remoteGroupUp")    adapter.SendRemote (Remote::groupUp);
            else if (e.name == "remoteGroupDown")  adapter.SendRemote (Remote::groupDown);
        }
    }

    // One entry of the list, which can stand for several devices with consecutive serials: serial
    // 500 with count 3 becomes 500, 501 and 502.
    struct LoudspeakerEntry
    {
        VirtualLoudspeaker::Identity identity;
        VirtualLoudspeaker::Acoustics acoustics;
        VirtualLoudspeaker::Faults faults;
        FirmwareSettings firmware;
        VirtualLoudspeaker::Status status;
        int address = 0;
        int count = 1;
        // Filled in by LoadFromText after ReadLoudspeaker has returned, since that function copies
        // only the keys all loudspeakers share.
        juce::var entry;
    };

    constexpr int kMaxMicrophonePositions = 100;

    // microphone.positions: [ { "name": text, "distancesM": { "<serial>": metres, ... } }, ... ].
    std::vector<VirtualTqxAdapter::Microphone::Position> ReadMicrophonePositions (Reader& mic, juce::String& error)
    {
        std::vector<VirtualTqxAdapter::Microphone::Position> positions;
        if (! mic.Has ("positions"))
            return positions;
        const auto list = mic.Get ("positions");
        // Leaving the key out is fine and yields no positions, but a list that is given must hold
        // at least one.
        if (! list.isArray() || list.size() == 0 || list.size() > kMaxMicrophonePositions)
        {
            mic.Fail (mic.Where ("positions") + juce::String::formatted (" must be a list of 1 to %d positions", kMaxMicrophonePositions));
            return positions;
        }
        for (int i = 0; i < list.size() && error.isEmpty(); ++i)
        {
            Reader entry (list[i], mic.Where ("positions") + "[" + juce::String (i) + "]", error);
            if (! entry.IsObject())
            {
                entry.Fail (entry.Path() + " must be an object");
                break;
            }
            VirtualTqxAdapter::Microphone::Position p;
            // Unnamed positions are numbered from 0, the same index the error messages use.
            p.name = entry.Text ("name", "Position " + std::to_string (i));
            auto distances = entry.Child ("distancesM");
            // The reader looks up known keys only, so the raw object is fetched to walk through
            // serials that are not known beforehand. Without distancesM the map stays empty and
            // LoadFromText fills it.
            if (auto* object = distances.IsObject() ? list[i]["distancesM"].getDynamicObject() : nullptr)
            {
                for (auto& property : object->getProperties())
                {
                    const auto key = property.name.toString();
                    const auto serial = key.getLargeIntValue();
                    // The number is parsed leniently, so "12a" would pass as 12 without the digits
                    // test. An empty key contains only digits in the eyes of containsOnly and
                    // needs its own check.
                    if (! key.containsOnly ("0123456789") || key.isEmpty() || serial > kMaxSerial)
                    {
                        distances.Fail (distances.Where (key.toRawUTF8()) + " must be named by a loudspeaker's serial");
                        break;
                    }
                    // The key exists, so the 2.0 is returned only for a bad distance, and the
                    // error recorded with it stops the load.
                    p.distancesM[(uint32_t) serial] = distances.Number (key.toRawUTF8(), 2.0, 0.1, 100.0);
                }
            }
            positions.push_back (std::move (p));
        }
        return positions;
    }

    // error must be the string the adapter reader writes to; it is passed separately because
    // ReadMicrophonePositions needs to watch it.
    AdapterSettings ReadAdapter (Reader adapter, juce::String& error)
    {
        AdapterSettings a;
        a.given = adapter.IsObject();
        a.firmwareBuild = adapter.Whole ("firmwareBuild", a.firmwareBuild, 0, 999999);
        a.softwareVersion = adapter.Text ("softwareVersion", a.softwareVersion);
        a.barcode = adapter.Text ("barcode", a.barcode);

        auto mic = adapter.Child ("microphone");
        a.microphone.present = mic.Flag ("present", a.microphone.present);
        a.microphone.fullScaleSpl = mic.Number ("fullScaleSpl", a.microphone.fullScaleSpl, 60.0, 200.0);
        a.microphone.noiseDbFs = mic.Number ("noiseDbFs", a.microphone.noiseDbFs, -200.0, 0.0);
        a.microphone.serial = mic.Text ("serial", a.microphone.serial);
        // The default serial goes through this check as well, even when the scenario has no
        // adapter, so it too must be six long or every load would fail.
        if (a.microphone.serial.size() != 6)
            mic.Fail (mic.Where ("serial") + " must have six characters");
        // Without the key rmsRaw keeps its default; the -80 is returned only for an invalid value,
        // which fails the load anyway. The peak below works the same way.
        if (mic.Has ("rmsDbFs"))
            a.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (mic.Number ("rmsDbFs", -80.0, -200.0, 0.0));
        if (mic.Has ("peakDbFs"))
            a.microphone.peakRaw = VirtualTqxAdapter::RawForDbFs (mic.Number ("peakDbFs", -70.0, -200.0, 0.0));
        a.microphone.room = mic.Flag ("room", a.microphone.room);
        a.microphone.position = mic.Whole ("position", a.microphone.position, 0, 1000);
        a.microphone.positions = ReadMicrophonePositions (mic, error);

        auto pot = adapter.Child ("potentiometer");
        a.potentiometer.present = pot.Flag ("present", a.potentiometer.present);
        a.potentiometer.levelDb = pot.Number ("levelDb", a.potentiometer.levelDb, -130.0, 0.0);

        auto faults = adapter.Child ("faults");
        auto& f = a.captureFaults;
        f.stallsAfterReports = faults.Whole ("captureStallsAfterReports", f.stallsAfterReports, -1, kMaxCaptureReports);
        f.endRecordCountError = faults.Whole ("endRecordCountError", f.endRecordCountError, -65535, 65535);
        f.lookAlikeEndRecordAt = faults.Whole ("lookAlikeEndRecordAt", f.lookAlikeEndRecordAt, -1, kMaxCaptureReports);
        f.streamsAfterRefusedCapture = faults.Flag ("streamsAfterRefusedCapture", f.streamsAfterRefusedCapture);
        // Stands under "faults" in the file but is a setting of the adapter itself, so it is kept
        // apart from captureFaults.
        a.pingsIgnored = faults.Whole ("pingsIgnored", a.pingsIgnored, 0, 1000000);

        a.firmware = ReadFirmware (adapter.Child ("firmware"));
        a.events = ReadEvents (adapter);
        return a;
    }

    // Goes on reading after an error to keep the code simple, so the result may be used only when
    // the error string is still empty.
    LoudspeakerEntry ReadLoudspeaker (Reader speaker)
    {
        LoudspeakerEntry e;
        if (! speaker.IsObject())
        {
            speaker.Fail (speaker.Path() + " must be an object");
            return e;
        }

        auto& id = e.identity;
        id.model = speaker.Text ("model", id.model, true);
        id.type = speaker.Text ("type", id.type);
        // Whole has no notion of a required key, so a missing serial is caught here; a serial of 0
        // that is written out is accepted.
        if (! speaker.Has ("serial"))
            speaker.Fail (speaker.Where ("serial") + " is missing");
        id.serial = (uint32_t) speaker.Whole ("serial", 0, 0, kMaxSerial);
        // Leaving the generation out means 2; only an explicit 1 clears the flag.
        id.generation2 = speaker.Whole ("generation", 2, 1, 2) == 2;
        id.hardwareVersion = speaker.Text ("hardwareVersion", id.hardwareVersion);
        id.microVersion = speaker.Text ("microVersion", id.microVersion);
        id.dspVersion = speaker.Text ("dspVersion", id.dspVersion);
        id.barcode = speaker.Text ("barcode", id.barcode);
        if (id.barcode.size() > (size_t) kMaxBarcodeChars)
            speaker.Fail (speaker.Where ("barcode") + juce::String::formatted (" must have at most %d characters", kMaxBarcodeChars));

        auto& ac = e.acoustics;
        ac.sensitivityDb = speaker.Number ("sensitivityDb", ac.sensitivityDb, 60.0, 150.0);
        ac.distanceM = speaker.Number ("distanceM", ac.distanceM, 0.1, 100.0);
        ac.levelDb = speaker.Number ("levelDb", ac.levelDb, -130.0, 20.0);
        ac.testSignalDb = speaker.Number ("testSignalDb", ac.testSignalDb, -100.0, 0.0);
        ac.captureReports = speaker.Whole ("captureReports", ac.captureReports, 0, kMaxCaptureReports);

        e.address = speaker.Whole ("address", 0, 0, 124);
        if (e.address == 1)
            speaker.Fail (speaker.Where ("address") + " 1 is the adapter's");
        e.count = speaker.Whole ("count", 1, 1, kMaxCount);
        // Checks the last serial of the run: 16777214 with count 2 ends at 16777215 and passes,
        // with count 3 it is refused.
        if (e.count > 1 && id.serial + (uint32_t) e.count - 1 > (uint32_t) kMaxSerial)
            speaker.Fail (speaker.Where ("count") + " runs the serials past 16777215");
        // Each device made from the entry gets the entry's address, so several of them would end
        // up sharing one.
        if (e.count > 1 && e.address != 0)
            speaker.Fail (speaker.Where ("address") + " cannot be given to more than one loudspeaker");

        auto faults = speaker.Child ("faults");
        auto& f = e.faults;
        f.neverAcknowledgesAddress = faults.Flag ("neverAcknowledgesAddress", f.neverAcknowledgesAddress);
        f.answersIdentityBroadcastForever = faults.Flag ("answersIdentityBroadcastForever", f.answersIdentityBroadcastForever);
        f.shortIdentityBroadcastReply = faults.Flag ("shortIdentityBroadcastReply", f.shortIdentityBroadcastReply);
        f.identityFieldsDropped = faults.Whole ("identityFieldsDropped", f.identityFieldsDropped, 0, 5);
        f.refusesCapture = faults.Flag ("refusesCapture", f.refusesCapture);
        e.firmware = ReadFirmware (speaker.Child ("firmware"));

        // The numeric fields take the range of a signed byte, except generation1Bytes, which has a
        // limit of its own.
        auto status = speaker.Child ("status");
        auto& st = e.status;
        st.protection = status.Flag ("protection", st.protection);
        st.clip = status.Flag ("clip", st.clip);
        st.temperature = status.Whole ("temperature", st.temperature, -128, 127);
        st.inputLevel = status.Whole ("inputLevel", st.inputLevel, -128, 127);
        st.outputLevels[0] = status.Whole ("outputLevel1", st.outputLevels[0], -128, 127);
        st.outputLevels[1] = status.Whole ("outputLevel2", st.outputLevels[1], -128, 127);
        st.outputLevels[2] = status.Whole ("outputLevel3", st.outputLevels[2], -128, 127);
        st.controlState = status.Whole ("controlState", st.controlState, -128, 127);
        st.generation1Bytes = status.Whole ("generation1Bytes", st.generation1Bytes, 0, kMaxGeneration1StatusBytes);
        return e;
    }
}

// The Model text alone picks the class; type and generation are not consulted. The tests run from
// top to bottom and the first match wins, so a new family must not claim Models that a later line
// expects. The unnamed parameter keeps the signature in line with LoudspeakerFactory.
std::unique_ptr<VirtualLoudspeaker> SimulatedScenario::CreateFamilyDevice (const VirtualLoudspeaker::Identity& identity,
                                                                          const VirtualLoudspeaker::Acoustics& acoustics,
                                                                          const juce::var&)
{
    // One line per family.
    if (VirtualTwowayGen2::IsTwowayGen2Model (identity.model))
        return std::make_unique<VirtualTwowayGen2> (identity, acoustics);
    if (VirtualGen1Monitor::IsGen1MonitorModel (identity.model))
        return std::make_unique<VirtualGen1Monitor> (identity, acoustics);
    if (VirtualSubwooferGen1::IsSubwooferGen1Model (identity.model))
        return std::make_unique<VirtualSubwooferGen1> (identity, acoustics);
    if (VirtualQJSubwoofer::IsQJSubwooferModel (identity.model))
        return std::make_unique<VirtualQJSubwoofer> (identity, acoustics);
    if (VirtualSubwooferGen2::IsSubwooferGen2Model (identity.model))
        return std::make_unique<VirtualSubwooferGen2> (identity, acoustics);
    if (VirtualThreewayGen2::IsThreewayGen2Model (identity.model))
        return std::make_unique<VirtualThreewayGen2> (identity, acoustics);
    if (VirtualWooferExtensionGen2::IsWooferExtensionGen2Model (identity.model))
        return std::make_unique<VirtualWooferExtensionGen2> (identity, acoustics);
    if (VirtualAesEbuDev::IsAesEbuDevModel (identity.model))
        return std::make_unique<VirtualAesEbuDev> (identity, acoustics);
    // Not a failure: LoadFromText then makes a plain VirtualLoudspeaker.
    return nullptr;
}

juce::String SimulatedScenario::Load (const juce::File& file, SimulatedKNetNetwork& network, const LoudspeakerFactory& factory)
{
    if (! file.existsAsFile())
        return "Scenario file not found: " + file.getFullPathName();

    juce::String text;
    {
        // The inner scope closes the file before the text is parsed and the network is built.
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return "Scenario file cannot be read: " + file.getFullPathName();
        text = in.readEntireStreamAsString();
    }

    const auto error = LoadFromText (text, network, factory);
    // An empty text means success, so the file name may be put in front only when there is an
    // error.
    return error.isEmpty() ? error : file.getFileName() + ": " + error;
}

// Reads every section, then checks the sections against each other, then changes the network. A
// new check that can fail belongs before the last of these stages, or a bad file would leave the
// network half changed.
juce::String SimulatedScenario::LoadFromText (const juce::String& json, SimulatedKNetNetwork& network, const LoudspeakerFactory& factory)
{
    juce::var root;
    const auto parsed = ParserGuard::ParseJson (json, root);
    if (parsed.failed())
        return "not valid JSON (" + parsed.getErrorMessage() + ")";
    // A list or a bare number is valid JSON too; without this test it would have no keys and load
    // as an empty scenario.
    if (root.getDynamicObject() == nullptr)
        return "the scenario must be a JSON object";

    juce::String error;
    Reader top (root, {}, error);
    // The limit lies well above kFormatVersion so that a file of version 2 gets the message below
    // rather than a range error.
    const int version = top.Whole ("version", kFormatVersion, 1, 1000);
    // Leaves at once, since keys of a newer format could otherwise raise misleading errors first.
    if (version > kFormatVersion)
        return juce::String::formatted ("scenario version %d is newer than this program reads (%d)", version, kFormatVersion);

    // Only checked here, so that a wrong entry fails the load; NamedSetupFile is what reads the
    // name.
    if (top.Has ("setupFile") && (! top.Get ("setupFile").isString() || top.Get ("setupFile").toString().trim().isEmpty()))
        top.Fail ("setupFile must be the name of a setup file");

    // Not const, because the distances missing from its microphone positions are filled in further
    // down.
    auto adapter = ReadAdapter (top.Child ("adapter"), error);
    const auto knob = ReadKnob (top.Child ("knob"), error);
    // Without a link object or latencyMs the network keeps its present latency, which serves as
    // the fallback.
    auto linkReader = top.Child ("link");
    // Up to links slower than the program waits for any reply.
    const double latencyMs = linkReader.Number ("latencyMs", network.linkLatencyMs, 0.0, 5000.0);

    std::vector<LoudspeakerEntry> entries;
    const auto list = top.Get ("loudspeakers");
    if (top.Has ("loudspeakers") && ! list.isArray())
        top.Fail ("loudspeakers must be a list");
    int total = 0;
    if (list.isArray())
    {
        for (int i = 0; i < list.size() && error.isEmpty(); ++i)
        {
            entries.push_back (ReadLoudspeaker (Reader (list[i], "loudspeakers[" + juce::String (i) + "]", error)));
            entries.back().entry = list[i];
            total += entries.back().count;
        }
    }
    // Counts devices, not entries: six entries with count 200 make 1200 and are refused.
    if (error.isEmpty() && total > kMaxLoudspeakers)
        error = juce::String::formatted ("more than %d loudspeakers", kMaxLoudspeakers);
    // Every position names loudspeakers of the file; one it does not name
    // stands at its own distance from it.
    for (size_t k = 0; k < adapter.microphone.positions.size() && error.isEmpty(); ++k)
    {
        // A reference, so the distances added below land in the settings that are later copied to
        // the adapter.
        auto& distances = adapter.microphone.positions[k].distancesM;
        // A serial matches when it falls in an entry's run: serial 500 with count 3 covers 500 to
        // 502. The lambda copies serial under a new name because a structured binding cannot be
        // captured directly before C++20.
        for (const auto& [serial, metres] : distances)
            if (std::none_of (entries.begin(), entries.end(), [s = serial] (const LoudspeakerEntry& e)
                              { return s >= e.identity.serial && s < e.identity.serial + (uint32_t) e.count; }))
                error = "adapter.microphone.positions[" + juce::String ((int) k) + "].distancesM names " + juce::String (serial)
                        + ", which is no loudspeaker of the file";
        // emplace leaves a distance that is already there. With an entry of 500 to 502 at 2.5 m
        // and a position that puts 501 at 1.0 m, 500 and 502 get 2.5 and 501 keeps 1.0.
        for (const auto& e : entries)
            for (int n = 0; n < e.count; ++n)
                distances.emplace (e.identity.serial + (uint32_t) n, e.acoustics.distanceM);
    }
    if (error.isNotEmpty())
        return error;

    // Everything is valid: only now is the network touched.
    VirtualTqxAdapter* target = nullptr;
    // Takes the first adapter among the devices; any further ones are left as they are.
    for (auto* device : network.GetDevices())
        if (target == nullptr)
            target = dynamic_cast<VirtualTqxAdapter*> (device);
    // Happens even when the scenario has no adapter object; the new adapter then keeps the
    // defaults it was built with.
    if (target == nullptr)
        target = &network.Add<VirtualTqxAdapter>();
    // Without an adapter object an adapter already in the network keeps its settings untouched.
    if (adapter.given)
    {
        target->firmwareBuild = adapter.firmwareBuild;
        target->microphone = adapter.microphone;
        SimulatedScenarioCalibrationSound::Install (network, *target);
        target->potentiometer = adapter.potentiometer;
        target->captureFaults = adapter.captureFaults;
        target->softwareVersion = adapter.softwareVersion;
        target->barcode = adapter.barcode;
        target->pingsIgnored = adapter.pingsIgnored;
        ApplyFirmware (adapter.firmware, target->firmware);
        // Queued last, when the adapter already has its settings from the scenario.
        for (const auto& e : adapter.events)
            QueueEvent (*target, e);
    }
    network.linkLatencyMs = latencyMs;

    if (knob.given)
    {
        auto& powerMate = network.AddPowerMate();
        powerMate.SetAttached (knob.present);
        for (const auto& [name, count] : knob.events)
        {
            // A turn is one call with a signed count, so turnLeft with count 3 is Turn (-3); the
            // loop below does nothing for turns and repeats presses and holds one by one.
            if (name == "turnRight" || name == "turnLeft")
                powerMate.Turn (name == "turnRight" ? count : -count);
            for (int i = 0; i < count && (name == "press" || name == "hold"); ++i)
                name == "press" ? powerMate.Press() : powerMate.Hold();
        }
    }

    for (const auto& e : entries)
    {
        for (int n = 0; n < e.count; ++n)
        {
            auto identity = e.identity;
            // The first device keeps the entry's serial, the following ones count up from it; the
            // range was checked while reading.
            identity.serial += (uint32_t) n;
            std::unique_ptr<VirtualLoudspeaker> device;
            // Three makers are asked in turn, each only if the one before gave nothing. The last
            // always makes a device, so the lines below need no null check. The factory is called
            // once per device, with the same entry but a different serial.
            if (factory)
                device = factory (identity, e.acoustics, e.entry);
            if (device == nullptr)
                device = CreateFamilyDevice (identity, e.acoustics, e.entry);
            if (device == nullptr)
                device = std::make_unique<VirtualLoudspeaker> (identity, e.acoustics);
            // Set after construction, so these replace whatever a factory or constructor put into
            // faults, firmware settings and status.
            device->faults = e.faults;
            ApplyFirmware (e.firmware, device->firmware);
            device->status = e.status;
            // The reader limits the address to 124, so it fits the narrower type.
            device->SetBusAddress ((uint8_t) e.address);
            // Ownership goes to the network here; device is empty afterwards, so anything to be
            // set on it must come before.
            network.AddDevice (std::move (device));
        }
    }
    // Comes after the loop so that the network already holds the loudspeakers whose distances a
    // position lists.
    if (adapter.given)
        SimulatedMicrophonePlacement::MoveTo (network, *target, target->microphone.position);
    return {};
}

// error must be empty on entry: a text already in it would be kept and taken for a failure of this
// declaration. The caller owns the controller returned.
std::unique_ptr<VirtualMidiController> SimulatedScenario::LoadMidiController (const juce::File& file, juce::String& error)
{
    juce::var root;
    // A file that is missing or is not a JSON object counts as declaring no controller and leaves
    // error untouched; Load is what reports such files.
    if (! file.existsAsFile() || juce::JSON::parse (file.loadFileAsString(), root).failed() || root.getDynamicObject() == nullptr)
        return nullptr;

    Reader top (root, {}, error);
    if (! top.Has ("midiController"))
        return nullptr;
    auto midi = top.Child ("midiController");
    const auto name = midi.Text ("name", VirtualMidiController::kDefaultName);
    const auto identifier = midi.Text ("identifier", "virtual-midi-1");
    auto faults = midi.Child ("faults");
    VirtualMidiController::Faults f;
    f.inputOpenFails = faults.Flag ("inputOpenFails", false);
    f.outputOpenFails = faults.Flag ("outputOpenFails", false);

    std::vector<VirtualMidiController::ScriptStep> script;
    if (midi.Has ("script") && ! midi.Get ("script").isArray())
        midi.Fail (midi.Where ("script") + " must be a list");
    const auto list = midi.Get ("script");
    // A missing script gives a controller without steps. Reading ends at the first bad step, and
    // steps beyond kMaxEventCount are not read.
    for (int i = 0; list.isArray() && i < list.size() && error.isEmpty() && i < kMaxEventCount; ++i)
    {
        Reader step (list[i], midi.Where ("script") + "[" + juce::String (i) + "]", error);
        VirtualMidiController::ScriptStep s;
        // The longest wait is one hour.
        s.afterMs = step.Number ("afterMs", 0.0, 0.0, 3600000.0);
        // Channels are written 1 to 16 as musicians count them, while controller numbers and
        // values have the 7-bit range of MIDI. The default controller 7 is channel volume.
        s.channel = step.Whole ("channel", 1, 1, 16);
        s.controllerNumber = step.Whole ("controller", 7, 0, 127);
        s.value = step.Whole ("value", 0, 0, 127);
        script.push_back (s);
    }
    // Checked only once everything is read, so a half-read script never becomes a controller.
    if (error.isNotEmpty())
    {
        error = file.getFileName() + ": " + error;
        return nullptr;
    }

    auto controller = std::make_unique<VirtualMidiController> (juce::String (name), juce::String (identifier));
    controller->faults = f;
    controller->SetScript (std::move (script));
    return controller;
}

juce::File SimulatedScenario::NamedSetupFile (const juce::File& scenarioFile)
{
    juce::var root;
    if (! scenarioFile.existsAsFile() || ParserGuard::ParseJson (scenarioFile.loadFileAsString(), root).failed())
        return {};
    // getProperty gives the default for a root that is not an object, so such a file ends up like
    // one that names nothing.
    const auto name = root.getProperty ("setupFile", {});
    if (! name.isString() || name.toString().trim().isEmpty())
        return {};
    // The name is trimmed here just as in the test above. getChildFile resolves a relative name
    // against the scenario's folder and takes an absolute path as it stands.
    return scenarioFile.getParentDirectory().getChildFile (name.toString().trim());
}

// Works without a Reader and reports nothing: an entry that does not fit is skipped, since judging
// the file is the task of Load.
std::map<int64_t, juce::String> SimulatedScenario::LoudspeakerNames (const juce::File& scenarioFile)
{
    std::map<int64_t, juce::String> names;
    juce::var root;
    if (! scenarioFile.existsAsFile() || ParserGuard::ParseJson (scenarioFile.loadFileAsString(), root).failed())
        return names;
    // getArray gives null when the key is missing or holds something else, which leaves the map
    // empty.
    if (auto* loudspeakers = root.getProperty ("loudspeakers", {}).getArray())
    {
        for (const auto& entry : *loudspeakers)
        {
            const auto name = entry.getProperty ("name", {});
            const auto serial = entry.getProperty ("serial", {});
            // A missing count means one loudspeaker, as in ReadLoudspeaker, so the entry keeps its
            // name.
            const auto count = entry.getProperty ("count", 1);
            // A missing serial comes back as a void value and fails the integer tests. When two
            // entries share a serial, the later name replaces the earlier one.
            if (name.isString() && name.toString().trim().isNotEmpty() && (serial.isInt() || serial.isInt64())
                && static_cast<juce::int64> (count) == 1)
                names[static_cast<juce::int64> (serial)] = name.toString().trim();
        }
    }
    return names;
}
