/*
 * Runs an HTTP server on one host address that answers in place of the cloud services from tables
 * held in memory, and keeps a log of the requests it got. StartServer builds a fresh server with
 * its routes; a routed request passes through Serve, which records it, applies the fault settings
 * and then runs the script's own method. stateLock guards the tables, settings and log; serverLock
 * guards the server, its port, its thread and the added scripts. Waiting requests sleep on
 * stateChanged, so a stop first sets the stopping flag and notifies, and closes the listener after
 * that.
 */
#include "CloudStandIn.h"

#include "sim/cloud/DemoSetupFile.h"

#include <juce_core/juce_core.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <tuple>
#include <type_traits>

namespace
{
// Route patterns are regular expressions: the dots of the script names must
// match only themselves.
std::string ScriptPattern (const std::string& relative)
{
    std::string pattern;
    for (char c : std::string (CloudStandIn::kServicesPath) + relative)
    {
        // Only the dot is escaped, so "CloudTrimora/ping.php" ends as "CloudTrimora/ping\.php".
        // Any other regular expression character in a script path keeps its special meaning.
        if (c == '.')
            pattern += "\\";
        pattern += c;
    }
    return pattern;
}

const char* ReasonFor (int status)
{
    switch (status)
    {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default:  return "Error";
    }
}

// Refusals such as "error" or "Full" go out with status 200 too: the client has to read the word
// in the body, not the status.
void AnswerText (httplib::Response& response, const std::string& text, int status = 200)
{
    response.status = status;
    response.set_content (text, "text/html; charset=UTF-8");
}

// Compares the end of the path, so a script can be named with or without its folders: "ping.php"
// and "CloudTrimora/ping.php" both match the same request. The root needs its own case because "/"
// is also the end of "/json/". An empty script name would match every path.
bool PathNamesScript (const std::string& path, const std::string& script)
{
    if (script == "/")
        return path == "/";
    return path.size() >= script.size() && path.compare (path.size() - script.size(), script.size(), script) == 0;
}

// The parts of the multipart body of the request served on this thread, in
// the order they arrived (the server's own map of them loses the order,
// which the service's scripts rely on).
thread_local std::vector<CloudStandIn::ReceivedRequest::Part> receivedParts;

// The request argument is not looked at: the parts belong to the calling thread. The call
// therefore gives the right parts only on the thread that serves the request, and only until the
// POST handler clears them.
std::vector<CloudStandIn::ReceivedRequest::Part> PartsOf (const httplib::Request&)
{
    return receivedParts;
}

// The page is never empty, and the error handler relies on that to tell a script's own 404 from an
// address without a route.
std::string ErrorPage (int status)
{
    return "<html><head><title>" + std::to_string (status) + " " + ReasonFor (status)
         + "</title></head><body><h1>" + ReasonFor (status) + "</h1></body></html>";
}
}

CloudStandIn::CloudStandIn() = default;

// The listener thread and its workers use the members, so they have to end before the members go.
CloudStandIn::~CloudStandIn()
{
    Stop();
}

bool CloudStandIn::Start (int requestedPort)
{
    {
        // Clearing the flag makes the waits in Serve hold again after an earlier Stop. Refusing
        // means having no listener, which a start contradicts, so it falls back to answering; the
        // other behaviours survive a restart.
        std::lock_guard<std::mutex> g (stateLock);
        stopping = false;
        if (behaviour == Behaviour::refusing)
            behaviour = Behaviour::answering;
    }
    return StartServer (requestedPort);
}

void CloudStandIn::Stop()
{
    {
        std::lock_guard<std::mutex> g (stateLock);
        stopping = true;
    }
    // Waiting requests have to wake before the listener closes, because closing it waits for the
    // workers. Without this a held or silent request could delay the stop by up to
    // kSilentHoldLimitMs.
    stateChanged.notify_all();
    StopServer();
}

