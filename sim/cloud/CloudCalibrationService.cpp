/*
 * Plays the server side of a cloud calibration by registering one handler per script on a
 * CloudStandIn. A client makes a session, asks for its turn, starts the session, creates the
 * folder, uploads a ZIP of recordings, triggers the run, polls its status and downloads the
 * result. Upload needs the folder, the folder a started session, and Run an accepted upload; the
 * turn itself is not enforced. Sessions, archives and the test settings are shared under
 * stateLock. Run gives that lock up while it optimises, so that status requests get their answers
 * meanwhile.
 */
#include "CloudCalibrationService.h"

#include "sim/SimulatedProcessingLatency.h"
#include "sim/optimiser/engine/ZelborEngine.h"
#include "sim/oxlem/OxLemEngine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>

namespace
{
using Answer = CloudStandIn::ScriptAnswer;

constexpr const char* kEntryPrefix = "DSP_Cloud\\";
constexpr double kSubwooferLevelScaleDb = 3.0;

// Refusals such as "InvalidSession" also leave with status 200 unless another is given, so a
// caller has to read the word in the body.
Answer Text (const std::string& text, int status = 200)
{
    return { status, text, "text/html; charset=UTF-8" };
}

// A parameter that is missing and one that is empty look the same to the caller.
std::string Param (const CloudStandIn::ReceivedRequest& r, const std::string& name)
{
    auto it = r.parameters.find (name);
    return it != r.parameters.end() ? it->second : std::string();
}

std::string ErrorPage (int status)
{
    return "<html><head><title>" + std::to_string (status) + " Internal Server Error</title></head><body><h1>Internal Server Error</h1>"
           "<p>The server encountered an internal error and was unable to complete your request.</p></body></html>";
}

std::string ToStd (const juce::String& s)
{
    return s.toStdString();
}

// Walks the RIFF chunks from byte 12 until it meets "data"; a file without that chunk, or with an
// empty one, is no recording.
bool IsWav (const juce::MemoryBlock& bytes)
{
    const auto* d = static_cast<const char*> (bytes.getData());
    // The length test comes first because it keeps both comparisons inside the block.
    if (bytes.getSize() < 44 || std::memcmp (d, "RIFF", 4) != 0 || std::memcmp (d + 8, "WAVE", 4) != 0)
        return false;
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        uint32_t size = 0;
        // Copied rather than read through a pointer, since the chunk may start at an address that
        // does not suit a uint32_t.
        std::memcpy (&size, d + at + 4, 4);
        if (std::memcmp (d + at, "data", 4) == 0)
            return size > 0;
        // RIFF pads a chunk of odd length with one byte. A 16-byte "fmt " chunk moves the position
        // from 12 to 36; a chunk of 5 bytes moves it by 8 + 5 + 1 = 14.
        at += 8 + (size_t) size + (size & 1);
    }
    return false;
}

std::string ZipOf (const std::vector<std::pair<std::string, std::string>>& files)
{
    juce::ZipFile::Builder builder;
    // The builder takes over each stream, and the stream keeps its own copy of the text (true).
    // Level 0 stores the entries without compression.
    for (auto& f : files)
        builder.addEntry (new juce::MemoryInputStream (f.second.data(), f.second.size(), true), 0, f.first, juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}
}

