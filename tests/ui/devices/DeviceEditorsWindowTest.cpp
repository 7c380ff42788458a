// The loudspeaker editors in real windows (under Xvfb when there is no
// display) on the simulated network. What a typed text in a number box
// sends: a text without a number sends nothing and the box shows its value
// again, a decimal comma, a typographic minus and an exponent are read as
// meant, and a box never offers more than its loudspeaker plays. And what
// the message thread asks the bus: painting a row or opening the profiler
// reads what is stored and asks nothing. The test looks at the requests the
// virtual loudspeakers received and at the model.

#include "network/ThreadRules.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/DiscoveredNetwork.h"
#include "models/DeviceModel.h"
#include "sim/SimulatedScenario.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/devices/ProfilerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/StrictNumberBox.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{

constexpr uint32_t kLeft = 2000101;
constexpr int kNotchListIndex = 5;     // Left's "Notch 2"
constexpr int kNotchNumber = 1;

template <typename T>
T* FindChild (juce::Component& parent, std::function<bool (T&)> matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<T*> (child); c != nullptr && (! matches || matches (*c)))
            return c;
        if (auto* inner = FindChild<T> (*child, matches))
            return inner;
    }
    return nullptr;
}

// Types a text into a number box and presses Return.
void Type (juce::Slider& box, const juce::String& text)
{
    auto* label = FindChild<juce::Label> (box);
    ASSERT_NE (label, nullptr);
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    RunPostedMessages();
}

class NumberBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo-families.json"), sim.network), "");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        int index = 0;
        for (auto node : sim.Nodes())
            node->SetLayoutPosition (sim.Setup().GetGridSize(), 3, index++, 0, false);
        sim->SetUi (&ui);
    }

    void TearDown() override
    {
        Utils::CloseAllWindows();
        RunPostedMessages();
        sim->SetUi (nullptr);
    }

    SpeakerNode* Find (std::function<bool (SpeakerNode&)> matches)
    {
        for (auto n : sim.Nodes())
            if (matches (*n))
                return n.get();
        return nullptr;
    }

    AcousticEditorComponent* OpenEditor (SpeakerNode& node)
    {
        // The editor shows the copy of the setup as the loudspeakers stand now.
        sim->PublishView();
        auto* w = Utils::ShowAcousticEditor (*sim, nullptr, node.GetUniqueName(), false);
        RunPostedMessages();
        return w != nullptr ? dynamic_cast<AcousticEditorComponent*> (w->getContentComponent()) : nullptr;
    }

    SimController sim;
    RecordingUi ui;
};

TEST_F (NumberBoxes, ATextWithoutANumberSendsNothingAndTheBoxShowsItsValueAgain)
{
    auto* left = Find ([] (SpeakerNode& n) { return n.GetSerial() == kLeft; });
    ASSERT_NE (left, nullptr);
    float f = 1000.0f, g = -3.0f, q = 2.0f;
    {
        ThreadRules::BusSide scene;
        left->GetDeviceModel()->SetLevel (-20.0, false);
        left->GetDeviceModel()->SetNotch (kNotchNumber, f, g, q, false);
    }
    auto* editor = OpenEditor (*left);
    ASSERT_NE (editor, nullptr);
    auto* notch = editor->GetFilterColumn().GetRowForIndex (kNotchListIndex);
    ASSERT_NE (notch, nullptr);

    for (auto* box : { &editor->GetLevelBox(), &editor->GetDelayBox(), &notch->GetFrequencyBox(), &notch->GetGainBox(),
                       &notch->GetQBox() })
    {
        const double before = box->getValue();
        // Texts with no number, and numbers followed by more: "0x10" is no
        // 0 dB, "12abc" no 12 ms and no notch at the range's top.
        for (const char* text : { "abc", "", "  ", "-", "dB", "1e", "2e+", ",", "nan", "inf", "0x10", "12abc", "--3",
                                  "1e999", "12 13", "1.2.3", "3 dB" })
        {
            ASSERT_TRUE (AllSent (*sim));
            sim.network.ClearLogs();
            Type (*box, text);
            ASSERT_TRUE (AllSent (*sim));
            EXPECT_EQ (sim.network.GetRequestLog().size(), 0u) << box->getName() << " \"" << text << "\"";
            EXPECT_EQ (box->getValue(), before) << "\"" << text << "\"";
            auto* textBox = FindChild<juce::Label> (*box);
            EXPECT_EQ (textBox->getText(), box->getTextFromValue (before)) << "\"" << text << "\"";
            // The box says what it refused where the user looks.
            EXPECT_TRUE (StrictNumberBox::IsShowingRefusal (*textBox)) << "\"" << text << "\"";
            EXPECT_TRUE (textBox->getTooltip().contains (juce::String (text).trim())) << textBox->getTooltip();
        }
    }
    SaveScreenshot (Render (*editor), "acoustic-editor-refused-numbers");
    EXPECT_FALSE (editor->GetConfirmButton().isEnabled());
    EXPECT_DOUBLE_EQ (left->GetDeviceModel()->GetLevel(), -20.0);
    left->GetDeviceModel()->GetNotch (kNotchNumber, f, g, q);
    EXPECT_FLOAT_EQ (f, 1000.0f);
    EXPECT_FLOAT_EQ (g, -3.0f);
    EXPECT_FLOAT_EQ (q, 2.0f);
}

