// The small windows of the Help menu and the program's tooltip window: the
// about box's version line against the cloud stand-in (answering, older,
// silent), the tooltip's timing rules, and the help window's topics.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/cloud/CloudAddresses.h"
#include "resources/EmbeddedData.h"
#include "sim/cloud/CloudStandIn.h"
#include "support/TempFolder.h"
#include "ui/main/AboutComponent.h"
#include "ui/main/HelpComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/TQXTooltip.h"

#include <gtest/gtest.h>

namespace
{

// ---- about box ---------------------------------------------------------------------------------

TEST (AboutRules, VersionLineFromTheTwoAnswers)
{
    struct Case
    {
        const char *first, *second, *status;
    };
    const Case cases[] = {
        { "yes", "", "(Update available)" },
        { "no", "no", "(Up-to-date)" },
        { "", "no", "(Up-to-date)" },     // the first request failed, the second answered
        { "", "", "(No cloud connection)" },
        { "no", "", "(No cloud connection)" },
    };
    for (auto& c : cases)
        EXPECT_EQ (AboutComponent::StatusFor (c.first, c.second), c.status) << c.first << "/" << c.second;
    EXPECT_EQ (AboutComponent::VersionLine ("4.1.0", "(Up-to-date)"), "TQX Version: 4.1.0 (Up-to-date)");
}

struct AboutCase
{
    const char* name;
    CloudStandIn::Behaviour behaviour;
    const char* newest;
    const char* status;
    size_t requests;
};

class AboutBox : public ::testing::TestWithParam<AboutCase>
{
};

TEST_P (AboutBox, AsksTheCloudWithoutHoldingTheWindowBack)
{
    const auto& c = GetParam();
    CloudStandIn standIn;
    ASSERT_TRUE (standIn.Start());
    standIn.SetNewestVersion (c.newest);
    standIn.SetBehaviour (c.behaviour);
    const auto addresses = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl());

    AboutComponent box ("4.1.0", &addresses);
    // The box is there before the cloud answered.
    EXPECT_EQ (box.GetVersionLabel().getText(), "TQX Version: 4.1.0 (Checking for updates...)");
    EXPECT_EQ (box.getWidth(), 484);
    EXPECT_EQ (box.getHeight(), 438);
    EXPECT_EQ (box.GetTitleLabel().getText(), "Kestrov Quillmont");
    EXPECT_EQ (box.GetLinkLabel().getText(), "www.kestrov.com/tqx");
    EXPECT_EQ (box.GetVersionLabel().getBounds(), juce::Rectangle<int> (0, 270, 484, 24));

    ASSERT_TRUE (PumpUntilTrue ([&] { return box.IsCheckDone(); }, "the check done"));
    EXPECT_EQ (box.GetVersionLabel().getText(), juce::String ("TQX Version: 4.1.0 ") + c.status);
    if (c.behaviour == CloudStandIn::Behaviour::answering)
    {
        EXPECT_EQ (standIn.GetRequests().size(), c.requests);
    }

    SaveScreenshot (Render (box), juce::String ("about-") + c.name);
}

