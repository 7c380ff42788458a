#pragma once

#include "CloudStandIn.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace juce { class File; }

// The cloud stand-in's calibration service: the queue, the sessions, the
// upload of the measurements, the optimiser run and the result download, as
// the room and woofer-system calibration clients call them. It checks the
// uploaded archive's layout (entry names, the description file, every WAV)
// and answers with the service's words; the room run analyses the uploaded
// recordings with the local optimiser stand-in's engine, so both roads
// compute the same result, and serves its progress as "totqx.json" while it
// runs and the result archive "ToDownload.zip" afterwards. A woofer-system
// session ("cal_type" "OxLem") runs the woofer-system optimiser stand-in's
// engine on the uploaded "ox_lem_config.txt" and recordings, serves its
// "ox_lem_progress.txt" while it works and an archive of "<WE>_WS.txt" and
// "<main>_Main.txt" afterwards.
//
// Scenario switches, named after what they simulate: the service free, busy
// for N turn checks, full or silent; a run that fails ("PreCalibrationFailed",
// "TrimoraFailed"/"QuorvelFailed"), crashes ("TrimoraCrashed"/
// "QuorvelCrashed"), answers a server error page, or succeeds with a
// truncated or a hostile result archive (one that climbs out of its folder,
// or one that would replace the optimiser's own data file).
class CloudCalibrationService
{
public:
    enum class Availability
    {
        free,
        busy,     // busy for the set number of turn checks, then free
        full,
        silent    // the queue scripts accept requests and never answer
    };

    enum class RunOutcome
    {
        done,
        preCalibrationFailed,
        trimoraFailed,    // the optimiser fails: "TrimoraFailed", "QuorvelFailed"
        crashed,
        errorPage,        // the run answers a 500 page
        unknownWord,      // the run answers a word that is none of the service's
        truncatedArchive, // "TrimoraDone", but the archive breaks off
        hostileArchive,   // "TrimoraDone", but the archive climbs out of its folder
        optimiserFileArchive // "TrimoraDone", but the archive also holds the optimiser's data file "_Varnoke.mat"
    };

    static constexpr const char* kServicePath = "CloudTrimora/";

    struct Session
    {
        std::string id, userId, macAddress, location, param1, param2, calType;
        std::string waitingNumber;
        bool started = false, folderCreated = false, uploaded = false, destroyed = false;
        int keepAlives = 0;
        std::vector<std::string> statuses;           // "current_status" reports in order
        std::string uploadAnswer;                    // what the upload was told
        std::string deletedWaitingTime;              // "waiting_time" of the last delete
        bool running = false;
        int currentState = 0;
        std::string description;                     // the run's current progress line
        std::string resultArchive, errorText;
        // The woofer-system optimiser's progress file while it runs, and its
        // last text afterwards.
        std::string progressFile, progressText;
    };

    // Registers the scripts with the stand-in (before it starts).
    explicit CloudCalibrationService (CloudStandIn& standIn);
    ~CloudCalibrationService();

    void SetAvailability (Availability availability, int busyTurnChecks = 0);
    void SetRunOutcome (RunOutcome outcome);
    // The pause the run makes after each loudspeaker (progress stays visible).
    void SetStepMs (int ms);

    std::vector<Session> GetSessions() const;
    Session GetSession (const std::string& id) const;
    int GetTurnChecks() const;

    // The layout check of an uploaded archive: "success" or the service's
    // words for what is wrong. descriptionFile is "totrimora.json" for a room.
    static std::string CheckUpload (const std::string& zipBytes, const std::string& descriptionFile);

    // Lets a run still working go at once (tests that cancel it).
    void ReleaseRuns();

private:
    using Request = CloudStandIn::ReceivedRequest;
    using Answer = CloudStandIn::ScriptAnswer;

    Answer ServerStatus (const Request&);
    Answer NumberOfRequests (const Request&);
    Answer Upsert (const Request&);
    Answer WaitingNumber (const Request&);
    Answer IsItMyTurn (const Request&);
    Answer PlaceInList (const Request&);
    Answer DeleteWaitingNumber (const Request&);
    Answer SessionStart (const Request&);
    Answer CreateFolder (const Request&);
    Answer KeepAlive (const Request&);
    Answer UpdateStatus (const Request&);
    Answer SessionDestroy (const Request&);
    Answer InuseField (const Request&);
    Answer Upload (const Request&);
    Answer Run (const Request&);
    Answer Duration (const Request&);
    Answer StatusReport (const Request&);
    Answer Download (const Request&);

    // The room result from the uploaded archive; empty with errorText set
    // when a recording cannot be analysed.
    std::string Optimise (const std::string& sessionId, const std::string& zipBytes, std::string& errorText);
    // The woofer-system optimiser's result files (name, text) from the
    // uploaded archive; none with errorText set when it failed (or was made
    // to fail).
    std::vector<std::pair<std::string, std::string>> OptimiseWooferSystem (const std::string& sessionId, const std::string& zipBytes,
                                                                           bool failing, std::string& errorText);
    static std::vector<std::string> Unpack (const std::string& zipBytes, const juce::File& folder);
    Session* Find (const Request& request);   // stateLock held

    CloudStandIn& standIn;
    mutable std::mutex stateLock;
    std::condition_variable released;
    Availability availability = Availability::free;
    int busyTurnChecksLeft = 0, turnChecks = 0;
    RunOutcome runOutcome = RunOutcome::done;
    int stepMs = 0;
    bool releasing = false;
    int nextSession = 1, nextWaitingNumber = 7;
    std::map<std::string, Session> sessions;
    std::map<std::string, std::string> uploads;   // session id -> archive bytes
};