CloudCalibrationService::CloudCalibrationService (CloudStandIn& s)
    : standIn (s)
{
    // Ties a script name to the method that answers it and tells whether the script is a POST.
    struct Route
    {
        const char* script;
        bool post;
        Answer (CloudCalibrationService::*answer) (const Request&);
    };
    // Both optimisers share Run, StatusReport and Download. Which one is meant follows from the
    // session's calType, not from the script that was called.
    const Route routes[] = {
        { "qserverstatus.php", false, &CloudCalibrationService::ServerStatus },
        { "qnumberofrequests.php", false, &CloudCalibrationService::NumberOfRequests },
        { "DbUpsertMachineAndCloudSession.php", true, &CloudCalibrationService::Upsert },
        { "qgetwaitingnumber.php", false, &CloudCalibrationService::WaitingNumber },
        { "qisitmyturn.php", false, &CloudCalibrationService::IsItMyTurn },
        { "qplaceinlist.php", false, &CloudCalibrationService::PlaceInList },
        { "qdeletewaitingnumber.php", false, &CloudCalibrationService::DeleteWaitingNumber },
        { "sessionstart.php", true, &CloudCalibrationService::SessionStart },
        { "createfolder.php", false, &CloudCalibrationService::CreateFolder },
        { "keepalive_sess.php", false, &CloudCalibrationService::KeepAlive },
        { "DbUpdateStatus.php", false, &CloudCalibrationService::UpdateStatus },
        { "sessiondestroy.php", false, &CloudCalibrationService::SessionDestroy },
        { "DbUpdateInuseField.php", false, &CloudCalibrationService::InuseField },
        { "uploaduserdata.php", true, &CloudCalibrationService::Upload },
        { "trimorav2Run.php", false, &CloudCalibrationService::Run },
        { "quorvelrun.php", false, &CloudCalibrationService::Run },
        { "DbUpdateTrimoraDuration.php", false, &CloudCalibrationService::Duration },
        { "DbUpdateQuorvelDuration.php", false, &CloudCalibrationService::Duration },
        { "totqxJSON.php", false, &CloudCalibrationService::StatusReport },
        { "oxlemprogresstxt.php", false, &CloudCalibrationService::StatusReport },
        { "trimoraDownload.php", false, &CloudCalibrationService::Download },
        { "quorvelDownload.php", false, &CloudCalibrationService::Download },
    };
    // The method pointer is copied into the lambda because routes ends with the constructor, while
    // the scripts go on being called.
    for (auto& r : routes)
        standIn.AddScript (std::string (kServicePath) + r.script, r.post,
                           [this, answer = r.answer] (const Request& request) { return (this->*answer) (request); });
}

CloudCalibrationService::~CloudCalibrationService()
{
    // Comes before Stop so that a run still waiting between its steps is let go first.
    ReleaseRuns();
    // Its scripts answer through this object: nobody may call them any more.
    standIn.Stop();
}

// busyTurnChecks is the number of turn checks that a busy service answers with "NotYet" before it
// becomes free.
void CloudCalibrationService::SetAvailability (Availability a, int busyTurnChecks)
{
    {
        std::lock_guard<std::mutex> g (stateLock);
        availability = a;
        busyTurnChecksLeft = busyTurnChecks;
    }
    // Only these two scripts fall silent; setting any other availability makes them answer again.
    // stateLock is already given up here, so it is not held during the call into standIn.
    for (auto* script : { "qserverstatus.php", "qnumberofrequests.php" })
        standIn.SetScriptSilent (script, a == Availability::silent);
}

// Run copies the outcome when it starts, so a change reaches the next run and not one under way.
void CloudCalibrationService::SetRunOutcome (RunOutcome outcome)
{
    std::lock_guard<std::mutex> g (stateLock);
    runOutcome = outcome;
}

// Optimise reads the value anew after each loudspeaker, whereas OptimiseWooferSystem takes it once
// before its engine starts.
void CloudCalibrationService::SetStepMs (int ms)
{
    std::lock_guard<std::mutex> g (stateLock);
    stepMs = ms;
}

// Ends the waits of the runs under way. Nothing here sets the flag back, so later runs do not wait
// either.
void CloudCalibrationService::ReleaseRuns()
{
    {
        // Set under the lock, so that a run which has just tested the flag and is about to sleep
        // cannot miss the notification.
        std::lock_guard<std::mutex> g (stateLock);
        releasing = true;
    }
    released.notify_all();
}

// Returns copies, which the caller can read without the lock while a run goes on changing the
// originals.
std::vector<CloudCalibrationService::Session> CloudCalibrationService::GetSessions() const
{
    std::lock_guard<std::mutex> g (stateLock);
    std::vector<Session> all;
    for (auto& s : sessions)
        all.push_back (s.second);
    return all;
}

CloudCalibrationService::Session CloudCalibrationService::GetSession (const std::string& id) const
{
    std::lock_guard<std::mutex> g (stateLock);
    auto it = sessions.find (id);
    // An unknown id gives a default Session, not an error.
    return it != sessions.end() ? it->second : Session();
}

