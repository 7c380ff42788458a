#include "SetupFileTestSupport.h"

#include "models/UnKnowDevice.h"

namespace SetupFileTest
{
    std::string Header (std::initializer_list<std::string> overrides, const std::string& end)
    {
        std::vector<std::string> lines {
            std::string (50, '-'), " ", "TQX generated file.", "DO NOT EDIT MANUALLY !", " ", std::string (50, '-'), " ",
            "Magic: TQX4_v2", "TQX_Version: 4.1.0", "Adapter_SW_Version: -", "Setup_Name: ",
            "Created: Calibrated 7 Mar 2021", "Modified: Calibrated 7 Mar 2021", " ",
            "GridSize: 7", "TQXTheme: DARK", "Devices: 0", "MicReferenceLevel: 70", "LEDOFF: 0", "Volume: -90",
            "Volume_Max_Limit: 0", "PowerMateKnopEnabled: 0", "LevelPanelEnabled: 0", "AutomaticPowerUp: 1",
            "AutomaticShutDown: 0", "ShowInfoType: 0", "StartupLevel: 0", "SystemSensitivity: 0", "QVZDelay: 0",
            "QVZSensitivity: 0", "LEDDisable: 100", "InputMode: 3", "Groups: 1", "Active_Group: 1",
        };
        for (auto& o : overrides)
        {
            const auto key = o.substr (0, o.find (':') + 1);
            bool replaced = false;
            for (auto& l : lines)
                if (l.compare (0, key.size(), key) == 0)
                {
                    l = o;
                    replaced = true;
                }
            if (! replaced)
                lines.push_back (o);
        }
        lines.push_back ("Header_End: ");
        lines.push_back (" ");

        std::string s;
        for (auto& l : lines)
            s += l + end;
        return s;
    }

    std::string NodeBlock (const std::string& model, int64_t serial, int ring, int index, int layer)
    {
        const auto s = std::to_string (serial);
        return Lines ({ "Model:" + model, std::string (48, '-'), "Type:2", "Serial:" + s, "Name:" + model,
                        "Uniq_ID:" + s, "Barcode:KS" + s, "Hardware_Version:0002", "DSP_Sw_Version:1702",
                        "Micro_Sw_Version:0105", "DBM_Filter:0", "SineTone_Supported:0", "XPos:" + std::to_string (ring),
                        "YPos:" + std::to_string (index), "ZPos:" + std::to_string (layer), "QJ_Output:0",
                        "Data_End: ", " " });
    }

    std::string GroupBlock (const std::string& name, std::initializer_list<int64_t> serials,
                            std::initializer_list<std::string> extra, bool withEnd)
    {
        std::string s = Lines ({ "Group_Name:" + name, std::string (46, '-') });
        for (auto& e : extra)
            s += e + "\r\n";
        s += Lines ({ "GroupDelayCompensation:2", "Group_Nodes:" + std::to_string (serials.size()), " " });
        for (auto serial : serials)
            s += Lines ({ "Class:TwowayGen2", std::string (46, '-'), "Serial:" + std::to_string (serial), "Group_ON:1",
                          "Data_End:", " " });
        if (withEnd)
            s += Lines ({ "Group_End:", " " });
        return s;
    }

    std::vector<Family> KnownFamilies()
    {
        static const Family all[] = {
            { "TwowayGen1", "K211A", "2" },
            { "TwowayGen2", "K203A", "2" },
            { "ThreewayGen1", "K214A", "3" },
            { "ThreewayGen1_1", "K205A", "3" },
            { "ThreewayGen2", "K207A", "3" },
            { "SubwooferGen1", "K232A", "1" },
            { "SubwooferGen2", "K225A", "1" },
            { "QJMonitorGen1", "QJ Monitor", "2" },
            { "QJSubwooferGen1", "QJK235A", "1" },
            { "WooferExtensionGen2", "K236A", "4" },
            { "AesEbuDev", "K240A", "9" },
            { UnKnowDevice::kClassName, "K999X", "2" },
        };
        std::vector<Family> known;
        for (auto& f : all)
            if (ModelFactory::IsKnownClassName (f.className))
                known.push_back (f);
        return known;
    }

    namespace
    {
        // Every setting the model interface offers, with values a family
        // keeps apart from its defaults; a family ignores what it has not.
        void SetEverything (DeviceModel& m, int64_t serial, int variant)
        {
            const double v = (double) variant;
            m.SetSerial (serial);
            m.SetGroupOn (variant % 2 == 0);
            m.SetLevel (-4.5 - v, false);
            m.SetCalibrationLevel (78.25 + v);
            m.SetDelay (1.25 + v, false);
            m.SetVideoDelay (12, false);
            m.SetInput (variant % 2 == 0 ? 4 : 1, false, true, false, false);
            m.SetAesChannels (1 + variant % 2, 0, 0, 0, false, false);
            m.SetCrossover (100 + 10 * variant, false);
            m.SetGroupDelayCompensation (DeviceModel::kGroupDelayCompensationOff, false);
            m.SetOptionalGain (6.0f, false);
            m.SetPhase (90, false);
            m.SetPhaseNegative (true, false);
            m.SetPassThrough (true, false);
            m.SetRollOff (2, false);
            m.SetBassExtensionMode (1, false);
            m.SetBassExtensionXO (180, false);
            m.SetPhaseCalibratedWith ("2000102");
            m.SetLfeSettings (2, 120, true, true, 3);
            m.SetMultiChannelAesEbu (true, false);
            m.SetRatings (87.5f, 91.25f);
            for (int i = 0; i < 2; ++i)
            {
                float f = 80.0f + 10.0f * (float) i, g = -2.5f - (float) i;
                m.SetLowShelf (i, f, g, false);
                f = 7000.0f + 500.0f * (float) i;
                g = -1.25f * (float) (i + 1);
                m.SetHighShelf (i, f, g, false);
            }
            for (int i = 0; i < 4; ++i)
            {
                float f = 50.0f + 123.5f * (float) i, g = -0.5f * (float) i + 3.0f, q = 0.7f + 0.3f * (float) i;
                m.SetNotch (i, f, g, q, false);
            }
        }
    }

