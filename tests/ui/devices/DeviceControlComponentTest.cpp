// The device info call-out over nodes of a setup made by the test: the rows
// read once at opening for each family (woofer system, bass management,
// ratings, inputs, firmware button), a generation-1 monitor without
// readings, and a node without a current model.

#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "ui/devices/DeviceControlComponent.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{
using Row = DeviceControlComponent::Row;

// A model whose crossover, woofer-system settings and ratings the test sets.
class InfoTestModel final : public TestModelBase
{
public:
    explicit InfoTestModel (const char* className) : TestModelBase (className) {}

    juce::String partner;
    int crossover = 0;
    bool takesCrossover = true;
    int wsMode = -1, wsCrossover = 0;
    bool rated = false;
    float flatness = 0.0f, correlated = 0.0f;

    juce::String GetPhaseCalibratedWith() override { return partner; }
    void GetCrossover (int& hz) override { hz = crossover; }
    bool SetCrossover (int, bool) override { return takesCrossover; }
    void GetBassExtension (int& mode, int& hz) override
    {
        mode = wsMode;
        hz = wsCrossover;
    }
    bool GetRatings (float& f, float& c) override
    {
        f = flatness;
        c = correlated;
        return rated;
    }
};

struct InfoRoom
{
    // The models outlive the controller: what the call-outs asked behind the
    // window is done or dropped before they go.
    std::vector<std::unique_ptr<InfoTestModel>> models;
    SimController sim;

    // A node of the setup with a model of the class (none for nullptr).
    SpeakerNode& Add (const char* modelText, const char* type, int serial, const char* className)
    {
        if (sim->GetSetup() == nullptr)
            sim->ReplaceSetup (sim->CreateSetup());
        const auto block = juce::String ("Model:") + modelText + "\r\nType:" + type + "\r\nSerial:" + juce::String (serial)
                         + "\r\nName:" + modelText + "\r\nXPos:1\r\nYPos:0\r\nZPos:0\r\nData_End: \r\n";
        juce::MemoryInputStream in (block.toRawUTF8(), block.getNumBytesAsUTF8(), false);
        auto node = std::make_unique<SpeakerNode>();
        node->ReadSetupBlock (in);
        if (className != nullptr)
        {
            models.push_back (std::make_unique<InfoTestModel> (className));
            models.back()->SetSerial (serial);
            models.back()->SetGroupOn (true);
            node->SetDeviceModel (models.back().get());
        }
        auto& added = *node;
        sim->GetSetup()->AddNode (std::move (node));
        return added;
    }

    InfoTestModel& ModelOf (SpeakerNode& node) { return *static_cast<InfoTestModel*> (node.GetDeviceModel()); }
};

juce::String Text (DeviceControlComponent& panel, Row row)
{
    return panel.GetValueLabel (row).getText();
}

// The call-out asks the loudspeaker behind the window whether it takes the
// bass management: its row shows the answer once the question was answered.
void Answered (InfoRoom& room)
{
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! room.sim->IsSendingUserActions(); }, "the call-out's questions answered"));
    ASSERT_TRUE (RunPostedMessages());
}
} // namespace

// Whoever reads the panel whole waits for what it asked: it says how many
// of its questions are still out, and none once their answers are shown.
TEST (DeviceControlComponent, SaysItsQuestionsAreAnsweredOnlyOnceTheirAnswersAreShown)
{
    InfoRoom room;
    auto& node = room.Add ("K203A", "2", 2000101, "TwowayGen2");
    room.sim->PublishView();
    DeviceControlComponent panel (node.GetUniqueName(), nullptr, *room.sim);
    panel.timerCallback();   // the first refresh asks for the stored-settings switch
    EXPECT_GT (panel.GetUnansweredQuestions(), 0) << "no answer is shown before the message loop runs";
    EXPECT_FALSE (panel.IsFirmwareChecked());

    Answered (room);
    EXPECT_EQ (panel.GetUnansweredQuestions(), 0);
    EXPECT_TRUE (panel.IsFirmwareChecked());
}