int CloudCalibrationService::GetTurnChecks() const
{
    std::lock_guard<std::mutex> g (stateLock);
    return turnChecks;
}

// The caller must hold stateLock, and may use the pointer only as long as it does. Null means that
// the id is missing or unknown.
CloudCalibrationService::Session* CloudCalibrationService::Find (const Request& request)
{
    auto it = sessions.find (Param (request, "session_id"));
    return it != sessions.end() ? &it->second : nullptr;
}

// ---- the queue -----------------------------------------------------------------------------------

Answer CloudCalibrationService::ServerStatus (const Request&)
{
    std::lock_guard<std::mutex> g (stateLock);
    // Every state other than free reads as "BUSY" here; "FULL" is told only by NumberOfRequests.
    return Text (availability == Availability::free ? "FREE" : "BUSY");
}

Answer CloudCalibrationService::NumberOfRequests (const Request&)
{
    std::lock_guard<std::mutex> g (stateLock);
    if (availability == Availability::full)
        return Text ("FULL");
    // A busy service reports at least 1, even when no checks are left, because "0" is its answer
    // when nobody waits.
    return Text (availability == Availability::busy ? std::to_string (std::max (1, busyTurnChecksLeft)) : "0");
}

Answer CloudCalibrationService::Upsert (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    Session s;
    // The running number keeps the ids of one machine apart: with nextSession at 7 and the address
    // AA the id is "S7-AA". It is used up even if the request is refused below.
    s.id = "S" + std::to_string (nextSession++) + "-" + Param (r, "mac_address");
    s.userId = Param (r, "user_id");
    s.macAddress = Param (r, "mac_address");
    s.location = Param (r, "location");
    s.param1 = Param (r, "param1");
    s.param2 = Param (r, "param2");
    s.calType = Param (r, "cal_type");
    // Both values are needed later, since SessionStart compares them; without them no session is
    // stored.
    if (s.userId.empty() || s.macAddress.empty())
        return Text ("error");
    sessions[s.id] = s;
    return Text ("sessionid:" + s.id);
}

Answer CloudCalibrationService::WaitingNumber (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    auto* s = Find (r);
    if (s == nullptr)
        return Text ("error");
    // Asking again gives the session a new number in place of the old one.
    s->waitingNumber = std::to_string (nextWaitingNumber++);
    return Text (s->waitingNumber);
}

// The queue is one for the whole service, so no session is looked up. With busy and two checks
// left the answers are "NotYet", "NotYet", "YES".
Answer CloudCalibrationService::IsItMyTurn (const Request&)
{
    std::lock_guard<std::mutex> g (stateLock);
    ++turnChecks;
    if (availability == Availability::busy && busyTurnChecksLeft > 0)
    {
        --busyTurnChecksLeft;
        return Text ("NotYet");
    }
    // The countdown has run out: from here on ServerStatus says "FREE" as well. A full or silent
    // service is not changed and goes on answering "NotYet".
    if (availability == Availability::busy)
        availability = Availability::free;
    return Text (availability == Availability::free ? "YES" : "NotYet");
}

Answer CloudCalibrationService::PlaceInList (const Request&)
{
    std::lock_guard<std::mutex> g (stateLock);
    // A place in the list starts at 1, also when the countdown stands at 0.
    return Text (std::to_string (std::max (1, busyTurnChecksLeft)));
}

Answer CloudCalibrationService::DeleteWaitingNumber (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    // Notes only the waiting time that the client reports; the session's waitingNumber stays. An
    // unknown session gets the same answer.
    if (auto* s = Find (r))
        s->deletedWaitingTime = Param (r, "waiting_time");
    return Text ("Deleted");
}

// ---- the session -----------------------------------------------------------------------------------

Answer CloudCalibrationService::SessionStart (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    auto* s = Find (r);
    // The machine and user must be the ones given to Upsert, so knowing the id alone does not
    // start a session.
    if (s == nullptr || Param (r, "mac_address") != s->macAddress || Param (r, "user_id") != s->userId)
        return Text ("InvalidSession");
    s->started = true;
    return Text (s->id);
}

