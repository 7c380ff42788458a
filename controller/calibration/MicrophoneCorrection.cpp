#include "MicrophoneCorrection.h"

#include "controller/cloud/CloudService.h"

#include "models/ModelBlockFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// A value of the correction file in double precision: its leading number
// (white space before it skipped), 0 for a value that does not begin with
// one, and not a number (which no test passes) for a number too large for a
// double. The framework's reader is not used: an exponent of many digits
// overflows inside it.
double ReadNumber (const juce::String& value)
{
    const auto text = value.trimStart().toStdString();
    const char* first = text.data();
    const char* last = first + text.size();
    const bool negative = first != last && *first == '-';
    if (first != last && (*first == '+' || *first == '-'))
        ++first;
    if (first != last && (*first == '+' || *first == '-'))
        return 0.0;

    double number = 0.0;
    const auto result = std::from_chars (first, last, number, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::quiet_NaN();
    if (result.ec != std::errc() || ! std::isfinite (number))
        return 0.0;
    return negative ? -number : number;
}

// Whether a value is one number and nothing else (a sign, digits, a point,
// an exponent), finite in double precision.
bool IsWholeNumber (const juce::String& value)
{
    const auto text = value.toStdString();
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && (*first == '+' || *first == '-'))
        ++first;
    if (first == last || *first == '+' || *first == '-')
        return false;
    double number = 0.0;
    const auto result = std::from_chars (first, last, number, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == last && std::isfinite (number);
}

// A serial as it may appear in the log: it comes from a device, so anything
// but printable ASCII is shown as an escape.
juce::String LoggableSerial (const juce::String& serial)
{
    juce::String shown;
    for (auto p = serial.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c >= 0x20 && c < 0x7F)
            shown << juce::String::charToString (c);
        else
            shown << "\\x" << juce::String::toHexString ((int) c);
    }
    return shown;
}
}

MicrophoneCorrection::MicrophoneCorrection (const juce::File& dsp, CloudService* cloudService, const juce::File& desktop)
    : MicrophoneCorrection (dsp, CloudSource ([cloudService] { return cloudService; }), desktop)
{
}

MicrophoneCorrection::MicrophoneCorrection (const juce::File& dsp, CloudSource cloudSource, const juce::File& desktop)
    : dspFolder (dsp), desktopFolder (desktop), cloud (std::move (cloudSource))
{
}

juce::File MicrophoneCorrection::GetMicrophonesFolder() const
{
    return dspFolder.getChildFile (kMicrophonesFolder);
}

juce::String MicrophoneCorrection::FileNameFor (const juce::String& serial)
{
    return kFilePrefix + serial + kFileSuffix;
}

juce::File MicrophoneCorrection::GetCorrectionFile (const juce::String& serial) const
{
    return GetMicrophonesFolder().getChildFile (FileNameFor (serial));
}

bool MicrophoneCorrection::IsUsableSerial (const juce::String& serial)
{
    if (serial.isEmpty() || serial.length() > kMaxSerialLength)
        return false;
    for (auto p = serial.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (! plain)
            return false;
    }
    return true;
}

juce::String MicrophoneCorrection::NormaliseSerial (const juce::String& serial)
{
    if (serial == "0")
        return kGenericSerialInRange;
    if (serial == "1")
        return kGenericSerialOutOfRange;
    return serial;
}

juce::String MicrophoneCorrection::GenericSerialFor (const juce::String& serial)
{
    // The leading digits, read no further than needed to know the range.
    int64_t n = 0;
    for (auto p = serial.getCharPointer(); *p >= '0' && *p <= '9'; ++p)
    {
        n = n * 10 + (*p - '0');
        if (n > kGenericRangeHigh)
            break;
    }
    return (n >= kGenericRangeLow && n <= kGenericRangeHigh) ? kGenericSerialInRange : kGenericSerialOutOfRange;
}

juce::String MicrophoneCorrection::GetMicSerial() const
{
    const juce::ScopedLock g (serialLock);
    return micSerial;
}

juce::String MicrophoneCorrection::CheckMicFile (const juce::String& where, const juce::String& serial)
{
    juce::String status = kNoValue;
    const auto s = NormaliseSerial (serial);
    const bool usable = IsUsableSerial (s);

    if (! usable)
        juce::Logger::writeToLog ("Microphone serial \"" + LoggableSerial (s)
                                  + "\" cannot name a correction file; the generic file is used");

    if (where == kCloud)
    {
        if (! usable)
            status = kNotFoundInCloud;
        else if (auto* service = cloud != nullptr ? cloud() : nullptr)
            if (const auto inCloud = service->IsMicFileInCloud (s))
                status = *inCloud ? kMicFoundInCloud : kNotFoundInCloud;
    }
    else if (where == kLocal)
    {
        if (! usable)
            status = kNotFoundLocally;
        else if (dspFolder.createDirectory().failed() || GetMicrophonesFolder().createDirectory().failed())
            status = kExceptionCatched;
        else
            status = GetCorrectionFile (s).existsAsFile() ? kMicFoundLocally : kNotFoundLocally;
    }

    const bool found = status == kMicFoundLocally || status == kMicFoundInCloud;
    const juce::ScopedLock g (serialLock);
    micSerial = found ? s : GenericSerialFor (s);
    return status;
}

