#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
struct Request;
struct Response;
}

// A loopback stand-in for the Kestrov cloud service: a small HTTP server bound
// to 127.0.0.1 only that answers the scripts the program calls at start-up and
// for its account (user look-up, registration of a user who is not logged in,
// ping, newest version, microphone file check and download, setup list, the
// server check at the root) with the service's own reply words.
//
// Faults are named after what they simulate, so a test reads like the incident:
// a slow cloud (every reply held back), a silent one (accepts the connection,
// never answers), one that trickles its replies byte by byte, one that
// refuses connections, one that answers garbage, or one whose every reply
// carries an HTTP error status.
class CloudStandIn
{
public:
    enum class Behaviour
    {
        answering,  // every script answers at once
        slow,       // every reply is held back for the set delay
        silent,     // connections are accepted, requests read, never answered
        refusing,   // nobody listens on the port: connections are refused
        garbage,    // every request gets status 200 and bytes that are no reply word
        trickling   // the reply's header at once, then its body one byte per set delay
                    // (kTrickleDefaultMs without one)
    };

    struct User
    {
        std::string userId, screenName, email, line4, line5;
    };

    struct ReceivedRequest
    {
        std::string method;
        std::string path;     // without the query
        std::string target;   // path and query exactly as they arrived, still encoded
        std::multimap<std::string, std::string> parameters;   // decoded, from query or form body
        std::string body;
        // A multipart body's parts in the order they arrived: field name, file
        // name (empty for a text field), content type and content.
        struct Part
        {
            std::string name, fileName, contentType, content;
        };
        std::vector<Part> parts;
    };

    // One support request as the support service received it: its form fields
    // in order, and the attachments uploaded before it.
    struct SupportRequest
    {
        std::vector<std::pair<std::string, std::string>> fields;
        std::vector<ReceivedRequest::Part> attachments;
    };

    static constexpr const char* kHost = "127.0.0.1";
    static constexpr const char* kServicesPath = "/KestrovCloud/CloudServices/1.2/";
    static constexpr const char* kServerGreeting = "Kestrov Cloud Server";
    static constexpr int kFirstUnloggedUserId = 5001;
    // A silent request is let go after this long at the latest, so a forgotten
    // silent stand-in cannot hold a worker of the server for ever.
    static constexpr int kSilentHoldLimitMs = 60000;
    static constexpr int kStartWaitLimitMs = 5000;
    static constexpr int kTrickleDefaultMs = 1000;
    static constexpr int kMaxRecordedRequests = 10000;
    // The service keeps this many setups per account.
    static constexpr int kSetupSlots = 3;

    CloudStandIn();
    ~CloudStandIn();

    // Starts listening on the port (0: a free port chosen by the system).
    bool Start (int port = 0);
    void Stop();
    bool IsListening() const;
    int GetPort() const;
    std::string GetBaseUrl() const;   // "http://127.0.0.1:<port>/"

    void SetBehaviour (Behaviour behaviour, int delayMs = 0);
    Behaviour GetBehaviour() const;
    // A status other than 0 makes every script answer with that status and a
    // short error page ("503 Service Unavailable"); 0 restores the scripts' own.
    void SetForcedStatus (int status);

    void AddUser (const std::string& loginId, const User& user);
    void SetNewestVersion (const std::string& version);
    void AddMicFile (const std::string& serial, const std::string& content);
    // An entry of the account's setup list, listed exactly as given and
    // without an archive (its download answers a 404 page).
    void AddSetup (const std::string& userId, const std::string& listedName);
    // A stored setup as the service keeps an upload: its name without ".kjv",
    // listed as "<name>.kjv", and the archive the download answers (none: a
    // 404 page).
    void AddStoredSetup (const std::string& userId, const std::string& setupName, const std::string& archive = {});
    // The account's stored setups (names without ".kjv") in list order.
    std::vector<std::string> GetSetupNames (const std::string& userId) const;
    std::string GetSetupArchive (const std::string& userId, const std::string& setupName) const;
    // The community account behind a login id: e-mail address and password.
    void AddCommunityAccount (const std::string& email, const std::string& password, const std::string& loginId);
    // The location the geolocation script ("/json/") reports.
    void SetLocation (const std::string& country, const std::string& city);
    std::vector<SupportRequest> GetSupportRequests() const;

    // Makes one script answer the given body and status instead of its own
    // reply, e.g. "success\n" for "ping.php"; "/" names the root.
    void SetScriptReply (const std::string& script, const std::string& body, int status = 200);
    // Makes one script answer with a redirect (status 301, 302, 303, 307 or
    // 308) to the given address, with a short page of its own, as a server
    // taken over or misconfigured would. Cleared with the script replies.
    void SetScriptRedirect (const std::string& script, const std::string& location, int status = 307);
    // Makes one script accept its request and never answer (until cleared).
    void SetScriptSilent (const std::string& script, bool silent = true);
    // Makes one script slow (its reply held back for delayMs) or trickling
    // (one byte per delayMs) while the others answer as the behaviour says;
    // silent is SetScriptSilent. Cleared with the script replies.
    void SetScriptBehaviour (const std::string& script, Behaviour behaviour, int delayMs);
    // Holds one script's requests (received and recorded, no answer yet)
    // until released, then answers them as the script does: a service slow
    // to hear, that does hear in the end. Cleared with the script replies.
    void HoldScript (const std::string& script, bool held = true);
    // Back to every script's own reply.
    void ClearScriptReplies();

