/*
 * Forms pairs of woofer extensions and monitors, writes them out for the optimiser and brings its
 * filters back into the models. The partner read through GetPhaseCalibratedWith ties the steps
 * together: it fills the configuration, names the monitor's result file and decides whether the
 * pairs are complete, so the pairs have to stand before the rest runs. The import goes over the
 * nodes twice, first to read and check, then to change the models, so a refusal leaves them as
 * they were.
 */
#include "OxLemCalibration.h"

#include "AlignedResultCheck.h"
#include "CalibrationPairing.h"
#include "OxLemConfig.h"
#include "OxLemRules.h"
#include "ResultFileReader.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "controller/core/SystemSetup.h"
#include "models/DeviceModel.h"
#include "models/FilterBankImport.h"
#include "models/RoomResultLimits.h"
#include "models/WooferExtensionGen2.h"

#include <map>
#include "SpeakerMeasurement.h"

OxLemCalibration::OxLemCalibration (WindowDoor& door) noexcept : controller (BusSide::Of (door)) {}

namespace
{
    bool IsWooferExtension (const SpeakerNode& n)
    {
        return OxLemRules::IsWooferExtension (n.GetModelClassName());
    }

    // The monitors a woofer extension can work under.
    bool CarriesWooferExtension (const SpeakerNode& n)
    {
        return OxLemRules::CarriesWooferExtension (n.GetModel());
    }

    // Both passes of the import ask this. The online state plays no part, so a woofer extension of
    // the group that is offline still takes its result.
    bool TakesPart (const SpeakerNode& n)
    {
        auto* model = n.GetDeviceModel();
        return model != nullptr && model->GetGroupOn() && n.GetModelClassName() == OxLemRules::kWooferExtensionClass;
    }
}

bool OxLemCalibration::SelectOxLemPair (SpeakerNode* c)
{
    auto* setup = controller.GetSetup();
    if (c == nullptr || setup == nullptr)
        return false;
    // One step: the pair's models and images change together, beside a
    // pass that may be adding loudspeakers.
    auto step = setup->Guard (*c);
    // The selection lives in the controller, not here: an object of this class may serve a single
    // click, and the second click of a pair has to find what the first one chose.
    auto& selection = controller.GetPairSelection();
    CalibrationPairing::Restart (selection, *setup);

    if (! IsWooferExtension (*c))
    {
        if (! CarriesWooferExtension (*c))
            return false;
        CalibrationPairing::ChooseMain (selection, *setup, *c);
    }
    else
    {
        // Links only when a monitor is already chosen and this woofer extension is not its current
        // partner, so a repeated click on the same one does not link again. The link is made in
        // both directions.
        if (auto* main = CalibrationPairing::Find (*setup, selection.main);
            main != nullptr && c->GetUniqueName() != selection.partner)
        {
            CalibrationPairing::LinkPartner (*c, *main);
            CalibrationPairing::LinkPartner (*main, *c);
        }
        selection.partner = c->GetUniqueName();
        // A woofer extension already paired shows its monitor too.
        const auto t = c->GetDeviceModel() != nullptr ? c->GetDeviceModel()->GetPhaseCalibratedWith() : juce::String();
        // Read after the linking above, so the partner shown is the one in force now. The test for
        // an empty t keeps an unpaired woofer extension from matching a node whose serial string
        // is empty too.
        for (auto node : setup->Nodes())
        {
            if (t.isNotEmpty() && node->GetDeviceModel() != nullptr && node->GetDeviceModel()->GetSerialString() == t)
            {
                selection.main = node->GetUniqueName();
                node->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
                break;
            }
        }
        c->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
    }
    controller.stateBroadcaster.sendChangeMessage();
    return true;
}