// Makes nothing on the disk: it sets the flag that Upload asks for. The working folder is made by
// the run itself.
Answer CloudCalibrationService::CreateFolder (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    auto* s = Find (r);
    if (s == nullptr || ! s->started)
        return Text ("0");
    s->folderCreated = true;
    return Text ("1");
}

Answer CloudCalibrationService::KeepAlive (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    // An unknown session is answered "OK" too, here and in the two methods below, so the client
    // cannot tell from the answer whether its id was found.
    if (auto* s = Find (r))
        ++s->keepAlives;
    return Text ("OK");
}

Answer CloudCalibrationService::UpdateStatus (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    if (auto* s = Find (r))
        s->statuses.push_back (Param (r, "current_status"));
    return Text ("OK");
}

Answer CloudCalibrationService::SessionDestroy (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    // Only marks the session. It stays in sessions, where GetSession and Download still find it.
    if (auto* s = Find (r))
        s->destroyed = true;
    return Text ("OK");
}

Answer CloudCalibrationService::InuseField (const Request&)
{
    return Text ("OK");
}

Answer CloudCalibrationService::Duration (const Request&)
{
    return Text ("OK");
}

// ---- upload --------------------------------------------------------------------------------------

std::string CloudCalibrationService::CheckUpload (const std::string& zipBytes, const std::string& descriptionFile)
{
    // The stream reads zipBytes in place (false), so the text must outlive zip; zip deletes the
    // stream (true).
    juce::ZipFile zip (new juce::MemoryInputStream (zipBytes.data(), zipBytes.size(), false), true);
    // Bytes that are no ZIP at all also show up as an archive without entries.
    if (zip.getNumEntries() == 0)
        return "The uploaded file is no ZIP archive of measurements.";

    std::map<std::string, juce::MemoryBlock> files;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        const auto rest = name.fromFirstOccurrenceOf (kEntryPrefix, false, false);
        // Unpack later uses the rest as a file name, so it must be flat: "DSP_Cloud\a.wav" gives
        // "a.wav", while a further slash or ".." is refused. The test of the start is needed
        // besides, because the prefix could also be found in the middle of a name.
        if (! name.startsWith (kEntryPrefix) || rest.isEmpty() || rest.containsAnyOf ("/\\") || rest == "..")
            return "The archive holds an entry outside DSP_Cloud: " + ToStd (name);
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return "The archive's entry " + ToStd (name) + " cannot be read.";
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock (bytes);
        // If two entries have the same name, the later one is kept, as it is when Unpack writes
        // the files.
        files[ToStd (rest)] = bytes;
    }

    auto description = files.find (descriptionFile);
    if (description == files.end())
        return "The archive holds no " + descriptionFile + ".";

    for (auto& f : files)
        if (juce::String (f.first).endsWithIgnoreCase (".wav") && ! IsWav (f.second))
            return f.first + " is no WAV recording.";

    // Only this description is parsed; of "ox_lem_config.txt" nothing but its presence is checked
    // here.
    if (descriptionFile == "totrimora.json")
    {
        juce::var document;
        // A document that is no object has no "speakers" either and ends here. An empty list
        // passes; Optimise then reports that it found no loudspeaker.
        if (juce::JSON::parse (description->second.toString(), document).failed()
            || ! document.getProperty ("speakers", {}).isArray())
            return "The measurement description " + descriptionFile + " names no loudspeaker.";
        for (auto& speaker : *document.getProperty ("speakers", {}).getArray())
        {
            // Only the first position's recording is required; those named "<uid>_<k>.wav" are
            // optional.
            const auto wav = ToStd (speaker.getProperty ("uid", {}).toString()) + ".wav";
            if (files.count (wav) == 0)
                return "No recording " + wav + " in the archive.";
        }
    }
    return "success";
}

