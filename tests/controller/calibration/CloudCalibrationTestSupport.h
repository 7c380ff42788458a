/*
 * Gives each test its own local server, calibration service and temporary folder, and builds
 * session clients aimed at them. SetUp fills the folder through WriteRoom, which calls SweepWav
 * once per speaker, and Session() then builds a client from what Environment() returns. Without a
 * transport argument the client has only the server's addresses to work with; ScriptedTransport
 * replies from a map instead. The environment's callbacks read and write fixture members, so a
 * test steers a session and sees its effects there, while Recorder gathers status and progress
 * under a lock. A session must not outlive its fixture.
 */
#pragma once

// A calibration service on the cloud stand-in, a DSP folder holding the
// measurements of a small room, and a session client aimed at both, with a
// queue pause that does not sleep.

#include "controller/cloud/CloudAddresses.h"
#include "controller/calibration/CloudCalibrationSession.h"
#include "controller/core/ControllerUi.h"
#include "sim/SimulatedTestSignal.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <mutex>
#include <cmath>
#include <functional>

namespace CloudCalibrationTest
{
// A recording as the program writes the simulated room's: silence, the
// marker, then the capture, in which the simulation's sweep begins after the
// given delay (the program drops the capture's last 128 values).
inline juce::MemoryBlock SweepWav (double delaySeconds, double seconds = 0.6, double gain = 0.3)
{
    constexpr double rate = 48000.0;
    // The marker fills samples 1000 to 1047, two silent samples follow, and the capture starts at
    // 1050.
    constexpr int markerAt = 1000, markerValues = 48, captureAt = markerAt + 50, dropped = 128;
    const int capture = (int) (seconds * rate);
    // A delay of 0.0020 s becomes 96 samples, so that sweep starts at sample 1050 + 96 = 1146.
    const int start = (int) std::lround (delaySeconds * rate);
    const auto sweep = SimulatedTestSignal::Sweep (SimulatedTestSignal::SweepSamples (capture, rate), rate);
    // With the default 0.6 s the capture is 28800 samples, so n is 1050 + 28800 - 128 = 29722. A
    // sweep reaching past n is cut off there.
    const int n = captureAt + capture - dropped;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size counts everything after its own field: 36 remaining header bytes plus two
    // bytes per sample, 59480 for 29722 samples. JUCE's writeInt and writeShort are little-endian,
    // as WAV requires.
    out.writeInt (36 + n * 2);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // Format 1 is uncompressed PCM, and the next value is the channel count. Mono at 16 bits makes
    // the block size 2 and the byte rate twice the sample rate, so these fields must change
    // together.
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * 2);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (n * 2);
    for (int i = 0; i < n; ++i)
    {
        double v = 0.0;
        if (i >= markerAt && i < markerAt + markerValues)
        {
            out.writeShort (0x6FFF);
            continue;
        }
        // Position within the sweep: negative before the delay has passed, beyond its size after
        // the end. Both cases leave v at zero, which also gives the silence before the marker.
        const int at = i - captureAt - start;
        if (at >= 0 && at < (int) sweep.size())
            v = gain * sweep[(size_t) at];
        // The cast to short does not clamp, so gain times the sweep has to stay within -1 to 1.
        out.writeShort ((short) juce::roundToInt (v * 32767.0));
    }
    return out.getMemoryBlock();
}

// The uid also names the speaker's WAV file, so it must be unique within a room or a later
// recording replaces an earlier one.
struct Speaker
{
    const char* uid;
    const char* name;
    const char* type;
    double delaySeconds;
};

