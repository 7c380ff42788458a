#pragma once

#include "controller/ControllerTestSupport.h"

#include "controller/setupfiles/SetupFileWriter.h"
#include "controller/core/SystemSetup.h"
#include "models/ModelFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Helpers of the setup-file tests: setups built in memory, written and read
// without a bus, and the fixture files in tests/fixtures/setups.
namespace SetupFileTest
{
    // The moment every fixture was written at: its Created and Modified say
    // "Calibrated 7 Mar 2021".
    inline juce::Time FixtureTime()
    {
        return juce::Time (2021, 2, 7, 12, 0, 0, 0, true);
    }

    inline juce::File FixtureFolder()
    {
        return juce::File (TQX_TEST_FIXTURES).getChildFile ("setups");
    }

    // A setup without a bus; its knob (when a file asks for one) is a fake.
    inline std::unique_ptr<SystemSetup> NewSetup()
    {
        auto setup = std::make_unique<SystemSetup>();
        setup->SetVersion ("4.1.0");
        setup->SetKnobFactory ([] { return std::make_unique<FakeKnob>(); });
        return setup;
    }

    inline std::string Write (SystemSetup& setup, juce::Time at = FixtureTime())
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (setup.WriteToStream (&out, at));
        return out.toString().toStdString();
    }

    // The setup a text reads as; ok says whether the reader accepted it.
    inline std::unique_ptr<SystemSetup> Read (const std::string& text, bool& ok)
    {
        auto setup = NewSetup();
        juce::MemoryInputStream in (text.data(), text.size(), false);
        ok = setup->ReadFromStream (&in);
        return setup;
    }

    inline std::string Lines (std::initializer_list<std::string> lines, const std::string& end = "\r\n")
    {
        std::string s;
        for (auto& l : lines)
            s += l + end;
        return s;
    }

    // A header as the program writes it, with some values replaced or added:
    // each override is "Key: value" and replaces the line of that key, or is
    // appended before "Header_End" when the header has no such line.
    std::string Header (std::initializer_list<std::string> overrides = {}, const std::string& end = "\r\n");

    // A node block of the given Model and serial at a place of the layout.
    std::string NodeBlock (const std::string& model, int64_t serial, int ring = -1, int index = -1, int layer = 1);

    // A group block with minimal members of class TwowayGen2 for the serials;
    // extra lines go right after the group's name; withEnd false leaves the
    // "Group_End" line out.
    std::string GroupBlock (const std::string& name, std::initializer_list<int64_t> serials,
                            std::initializer_list<std::string> extra = {}, bool withEnd = true);

    // The families of loudspeaker the program knows, with a Model text and
    // device type each. Families whose class is not built yet are left out.
    struct Family
    {
        const char* className;
        const char* model;
        const char* type;
    };
    std::vector<Family> KnownFamilies();

    // A setup with two loudspeakers of the family in two groups, every value
    // the file keeps set to something other than its default.
    std::unique_ptr<SystemSetup> MakeFamilySetup (const Family& family);

    // One loudspeaker of every family the program knows, in three groups.
    std::unique_ptr<SystemSetup> MakeAllFamiliesSetup();
    constexpr const char* kAllFamiliesFixture = "written_all_families.kjv";

    // The fixture file name of a family's setup.
    inline juce::String FixtureNameFor (const Family& family)
    {
        return "written_" + juce::String (family.className).toLowerCase() + ".kjv";
    }
}