void OxLemCalibration::WriteOxLemConfig()
{
    if (controller.GetSetup() == nullptr)
        return;
    const auto nodes = controller.Nodes();
    std::vector<OxLemConfig::Node> list;
    list.reserve (nodes.size());
    // The position i is shared by the list, the level table and the measured flags. No node may be
    // left out here, not even one without a model, or the later entries would take their
    // neighbours' levels and flags.
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        auto n = nodes[i];
        auto* model = n->GetDeviceModel();
        OxLemConfig::Node d;
        d.wooferExtension = n->GetModelClassName() == OxLemRules::kWooferExtensionClass;
        d.online = n->IsOnline();
        d.hasModel = model != nullptr;
        d.inGroup = model != nullptr && model->GetGroupOn();
        d.ring = n->GetRing();
        d.index = n->GetIndex();
        d.type = n->GetType();
        d.model = n->GetModel();
        d.name = n->GetName();
        d.uniqueName = n->GetUniqueName();
        d.serial = (juce::int64) n->GetSerial();
        d.pairedWith = model != nullptr ? model->GetPhaseCalibratedWith() : juce::String();
        d.level = controller.GetMeasurementLevel ((int) i);
        list.push_back (d);
    }

    OxLemConfig::Settings settings;
    settings.micSerial = SpeakerMeasurement (controller).GetMeasurementMicSerial();
    if (auto* group = controller.GetActiveGroup())
        group->GetBassExtension (settings.mode, settings.lowerHz, settings.upperHz);

    // The list may be longer than the controller's flag table, so the flags travel in a vector of
    // the list's length. Positions from kMeasurementTableSize on start as not measured and are not
    // copied back.
    std::vector<bool> measured (list.size(), false);
    auto& measuredFlags = controller.GetMeasuredFlags();
    for (size_t i = 0; i < list.size() && i < (size_t) MainController::kMeasurementTableSize; ++i)
        measured[i] = measuredFlags[i];
    const auto text = OxLemConfig::Build (list, settings, measured);
    // Build has marked the mirror partners it wrote; the controller's table learns of them here.
    for (size_t i = 0; i < list.size() && i < (size_t) MainController::kMeasurementTableSize; ++i)
        measuredFlags[i] = measured[i];

    const auto file = juce::File (controller.GetDspDir()).getChildFile (OxLemRules::kConfigFileName);
    // A failed write is only logged. The method returns nothing, so its caller does not learn of
    // it.
    if (! file.replaceWithText (text, false, false, nullptr))
        juce::Logger::writeToLog ("The woofer-system configuration " + file.getFullPathName() + " could not be written");
}

bool OxLemCalibration::ImportOxLemResults (juce::StringArray* refused)
{
    auto* setup = controller.GetSetup();
    if (setup == nullptr)
        return false;
    // Without an engine this does nothing and the import still runs.
    const auto broadcast = [this] { if (auto* engine = controller.GetEngine()) engine->BroadcastCommand04(); };
    int mode = 0, lower = 0, upper = 0;
    if (auto* group = controller.GetActiveGroup())
        group->GetBassExtension (mode, lower, upper);

    // Every file is read and checked before anything changes: one section
    // louder than the user's own filters refuses the whole result.
    const juce::File dsp (controller.GetDspDir());
    // The checked bytes, by file name. The second pass imports from here and not from the disk, so
    // a file rewritten in between cannot slip in unchecked.
    std::map<juce::String, juce::MemoryBlock> files;
    juce::StringArray problems;
    // A refusal names the loudspeaker by the user's name, and the file.
    const auto readChecked = [&] (const juce::File& file, const juce::String& loudspeaker)
    {
        juce::MemoryBlock bytes;
        const auto read = ResultFileReader::Read (file, bytes);
        // A missing file is no reason to refuse: it stays out of the map, and the second pass then
        // leaves that loudspeaker's filters alone.
        if (read.status == ResultFileReader::Status::missing)
            return;
        if (! read.Read())
        {
            problems.add (loudspeaker + ": " + read.reason);
            return;
        }
        const auto result = FilterBankImport::Read (bytes.getData(), bytes.getSize());
        if (result.parsed)
        {
            const auto why = RoomResultLimits::Check (result, WooferExtensionGen2::kSampleRate);
            if (why.isNotEmpty())
            {
                problems.add (loudspeaker + ": " + file.getFileName() + ": " + why);
                return;
            }
        }
        files[file.getFileName()] = std::move (bytes);
    };

    const auto nodes = controller.Nodes();
    for (auto* node : nodes.Keep())
    {
        juce::String uid, name, pairing, mainName;
        {
            // The node's step ends before the files are read.
            auto step = setup->Guard (*node);
            if (! TakesPart (*node))
                continue;
            uid = node->GetUniqueName();
            name = AlignedResultCheck::NameForUser (*node);
            pairing = node->GetDeviceModel()->GetPhaseCalibratedWith();
        }
        // The pairing itself serves as the name when no node carries that serial, so a refusal
        // still says which monitor it means.
        mainName = pairing;
        for (auto other : nodes)
        {
            if (pairing.isNotEmpty() && other->GetDeviceModel() != nullptr && other->GetDeviceModel()->GetSerialString() == pairing)
            {
                mainName = AlignedResultCheck::NameForUser (*other);
                break;
            }
        }
        readChecked (dsp.getChildFile (OxLemRules::WooferResultName (uid)), name);
        if (pairing.isNotEmpty())
            readChecked (dsp.getChildFile (OxLemRules::MainResultName (pairing)), mainName);
    }
    // Tested only after all nodes were read, so one refusal lists every problem found. Up to here
    // no model has been touched.
    if (! problems.isEmpty())
    {
        for (auto& p : problems)
            juce::Logger::writeToLog ("Woofer-system result refused: " + p);
        if (refused != nullptr)
            *refused = problems;
        return false;
    }

    juce::StringArray imported;
    // Gives false, with the model unchanged, when the first pass kept no bytes under this file
    // name. The stream reads the map's block without copying it, so the map must outlive the call.
    // A file used for two models is listed once.
    const auto import = [&files, &imported] (DeviceModel& model, const juce::File& file)
    {
        auto found = files.find (file.getFileName());
        if (found == files.end())
            return false;
        juce::MemoryInputStream in (found->second, false);
        model.ImportFilterGroups (in);
        imported.addIfNotAlreadyThere (file.getFileName());
        return true;
    };

    for (auto node : nodes)
    {
        // A woofer extension that joined the group since the first pass has no bytes in the map,
        // so it keeps its filters.
        if (! TakesPart (*node))
            continue;
        auto* model = node->GetDeviceModel();
        broadcast();
        const auto wooferFile = dsp.getChildFile (OxLemRules::WooferResultName (node->GetUniqueName()));
        // Mode and crossover are set whether or not a result file exists; only the filters depend
        // on the file.
        model->SetBassExtensionMode (mode, false);
        model->SetBassExtensionXO (upper, false);
        if (! import (*model, wooferFile))
            juce::Logger::writeToLog ("Woofer-system result " + wooferFile.getFileName() + " is missing; "
                                      + node->GetUniqueName() + " keeps its filters");
        broadcast();

        const auto pairing = model->GetPhaseCalibratedWith();
        if (pairing.isEmpty())
            continue;
        // The monitor's result goes to the first node with the paired serial, and the search ends
        // there. Unlike the woofer's file, a missing monitor file is not logged.
        for (auto other : nodes)
        {
            auto* otherModel = other->GetDeviceModel();
            if (otherModel == nullptr || otherModel->GetSerialString() != pairing)
                continue;
            broadcast();
            import (*otherModel, dsp.getChildFile (OxLemRules::MainResultName (pairing)));
            broadcast();
            break;
        }
    }
    broadcast();
    broadcast();
    // The push comes after the loop, when every model holds its new values, so a pair is not sent
    // half changed.
    controller.ApplySettingsToAllNodes();
    broadcast();
    controller.NoteImportedResults (imported);
    // True even when no result file was found; false means that there was no setup or that a
    // result was refused.
    return true;
}