inline void WriteRoom (const juce::File& dsp, const std::vector<Speaker>& speakers)
{
    juce::Array<juce::var> list;
    for (auto& s : speakers)
    {
        const auto wav = SweepWav (s.delaySeconds);
        dsp.getChildFile (juce::String (s.uid) + ".wav").replaceWithData (wav.getData(), wav.getSize());
        // The var made from this pointer shares ownership by reference count, so nothing here
        // deletes the object.
        auto* o = new juce::DynamicObject();
        o->setProperty ("uid", s.uid);
        o->setProperty ("name", s.name);
        o->setProperty ("type", s.type);
        list.add (juce::var (o));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("speakers", list);
    dsp.getChildFile ("totrimora.json").replaceWithText (juce::JSON::toString (juce::var (root)));
}

// Answers each script with a fixed body at once, without a server, and keeps
// what was asked: a hundred queue polls take milliseconds.
class ScriptedTransport : public CloudCalibrationTransport
{
public:
    std::map<juce::String, juce::String> answers;   // script name -> body
    struct Asked
    {
        juce::String script;
        // Kept as ordered pairs, so a name sent twice stays visible to a test.
        std::vector<std::pair<juce::String, juce::String>> parameters;
        // Gives the first match. An absent parameter and one sent empty both come back as an empty
        // string.
        juce::String Parameter (const juce::String& name) const
        {
            for (auto& p : parameters)
                if (p.first == name)
                    return p.second;
            return {};
        }
    };

    // Looks up the text after the last slash of the address. The request is recorded before the
    // abort and lookup checks, so Asks() also counts requests that got no answer. Fill the answers
    // map before another thread starts sending, because the lock does not cover changes made from
    // outside.
    CloudReply Send (const CloudRequest& request, CloudAbort& abort) override
    {
        const auto script = request.address.fromLastOccurrenceOf ("/", false, false);
        std::lock_guard<std::mutex> g (lock);
        asked.push_back ({ script, request.parameters });
        CloudReply reply;
        auto it = answers.find (script);
        if (abort.IsAborted() || it == answers.end())
            return reply;
        reply.received = true;
        reply.status = CloudReply::kStatusOk;
        reply.body.append (it->second.toRawUTF8(), it->second.getNumBytesAsUTF8());
        return reply;
    }

    // Returns copies in the order asked, so the caller can inspect them after the lock is
    // released.
    std::vector<Asked> Asks (const juce::String& script) const
    {
        std::lock_guard<std::mutex> g (lock);
        std::vector<Asked> found;
        for (auto& a : asked)
            if (a.script == script)
                found.push_back (a);
        return found;
    }

private:
    mutable std::mutex lock;
    std::vector<Asked> asked;
};

// What a progress window would show: each status once in a row, every
// progress value, and the user's Cancel as a flag.
class Recorder : public ControllerUi::Progress
{
public:
    void SetProgress (double fraction) override
    {
        std::lock_guard<std::mutex> g (lock);
        progress.push_back (fraction);
    }
    void SetStatus (const juce::String& text) override
    {
        std::lock_guard<std::mutex> g (lock);
        // Only neighbouring repeats collapse: A, A, B, A is kept as A, B, A.
        if (statuses.isEmpty() || statuses[statuses.size() - 1] != text)
            statuses.add (text);
        // Runs for repeated texts too, and with the lock held. The callback must not call back
        // into Statuses(), Values() or the setters, since std::mutex is not recursive; setting
        // exit is fine.
        if (onStatus)
            onStatus (text);
    }
    bool ShouldExit() const override { return exit; }

    juce::StringArray Statuses() const
    {
        std::lock_guard<std::mutex> g (lock);
        return statuses;
    }
    std::vector<double> Values() const
    {
        std::lock_guard<std::mutex> g (lock);
        return progress;
    }

    std::atomic<bool> exit { false };
    std::function<void (const juce::String&)> onStatus;

private:
    mutable std::mutex lock;
    juce::StringArray statuses;
    std::vector<double> progress;
};

class Fixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The service exists before the server starts, so no request can arrive ahead of it.
        service = std::make_unique<CloudCalibrationService> (standIn);
        ASSERT_TRUE (standIn.Start());
        WriteRoom (dsp.folder, { { "1001", "Left", "mon", 0.0020 }, { "1002", "Right", "mon", 0.0030 } });
    }

    CloudCalibrationSession::Environment Environment()
    {
        CloudCalibrationSession::Environment e;
        e.serviceUrl = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).cloudTrimoraUrl;
        e.geolocationUrl = juce::String (standIn.GetBaseUrl()) + "json/";
        e.cloudApiVersion = "1.2";
        e.appVersion = "4.1.0";
        e.dspFolder = dsp.folder;
        // Identity, the MAC setting and the adapters are read when the session asks, so a test may
        // change them after creating it. The addresses, time-out scales and ping answer are copied
        // here and must be set beforehand.
        e.identity = [this] { return identity; };
        e.loadUserData = [this] { ++userDataLoads; };
        if (pingAnswer.has_value())
            e.pingCloud = [answer = *pingAnswer] { return answer; };
        e.readMacSetting = [this] { return macSetting; };
        e.writeMacSetting = [this] (const juce::String& m) { macSetting = m; };
        e.macAddresses = [this] { return adapters; };
        e.computerType = "pc";
        e.timeoutScale = timeoutScale;
        e.timeoutScaleOnly = timeoutScaleOnly;
        // Adds up the requested time whether or not it waits: three pauses of 2000 ms give
        // pausedMs 6000. Without realPause it returns at once, with false after an abort.
        e.pause = [this] (int ms, const CloudAbort& a)
        {
            pausedMs += ms;
            ++pauses;
            return realPause ? a.Wait (ms) : ! a.IsAborted();
        };
        return e;
    }

    std::unique_ptr<CloudCalibrationSession> Session (CloudCalibrationKind kind = CloudCalibrationKind::Room(),
                                                      std::shared_ptr<CloudCalibrationTransport> transport = {})
    {
        auto s = std::make_unique<CloudCalibrationSession> (kind, Environment(), std::move (transport));
        s->param1 = "2";
        s->param2 = "1";
        return s;
    }

    // A service whose queue never turns, without a server.
    static std::shared_ptr<ScriptedTransport> QueueThatNeverTurns()
    {
        // The answers never change, so however often the turn is polled the reply stays NotYet.
        // Keeping the returned pointer lets a test edit the answers first and count the polls
        // through Asks() afterwards.
        auto t = std::make_shared<ScriptedTransport>();
        t->answers = { { "qserverstatus.php", "BUSY" }, { "qnumberofrequests.php", "4" },
                       { "DbUpsertMachineAndCloudSession.php", "sessionid:S1" }, { "qgetwaitingnumber.php", "7" },
                       { "qisitmyturn.php", "NotYet" }, { "qplaceinlist.php", "3" } };
        return t;
    }

    juce::File Dsp (const char* name) const { return dsp.folder.getChildFile (name); }
    juce::String ErrorText() const { return Dsp ("error.txt").loadFileAsString(); }

    // The service's record of the one session opened.
    CloudCalibrationService::Session OnlySession() const
    {
        const auto all = service->GetSessions();
        // With no session or with several, this is a default-constructed record, so a failed check
        // on its fields can also mean the count was wrong.
        return all.size() == 1 ? all.front() : CloudCalibrationService::Session();
    }

    CloudStandIn standIn;
    // Declared after standIn so that it is destroyed first, while the server object it was built
    // on still exists.
    std::unique_ptr<CloudCalibrationService> service;
    TempFolder dsp;
    LogCapture log;
    CloudCalibrationSession::Environment::Identity identity { "5001", "engineer", "nonlogged", "" };
    juce::String macSetting;
    juce::StringArray adapters { "00-00-00-00-00-00", "0a-1b-2c-3d-4e-5f" };
    // Real time-outs, far above the work on any machine; a test of a time-out
    // sets a smaller scale itself.
    double timeoutScale = 1.0;
    juce::String timeoutScaleOnly;
    bool realPause = false;
    std::optional<bool> pingAnswer { true };   // none: the session pings the stand-in   // the queue's pause really waits (until aborted)
    int userDataLoads = 0;
    // Atomic, so a test can watch the pauses while a session runs on another thread.
    std::atomic<int> pauses { 0 };
    std::atomic<juce::int64> pausedMs { 0 };
};
}