TEST_F (NumberBoxes, CommaMinusAndExponentAreReadAsTheUserMeantThem)
{
    auto* left = Find ([] (SpeakerNode& n) { return n.GetSerial() == kLeft; });
    ASSERT_NE (left, nullptr);
    {
        ThreadRules::BusSide scene;
        left->GetDeviceModel()->SetLevel (-20.0, false);
    }
    auto* editor = OpenEditor (*left);
    ASSERT_NE (editor, nullptr);
    auto* notch = editor->GetFilterColumn().GetRowForIndex (kNotchListIndex);
    ASSERT_NE (notch, nullptr);

    struct Case { juce::Slider* box; juce::String text; double value; bool limited = false; };
    const Case cases[] = {
        { &editor->GetLevelBox(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "3")), -3.0 },   // U+2212
        { &editor->GetLevelBox(), "-4,5", -4.5 },
        { &editor->GetDelayBox(), "1e1", 10.0 },
        { &editor->GetDelayBox(), "2.5E-1", 0.25 },
        { &editor->GetDelayBox(), "1e9", 80.0, true },   // a billion is held at the box's end, not read as 1
        { &notch->GetQBox(), "0,7", 0.7 },
        { &notch->GetFrequencyBox(), "2,5e3", 2500.0 },
    };
    for (const auto& c : cases)
    {
        Type (*c.box, "12abc");
        ASSERT_TRUE (StrictNumberBox::IsShowingRefusal (*FindChild<juce::Label> (*c.box)));
        ASSERT_TRUE (AllSent (*sim));
        sim.network.ClearLogs();
        Type (*c.box, c.text);
        EXPECT_NEAR (c.box->getValue(), c.value, 1e-9) << c.text;
        ASSERT_TRUE (AllSent (*sim));
        EXPECT_EQ (sim.network.GetRequestLog().size(), 1u) << c.text;
        // A number taken ends the refusal; one held at the box's end is
        // marked again, for the limit.
        EXPECT_EQ (StrictNumberBox::IsShowingRefusal (*FindChild<juce::Label> (*c.box)), c.limited) << c.text;
    }
    ASSERT_TRUE (AllSent (*sim));
    float f = 0, g = 0, q = 0;
    left->GetDeviceModel()->GetNotch (kNotchNumber, f, g, q);
    EXPECT_FLOAT_EQ (q, 0.7f);
    EXPECT_FLOAT_EQ (f, 2500.0f);
}

TEST_F (NumberBoxes, AQJMonitorsDelayBoxStopsWhereTheMonitorDoes)
{
    auto* qj = Find ([] (SpeakerNode& n) { return n.GetModelClassName() == "QJMonitorGen1"; });
    ASSERT_NE (qj, nullptr);
    auto* editor = OpenEditor (*qj);
    ASSERT_NE (editor, nullptr);
    EXPECT_DOUBLE_EQ (editor->GetDelayBox().getMaximum(), 41.0);
    Type (editor->GetDelayBox(), "60");
    EXPECT_DOUBLE_EQ (editor->GetDelayBox().getValue(), 41.0);

    auto* left = Find ([] (SpeakerNode& n) { return n.GetSerial() == kLeft; });
    ASSERT_NE (left, nullptr);
    auto* leftEditor = OpenEditor (*left);
    ASSERT_NE (leftEditor, nullptr);
    EXPECT_DOUBLE_EQ (leftEditor->GetDelayBox().getMaximum(), 80.0);
}

// A two-way generation-1 monitor asks its low shelf's sample rate whenever
// its shelf getter is called; the editor's Low Shelf 1 row and the profiler
// show the stored values instead.
TEST (EditorBusTraffic, PaintingAShelfRowOrOpeningTheProfilerAsksTheBusNothing)
{
    constexpr uint32_t kGen1TwoWay = 2100201;
    DiscoveredNetwork net;
    net.Add ("K211A", kGen1TwoWay, "2", false);
    net.Add ("K203A", 2000101);
    net.Discover();
    ASSERT_EQ (net.NodeOf (kGen1TwoWay).GetModelClassName(), "TwowayGen1");
    float f = 150.0f, g = -4.0f;
    net.MemberOf (kGen1TwoWay).SetLowShelf (0, f, g, false);
    RecordingUi ui;
    net.sim->SetUi (&ui);

    net.sim->PublishView();
    auto* w = Utils::ShowAcousticEditor (*net.sim, nullptr, net.NodeOf (kGen1TwoWay).GetUniqueName(), false);
    ASSERT_NE (w, nullptr);
    auto* editor = dynamic_cast<AcousticEditorComponent*> (w->getContentComponent());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (AllSent (*net.sim));
    auto* shelf = editor->GetFilterColumn().GetRowForIndex (0);
    ASSERT_NE (shelf, nullptr);
    net.sim.network.ClearLogs();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (Render (*shelf).isValid());   // a hover or a scroll repaints the row
    EXPECT_EQ (net.sim.network.GetRequestLog().size(), 0u);
    EXPECT_DOUBLE_EQ (shelf->GetFrequencyBox().getValue(), 150.0);
    EXPECT_DOUBLE_EQ (shelf->GetGainBox().getValue(), -4.0);

    net.sim.network.ClearLogs();
    {
        ProfilerComponent profiler (*net.sim);
        EXPECT_TRUE (Render (profiler).isValid());
        EXPECT_EQ (net.sim.network.GetRequestLog().size(), 0u);
    }

    Utils::CloseAllWindows();
    ASSERT_TRUE (AllSent (*net.sim));
    net.sim->SetUi (nullptr);
}
}