    // Called on the server's thread with each request's script name before
    // its reply goes out (none: replies go at once). A test holds a reply
    // there until its window has shown what the step says, so a status is
    // seen however loaded the machine is. Set before the requests come.
    void SetReplyGate (std::function<void (const std::string& path)> gate);

    std::vector<ReceivedRequest> GetRequests() const;
    // The requests whose path ends in the script name.
    std::vector<ReceivedRequest> GetRequests (const std::string& script) const;
    // The script names of the requests received, in order ("micDownload.php").
    std::vector<std::string> GetScripts() const;
    void ClearRequests();

    // A microphone correction file as the service delivers it: ten header
    // lines, then one line per frequency with the sensitivity correction in
    // the fifth column at 1 kHz and above.
    static std::string MakeMicFile (const std::string& serial, double correctionDb);

    // The demo account and microphones the stand-in program starts with.
    void AddDemoContent();

    // A script answered outside the stand-in (its calibration service), at
    // a path below the services path ("CloudTrimora/qserverstatus.php").
    // Recording, behaviours, forced statuses and script faults apply to it
    // as to every script. Added before Start.
    struct ScriptAnswer
    {
        int status = 200;
        std::string body;
        std::string contentType = "text/html; charset=UTF-8";
    };
    using Script = std::function<ScriptAnswer (const ReceivedRequest&)>;
    void AddScript (const std::string& relativePath, bool post, Script script);

private:
    void RegisterScripts (httplib::Server& server);
    void Serve (const httplib::Request& request, httplib::Response& response,
                const std::function<void (const httplib::Request&, httplib::Response&)>& script);
    bool StartServer (int port);
    void StopServer();
    void Record (const httplib::Request& request);
    bool WaitWhileSilent();
    void HoldFor (int delayMs);
    // The response's body sent one byte per interval.
    void Trickle (httplib::Response& response, int intervalMs);

    void AnswerRoot (const httplib::Request&, httplib::Response&);
    void AnswerPing (const httplib::Request&, httplib::Response&);
    void AnswerNewestVersion (const httplib::Request&, httplib::Response&);
    void AnswerInsertUser (const httplib::Request&, httplib::Response&);
    void AnswerCheckMicFile (const httplib::Request&, httplib::Response&);
    void AnswerMicDownload (const httplib::Request&, httplib::Response&);
    void AnswerUserLoginInfo (const httplib::Request&, httplib::Response&);
    void AnswerSetupOpen (const httplib::Request&, httplib::Response&);
    void AnswerLogin (const httplib::Request&, httplib::Response&);
    void AnswerCheckUserSpace (const httplib::Request&, httplib::Response&);
    void AnswerSetupUpload (const httplib::Request&, httplib::Response&);
    void AnswerSetupDownload (const httplib::Request&, httplib::Response&);
    void AnswerDeleteSetup (const httplib::Request&, httplib::Response&);
    void AnswerAttachmentUpload (const httplib::Request&, httplib::Response&);
    void AnswerSendRequest (const httplib::Request&, httplib::Response&);
    void AnswerLocation (const httplib::Request&, httplib::Response&);
    // The account the request's user_id and login_id name; stateLock held.
    bool IsKnownAccount (const httplib::Request& request) const;

    mutable std::mutex serverLock;   // start and stop of the listener
    std::unique_ptr<httplib::Server> server;
    std::thread listenThread;
    int port = 0;

    mutable std::mutex stateLock;    // everything below
    std::condition_variable stateChanged;
    Behaviour behaviour = Behaviour::answering;
    int delayMs = 0;
    int forcedStatus = 0;
    bool stopping = false;
    std::map<std::string, User> users;
    std::map<std::string, std::string> unloggedUsers;   // user name -> user id
    int nextUnloggedUserId = kFirstUnloggedUserId;
    std::string newestVersion = "4.1.0";
    std::map<std::string, std::string> micFiles;
    struct StoredSetup
    {
        std::string name, archive, listed;
    };
    struct CommunityAccount
    {
        std::string password, loginId;
    };
    struct ScriptFault
    {
        std::string body;
        int status = 200;
        bool silent = false;
        std::string location;   // a redirect's target; empty for none
    };
    std::map<std::string, std::vector<StoredSetup>> setups;
    std::map<std::string, CommunityAccount> communityAccounts;   // by e-mail address
    std::string country = "Finland", city = "Espoo";
    std::vector<ReceivedRequest::Part> pendingAttachments;
    std::vector<SupportRequest> supportRequests;
    std::map<std::string, ScriptFault> scriptReplies;
    std::map<std::string, std::pair<Behaviour, int>> scriptBehaviours;
    std::set<std::string> heldScripts;
    std::function<void (const std::string&)> replyGate;
    std::vector<ReceivedRequest> requests;
    struct AddedScript
    {
        std::string relativePath;
        bool post;
        Script script;
    };
    std::vector<AddedScript> addedScripts;
};