// A second call while a server exists changes nothing and reports success, even when it asks for
// another port. Port 0 lets the system choose a free one, which GetPort then tells.
bool CloudStandIn::StartServer (int requestedPort)
{
    std::lock_guard<std::mutex> g (serverLock);
    if (server != nullptr)
        return true;

    auto candidate = std::make_unique<httplib::Server>();
    RegisterScripts (*candidate);

    int bound = requestedPort;
    if (requestedPort == 0)
        bound = candidate->bind_to_any_port (kHost);
    else if (! candidate->bind_to_port (kHost, requestedPort))
        bound = -1;

    // Both ways of binding end with -1 on failure. The candidate is dropped here, so server stays
    // null, the old port number is kept and a later start can try again.
    if (bound <= 0)
        return false;

    port = bound;
    server = std::move (candidate);
    // The thread holds a plain pointer to the server, so the server must not be destroyed before
    // the thread is joined; StopServer keeps that order.
    listenThread = std::thread ([s = server.get()] { s->listen_after_bind(); });

    // A stop before the accept loop runs would be lost and leave the loop
    // running for ever; clients may connect meanwhile, the socket listens.
    for (int waited = 0; ! server->is_running() && waited < kStartWaitLimitMs; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return server->is_running();
}

void CloudStandIn::StopServer()
{
    // Must be called without stateLock: the join waits for requests in progress, and those need
    // stateLock to finish. For the same reason a script or reply gate must not call anything that
    // takes serverLock, such as GetPort, while a stop may be running.
    std::lock_guard<std::mutex> g (serverLock);
    if (server == nullptr)
        return;

    server->stop();
    if (listenThread.joinable())
        listenThread.join();
    server.reset();
}

bool CloudStandIn::IsListening() const
{
    std::lock_guard<std::mutex> g (serverLock);
    return server != nullptr;
}

// The number outlives the server, which lets SetBehaviour reopen the listener on the same port
// after refusing.
int CloudStandIn::GetPort() const
{
    std::lock_guard<std::mutex> g (serverLock);
    return port;
}

std::string CloudStandIn::GetBaseUrl() const
{
    return "http://" + std::string (kHost) + ":" + std::to_string (GetPort()) + "/";
}

void CloudStandIn::SetBehaviour (Behaviour newBehaviour, int newDelayMs)
{
    // The previous value is kept so that the listener is touched only when refusing begins or
    // ends. Going from slow to silent, for example, leaves the server and its connections alone.
    Behaviour previous;
    {
        std::lock_guard<std::mutex> g (stateLock);
        previous = behaviour;
        behaviour = newBehaviour;
        delayMs = newDelayMs;
    }
    // Held requests are let go before the listener may be stopped below: the
    // server waits for its workers when it stops.
    stateChanged.notify_all();

    // Runs after stateLock is released, as StopServer waits for workers that take it. On the way
    // back the old port is bound again, so a base address handed out earlier stays valid.
    if (newBehaviour == Behaviour::refusing && previous != Behaviour::refusing)
        StopServer();
    else if (newBehaviour != Behaviour::refusing && previous == Behaviour::refusing)
        StartServer (GetPort());
}

CloudStandIn::Behaviour CloudStandIn::GetBehaviour() const
{
    std::lock_guard<std::mutex> g (stateLock);
    return behaviour;
}

// Zero turns the forcing off; any other value makes Serve answer an error page with that status in
// place of the script.
void CloudStandIn::SetForcedStatus (int status)
{
    std::lock_guard<std::mutex> g (stateLock);
    forcedStatus = status;
}

void CloudStandIn::AddUser (const std::string& loginId, const User& user)
{
    std::lock_guard<std::mutex> g (stateLock);
    users[loginId] = user;
}

void CloudStandIn::SetNewestVersion (const std::string& version)
{
    std::lock_guard<std::mutex> g (stateLock);
    newestVersion = version;
}

void CloudStandIn::AddMicFile (const std::string& serial, const std::string& content)
{
    std::lock_guard<std::mutex> g (stateLock);
    micFiles[serial] = content;
}

void CloudStandIn::AddScript (const std::string& relativePath, bool post, Script script)
{
    // Takes serverLock, not stateLock, because RegisterScripts reads this list while StartServer
    // holds it. Routes are built once for each server, so a script added while one runs is
    // reachable only after the next start.
    std::lock_guard<std::mutex> g (serverLock);
    addedScripts.push_back ({ relativePath, post, std::move (script) });
}

void CloudStandIn::SetScriptReply (const std::string& script, const std::string& body, int status)
{
    std::lock_guard<std::mutex> g (stateLock);
    // One entry per script name holds the reply, the redirect or the silence, so the newest
    // setting replaces the earlier one. The last two members are the silent flag and the redirect
    // target.
    scriptReplies[script] = { body, status, false, {} };
}

void CloudStandIn::SetScriptRedirect (const std::string& script, const std::string& location, int status)
{
    std::lock_guard<std::mutex> g (stateLock);
    scriptReplies[script] = { "<html><body>Moved to <a href=\"" + location + "\">" + location + "</a></body></html>", status, false,
                              location };
}

void CloudStandIn::SetScriptSilent (const std::string& script, bool silent)
{
    {
        std::lock_guard<std::mutex> g (stateLock);
        if (silent)
            scriptReplies[script] = { {}, 200, true, {} };
        else
            scriptReplies.erase (script);
    }
    stateChanged.notify_all();
}

void CloudStandIn::SetScriptBehaviour (const std::string& script, Behaviour b, int delay)
{
    if (b == Behaviour::silent)
    {
        SetScriptSilent (script);
        return;
    }
    std::lock_guard<std::mutex> g (stateLock);
    scriptBehaviours[script] = { b, delay };
}

// A held request gets its normal answer once it is let go, while a request to a silent script ends
// with an empty 500.
void CloudStandIn::HoldScript (const std::string& script, bool held)
{
    {
        std::lock_guard<std::mutex> g (stateLock);
        if (held)
            heldScripts.insert (script);
        else
            heldScripts.erase (script);
    }
    stateChanged.notify_all();
}

void CloudStandIn::SetReplyGate (std::function<void (const std::string& path)> gate)
{
    std::lock_guard<std::mutex> g (stateLock);
    replyGate = std::move (gate);
}

// Resets what was set per script. The overall behaviour, the forced status and the reply gate stay
// as they are.
void CloudStandIn::ClearScriptReplies()
{
    {
        std::lock_guard<std::mutex> g (stateLock);
        scriptReplies.clear();
        scriptBehaviours.clear();
        heldScripts.clear();
    }
    stateChanged.notify_all();
}

void CloudStandIn::AddSetup (const std::string& userId, const std::string& listedName)
{
    std::lock_guard<std::mutex> g (stateLock);
    // Without an archive the setup is listed, but AnswerSetupDownload answers 404 for it. Its name
    // is the listed text exactly as given, with any ending it has.
    setups[userId].push_back ({ listedName, {}, listedName });
}

void CloudStandIn::AddStoredSetup (const std::string& userId, const std::string& setupName, const std::string& archive)
{
    std::lock_guard<std::mutex> g (stateLock);
    // The name used for upload, download and delete has no ending; only the listed text gets
    // ".kjv", so "Studio A" is listed as "Studio A.kjv".
    setups[userId].push_back ({ setupName, archive, setupName + ".kjv" });
}

std::vector<std::string> CloudStandIn::GetSetupNames (const std::string& userId) const
{
    std::lock_guard<std::mutex> g (stateLock);
    std::vector<std::string> names;
    if (auto list = setups.find (userId); list != setups.end())
        for (auto& s : list->second)
            names.push_back (s.name);
    return names;
}

std::string CloudStandIn::GetSetupArchive (const std::string& userId, const std::string& setupName) const
{
    std::lock_guard<std::mutex> g (stateLock);
    if (auto list = setups.find (userId); list != setups.end())
        for (auto& s : list->second)
            if (s.name == setupName)
                return s.archive;
    // An empty result can mean an unknown user, an unknown setup or a setup stored without an
    // archive.
    return {};
}

void CloudStandIn::AddCommunityAccount (const std::string& email, const std::string& password, const std::string& loginId)
{
    std::lock_guard<std::mutex> g (stateLock);
    communityAccounts[email] = { password, loginId };
}

void CloudStandIn::SetLocation (const std::string& newCountry, const std::string& newCity)
{
    std::lock_guard<std::mutex> g (stateLock);
    country = newCountry;
    city = newCity;
}

std::vector<CloudStandIn::SupportRequest> CloudStandIn::GetSupportRequests() const
{
    std::lock_guard<std::mutex> g (stateLock);
    return supportRequests;
}

std::vector<CloudStandIn::ReceivedRequest> CloudStandIn::GetRequests() const
{
    std::lock_guard<std::mutex> g (stateLock);
    return requests;
}

std::vector<CloudStandIn::ReceivedRequest> CloudStandIn::GetRequests (const std::string& script) const
{
    std::vector<ReceivedRequest> matching;
    // Works on a copy of the log, so stateLock is free again before the paths are compared.
    for (auto& r : GetRequests())
        if (PathNamesScript (r.path, script))
            matching.push_back (r);
    return matching;
}

std::vector<std::string> CloudStandIn::GetScripts() const
{
    std::vector<std::string> scripts;
    for (auto& r : GetRequests())
        scripts.push_back (r.path.substr (r.path.find_last_of ('/') + 1));
    // Keeps what follows the last slash: "/json/" and "/" both give an empty name, and a path
    // without a slash is kept whole, because npos plus one is zero.
    return scripts;
}

void CloudStandIn::ClearRequests()
{
    std::lock_guard<std::mutex> g (stateLock);
    requests.clear();
}

// The correction appears only in the last column and only from 1000 Hz up. With -1.4 the 50 Hz
// line reads "50.0 -0.80 0.0 0.05 0.00" and the 2000 Hz line "2000.0 0.10 0.0 0.05 -1.40".
std::string CloudStandIn::MakeMicFile (const std::string& serial, double correctionDb)
{
    std::ostringstream text;
    text << "Kestrov K241A measurement microphone\r\n"
         << "Serial: " << serial << "\r\n"
         << "Calibrated: free field, 0 degrees\r\n"
         << "Reference: 94 dB SPL at 1 kHz\r\n"
         << "Columns: frequency_Hz magnitude_dB phase_deg deviation_dB sensitivity_dB\r\n"
         << "\r\n\r\n\r\n\r\n"
         << "---\r\n";
    char line[128];
    const double frequencies[] = { 20.0, 50.0, 100.0, 250.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 };
    for (double f : frequencies)
    {
        // Written in the C locale whatever the process's locale: the file is read back as numbers.
        std::snprintf (line, sizeof (line), "%.1f %.2f %.1f %.2f %.2f\r\n", f, f < 100.0 ? -0.8 : 0.1, 0.0, 0.05,
                       f >= 1000.0 ? correctionDb : 0.0);
        std::string s (line);
        // snprintf follows the process's locale and may write a decimal comma. The format has no
        // commas of its own, so only decimal marks are changed.
        for (auto& c : s)
            if (c == ',')
                c = '.';
        text << s;
    }
    return text.str();
}

void CloudStandIn::AddDemoContent()
{
    // The entries below are tied together by their ids: the stored setup hangs on user id "1001"
    // and the community account on "demo-login-0001". Changing either here means changing it there
    // too, or the login works without its setup.
    AddUser ("demo-login-0001", { "1001", "Demo Engineer", "demo.engineer@example.com", "", "" });
    AddMicFile ("000000", MakeMicFile ("000000", 0.0));
    AddMicFile ("000001", MakeMicFile ("000001", 0.0));
    AddMicFile ("150123", MakeMicFile ("150123", -1.4));
    AddMicFile ("M20417", MakeMicFile ("M20417", -0.8));   // the microphone of the demo network's adapter
    AddMicFile ("204711", MakeMicFile ("204711", -0.5));   // the microphone in the room-calibration scenario
    // Its one stored setup is the demo network's own, as TQX4 uploads a setup.
    juce::ZipFile::Builder builder;
    // The stream reads the array in place without copying it, and the builder takes ownership of
    // the stream. The array therefore has to live until the archive is written.
    builder.addEntry (new juce::MemoryInputStream (kDemoSetupFile, sizeof (kDemoSetupFile), false), 9, "Studio A.kjv",
                      juce::Time::getCurrentTime());
    juce::MemoryOutputStream archive;
    builder.writeToStream (archive, nullptr);
    // The size is passed along because an archive can hold zero bytes, at which a plain C string
    // would end.
    AddStoredSetup ("1001", "Studio A", std::string (static_cast<const char*> (archive.getData()), archive.getDataSize()));
    AddCommunityAccount ("demo.engineer@example.com", "demo-password", "demo-login-0001");
}

void CloudStandIn::RegisterScripts (httplib::Server& s)
{
    // Accepts either a member function or a callable, and wraps both in Serve, so added scripts
    // are recorded and get the same faults as the built-in ones.
    auto route = [this, &s] (const std::string& pattern, bool post, auto script)
    {
        auto handler = [this, script] (const httplib::Request& request, httplib::Response& response)
        {
            if constexpr (std::is_member_function_pointer_v<decltype (script)>)
                Serve (request, response, [this, script] (const httplib::Request& q, httplib::Response& r) { (this->*script) (q, r); });
            else
                Serve (request, response, script);
        };
        if (post)
        {
            // With a content reader the handler fetches the body itself, which is what lets it
            // note the parts in the order they arrive. The request is const, so the fields are
            // added to a copy, and the scripts see that copy.
            s.Post (pattern, [handler] (const httplib::Request& request, httplib::Response& response,
                                        const httplib::ContentReader& reader)
            {
                httplib::Request withBody = request;
                // Worker threads serve one request after another, so parts of an earlier request
                // could still be here.
                receivedParts.clear();
                if (request.is_multipart_form_data())
                {
                    reader ([] (const httplib::MultipartFormData& part)
                            {
                                receivedParts.push_back ({ part.name, part.filename, part.content_type, {} });
                                return true;
                            },
                            [] (const char* data, size_t size)
                            {
                                // The first callback opens a part and this one fills it. Content
                                // may come in several pieces, each of which belongs to the part
                                // opened last.
                                if (! receivedParts.empty())
                                    receivedParts.back().content.append (data, size);
                                return true;
                            });
                    // Plain fields also become parameters, so scripts read them with
                    // get_param_value however the form was sent. Files stay in the parts alone,
                    // and the body stays empty for a multipart request.
                    for (auto& part : receivedParts)
                        if (part.fileName.empty())
                            withBody.params.emplace (part.name, part.content);
                }
                else
                {
                    reader ([&withBody] (const char* data, size_t size)
                    {
                        withBody.body.append (data, size);
                        return true;
                    });
                    // Any body that is not multipart is read as form fields, whatever its content
                    // type says. The raw text stays in body for AnswerSendRequest. The parser
                    // comes from httplib's internal namespace, so check this call when the library
                    // is updated.
                    httplib::detail::parse_query_text (withBody.body, withBody.params);
                }
                handler (withBody, response);
                // Frees the uploaded bytes, and keeps a later GET on this thread from being
                // recorded with these parts.
                receivedParts.clear();
            });
        }
        else
        {
            s.Get (pattern, handler);
        }
    };

    route ("/", false, &CloudStandIn::AnswerRoot);
    route (ScriptPattern ("CloudTrimora/ping.php"), false, &CloudStandIn::AnswerPing);
    route (ScriptPattern ("CloudTrimora/getnewesttqx4version.php"), false, &CloudStandIn::AnswerNewestVersion);
    route (ScriptPattern ("CloudTrimora/DbInsertUser_nonlogged.php"), false, &CloudStandIn::AnswerInsertUser);
    route (ScriptPattern ("CloudTrimora/checkmicfile.php"), false, &CloudStandIn::AnswerCheckMicFile);
    route (ScriptPattern ("CloudTrimora/micDownload.php"), false, &CloudStandIn::AnswerMicDownload);
    route (ScriptPattern ("Login/checking/getuserlogininfo.php"), false, &CloudStandIn::AnswerUserLoginInfo);
    route (ScriptPattern ("BackupService/setupOpen.php"), true, &CloudStandIn::AnswerSetupOpen);
    route (ScriptPattern ("Login/kestrovcommunity/userlogin.php"), false, &CloudStandIn::AnswerLogin);
    route (ScriptPattern ("BackupService/checkuserspace.php"), false, &CloudStandIn::AnswerCheckUserSpace);
    route (ScriptPattern ("BackupService/setupUpload.php"), true, &CloudStandIn::AnswerSetupUpload);
    route (ScriptPattern ("BackupService/setupDownload.php"), false, &CloudStandIn::AnswerSetupDownload);
    route (ScriptPattern ("BackupService/deletesetup.php"), false, &CloudStandIn::AnswerDeleteSetup);
    route (ScriptPattern ("SupportService/attachmentUpload.php"), true, &CloudStandIn::AnswerAttachmentUpload);
    route (ScriptPattern ("SupportService/SendRequest.php"), true, &CloudStandIn::AnswerSendRequest);
    // The location lookup and the root lie outside kServicesPath, so their patterns are written
    // out without ScriptPattern.
    route ("/json/", false, &CloudStandIn::AnswerLocation);
    // httplib takes the first route that matches, so an added script cannot replace a built-in one
    // of the same path and method; SetScriptReply can. Each handler keeps its own copy of the
    // script, independent of later changes to addedScripts.
    for (auto& added : addedScripts)
        route (ScriptPattern (added.relativePath), added.post,
               std::function<void (const httplib::Request&, httplib::Response&)> (
                   [script = added.script] (const httplib::Request& request, httplib::Response& response)
                   {
                       const auto answer = script ({ request.method, request.path, request.target,
                                                     { request.params.begin(), request.params.end() }, request.body,
                                                     PartsOf (request) });
                       response.status = answer.status;
                       response.set_content (answer.body, answer.contentType);
                   }));

    // Unknown scripts are recorded too, so a test sees a wrong address.
    s.set_error_handler ([this] (const httplib::Request& request, httplib::Response& response)
    {
        // Only requests no script answered: those come here without a body.
        if (response.status == 404 && response.body.empty())
        {
            Record (request);
            AnswerText (response, ErrorPage (404), 404);
        }
    });
}

void CloudStandIn::Serve (const httplib::Request& request, httplib::Response& response,
                          const std::function<void (const httplib::Request&, httplib::Response&)>& script)
{
    Behaviour current;
    int delay, status;
    std::optional<ScriptFault> replacedReply;
    std::function<void (const std::string&)> gate;
    // Recorded before any fault applies, so requests that are held, silenced or answered with an
    // error show up in the log as well.
    Record (request);
    {
        // The settings are copied once, on arrival. A reply or status set while this request waits
        // below does not change its answer; the waits themselves look at the live settings.
        std::lock_guard<std::mutex> g (stateLock);
        gate = replyGate;
        current = behaviour;
        delay = delayMs;
        status = forcedStatus;
        // Names match by the end of the path, so several entries can fit one request; the last one
        // visited wins.
        for (auto& entry : scriptReplies)
            if (PathNamesScript (request.path, entry.first))
                replacedReply = entry.second;
        for (auto& entry : scriptBehaviours)
            if (PathNamesScript (request.path, entry.first))
                std::tie (current, delay) = entry.second;
    }
    if (gate != nullptr)
        gate (request.path);

    {
        // A held script answers once it is let go (or the stand-in stops).
        std::unique_lock<std::mutex> g (stateLock);
        // Returns at once when the script is not held. Otherwise every notification checks the
        // list again, and after kSilentHoldLimitMs the request goes on as if it had been let go.
        stateChanged.wait_for (g, std::chrono::milliseconds (kSilentHoldLimitMs), [this, &request]
        {
            if (stopping)
                return true;
            for (auto& script : heldScripts)
                if (PathNamesScript (request.path, script))
                    return false;
            return true;
        });
    }

    if (replacedReply && replacedReply->silent)
    {
        std::unique_lock<std::mutex> g (stateLock);
        stateChanged.wait_for (g, std::chrono::milliseconds (kSilentHoldLimitMs), [this, &request]
        {
            if (stopping)
                return true;
            // Looks at the live entries, not at the copy taken on arrival, so lifting the silence
            // ends the wait. However the wait ends, the client gets an empty 500 and the script
            // does not run.
            for (auto& entry : scriptReplies)
                if (PathNamesScript (request.path, entry.first) && entry.second.silent)
                    return false;
            return true;
        });
        AnswerText (response, "", 500);
        return;
    }

    // When the silence is lifted or the time limit passes, the request carries on below and is
    // answered normally; only a stop ends it here.
    if (current == Behaviour::silent && ! WaitWhileSilent())
    {
        // Released by a stop: the client has long given up; answer nothing useful.
        AnswerText (response, "", 500);
        return;
    }

    if (current == Behaviour::slow)
        HoldFor (delay);

    if (current == Behaviour::garbage)
    {
        static const char bytes[] = "\x89\x00\xff\xfe{\"sess\r\n\x80\x81\x07 4.x.\xc3(garbage\x00\x01";
        response.status = 200;
        // The length is given explicitly because the bytes include zeros; minus one drops the
        // terminator of the literal. This comes before the forced status, so garbage goes out with
        // 200 even when a status is forced.
        response.set_content (std::string (bytes, sizeof (bytes) - 1), "application/octet-stream");
        return;
    }

    // Takes precedence over replaced replies and redirects. The script does not run, so an upload
    // refused this way stores nothing.
    if (status != 0)
    {
        AnswerText (response, ErrorPage (status), status);
        return;
    }

    if (replacedReply && ! replacedReply->location.empty())
    {
        response.status = replacedReply->status;
        response.set_header ("Location", replacedReply->location);
        response.set_content (replacedReply->body, "text/html; charset=UTF-8");
    }
    else if (replacedReply)
    {
        response.status = replacedReply->status;
        // A replaced reply goes out as binary data, while the scripts' own words go out as HTML
        // text.
        response.set_content (replacedReply->body, "application/octet-stream");
    }
    else
        script (request, response);

    // Comes last because it reworks the finished response, whether that came from the script or
    // from a replaced reply. A delay of zero selects kTrickleDefaultMs.
    if (current == Behaviour::trickling)
        Trickle (response, delay > 0 ? delay : kTrickleDefaultMs);
}

void CloudStandIn::Trickle (httplib::Response& response, int intervalMs)
{
    // httplib calls the provider after this function has returned, so the body lives in a shared
    // pointer that the lambda holds. The response's own body is cleared so that the provider
    // supplies the content.
    auto body = std::make_shared<std::string> (response.body);
    const auto type = response.get_header_value ("Content-Type");
    response.body.clear();
    response.set_content_provider (body->size(), type.empty() ? "application/octet-stream" : type.c_str(),
                                   [this, body, intervalMs] (size_t offset, size_t, httplib::DataSink& sink)
    {
        {
            std::unique_lock<std::mutex> g (stateLock);
            // Each call waits one interval and sends one byte, and httplib calls again with the
            // next offset until the full size is out: "success" at 100 ms takes about 700 ms. A
            // stop makes it return false, which breaks the transfer off.
            if (stateChanged.wait_for (g, std::chrono::milliseconds (intervalMs), [this] { return stopping; }))
                return false;
        }
        return sink.write (body->data() + offset, 1);
    });
}

void CloudStandIn::Record (const httplib::Request& request)
{
    std::lock_guard<std::mutex> g (stateLock);
    // A long-running stand-in keeps only the latest requests.
    if (requests.size() >= (size_t) kMaxRecordedRequests)
        requests.erase (requests.begin(), requests.begin() + (long) requests.size() / 2);
    requests.push_back ({ request.method, request.path, request.target,
                          { request.params.begin(), request.params.end() }, request.body, PartsOf (request) });
}

bool CloudStandIn::WaitWhileSilent()
{
    std::unique_lock<std::mutex> g (stateLock);
    stateChanged.wait_for (g, std::chrono::milliseconds (kSilentHoldLimitMs),
                           [this] { return stopping || behaviour != Behaviour::silent; });
    // False means a stop. Running into the time limit counts as true, and the caller then answers
    // normally.
    return ! stopping;
}

void CloudStandIn::HoldFor (int delay)
{
    std::unique_lock<std::mutex> g (stateLock);
    // Waits on the condition rather than sleeping, so a stop cuts the delay short. Other
    // notifications leave stopping false and the wait goes on to its original end.
    stateChanged.wait_for (g, std::chrono::milliseconds (delay), [this] { return stopping; });
}

void CloudStandIn::AnswerRoot (const httplib::Request&, httplib::Response& response)
{
    AnswerText (response, kServerGreeting);
}

void CloudStandIn::AnswerPing (const httplib::Request&, httplib::Response& response)
{
    AnswerText (response, "success");
}

void CloudStandIn::AnswerNewestVersion (const httplib::Request&, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    AnswerText (response, newestVersion);
}

void CloudStandIn::AnswerInsertUser (const httplib::Request& request, httplib::Response& response)
{
    const auto name = request.get_param_value ("user_name");
    if (name.empty())
    {
        AnswerText (response, "error");
        return;
    }

    std::lock_guard<std::mutex> g (stateLock);
    auto known = unloggedUsers.find (name);
    if (known == unloggedUsers.end())
        known = unloggedUsers.emplace (name, std::to_string (nextUnloggedUserId++)).first;
    AnswerText (response, known->second);
}

void CloudStandIn::AnswerCheckMicFile (const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    // This script calls the serial "mic_serial", while the download calls it "mic_sn"; both look
    // in the same table.
    const bool exists = micFiles.count (request.get_param_value ("mic_serial")) > 0;
    AnswerText (response, exists ? "MicFileExists" : "MicFileNotFound");
}

void CloudStandIn::AnswerMicDownload (const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    auto file = micFiles.find (request.get_param_value ("mic_sn"));
    if (file == micFiles.end())
    {
        AnswerText (response, ErrorPage (404), 404);
        return;
    }
    response.status = 200;
    response.set_content (file->second, "text/plain");
}

void CloudStandIn::AnswerUserLoginInfo (const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    auto user = users.find (request.get_param_value ("login_id"));
    if (user == users.end())
    {
        AnswerText (response, "UserDoesNotExist");
        return;
    }
    const auto& u = user->second;
    // The client gets five lines told apart by position alone, so empty fields are still sent as
    // empty lines.
    AnswerText (response, u.userId + "\r\n" + u.screenName + "\r\n" + u.email + "\r\n" + u.line4 + "\r\n" + u.line5);
}

void CloudStandIn::AnswerSetupOpen (const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    const auto userId = request.get_param_value ("user_id");
    const auto loginId = request.get_param_value ("login_id");

    bool known = false;
    for (auto& entry : users)
        known = known || (entry.first == loginId && entry.second.userId == userId);

    // Uses find, so asking for an unknown user does not create an empty list. A wrong account and
    // an account without setups get the same word.
    auto list = setups.find (userId);
    if (! known || list == setups.end() || list->second.empty())
    {
        AnswerText (response, "NoSetupFound");
        return;
    }

    std::string names;
    for (auto& stored : list->second)
        names += (names.empty() ? "" : "***") + stored.listed;
    AnswerText (response, names);
}

// The caller must hold stateLock, which is not taken here because locking it twice on one thread
// would deadlock. Both ids must belong to the same user; a valid login id with another user's id
// is refused.
bool CloudStandIn::IsKnownAccount (const httplib::Request& request) const
{
    const auto userId = request.get_param_value ("user_id");
    const auto loginId = request.get_param_value ("login_id");
    for (auto& entry : users)
        if (entry.first == loginId && entry.second.userId == userId)
            return true;
    return false;
}

void CloudStandIn::AnswerLogin (const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    const auto email = request.get_param_value ("emailAddress");
    auto account = communityAccounts.find (email);
    if (account == communityAccounts.end() || account->second.password != request.get_param_value ("password"))
    {
        // A failed login is told by the empty session id and the null user, not by the status.
        response.status = 200;
        response.set_content ("{\"sessionId\":\"\",\"user\":null}", "application/json");
        return;
    }
    auto user = users.find (account->second.loginId);
    // An account whose login id has no user entry can still log in; its screen name is then empty.
    const std::string screenName = user != users.end() ? user->second.screenName : "";
    response.status = 200;
    response.set_content ("{\"sessionId\":\"s-" + account->second.loginId + "\",\"user\":{\"loginId\":\""
                              + account->second.loginId + "\",\"emailAddress\":\"" + email + "\",\"screenName\":\""
                              + screenName + "\"}}",
                          "application/json");
}

void CloudStandIn::AnswerCheckUserSpace (const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    if (! IsKnownAccount (request))
    {
        AnswerText (response, "error");
        return;
    }
    // The subscript creates an empty list for a user without setups, so a new account reads as
    // "NotFull".
    const auto& list = setups[request.get_param_value ("user_id")];
    AnswerText (response, list.size() >= (size_t) kSetupSlots ? "Full" : "NotFull");
}

void CloudStandIn::AnswerSetupUpload (const httplib::Request& request, httplib::Response& response)
{
    const auto parts = PartsOf (request);
    // The service reads its fields in this order and the archive last.
    const std::vector<std::string> expected { "user_id", "login_id", "setup_name", "file" };
    std::vector<std::string> names;
    for (auto& p : parts)
        names.push_back (p.name);
    // The names are compared first: equal lists prove there are four parts, and only then may
    // parts[2] and parts[3] be read. Keep that order in the condition.
    if (names != expected || parts[3].fileName != "setup.zip" || parts[3].contentType != "application/zip"
        || parts[2].content.empty())
    {
        AnswerText (response, "UploadFailed");
        return;
    }

    std::lock_guard<std::mutex> g (stateLock);
    bool known = false;
    for (auto& entry : users)
        known = known || (entry.first == parts[1].content && entry.second.userId == parts[0].content);
    if (! known)
    {
        AnswerText (response, "error");
        return;
    }
    auto& list = setups[parts[0].content];
    // Looked up before the slots are counted, so an existing setup can be overwritten even when
    // the list is full.
    for (auto& stored : list)
        if (stored.name == parts[2].content)
        {
            stored.archive = parts[3].content;
            AnswerText (response, "FileUploaded");
            return;
        }
    if (list.size() >= (size_t) kSetupSlots)
    {
        AnswerText (response, "Full");
        return;
    }
    list.push_back ({ parts[2].content, parts[3].content, parts[2].content + ".kjv" });
    AnswerText (response, "FileUploaded");
}

void CloudStandIn::AnswerSetupDownload (const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    if (IsKnownAccount (request))
        for (auto& stored : setups[request.get_param_value ("user_id")])
            if (stored.name == request.get_param_value ("setup_name") && ! stored.archive.empty())
            {
                response.status = 200;
                response.set_content (stored.archive, "application/zip");
                return;
            }
    AnswerText (response, ErrorPage (404), 404);
}

void CloudStandIn::AnswerDeleteSetup (const httplib::Request& request, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    if (! IsKnownAccount (request))
    {
        AnswerText (response, "error");
        return;
    }
    auto& list = setups[request.get_param_value ("user_id")];
    const auto name = request.get_param_value ("setup_name");
    for (auto s = list.begin(); s != list.end(); ++s)
        if (s->name == name)
        {
            // The erase invalidates the iterator, so the loop must be left right after it. With
            // two setups of the same name only the first goes.
            list.erase (s);
            AnswerText (response, "SetupDeleted");
            return;
        }
    AnswerText (response, "SetupNotFound");
}

void CloudStandIn::AnswerAttachmentUpload (const httplib::Request& request, httplib::Response& response)
{
    const auto parts = PartsOf (request);
    std::vector<std::string> names;
    for (auto& p : parts)
        names.push_back (p.name);

    // The third part says what is attached and thereby which parts must follow. For
    // "AttachSetupAndImage" these are image_extension, setupfile and imagefile, in that order; the
    // three checks below are arranged to build it.
    const std::string mode = parts.size() > 2 && parts[2].name == "attachment" ? parts[2].content : "";
    std::vector<std::string> expected { "user_id", "login_id", "attachment" };
    if (mode == "AttachImage" || mode == "AttachSetupAndImage")
        expected.push_back ("image_extension");
    if (mode == "AttachSetup" || mode == "AttachSetupAndImage")
        expected.push_back ("setupfile");
    if (mode == "AttachImage" || mode == "AttachSetupAndImage")
        expected.push_back ("imagefile");

    bool filesOk = true;
    for (auto& p : parts)
    {
        if (p.name == "setupfile")
            filesOk = filesOk && p.fileName == "setup.zip" && p.contentType == "application/zip";
        if (p.name == "imagefile")
            filesOk = filesOk && ! p.fileName.empty()
                      && (p.contentType == "image/png" || p.contentType == "image/jpeg");
    }
    if (mode.empty() || names != expected || ! filesOk)
    {
        AnswerText (response, "UploadFailed");
        return;
    }

    std::lock_guard<std::mutex> g (stateLock);
    pendingAttachments.clear();
    for (auto& p : parts)
        if (! p.fileName.empty())
            pendingAttachments.push_back (p);
    AnswerText (response, "FileUploaded");
}

void CloudStandIn::AnswerSendRequest (const httplib::Request& request, httplib::Response& response)
{
    // A form body keeps its fields in the order sent.
    SupportRequest received;
    // Split by hand from the raw body, because the parsed parameters are sorted by name and the
    // order is checked below.
    std::string body = request.body;
    size_t pos = 0;
    // "a=1&b=2" gives two pairs and then pos is 8, past the size of 7. A trailing "&" adds a pair
    // with an empty name, which the order check refuses. The second condition keeps an empty body
    // from adding such a pair.
    while (pos <= body.size() && ! body.empty())
    {
        auto end = body.find ('&', pos);
        if (end == std::string::npos)
            end = body.size();
        const auto pair = body.substr (pos, end - pos);
        const auto eq = pair.find ('=');
        // The true makes "+" decode to a space, as forms send it. A pair without "=" becomes a
        // name with an empty value.
        received.fields.emplace_back (httplib::detail::decode_url (pair.substr (0, eq), true),
                                      eq == std::string::npos ? std::string() : httplib::detail::decode_url (pair.substr (eq + 1), true));
        pos = end + 1;
    }

    const std::vector<std::string> expected { "user_id", "login_id", "setup_kjv", "email_address", "message",
                                              "attachment", "tqx_version", "cloud_version", "user_location",
                                              "trimora_method", "user_os", "devices_info" };
    std::vector<std::string> names;
    for (auto& f : received.fields)
        names.push_back (f.first);
    auto withImage = expected;
    withImage.push_back ("image_with_extension");
    // All twelve fields must be there in exactly this order; the image name is the one optional
    // field and has to come last. A refused request leaves the pending attachments for the next
    // try.
    if (names != expected && names != withImage)
    {
        AnswerText (response, "RequestRejected");
        return;
    }

    std::lock_guard<std::mutex> g (stateLock);
    received.attachments = pendingAttachments;
    // Cleared so that a later request without an upload of its own does not carry these files
    // again.
    pendingAttachments.clear();
    supportRequests.push_back (std::move (received));
    AnswerText (response, "MessageSent");
}

void CloudStandIn::AnswerLocation (const httplib::Request&, httplib::Response& response)
{
    std::lock_guard<std::mutex> g (stateLock);
    response.status = 200;
    response.set_content ("{\"status\":\"success\",\"country\":\"" + country + "\",\"city\":\"" + city
                              + "\",\"query\":\"127.0.0.1\"}",
                          "application/json");
}
