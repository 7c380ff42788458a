// Seeds of the sizes each reader's limit allows, made for one fuzzing run
// (scripts/fuzz.sh): the committed seeds stay small, and a reader that slows
// down more than linearly, or breaks, on a large input meets one in every
// run. Each seed is well-formed enough to be read deep: a setup file of the
// largest network the bus holds, a result of thousands of filters, a reply
// of megabytes that is not UTF-8.
//
//   tqx_fuzz_large_seeds <target> <folder>
//
// writes the target's seeds into the folder and prints the longest input the
// target is to be given (libFuzzer's -max_len): its reader's limit, one byte
// past it where the limit refuses larger input, so the refusal is reached
// too. Targets of the bus, the USB link and MIDI read frames of at most a few
// hundred bytes; they get no seeds here and print the default.
#include "controller/calibration/ResultFileReader.h"
#include "controller/cloud/CloudConnection.h"
#include "models/FilterBankImport.h"
#include "network/FirmwareUpdaterGen1Hex.h"
#include "shell/UserSettings.h"
#include "sim/SimulatedScenario.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace
{
    // "A few hundred kilobytes": the size every reader's large seeds start at.
    constexpr size_t kLarge = 300 * 1024;
    constexpr size_t kDefaultMaxLen = 8192;

    // What does not name a limit of its own in the program.
    constexpr size_t kRecentFilesLimit = 1 << 20;      // RecentFiles: a list file larger is not read
    constexpr size_t kResultArchiveLimit = 1 << 20;    // the unpacked size fuzz_cloud_result_archive allows
    // The setup readers take up to 64 MB; a setup of the largest network the
    // bus holds, every model calibrated, in ten groups, is about 2 MB and is
    // as far as a run within the CI's time goes.
    constexpr size_t kSetupSeedLimit = 4 * 1024 * 1024;

    struct Seeds
    {
        juce::File folder;
        size_t longest = 0;

        void Add (const juce::String& name, const std::string& bytes)
        {
            folder.getChildFile ("large_" + name).replaceWithData (bytes.data(), bytes.size());
            longest = std::max (longest, bytes.size());
        }
    };

    // Repeats the text until the whole reaches size (the last copy cut).
    std::string Fill (const std::string& head, const std::string& unit, const std::string& tail, size_t size)
    {
        std::string s = head;
        while (s.size() + tail.size() < size)
            s += unit;
        s.resize (size > tail.size() ? size - tail.size() : 0);
        return s + tail;
    }

    // Repeats a unit whose "{n}" is its number, as far as size allows.
    std::string Numbered (const std::string& head, const std::string& unit, const std::string& separator,
                          const std::string& tail, size_t size, int maxCount = 1 << 30)
    {
        std::string s = head;
        for (int n = 0; n < maxCount; ++n)
        {
            auto u = juce::String (unit).replace ("{n}", juce::String (n)).toStdString();
            if (s.size() + separator.size() + u.size() + tail.size() > size)
                break;
            if (n > 0)
                s += separator;
            s += u;
        }
        return s + tail;
    }

    // Blanks (and line ends) after the text up to size: what every reader
    // here takes as the end of the text it has read.
    std::string PadTo (std::string s, size_t size)
    {
        while (s.size() < size)
            s += s.size() % 64 == 0 ? '\n' : ' ';
        return s;
    }

    // Bytes that do not compress, as a recording's are.
    std::string Noise (size_t size)
    {
        std::string s (size, '\0');
        uint32_t x = 2463534242u;
        for (auto& c : s)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = (char) (x >> 24);
        }
        return s;
    }

    std::string Bytes (const juce::MemoryBlock& block)
    {
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    // A ZIP archive of the given entries, as a service would send one.
    std::string Zip (const std::map<juce::String, std::string>& entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [name, bytes] : entries)
            builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 6, name, juce::Time (2024, 0, 1, 0, 0));
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return Bytes (out.getMemoryBlock());
    }

    // Every byte that is not UTF-8 on its own, zeros among them.
    std::string NotUtf8 (size_t size)
    {
        std::string s (size, '\xe9');
        for (size_t i = 0; i < size; i += 97)
            s[i] = (char) (i % 3 == 0 ? 0 : 0x80 + i % 64);
        return s;
    }

    // ---- setup files -------------------------------------------------------------------------------

    std::string SetupHeader (int devices, int groups)
    {
        return "--------------------------------------------------\r\n \r\nTQX generated file.\r\nDO NOT EDIT MANUALLY !\r\n \r\n"
               "--------------------------------------------------\r\n \r\nMagic: TQX4_v2\r\nTQX_Version: 4.1.0\r\n"
               "Adapter_SW_Version: -\r\nSetup_Name: Studio\r\nCreated: 7 Mar 2021\r\nModified: 7 Mar 2021\r\n \r\n"
               "GridSize: 7\r\nTQXTheme: DARK\r\nDevices: " + std::to_string (devices) + "\r\nMicReferenceLevel: 70\r\nLEDOFF: 0\r\n"
               "Volume: -90\r\nVolume_Max_Limit: 0\r\nPowerMateKnopEnabled: 0\r\nLevelPanelEnabled: 0\r\nAutomaticPowerUp: 1\r\n"
               "AutomaticShutDown: 0\r\nShowInfoType: 0\r\nStartupLevel: 0\r\nSystemSensitivity: 0\r\nQVZDelay: 0\r\n"
               "QVZSensitivity: 0\r\nLEDDisable: 100\r\nInputMode: 3\r\nGroups: " + std::to_string (groups) + "\r\nActive_Group: 1\r\n"
               "Header_End: \r\n \r\n";
    }

    std::string NodeBlock (int n)
    {
        const auto serial = std::to_string (2000101 + n);
        return "Model:K203A\r\n------------------------------------------------\r\nType:2\r\nSerial:" + serial + "\r\nName:K203A - " + serial
             + "\r\nUniq_ID:" + serial + "\r\nBarcode:KS" + serial + "\r\nHardware_Version:0002\r\nDSP_Sw_Version:1702\r\n"
               "Micro_Sw_Version:0105\r\nDBM_Filter:0\r\nSineTone_Supported:0\r\nXPos:" + std::to_string (1 + n / 30) + "\r\nYPos:"
             + std::to_string (n % 30) + "\r\nZPos:1\r\nQJ_Output:0\r\nData_End: \r\n \r\n";
    }

    std::string ModelBlock (int n)
    {
        std::string s = "Class:TwowayGen2\r\n----------------------------------------------\r\nSerial:" + std::to_string (2000101 + n)
                      + "\r\nGroup_ON:1\r\nLevel_Sensitivity:-" + std::to_string (n % 20) + ",5\r\nTime-of-flight_Compensation:"
                      + std::to_string (n % 7) + ".25\r\n";
        for (int i = 1; i <= 16; ++i)
            s += "Notch:" + std::to_string (i) + "\r\nFrequency:" + std::to_string (80 * i) + "\r\nGain:-" + std::to_string (i % 9)
               + ".5\r\nQ_Value:2.5\r\nSR:48000\r\n";
        return s + "Data_End:\r\n \r\n";
    }

    std::string Setup (int nodes, int groups)
    {
        std::string s = SetupHeader (nodes, groups);
        for (int n = 0; n < nodes; ++n)
            s += NodeBlock (n);
        for (int g = 0; g < groups; ++g)
        {
            s += "Group_Name:Group " + std::to_string (g + 1) + "\r\n----------------------------------------------\r\n"
                 "Group_Calibrated:Not calibrated!\r\nTrimora_Cloud:1\r\nGroup_Sensitivity:-3,5\r\nGroupDelayCompensation:2\r\n"
                 "Group_Nodes:" + std::to_string (nodes) + "\r\n \r\n";
            for (int n = 0; n < nodes; ++n)
                s += ModelBlock (n);
            s += "Group_End:\r\n \r\n";
        }
        return s;
    }

    // ---- results ----------------------------------------------------------------------------------

    std::string CloudResult (size_t size)
    {
        // One loudspeaker with the measured curves the service sends, and
        // as many filter items as the size leaves room for.
        const std::string head = R"({"f":[20,25,31.5,40,50],"speaker":[{"uid":2000101,"type":"mon","delayrel":0.0021,"levelrelativedb":-3.5,)"
                                 R"("raw":{"Hmsmdb":[-1,-2,-3,-4,-5]},"filter":{"sos":[)";
        return Numbered (head, R"({"type":"NOTCH","fc":{n}.5,"g":-3.25,"q":4})", ",", "]}}]}", size);
    }

    std::string FilterGroups (size_t size)
    {
        const std::string head = R"({"targetuid":"3600101","cal_mode":"ext","XO_to_main":180,"RateFlatness":91.5,"RateCorrelated":88,)"
                                 R"("filtergroups":[{"name":"bs_trim","filters":[)";
        return Numbered (head, R"({"ndx":{n},"fx":80,"q":2,"db":-3,"coeffs":[0.9996,-1.9985,0.9989,1.9985,-0.9985]})", ",", "]}]}", size);
    }

    std::string IntelHexImage()
    {
        // The whole 32 KB image in 16-byte records, as a firmware file holds it.
        std::string s;
        char line[64];
        for (int address = 0; address < (int) FirmwareUpdaterGen1Hex::kImageBytes; address += 16)
        {
            int sum = 16 + (address >> 8) + (address & 0xFF);
            std::snprintf (line, sizeof (line), ":10%04X00", address);
            s += line;
            for (int i = 0; i < 16; ++i)
            {
                const int b = (address + i * 7) & 0xFF;
                sum += b;
                std::snprintf (line, sizeof (line), "%02X", b);
                s += line;
            }
            std::snprintf (line, sizeof (line), "%02X\r\n", (-sum) & 0xFF);
            s += line;
        }
        return "\x02" + s + ":00000001FF\r\n";   // an even first byte: plain HEX text
    }

    using Maker = std::function<void (Seeds&)>;

    const std::map<std::string, Maker>& Makers()
    {
        static const std::map<std::string, Maker> makers {
            { "cloud_replies", [] (Seeds& s)
              {
                  // Each call's reply, 200 OK: the selector's low bits name the call.
                  for (char call = 0; call < 5; ++call)
                      s.Add ("not_utf8_" + juce::String ((int) call), std::string (1, call) + NotUtf8 (kLarge));
                  s.Add ("not_utf8_all_calls", "\x05" + NotUtf8 ((size_t) CloudRequest::kDefaultMaxReplyBytes));
                  s.Add ("setup_list", "\x03" + Numbered ("", "Studio {n}.kjv", "\n", "\n", kLarge));
              } },
            { "cloud_setup_archive", [] (Seeds& s)
              {
                  s.Add ("setup_list", std::string (1, '\0') + Numbered ("", "Studio {n}.kjv", "*", "", kLarge));
                  s.Add ("archive", "\x03" + Zip ({ { "1.kjv", Setup (123, 2) }, { "_1/Group 1/2000101.txt", NotUtf8 (kLarge) },
                                                    { "tqx4.log", Fill ("", "TQX4 starting...\n", "", kLarge) } }));
              } },
            { "cloud_result_archive", [] (Seeds& s)
              {
                  s.Add ("within_the_limit", Zip ({ { "totqx.json", CloudResult (kLarge) }, { "2000101.wav", Noise (kResultArchiveLimit - kLarge - 1) } }));
                  s.Add ("past_the_limit", Zip ({ { "totqx.json", CloudResult (kLarge) }, { "2000101.wav", Noise (kResultArchiveLimit) } }));
              } },
            { "filter_group_import", [] (Seeds& s)
              {
                  s.Add ("many_filters", FilterGroups (kLarge));
                  s.Add ("at_the_limit", PadTo (FilterGroups ((size_t) FilterBankImport::kMaxResultBytes), (size_t) FilterBankImport::kMaxResultBytes));
                  s.Add ("past_the_limit", PadTo (FilterGroups ((size_t) FilterBankImport::kMaxResultBytes), (size_t) FilterBankImport::kMaxResultBytes + 1));
              } },
            { "microphone_correction", [] (Seeds& s)
              {
                  s.Add ("many_lines", std::string (1, '\0') + Numbered ("Sens Factor =-3.2dB\n", "{n}.5\t-1.25", "\n", "\n", kLarge));
              } },
            { "model_block", [] (Seeds& s)
              {
                  s.Add ("many_notches", Numbered ("Class:NotchBankModel\n----\nSerial:55\n", "Notch:{n}\nFrequency:125.5\nGain:-4.25\nQ_Value:2.5",
                                                   "\n", "\nData_End:\n \n", kLarge));
              } },
            { "node_block", [] (Seeds& s)
              {
                  std::string blocks;
                  for (int n = 0; blocks.size() < kLarge; ++n)
                      blocks += NodeBlock (n);
                  s.Add ("many_nodes", blocks);
              } },
            { "optimiser_json_result", [] (Seeds& s)
              {
                  s.Add ("many_filters", CloudResult (kLarge));
                  s.Add ("at_the_limit", CloudResult (ResultFileReader::kMaxResultBytes));
              } },
            { "optimiser_text_result", [] (Seeds& s)
              {
                  const std::string head = "[Model] K203A\n[Time_of_Flight_s] 0.0021\n[Level_dB] -3,5\n";
                  s.Add ("many_lines", Fill (head, "[Notch_1_Gain_dB] -4\n[Shelf_2_Frequency_Hz] 8000\n", "", kLarge));
                  s.Add ("at_the_limit", Fill (head, "[Notch_7_Q] 2.5\r\n", "", ResultFileReader::kMaxResultBytes));
              } },
            { "recent_files", [] (Seeds& s)
              {
                  s.Add ("many_paths", Numbered ("", "/tmp/tqx-fuzz-recent-files/{n}.kjv", "\n", "\n", kLarge));
                  s.Add ("past_the_limit", PadTo (Numbered ("", "/tmp/tqx-fuzz-recent-files/{n}.kjv", "\n", "\n", kRecentFilesLimit), kRecentFilesLimit + 1));
              } },
            { "response_curves", [] (Seeds& s)
              {
                  s.Add ("local_curve", Fill ("2000101.gtd\n", "1000,5\t-3,25\t-1\t-4,25\n20\t-1\t0\t-1\n", "\n", kLarge));
                  s.Add ("local_curve_at_the_limit", Fill ("2000101.gtd\r\n", "1000.5\t-3.25\t-1\t-4.25\r\n", "\r\n", ResultFileReader::kMaxResultBytes));
                  s.Add ("cloud_curve", Numbered (R"({"speaker":{"uid":"2000101","raw":{"Hmsmdb":[1,2]}},"f":[)", "{n}.5", ",", "]}", kLarge));
              } },
            { "scenario_file", [] (Seeds& s)
              {
                  s.Add ("many_loudspeakers", Numbered (R"({"version":1,"loudspeakers":[)",
                                                        R"({"name":"L{n}","model":"K203A","type":"2","serial":1{n},"generation":2,"distanceM":2.5})",
                                                        ",", "]}", kLarge, SimulatedScenario::kMaxLoudspeakers));
              } },
            { "settings_file", [] (Seeds& s)
              {
                  // As many settings as a file may hold, their values long enough for the size.
                  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
                  const auto unit = [] (size_t valueBytes)
                  {
                      return "  <VALUE name=\"key{n}\" val=\"" + Fill ("", "a value &amp; more, ", "", valueBytes) + "\"/>";
                  };
                  const auto file = [&] (size_t valueBytes, size_t size)
                  {
                      return Numbered (head, unit (valueBytes), "\n", "\n</PROPERTIES>\n", size, UserSettings::kMaxSettings);
                  };
                  const auto limit = (size_t) UserSettings::kMaxFileBytes;
                  s.Add ("many_settings", file (kLarge / UserSettings::kMaxSettings, limit));
                  s.Add ("at_the_limit", file (limit / UserSettings::kMaxSettings - 40, limit));
                  s.Add ("too_many_settings", Numbered (head, "  <VALUE name=\"key{n}\" val=\"1\"/>", "\n", "\n</PROPERTIES>\n", kLarge));
                  s.Add ("past_the_limit", PadTo (file (limit / UserSettings::kMaxSettings - 40, limit), limit + 1));
              } },
            { "setup_file_reader", [] (Seeds& s)
              {
                  s.Add ("two_groups", Setup (123, 1));
                  s.Add ("largest_network", Setup (123, 10));
                  s.Add ("padded", Setup (2, 1) + Fill ("", "Unknown_Key: some value\r\n", "", kSetupSeedLimit - Setup (2, 1).size()));
              } },
            { "setup_file_import", [] (Seeds& s)
              {
                  s.Add ("two_groups", Setup (123, 1));
                  s.Add ("largest_network", Setup (123, 10));
              } },
            { "intel_hex_loader", [] (Seeds& s) { s.Add ("whole_image", IntelHexImage()); } },
        };
        return makers;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <target> <folder>\n", argv[0]);
        return 2;
    }
    const auto found = Makers().find (argv[1]);
    if (found == Makers().end())
    {
        std::printf ("%zu\n", kDefaultMaxLen);
        return 0;
    }
    Seeds seeds;
    seeds.folder = juce::File (juce::String (argv[2]));
    if (! seeds.folder.createDirectory())
        return 1;
    found->second (seeds);
    std::printf ("%zu\n", std::max (kDefaultMaxLen, seeds.longest));
    return 0;
}