Answer CloudCalibrationService::Upload (const Request& r)
{
    // The session id arrives as a part of the form and not as a parameter, which is why Find is
    // not used here. If a part comes twice, the last one counts.
    std::string sessionId, archive, fileName, type;
    for (auto& p : r.parts)
    {
        if (p.name == "session_id")
            sessionId = p.content;
        if (p.name == "file")
        {
            archive = p.content;
            fileName = p.fileName;
            type = p.contentType;
        }
    }
    std::lock_guard<std::mutex> g (stateLock);
    auto it = sessions.find (sessionId);
    if (it == sessions.end() || ! it->second.folderCreated)
        return Text ("InvalidSession");
    std::string answer;
    if (fileName != "ToUpload.zip" || type != "application/zip")
        answer = "The upload must be ToUpload.zip of type application/zip.";
    else
        answer = CheckUpload (archive, it->second.calType == "OxLem" ? "ox_lem_config.txt" : "totrimora.json");
    it->second.uploadAnswer = answer;
    // A refused second upload clears the flag, so Run turns the session away although uploads
    // still holds the earlier archive.
    it->second.uploaded = answer == "success";
    if (it->second.uploaded)
        uploads[sessionId] = archive;
    return Text (answer);
}

// ---- the run -------------------------------------------------------------------------------------

std::vector<std::string> CloudCalibrationService::Unpack (const std::string& zipBytes, const juce::File& folder)
{
    // The upload's layout was checked when it came: flat names under DSP_Cloud.
    juce::ZipFile zip (new juce::MemoryInputStream (zipBytes.data(), zipBytes.size(), false), true);
    std::vector<std::string> names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename.fromFirstOccurrenceOf (kEntryPrefix, false, false);
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        // Entries that cannot be read are left out of the returned names, which are all that
        // Optimise searches.
        if (in == nullptr || name.isEmpty())
            continue;
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock (bytes);
        folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        names.push_back (ToStd (name));
    }
    return names;
}

