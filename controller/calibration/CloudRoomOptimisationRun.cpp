/*
 * Supplies what the room calibration adds to the shared cloud run: RoomRoad fills in the
 * parameters, the texts and the showReport callback, and the constructor hands them to
 * CloudOptimisationRun. At each report the callback has CloudStatusReport::Read turn the status
 * file into a text and perhaps a progress value, then passes both to the user's progress display.
 */
#include "CloudRoomOptimisationRun.h"
#include "models/ParserGuard.h"

std::optional<double> CloudStatusReport::ProgressOfState (const juce::String& state)
{
    static const std::pair<const char*, double> states[] = { { "1", 0.43 }, { "2", 0.46 }, { "3", 0.5 }, { "4", 0.53 }, { "5", 0.56 } };
    for (auto& s : states)
        if (state == s.first)
            return s.second;
    return std::nullopt;
}

CloudStatusReport CloudStatusReport::Read (const juce::File& file)
{
    CloudStatusReport report;
    report.text = juce::translate (kNoReportYet);
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return report;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, CloudCalibrationSession::kMaxStatusReportBytes);
    juce::var document;
    // Only the first kMaxStatusReportBytes are read, so a JSON object cut off by that limit fails
    // to parse and gives the empty line.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    if (ParserGuard::ParseJson (text, document).failed() || document.getDynamicObject() == nullptr)
    {
        report.text = {};
        return report;
    }
    report.text = CloudCalibrationSession::CapServerText (document.getProperty ("description", {}).toString());
    // toString makes the number 3 and the text "3" alike, and both give 0.5.
    report.progress = ProgressOfState (document.getProperty ("currentstate", {}).toString());
    return report;
}

CloudOptimisationRun::Road CloudRoomOptimisationRun::RoomRoad (int positions, int loudspeakers)
{
    // The session takes the loudspeakers first, the reverse of this method's arguments: 9
    // positions and 5 loudspeakers give param1 "5" and param2 "9".
    Road road;
    road.param1 = juce::String (loudspeakers);
    road.param2 = juce::String (positions);
    road.uploadStatus = "Uploading measurement data to the Kestrov Cloud...";
    road.runStatus = "Trimora is running in the Kestrov Cloud...";
    road.showReport = [] (ControllerUi::Progress& progress, const juce::File& statusFile)
    {
        const auto report = CloudStatusReport::Read (statusFile);
        if (report.progress)
            progress.SetProgress (*report.progress);
        progress.SetStatus (report.text);
    };
    return road;
}

CloudRoomOptimisationRun::CloudRoomOptimisationRun (std::unique_ptr<CloudCalibrationSession> s, int positions, int loudspeakers)
    : CloudOptimisationRun (std::move (s), RoomRoad (positions, loudspeakers))
{
}
