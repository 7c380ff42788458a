#pragma once

#include <juce_core/juce_core.h>

#include "controller/setupfiles/ApplicationFolders.h"

#include <functional>
#include <optional>

class CloudService;

// The correction file of the measurement microphone, "KestrovK241A" + serial
// + ".txt" in the "Microphones" folder of the DSP folder. The optimisers get
// the serial whose file to use (a generic one when the microphone's own file
// is missing), and the level display adds the sensitivity correction read
// from the file.
//
// The serial comes from the adapter, that is from a device: it becomes part
// of a file name only when it is made of plain letters, digits and
// underscores. Any other serial is treated as a microphone without a file;
// nothing is looked up, written or downloaded for it.
class MicrophoneCorrection
{
public:
    static constexpr const char* kFilePrefix = ApplicationFolders::kMicrophoneFilePrefix;
    static constexpr const char* kFileSuffix = ApplicationFolders::kMicrophoneFileSuffix;
    static constexpr const char* kMicrophonesFolder = "Microphones";
    static constexpr const char* kGenericSerialInRange = "000000";
    static constexpr const char* kGenericSerialOutOfRange = "000001";
    static constexpr int kGenericRangeLow = 100000;
    static constexpr int kGenericRangeHigh = 204481;
    static constexpr int kMaxSerialLength = 32;

    static constexpr int kHeaderLines = 10;
    static constexpr int kMaxDataLines = 250;
    static constexpr double kCorrectionFrequencyHz = 1000.0;
    static constexpr int kCorrectionColumn = 4;   // counted from 0: the fifth value
    static constexpr double kCorrectionLimitDb = 10.0;

    // Status words of CheckMicFile.
    static constexpr const char* kNoValue = "NoValue";
    static constexpr const char* kMicFoundLocally = "MicFoundLocally";
    static constexpr const char* kNotFoundLocally = "NotFoundLocally";
    static constexpr const char* kMicFoundInCloud = "MicFoundInCloud";
    static constexpr const char* kNotFoundInCloud = "NotFoundInCloud";
    static constexpr const char* kExceptionCatched = "ExceptionCatched";

    // Where CheckMicFile looks.
    static constexpr const char* kLocal = "local";
    static constexpr const char* kCloud = "cloud";

    // cloud may be null: no cloud check and no download then.
    MicrophoneCorrection (const juce::File& dspFolder, CloudService* cloud,
                          const juce::File& desktopFolder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
    // The cloud asked for at each use: the controller's, which it may replace
    // when its addresses change (null: no cloud check and no download).
    using CloudSource = std::function<CloudService*()>;
    MicrophoneCorrection (const juce::File& dspFolder, CloudSource cloud, const juce::File& desktopFolder);

    // Looks for the microphone's file locally or in the cloud and sets the
    // serial the calibration uses. Returns one of the status words above.
    juce::String CheckMicFile (const juce::String& where, const juce::String& serial);

    // The serial whose correction file the calibration uses.
    juce::String GetMicSerial() const;

    // The sensitivity correction (dB) from the microphone's local file; none
    // when the file is missing or holds no usable value, so the caller keeps
    // the correction it had.
    std::optional<double> ReadMicCorrection (const juce::String& serial);

    // The correction value of a correction file's text; none when it holds no
    // usable value.
    static std::optional<double> ParseSensitivityCorrection (juce::InputStream& text);

    // Whether a text is a correction file as it is read: the header lines,
    // then, among the data lines read, one at 1 kHz or above whose first
    // five values are all numbers. What the cloud delivers must be one
    // before it takes a file's place.
    static bool IsCorrectionFile (juce::InputStream& text);

    // Copies the file from the desktop into the Microphones folder unless it
    // is there already; true when it is there afterwards.
    bool CopyMicFileFromDesktop (const juce::String& serial);

    // Downloads the file from the cloud; falls back to the desktop copy when
    // the service does not deliver it, or delivers something that is no
    // correction file. True when the file is in place.
    bool DownloadMicCalFile (const juce::String& serial);

    // The start-up check: downloads the file of the adapter's microphone when
    // it is not here yet.
    void CheckMicCorrectionFile (const juce::String& adapterMicSerial);

    juce::File GetMicrophonesFolder() const;
    juce::File GetCorrectionFile (const juce::String& serial) const;

    static juce::String FileNameFor (const juce::String& serial);
    static bool IsUsableSerial (const juce::String& serial);
    // "0" and "1" stand for the two generic microphones.
    static juce::String NormaliseSerial (const juce::String& serial);
    // The generic serial for a microphone without its own file.
    static juce::String GenericSerialFor (const juce::String& serial);

private:
    // The values of the first data line at 1 kHz or above; none when the
    // header or such a line is missing.
    static std::optional<juce::StringArray> ReferenceLine (juce::InputStream& text);
    bool WriteCorrectionFile (const juce::File& target, const juce::MemoryBlock& content);

    const juce::File dspFolder;
    const juce::File desktopFolder;
    const CloudSource cloud;

    mutable juce::CriticalSection serialLock;
    juce::String micSerial;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrophoneCorrection)
};