// Returns the result as JSON text, or an empty text with errorText filled. It takes stateLock
// itself, so the caller must not hold it.
std::string CloudCalibrationService::Optimise (const std::string& sessionId, const std::string& zipBytes, std::string& errorText)
{
    // Supplies an unused path, at which a folder is made instead of a file. Each return below has
    // to delete that folder with its contents first.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    const auto names = Unpack (zipBytes, folder);
    juce::var description;
    juce::JSON::parse (folder.getChildFile ("totrimora.json").loadFileAsString(), description);

    struct Found
    {
        std::string uid, name, type, model;
        ZelborEngine::Result result;
        // The way through the air alone: the time of flight less the
        // model's processing latency, never below 0.
        double AirSeconds() const
        {
            // A flight of 12 ms with 3 ms of processing gives 9 ms; one of 2 ms would give -1 ms
            // and becomes 0.
            return std::max (0.0, result.timeOfFlightSeconds - SimulatedProcessingLatency::SecondsOf (model));
        }
    };
    std::vector<Found> found;
    // The pointer outlives the temporary var because description still holds the same array. A
    // description that could not be parsed gives null and so a count of 0.
    const auto* speakers = description.getProperty ("speakers", {}).getArray();
    const int count = speakers != nullptr ? speakers->size() : 0;
    for (int k = 0; k < count; ++k)
    {
        const auto& speaker = speakers->getReference (k);
        Found f { ToStd (speaker.getProperty ("uid", {}).toString()), ToStd (speaker.getProperty ("name", {}).toString()),
                  ToStd (speaker.getProperty ("type", {}).toString()), ToStd (speaker.getProperty ("model", {}).toString()), {} };
        {
            // Held only to publish the progress, for example "Optimizing Left (1/2)", and given up
            // before the analysis, which would otherwise block every status request.
            std::unique_lock<std::mutex> g (stateLock);
            auto& s = sessions[sessionId];
            s.currentState = 3;
            s.description = "Optimizing " + f.name + " (" + std::to_string (k + 1) + "/" + std::to_string (count) + ")";
        }
        // Every position's recording of the loudspeaker: "<uid>.wav", "<uid>_<k>.wav".
        std::vector<std::string> paths;
        // For the uid "A1" this takes "A1.wav" and "A1_2.wav" but not "A10.wav". The size test
        // keeps the subtraction from wrapping below 0.
        for (auto& n : names)
            if (n == f.uid + ".wav" || (n.rfind (f.uid + "_", 0) == 0 && n.size() > 4 && n.substr (n.size() - 4) == ".wav"))
                paths.push_back (ToStd (folder.getChildFile (n).getFullPathName()));
        // One loudspeaker that cannot be analysed ends the whole run, as the delays and levels
        // below need all of them.
        if (! ZelborEngine::Analyse (paths, f.result))
        {
            errorText = "Trimora could not read the recording of loudspeaker " + f.uid + ".";
            folder.deleteRecursively();
            return {};
        }
        found.push_back (f);
        std::unique_lock<std::mutex> g (stateLock);
        // Gives the lock up while it waits, so a client can read the progress of this step;
        // ReleaseRuns ends the wait early.
        released.wait_for (g, std::chrono::milliseconds (stepMs), [this] { return releasing; });
    }
    folder.deleteRecursively();
    if (found.empty())
    {
        errorText = "Trimora found no loudspeaker in the measurement description.";
        return {};
    }

    // Relative delays: the farthest monitor plays at once, nearer ones wait,
    // each by its way through the air (a model that processes longer needs
    // less delay); subwoofers are aligned by their crossover, not by
    // distance. Levels come down to the quietest loudspeaker's.
    double farthest = 0.0, quietest = 60.0;
    for (auto& f : found)
    {
        // A subwoofer does not count for the distance, but it does count for the quietest level
        // below.
        if (f.type != "sub")
            farthest = std::max (farthest, f.AirSeconds());
        quietest = std::min (quietest, f.result.levelDb);
    }
    juce::Array<juce::var> entries;
    for (auto& f : found)
    {
        // Reference counted: the var made from it at the end of the loop takes it over, so nothing
        // here deletes it. The other objects below are handled alike.
        auto* e = new juce::DynamicObject();
        e->setProperty ("uid", juce::String (f.uid));
        e->setProperty ("type", juce::String (f.type));
        // In seconds: with ways of 10 ms and 7 ms the first monitor gets 0 and the second 0.003.
        e->setProperty ("delayrel", f.type == "sub" ? 0.0 : farthest - f.AirSeconds());
        // The service states a subwoofer's level 3 dB below the monitors'
        // scale; the program adds the 3 dB back when it takes the result.
        const double subwooferScaleDb = f.type == "sub" ? kSubwooferLevelScaleDb : 0.0;
        // With levels of -20 and -23 dB the quietest is -23, so the monitors get -3 and 0. A
        // subwoofer at -20 dB gets -3 - 3 = -6. The result is never above 0, so nothing is turned
        // up.
        e->setProperty ("levelrelativedb", std::min (0.0, quietest - f.result.levelDb) - subwooferScaleDb);
        juce::Array<juce::var> sos;
        for (auto& n : f.result.notches)
        {
            auto* item = new juce::DynamicObject();
            item->setProperty ("type", "NOTCH");
            item->setProperty ("fc", n.frequency);
            item->setProperty ("g", n.gain);
            item->setProperty ("q", n.q);
            sos.add (juce::var (item));
        }
        // A subwoofer has no shelves (and would spend a notch on each item).
        for (auto shelf : { std::make_pair ("LPS", std::make_pair (ZelborEngine::kLowShelfHz, f.result.lowShelfDb)),
                            std::make_pair ("HPS", std::make_pair (ZelborEngine::kHighShelfHz, f.result.highShelfDb)) })
        {
            // lowBand comes from the analysis, not from the type in the description. Leaving the
            // loop at the first shelf drops both.
            if (f.result.lowBand)
                break;
            auto* item = new juce::DynamicObject();
            item->setProperty ("type", shelf.first);
            item->setProperty ("fc", shelf.second.first);
            item->setProperty ("g", shelf.second.second);
            sos.add (juce::var (item));
        }
        auto* filter = new juce::DynamicObject();
        filter->setProperty ("sos", sos);
        e->setProperty ("filter", juce::var (filter));
        juce::Array<juce::var> measured;
        for (auto v : f.result.measured)
            measured.add (v);
        auto* raw = new juce::DynamicObject();
        raw->setProperty ("Hmsmdb", measured);
        e->setProperty ("raw", juce::var (raw));
        entries.add (juce::var (e));
    }
    auto* root = new juce::DynamicObject();
    juce::Array<juce::var> frequencies;
    // The frequency list stands once at the root and is not repeated for each loudspeaker.
    for (auto f : ZelborEngine::Frequencies())
        frequencies.add (f);
    root->setProperty ("f", frequencies);
    root->setProperty ("speaker", entries);
    return ToStd (juce::JSON::toString (juce::var (root), true));
}