INSTANTIATE_TEST_SUITE_P (Cloud, AboutBox, ::testing::Values (
    AboutCase { "newer", CloudStandIn::Behaviour::answering, "4.2.0", "(Update available)", 1 },
    AboutCase { "same", CloudStandIn::Behaviour::answering, "4.1.0", "(Up-to-date)", 2 },
    AboutCase { "older", CloudStandIn::Behaviour::answering, "4.0.9", "(Up-to-date)", 2 },
    AboutCase { "refusing", CloudStandIn::Behaviour::refusing, "4.2.0", "(No cloud connection)", 0 },
    AboutCase { "silent", CloudStandIn::Behaviour::silent, "4.2.0", "(No cloud connection)", 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Closing the box breaks its check off: nothing more is asked, and nothing
// is posted for a box that is gone (or into the queue of a program that ends).
TEST (AboutBox, ClosedBeforeTheCloudAnswersBreaksItsCheckOff)
{
    CloudStandIn standIn;
    ASSERT_TRUE (standIn.Start());
    standIn.SetBehaviour (CloudStandIn::Behaviour::slow, 300);
    const auto addresses = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl());
    {
        AboutComponent box ("4.1.0", &addresses);
        ASSERT_TRUE (WaitUntilTrue ([&] { return standIn.GetRequests().size() >= 1; }, "the check's first request"));
    }
    ASSERT_TRUE (RunPostedMessages());
    EXPECT_EQ (standIn.GetRequests().size(), 1u) << "the check asked nothing after the box closed";
}

TEST (AboutBox, WithoutACloudTheBoxSaysSo)
{
    AboutComponent box ("4.1.0", nullptr);
    EXPECT_TRUE (box.GetVersionLabel().getText().endsWith ("(No cloud connection)"));
}

// ---- tooltip -----------------------------------------------------------------------------------

struct Pointer
{
    TooltipRules rules;
    TooltipRules::Input in;
    bool visible = false;
    juce::String shown;

    // One poll at the time given; the window shows what the rules say.
    TooltipRules::Action Poll (juce::uint32 now)
    {
        in.now = now;
        in.visible = visible;
        const auto r = rules.Poll (in);
        if (r.action == TooltipRules::Action::show)
        {
            visible = true;
            shown = r.tip;
        }
        else if (r.action == TooltipRules::Action::hide)
        {
            visible = false;
        }
        return r.action;
    }

    // Polls every 123 ms from..to; the time of the first show, or 0.
    juce::uint32 FirstShow (juce::uint32 from, juce::uint32 to)
    {
        for (auto t = from; t <= to; t += 123)
            if (Poll (t) == TooltipRules::Action::show)
                return t;
        return 0;
    }
};

const int kButtonA = 1, kButtonB = 2, kPlain = 3;

TEST (TooltipRules, ShowsAfterTheDelayAndGoesAfterEightSeconds)
{
    Pointer p;
    p.in.component = &kButtonA;
    p.in.tip = "Mute";
    p.in.mouse = { 100, 100 };
    const auto shownAt = p.FirstShow (10000, 12000);
    ASSERT_NE (shownAt, 0u);
    EXPECT_GT (shownAt, 10000u + 700u);
    EXPECT_LT (shownAt, 10000u + 700u + 250u);
    EXPECT_EQ (p.shown, "Mute");

    // The mouse rests: the tip goes a little after 8 s.
    juce::uint32 hiddenAt = 0;
    for (auto t = shownAt + 123; t < shownAt + 10000 && hiddenAt == 0; t += 123)
        if (p.Poll (t) == TooltipRules::Action::hide)
            hiddenAt = t;
    EXPECT_GT (hiddenAt, shownAt + 8000);
    EXPECT_LT (hiddenAt, shownAt + 8200);
}

TEST (TooltipRules, DisabledShowsNothingButAShownTipStillGoes)
{
    Pointer p;
    p.in.component = &kButtonA;
    p.in.tip = "Mute";
    p.rules.enabled = false;
    EXPECT_EQ (p.FirstShow (10000, 15000), 0u);

    // Shown while enabled; switched off; a click still takes it away.
    Pointer q;
    q.in.component = &kButtonA;
    q.in.tip = "Mute";
    ASSERT_NE (q.FirstShow (10000, 12000), 0u);
    q.rules.enabled = false;
    q.in.clicks = 1;
    EXPECT_EQ (q.Poll (12100), TooltipRules::Action::hide);

    // Shown while enabled, switched off, then the mouse moves to another
    // tip: the old tip goes and the new one does not come.
    Pointer r;
    r.in.component = &kButtonA;
    r.in.tip = "Mute";
    ASSERT_NE (r.FirstShow (10000, 12000), 0u);
    r.rules.enabled = false;
    r.in.component = &kButtonB;
    r.in.tip = "Dim";
    EXPECT_EQ (r.Poll (12100), TooltipRules::Action::hide);
    EXPECT_EQ (r.FirstShow (12200, 15000), 0u);
}

TEST (TooltipRules, QuickMovesRestartTheDelayAndClicksKeepTheTipAway)
{
    Pointer p;
    p.in.component = &kButtonA;
    p.in.tip = "Mute";
    p.in.mouse = { 0, 0 };
    p.Poll (10000);
    // More than 12 pixels per poll: never settled.
    for (juce::uint32 t = 10123; t < 12000; t += 123)
    {
        p.in.mouse += juce::Point<float> (13.0f, 0.0f);
        EXPECT_NE (p.Poll (t), TooltipRules::Action::show) << t;
    }
    // Settled: shown 700 ms later.
    const auto shownAt = p.FirstShow (12000, 14000);
    EXPECT_GE (shownAt, 12000u + 700u - 123u);

    // A click hides it; the same tip does not come back while the mouse stays.
    p.in.clicks = 1;
    EXPECT_EQ (p.Poll (shownAt + 123), TooltipRules::Action::hide);
    EXPECT_EQ (p.FirstShow (shownAt + 246, shownAt + 5000), 0u);

    // Out to a component without a tip and back: shown again.
    p.in.component = &kPlain;
    p.in.tip = {};
    p.Poll (shownAt + 5100);
    p.in.component = &kButtonA;
    p.in.tip = "Mute";
    EXPECT_NE (p.FirstShow (shownAt + 6000, shownAt + 8000), 0u);

    // From one tip straight to another: at once.
    p.in.component = &kButtonB;
    p.in.tip = "Dim";
    EXPECT_EQ (p.Poll (shownAt + 8100), TooltipRules::Action::show);
    EXPECT_EQ (p.shown, "Dim");
}

TEST (TooltipRules, TheSettingIsReadAgainOnlyWhenTheTipChanges)
{
    TooltipRules rules;
    TooltipRules::Input in;
    in.now = 1000;
    EXPECT_FALSE (rules.Poll (in).readSetting) << "nothing under the mouse, as before";
    in.component = &kButtonA;
    in.tip = "Mute";
    in.now += 123;
    EXPECT_TRUE (rules.Poll (in).readSetting);
    in.now += 123;
    EXPECT_FALSE (rules.Poll (in).readSetting);
    in.tip = "Unmute";
    in.now += 123;
    EXPECT_TRUE (rules.Poll (in).readSetting);
}

// ---- help window -------------------------------------------------------------------------------

namespace
{
juce::String resourceText (const char* name)
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource (name, size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}
}

TEST (HelpWindow, EveryTopicLeadsToItsPartOfTheManual)
{
    HelpComponent help (1);
    EXPECT_EQ (help.getWidth(), 800);
    EXPECT_EQ (help.getHeight(), 600);
    ASSERT_NE (help.FindTopic ("Close"), nullptr);
    EXPECT_EQ (help.FindTopic ("Close")->getBounds(), juce::Rectangle<int> (634, 552, 150, 32));
    EXPECT_EQ (help.FindTopic ("Quorvel")->getBounds(), juce::Rectangle<int> (16, 400, 150, 32));
    EXPECT_TRUE (help.GetManualView().getText().startsWith ("TQX4 Manual\n")) << "the window opens at the manual's beginning";

    // The manual file itself says what each topic is: its "## " headings.
    const auto manual = resourceText ("TQX4Manual_md");
    for (auto* topic : { "Placement", "Cabling", "Layout", "Group", "Trimora", "Sybrel", "Quorvel" })
    {
        const auto heading = juce::String ("## ") + topic;
        ASSERT_TRUE (manual.contains (heading + "\n") || manual.contains (heading + "\r\n")) << topic;
        help.FindTopic (topic)->triggerClick();
        RunPostedMessages();
        const auto shown = help.GetManualView().getText();
        EXPECT_TRUE (shown.startsWith (juce::String (topic) + "\n")) << topic << ": its heading, as text";
        EXPECT_GT (shown.length(), 100) << topic;
        EXPECT_FALSE (shown.contains ("#")) << topic;
        for (auto* other : { "Placement", "Cabling", "Layout", "Group", "Trimora", "Sybrel", "Quorvel", "The main page" })
        {
            if (juce::String (other) != topic)
            {
                EXPECT_FALSE (juce::StringArray::fromLines (shown).contains (other)) << topic << ": one topic, not " << other;
            }
        }
        EXPECT_EQ (help.GetVideoArea(), nullptr) << topic << ": no tutorial video is installed here";
        EXPECT_EQ (FindAlertWindow ("Couldn't load the file!"), nullptr) << topic;
    }
    SaveScreenshot (Render (help), "help-window");

    // Nothing of the window lies outside it.
    for (auto* child : help.getChildren())
        EXPECT_TRUE (help.getLocalBounds().contains (child->getBounds())) << child->getName();
}

TEST (HelpWindow, CloseClosesItsWindow)
{
    auto* window = Utils::ShowInWindow (std::make_unique<HelpComponent> (1), HelpComponent::kTitle, HelpComponent::kWidth);
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::Component> open (window);
    EXPECT_EQ (window->getName(), "TQX Help");
    auto* help = dynamic_cast<HelpComponent*> (window->getContentComponent());
    ASSERT_NE (help, nullptr);
    help->FindTopic ("Placement")->triggerClick();
    RunPostedMessages();
    ASSERT_NE (open, nullptr);
    help->FindTopic ("Close")->triggerClick();
    EXPECT_TRUE (PumpUntilTrue ([&] { return open == nullptr; }, "the help window closed"));
    Utils::CloseAllWindows();   // the closed window's entry goes with the list
}

TEST (HelpWindow, AnExistingFileThatCannotPlaySaysThePlatformCannot)
{
    TempFolder folder;
    const auto video = folder.folder.getChildFile ("TQXv4 Layout.wmv");
    ASSERT_TRUE (video.replaceWithText ("not really a video"));
    EXPECT_EQ (HelpComponent::LoadVideo (video), "Videos cannot be played on this platform.");
    EXPECT_TRUE (HelpComponent::LoadVideo (folder.folder.getChildFile ("none.wmv")).startsWith ("The file does not exist:"));
}
}