std::optional<juce::StringArray> MicrophoneCorrection::ReferenceLine (juce::InputStream& text)
{
    // Lines are read by the setup files' own reader: the file comes from the
    // cloud or the desktop, and a stray byte that is not UTF-8 must not reach
    // the framework's text functions as if it were.
    juce::String line;
    for (int i = 0; i < kHeaderLines; ++i)
        if (! ModelBlockFormat::ReadLine (text, line))
            return std::nullopt;

    for (int i = 0; i < kMaxDataLines && ModelBlockFormat::ReadLine (text, line); ++i)
    {
        juce::StringArray parts;
        parts.addTokens (line.trim(), " ", "");
        parts.removeEmptyStrings();

        if (ReadNumber (parts[0]) >= kCorrectionFrequencyHz)
            return parts;
    }
    return std::nullopt;
}

std::optional<double> MicrophoneCorrection::ParseSensitivityCorrection (juce::InputStream& text)
{
    const auto parts = ReferenceLine (text);
    if (! parts)
        return std::nullopt;

    const auto x = parts->size() > kCorrectionColumn ? ReadNumber ((*parts)[kCorrectionColumn]) : 0.0;
    if (x > -kCorrectionLimitDb && x < kCorrectionLimitDb)
        return x;
    return std::nullopt;
}

bool MicrophoneCorrection::IsCorrectionFile (juce::InputStream& text)
{
    const auto parts = ReferenceLine (text);
    if (! parts || parts->size() <= kCorrectionColumn)
        return false;
    for (int i = 0; i <= kCorrectionColumn; ++i)
        if (! IsWholeNumber ((*parts)[i]))
            return false;
    return true;
}

std::optional<double> MicrophoneCorrection::ReadMicCorrection (const juce::String& serial)
{
    if (CheckMicFile (kLocal, serial) != kMicFoundLocally)
        return std::nullopt;

    const auto file = GetCorrectionFile (NormaliseSerial (serial));
    if (file.isDirectory())
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    return ParseSensitivityCorrection (in);
}

bool MicrophoneCorrection::CopyMicFileFromDesktop (const juce::String& serial)
{
    auto fail = [&serial]
    {
        juce::Logger::writeToLog ("Tried to copy a mic cal file " + LoggableSerial (serial) + " from the desktop failed!");
        return false;
    };

    if (! IsUsableSerial (serial))
        return fail();

    const auto local = GetCorrectionFile (serial);
    if (local.existsAsFile())
        return true;

    const auto desktop = desktopFolder.getChildFile (FileNameFor (serial));
    if (! desktop.existsAsFile() || local.getFullPathName().equalsIgnoreCase (desktop.getFullPathName()))
        return fail();

    if (GetMicrophonesFolder().createDirectory().failed())
        return fail();

    // Copied beside the target first, so no half-copied file is ever found there.
    juce::TemporaryFile temp (local);
    if (! desktop.copyFileTo (temp.getFile()) || ! temp.overwriteTargetFileWithTemporary())
        return fail();

    return local.existsAsFile() ? true : fail();
}

bool MicrophoneCorrection::WriteCorrectionFile (const juce::File& target, const juce::MemoryBlock& content)
{
    if (GetMicrophonesFolder().createDirectory().failed())
        return false;

    // An empty block has no data to hand to the stream.
    if (content.isEmpty())
        return false;

    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (content.getData(), content.getSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool MicrophoneCorrection::DownloadMicCalFile (const juce::String& serial)
{
    auto* service = cloud != nullptr ? cloud() : nullptr;
    if (! IsUsableSerial (serial) || service == nullptr)
        return CopyMicFileFromDesktop (serial);

    juce::MemoryBlock content;
    if (! service->DownloadMicFile (serial, content))
        return CopyMicFileFromDesktop (serial);

    // An empty file corrects nothing, and once in place it would keep the
    // Desktop copy from ever being taken: the service did not deliver.
    if (content.isEmpty())
    {
        juce::Logger::writeToLog ("The microphone correction file " + FileNameFor (serial)
                                  + " came from Kestrov Cloud empty; nothing was written.");
        return CopyMicFileFromDesktop (serial);
    }

    // An error page, a redirect's page or anything else the service sends
    // under the file's name would replace a good file for good: only a
    // correction file takes its place.
    juce::MemoryInputStream text (content, false);
    if (! IsCorrectionFile (text))
    {
        juce::Logger::writeToLog ("The microphone correction file " + FileNameFor (serial)
                                  + " from Kestrov Cloud is no correction file; nothing was written.");
        return CopyMicFileFromDesktop (serial);
    }

    const auto target = GetCorrectionFile (serial);
    if (! WriteCorrectionFile (target, content))
    {
        juce::Logger::writeToLog ("\tCould not write " + target.getFullPathName());
        return false;
    }
    return target.existsAsFile();
}

void MicrophoneCorrection::CheckMicCorrectionFile (const juce::String& adapterMicSerial)
{
    if (CheckMicFile (kLocal, adapterMicSerial).contains (kMicFoundLocally))
        return;

    juce::Logger::writeToLog ("The local microphone correction file doesn't exist, trying to donwload it from Kestrov Cloud.");
    juce::Logger::writeToLog (DownloadMicCalFile (adapterMicSerial)
                                  ? "Microphone correction file successfully downloaded."
                                  : "Microphone correction file could not be downloaded.");
}