// Returns the files that the engine wrote, by name and content; on failure the list is empty and
// errorText says why.
std::vector<std::pair<std::string, std::string>> CloudCalibrationService::OptimiseWooferSystem (const std::string& sessionId,
                                                                                                  const std::string& zipBytes,
                                                                                                  bool failing, std::string& errorText)
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    Unpack (zipBytes, folder);
    // The service's copy of the progress file is what its script serves.
    folder.getChildFile ("ox_lem_progress.txt").deleteFile();
    {
        // From here on StatusReport reads the live file at this path. The uploaded copy had to go
        // first, or its old text would be served as progress.
        std::lock_guard<std::mutex> g (stateLock);
        sessions[sessionId].progressFile = ToStd (folder.getChildFile ("ox_lem_progress.txt").getFullPathName());
    }

    OxLemEngine::Options options;
    {
        std::lock_guard<std::mutex> g (stateLock);
        options.stepMs = stepMs;
    }
    options.failure = failing ? "error" : "";
    // The engine calls this during its run and it takes stateLock, so the lock must not be held
    // around OxLemEngine::Run: the mutex is not recursive and the thread would block itself.
    options.shouldStop = [this]
    {
        std::lock_guard<std::mutex> g (stateLock);
        return releasing;
    };
    const auto outcome = OxLemEngine::Run (folder, options);

    std::vector<std::pair<std::string, std::string>> results;
    // The files have to be read into memory now, because the folder is deleted before the method
    // returns.
    if (outcome.ok)
        for (auto& name : outcome.written)
            results.push_back ({ ToStd (name), ToStd (folder.getChildFile (name).loadFileAsString()) });
    else
        errorText = outcome.error.isNotEmpty() ? ToStd (outcome.error) : "Quorvel was stopped before it ended.";
    {
        // Text and path change under one lock, so a status request finds either the file or its
        // last text. This must come before the folder is deleted.
        std::lock_guard<std::mutex> g (stateLock);
        auto& s = sessions[sessionId];
        // The last report stays readable once the working folder is gone.
        s.progressText = ToStd (folder.getChildFile ("ox_lem_progress.txt").loadFileAsString());
        s.progressFile.clear();
    }
    folder.deleteRecursively();
    return results;
}