    std::unique_ptr<SystemSetup> MakeSetupOf (const std::vector<Family>& nodeFamilies, int groupCount, const juce::String& name)
    {
        auto setup = NewSetup();
        setup->SetSetupName (name);
        setup->SetTheme ("LIGHT");
        setup->SetGridSize (5);
        setup->SetMicReferenceLevel (79);
        setup->SetVolume (-23.5f);
        setup->SetVolumeMaxLimit (-6.0f);
        setup->SetAutomaticShutDown (true);
        setup->SetStartupLevel (-30.0f);
        setup->SetSystemSensitivity (1.5f);
        setup->SetQVZDelay (15.0f);
        setup->SetQVZSensitivity (2.0f);
        setup->SetLedDisable (50);
        setup->SetInputMode (1);
        setup->SetShowInfoType (2);
        setup->SetLevelPanelEnabled (true);
        setup->SetAdapterVersion ("2705");
        setup->SetCreated ("Calibrated 1 Jan 2020");

        constexpr int64_t kFirstSerial = 2000101;
        const int nodeCount = (int) nodeFamilies.size();
        for (int n = 0; n < nodeCount; ++n)
        {
            const auto& family = nodeFamilies[(size_t) n];
            const auto s = std::to_string (kFirstSerial + n);
            const std::string place = n == 0 ? "Left " : n == 1 ? "Right " : "Place " + std::to_string (n) + " ";
            const int index = n == 0 ? 5 : n == 1 ? 1 : n + 5;
            const auto text = Lines ({ std::string ("Model:") + family.model, std::string ("Type:") + family.type,
                                       "Serial:" + s, "Name:" + place + family.model,
                                       "Uniq_ID:" + s, "Barcode:KS" + s, "Hardware_Version:0002", "DSP_Sw_Version:1702",
                                       "Micro_Sw_Version:0105", "DBM_Filter:1", "XPos:1", "YPos:" + std::to_string (index),
                                       "ZPos:0", "Data_End: " });
            juce::MemoryInputStream in (text.data(), text.size(), false);
            auto node = std::make_unique<SpeakerNode>();
            node->ReadSetupBlock (in);
            setup->AddNode (std::move (node));
        }

        static const char* const groupNames[] = { "Stereo", "Near field", "Surround" };
        for (int g = 0; g < groupCount; ++g)
        {
            auto group = std::make_unique<SpeakerGroup>();
            for (int n = 0; n < nodeCount; ++n)
            {
                auto model = ModelFactory::CreateByClassName (nodeFamilies[(size_t) n].className);
                SetEverything (*model, kFirstSerial + n, g + n);
                group->AddMember (std::move (model));
            }
            group->SetName (groupNames[g % 3]);
            group->SetCalibrationTexts ("tester", g == 0 ? "Calibrated 3 Mar 2021" : SpeakerGroup::kNotCalibrated);
            group->SetCloudCalibrated (g == 0);
            group->SetReferenceLevelActive (g == 0);
            group->SetLoudness (-20, 79, -12.5f);
            group->SetVolumePreset (1, -33.5f);
            group->SetVolumePreset (2, -44.0f);
            group->SetVolumeMute (g == 1);
            group->SetVolumeDim (g == 0);
            group->SetSubwooferBypass (g == 1);
            group->SetVideoDelay (7);
            group->SetSensitivity (-3.5f);
            group->SetMicrophoneSerial ("241017");
            group->SetCrossover (90);
            group->SetCrossoverGlobalMode (g == 0);
            group->SetBassExtension (1, 160, 240);
            group->SetGroupDelayCompensation (DeviceModel::kGroupDelayCompensationOff);
            group->SetRoomProfile (g == 0 ? 2 : 4);
            group->SetRoomProfileMidRange (3);
            group->SetRoomProfileStrength (-2);
            group->SetSymmetricalEq (0);
            group->SetAudioInput (SpeakerGroup::kDigitalInput);
            setup->AddReadGroup (std::move (group));
        }
        setup->SetActiveGroupIndex (groupCount);
        return setup;
    }

    std::unique_ptr<SystemSetup> MakeFamilySetup (const Family& family)
    {
        return MakeSetupOf ({ family, family }, 2, juce::String ("Room with ") + family.className);
    }

    std::unique_ptr<SystemSetup> MakeAllFamiliesSetup()
    {
        return MakeSetupOf (KnownFamilies(), 3, "Every family");
    }
}