TEST (DeviceControlComponent, AMonitorPairedWithAWooferExtensionShowsTheWooferSystem)
{
    InfoRoom room;
    auto& monitor = room.Add ("K203A", "2", 2000101, "TwowayGen2");
    auto& extension = room.Add ("K236A", "4", 4000001, "WooferExtensionGen2");
    room.ModelOf (monitor).partner = "4000001";
    room.ModelOf (monitor).wsMode = 2;
    room.ModelOf (monitor).wsCrossover = 1;
    room.ModelOf (extension).partner = monitor.GetUniqueName();

    room.sim->PublishView();
    DeviceControlComponent panel (monitor.GetUniqueName(), nullptr, *room.sim);
    Answered (room);
    EXPECT_EQ (panel.GetCrossoverCaption().getText(), "WS Crossover (Hz):");
    EXPECT_EQ (Text (panel, Row::crossover), "Full Band");
    EXPECT_EQ (Text (panel, Row::mode), "Directivity back");

    // Off in the group, the extension does not count: bass management stays.
    room.ModelOf (extension).SetGroupOn (false);
    room.ModelOf (monitor).crossover = 0;
    room.sim->PublishView();
    DeviceControlComponent alone (monitor.GetUniqueName(), nullptr, *room.sim);
    Answered (room);
    EXPECT_EQ (alone.GetCrossoverCaption().getText(), "Bass Management (Hz):");
    EXPECT_EQ (Text (alone, Row::crossover), "85Hz / A-HP");
    EXPECT_EQ (Text (alone, Row::mode), "N/A");
}

TEST (DeviceControlComponent, WooferExtensionsShowTheirOwnSettingsOnlyAsK236A)
{
    InfoRoom room;
    auto& k236 = room.Add ("K236A", "4", 4000001, "WooferExtensionGen2");
    auto& k237 = room.Add ("K237A", "4", 4000002, "WooferExtensionGen2");
    for (auto* node : { &k236, &k237 })
    {
        room.ModelOf (*node).wsMode = 0;
        room.ModelOf (*node).wsCrossover = 85;
        room.ModelOf (*node).crossover = 80;
    }
    room.ModelOf (k236).rated = true;
    room.ModelOf (k236).flatness = 87.5f;
    room.ModelOf (k236).correlated = 90.0f;

    room.sim->PublishView();
    DeviceControlComponent p236 (k236.GetUniqueName(), nullptr, *room.sim);
    Answered (room);
    EXPECT_EQ (p236.GetCrossoverCaption().getText(), "WS Crossover (Hz):");
    EXPECT_EQ (Text (p236, Row::crossover), "85");
    EXPECT_EQ (Text (p236, Row::mode), "Complementary");
    EXPECT_EQ (Text (p236, Row::flatness), "87.5");
    EXPECT_EQ (Text (p236, Row::correlated), "90");

    room.sim->PublishView();
    DeviceControlComponent p237 (k237.GetUniqueName(), nullptr, *room.sim);
    Answered (room);
    EXPECT_EQ (p237.GetCrossoverCaption().getText(), "Bass Management (Hz):");
    EXPECT_EQ (Text (p237, Row::crossover), "80");
    EXPECT_EQ (Text (p237, Row::mode), "N/A");
    EXPECT_EQ (Text (p237, Row::flatness), "N/A");
    EXPECT_EQ (Text (p237, Row::correlated), "N/A");
}

TEST (DeviceControlComponent, InputsAndBassManagementRows)
{
    InfoRoom room;
    auto& node = room.Add ("K203A", "2", 2000101, "TwowayGen2");
    auto& model = room.ModelOf (node);

    model.input = 9;
    model.crossover = 1;
    room.sim->PublishView();
    DeviceControlComponent a (node.GetUniqueName(), nullptr, *room.sim);
    Answered (room);
    EXPECT_EQ (Text (a, Row::inputs), "");
    EXPECT_EQ (Text (a, Row::crossover), "Full Band");

    model.input = 5;
    room.sim->PublishView();
    DeviceControlComponent b (node.GetUniqueName(), nullptr, *room.sim);
    Answered (room);
    EXPECT_EQ (Text (b, Row::inputs), "Analog + Dig.A");

    // A loudspeaker that never took its crossover has no bass management.
    auto& other = room.Add ("K203A", "2", 2000102, "TwowayGen2");
    room.ModelOf (other).takesCrossover = false;
    room.sim->PublishView();
    DeviceControlComponent c (other.GetUniqueName(), nullptr, *room.sim);
    Answered (room);
    EXPECT_EQ (Text (c, Row::crossover), "N/A");
}