// Answers only when the run has ended, with a word for its outcome; the details lie in the
// session, for StatusReport and Download to fetch.
Answer CloudCalibrationService::Run (const Request& r)
{
    std::string sessionId, archive;
    RunOutcome outcome;
    bool wooferSystem = false;
    {
        std::lock_guard<std::mutex> g (stateLock);
        auto* s = Find (r);
        if (s == nullptr)
            return Text ("InvalidSession");
        // Copied because the pointer must not be used once the lock is given up; later steps look
        // the session up again by its id.
        sessionId = s->id;
        outcome = runOutcome;
        wooferSystem = s->calType == "OxLem";
        if (! s->uploaded)
        {
            s->errorText = "No measurement data was uploaded for this session.";
            return Text ("PreCalibrationFailed");
        }
        // The run works on its own copy, so a new upload does not change the data under it.
        archive = uploads[sessionId];
        s->running = true;
        s->currentState = 1;
        s->description = "Preparing measurement data";
    }
    // The optimiser's name in the service's words: "TrimoraDone", "QuorvelFailed".
    const std::string optimiser = wooferSystem ? "Quorvel" : "Trimora";
    // Ends a run in one place and takes stateLock, so it must be called without it. State 5 stands
    // for success and failure alike; description and errorText tell them apart. Both error and
    // result are overwritten, so nothing of an earlier run remains.
    const auto finish = [this, &sessionId, &optimiser] (const std::string& error, const std::string& result)
    {
        std::lock_guard<std::mutex> g (stateLock);
        auto& s = sessions[sessionId];
        s.running = false;
        s.currentState = 5;
        s.description = optimiser + (error.empty() ? " finished" : " failed");
        s.errorText = error;
        s.resultArchive = result;
    };

    // These three outcomes are settled before any optimiser starts, so they come without its
    // waits.
    if (outcome == RunOutcome::preCalibrationFailed)
    {
        finish ("The measurements are too quiet to be optimised. Please check the microphone and measure again.", {});
        return Text ("PreCalibrationFailed");
    }
    if (outcome == RunOutcome::crashed)
    {
        finish (optimiser + " stopped unexpectedly. The Kestrov Cloud team has been informed.", {});
        return Text (optimiser + "Crashed");
    }
    if (outcome == RunOutcome::errorPage)
    {
        // Leaves neither an error nor a result, so Download answers 404 for both of its files.
        finish ({}, {});
        return Text (ErrorPage (500), 500);
    }

    std::string error;
    std::vector<std::pair<std::string, std::string>> files;
    if (wooferSystem)
    {
        // Here the engine itself is told to fail; in the other branch the optimiser runs as usual
        // and its result is dropped.
        files = OptimiseWooferSystem (sessionId, archive, outcome == RunOutcome::trimoraFailed, error);
    }
    else
    {
        const auto json = Optimise (sessionId, archive, error);
        if (! json.empty() && outcome != RunOutcome::trimoraFailed)
            files = { { "totqx.json", json } };
        else if (error.empty())
            error = "Trimora could not find a correction for the loudspeaker of this room.";
    }
    // For both optimisers an empty list is the sign of failure.
    if (files.empty())
    {
        finish (error, {});
        return Text (optimiser + "Failed");
    }
    {
        std::lock_guard<std::mutex> g (stateLock);
        sessions[sessionId].currentState = 4;
        sessions[sessionId].description = "Building the result";
    }
    // Adds an entry whose path leads out of the folder it is unpacked into, next to the real
    // results.
    if (outcome == RunOutcome::hostileArchive)
        files.push_back ({ "../outside.txt", "climbed out" });
    if (outcome == RunOutcome::optimiserFileArchive)
        files.push_back ({ "_Varnoke.mat", "the server's data file" });
    auto result = ZipOf (files);
    // A ZIP ends with the record that locates its directory, so cutting off the second half
    // removes what a reader looks for first.
    if (outcome == RunOutcome::truncatedArchive)
        result = result.substr (0, result.size() / 2);
    finish ({}, result);
    // The result is already stored and can be downloaded; only the answer is a word other than
    // "Done".
    if (outcome == RunOutcome::unknownWord)
        return Text (optimiser + "ProbablyDone");
    // Blanks before the word and a line end after it: a client has to trim the answer before it
    // compares.
    return Text ("  " + optimiser + "Done\r\n");
}

Answer CloudCalibrationService::StatusReport (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    auto* s = Find (r);
    if (s == nullptr)
        return Text ("{}");
    // The woofer-system optimiser reports in its own progress file.
    if (s->calType == "OxLem")
    {
        // While the engine runs the path is set and the file is read afresh for each request;
        // afterwards the kept text serves. A file not written yet reads as empty and becomes "{}".
        auto text = s->progressFile.empty() ? s->progressText : ToStd (juce::File (s->progressFile).loadFileAsString());
        return { 200, text.empty() ? std::string ("{}") : text, "text/plain" };
    }
    auto* o = new juce::DynamicObject();
    // The state is sent as a text, "3" and not 3.
    o->setProperty ("currentstate", juce::String (s->currentState));
    o->setProperty ("description", juce::String (s->description));
    return { 200, ToStd (juce::JSON::toString (juce::var (o), true)), "application/json" };
}

Answer CloudCalibrationService::Download (const Request& r)
{
    std::lock_guard<std::mutex> g (stateLock);
    auto* s = Find (r);
    const auto name = Param (r, "file_to_download");
    // Only two fixed names are served, each from the session's memory and only if it has content,
    // so file_to_download never becomes a path on the disk.
    if (s != nullptr && name == "ToDownload.zip" && ! s->resultArchive.empty())
        return { 200, s->resultArchive, "application/zip" };
    // Also serves the text that Run leaves when it refuses a session without an upload.
    if (s != nullptr && name == "error.txt" && ! s->errorText.empty())
        return { 200, s->errorText, "text/plain" };
    return Text ("<html><body><h1>Not Found</h1></body></html>", 404);
}
