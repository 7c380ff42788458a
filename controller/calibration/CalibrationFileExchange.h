#pragma once

#include "controller/core/SetupChange.h"
#include "LayoutExchange.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class MainController;
class WindowDoor;
class SpeakerNode;

// Exchanging a loudspeaker: a holds the grid place (offline), b is the
// loudspeaker dropped on it. The setup swaps their serials; in every group's
// data folder b's serial gets copies of a's calibration files (or, for a
// cloud calibration, a's recordings and its entry of "totqx.json"). What the
// exchange writes is kept by the controller, so that Cancel can give it back.
// Made by the caller for the call.
class CalibrationFileExchange
{
public:
    explicit CalibrationFileExchange (WindowDoor& door) noexcept;

    // The caller marks the state dirty afterwards. False when the setup
    // refused the exchange or a group's "totqx.json" could not be rewritten
    // (that file is then as it was).
    bool ExchangeNodes (SpeakerNode& a, SpeakerNode& b);

    using Record = LayoutExchange::Record;
    // The exchange as the layout page asks for it, by the loudspeakers'
    // unique names (a the place's, b the dropped one's): a step of the bus
    // side after what was asked before, with the controller lock held for
    // the setup's part only. False when the setup refused it.
    static SetupStep Exchange (juce::String uniqueA, juce::String uniqueB, std::shared_ptr<Record> record);
    // The exchanges the records made, undone latest first (ReturnCloudResult):
    // a step for whatever setup is open, which the file no longer names.
    static SetupStep GiveBack (std::vector<std::shared_ptr<Record>> records);

    // An exchange of serials sa (the place) and sb (the loudspeaker dropped
    // on it) that will not be kept (the setup is read again from its file,
    // which still knows sa): every file the exchange wrote or replaced comes
    // back byte for byte and the files it made are removed. Without such a
    // record, every group's cloud result that the exchange gave to sb goes
    // back to sa. False when a file could not be restored or rewritten.
    bool ReturnCloudResult (const juce::String& sa, const juce::String& sb);

    // The local calibration files of serial sa copied to sb's names in one folder.
    void CopyNodeFiles (const juce::String& folder, const juce::String& sa, const juce::String& sb);
    // The cloud result's entry of sa gets sb's "uid" (through a temporary
    // file: a failed rewrite leaves the file as it was and answers false);
    // sa's recordings are copied to sb's names.
    bool RetargetCloudResult (const juce::String& resultFile, const juce::String& folder,
                              const juce::String& sa, const juce::String& sb);

private:
    // The files of every group follow an exchange the setup made.
    bool FollowWithFiles (const juce::String& sa, const juce::String& sb, const juce::StringArray& groupNames);

    MainController& controller;
};