TEST (DeviceControlComponent, AGeneration1MonitorShowsNoReadingsAndCannotBeUpdatedHere)
{
    InfoRoom room;
    auto& node = room.Add ("K201A", "2", 1000101, "TwowayGen1");
    node.SetOnline (true);
    node.SetImageState (SpeakerNode::kImageMuted);

    room.sim->PublishView();
    DeviceControlComponent panel (node.GetUniqueName(), nullptr, *room.sim);
    EXPECT_EQ (Text (panel, Row::status), "Normal");   // until the first refresh
    EXPECT_TRUE (panel.GetMuteButton().getToggleState());
    EXPECT_FALSE (panel.GetSoloButton().getToggleState());
    EXPECT_EQ (panel.GetUpdateButton().getButtonText(), "update");
    EXPECT_FALSE (panel.GetUpdateButton().isEnabled());

    panel.timerCallback();
    EXPECT_EQ (Text (panel, Row::inputLevel), "N/A");
    EXPECT_EQ (Text (panel, Row::outputLevel), "N/A");
    EXPECT_EQ (Text (panel, Row::temperature), "N/A");
    EXPECT_EQ (Text (panel, Row::status), "muted");
}

TEST (DeviceControlComponent, ANodeWithoutAModelShowsNotAvailableAndOffersNothing)
{
    InfoRoom room;
    auto& node = room.Add ("K203A", "2", 2000101, nullptr);
    node.SetOnline (true);

    room.sim->PublishView();
    DeviceControlComponent panel (node.GetUniqueName(), nullptr, *room.sim);
    EXPECT_EQ (Text (panel, Row::title), "K203A");
    EXPECT_EQ (Text (panel, Row::id), "2000101");
    for (auto row : { Row::crossover, Row::mode, Row::flatness, Row::correlated, Row::inputs })
        EXPECT_EQ (Text (panel, row), "N/A") << (int) row;
    EXPECT_FALSE (panel.GetSoloButton().isEnabled());
    EXPECT_FALSE (panel.GetMuteButton().isEnabled());
    EXPECT_FALSE (panel.GetUpdateButton().isEnabled());

    panel.timerCallback();
    for (auto row : { Row::inputLevel, Row::outputLevel, Row::temperature, Row::storedSwitch })
        EXPECT_EQ (Text (panel, row), "N/A") << (int) row;
    EXPECT_EQ (panel.CurrentPresence(), DeviceInfoRules::Presence::noModel);

    // A click that slipped through changes no state.
    const auto before = node.GetImageState();
    panel.GetSoloButton().setEnabled (true);
    panel.GetSoloButton().triggerClick();
    RunPostedMessages();   // the click, which is posted
    Answered (room);
    EXPECT_EQ (node.GetImageState(), before);
    EXPECT_FALSE (panel.GetSoloButton().getToggleState());
}

TEST (DeviceControlComponent, ASetupClosedUnderThePanel)
{
    InfoRoom room;
    auto& node = room.Add ("K203A", "2", 2000101, "TwowayGen2");
    room.sim->PublishView();
    DeviceControlComponent panel (node.GetUniqueName(), nullptr, *room.sim);
    ASSERT_EQ (panel.CurrentPresence(), DeviceInfoRules::Presence::offline);

    room.sim->ReplaceSetup (room.sim->CreateSetup());   // frees the node
    EXPECT_EQ (panel.CurrentPresence(), DeviceInfoRules::Presence::removed);
    panel.timerCallback();
    EXPECT_EQ (Text (panel, Row::status), "Removed");
    EXPECT_EQ (Text (panel, Row::temperature), "N/A");
    EXPECT_FALSE (panel.GetUpdateButton().isEnabled());
}