bool OxLemCalibration::IsLocalWooferOptimizerInstalled() const
{
    // An unset folder counts as not installed. Otherwise a program under either of the two names
    // is enough.
    const auto& dir = controller.GetFolders().GetOptimizerInstallDir();
    if (dir.getFullPathName().isEmpty())
        return false;
    return dir.getChildFile (OxLemRules::kProgramName).existsAsFile()
        || dir.getChildFile (OxLemRules::kWindowsProgramName).existsAsFile();
}

bool OxLemCalibration::AreOxLemPairsComplete (const SystemSetup& setup)
{
    // Held for the whole walk, so partners, group membership and online states all belong to the
    // same moment.
    ControllerLock::StepGuard step (setup.GetNodeLock());
    const auto playsInGroup = [] (const SpeakerNode& n)
    {
        const auto* model = n.GetDeviceModel();
        return model != nullptr && model->GetGroupOn();
    };

    bool complete = true;
    for (auto s : setup.Nodes())
    {
        if (s->GetModelClassName() != OxLemRules::kWooferExtensionClass || ! playsInGroup (*s))
            continue;
        const auto partner = s->GetDeviceModel()->GetPhaseCalibratedWith();
        if (partner.isEmpty() || ! s->IsOnline())
            return false;
        // Stays false when no node bears the partner's name, for example after the monitor was
        // taken out of the setup. That makes the whole answer false.
        bool paired = false;
        for (auto m : setup.Nodes())
        {
            if (m->GetUniqueName() != partner)
                continue;
            if (! m->IsOnline() || ! playsInGroup (*m))
                return false;
            paired = true;
        }
        complete = complete && paired;
    }
    // A setup with loudspeakers but no woofer extension in the group counts as complete, since the
    // loop found nothing to object to; the node count only rules out the empty setup.
    return complete && setup.GetNodeCount() > 0;
}
