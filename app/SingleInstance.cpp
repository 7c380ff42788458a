#include "SingleInstance.h"

#include "controller/setupfiles/SafeFileWriter.h"
#include "shell/SingleInstanceMessage.h"

#include <algorithm>
#include <vector>

#if JUCE_WINDOWS
 #include <winsock2.h>
 #define TQX_POLL WSAPoll
 using pollfd = WSAPOLLFD;
#else
 #include <poll.h>
 #define TQX_POLL ::poll
#endif

namespace
{
    constexpr int kAcceptPollMs = 100;
    constexpr int kMaxPendingConnections = 16;

    int RemainingMs (juce::uint32 deadline)
    {
        return (int) (deadline - juce::Time::getMillisecondCounter());
    }

    // Reads one message from the socket until the deadline: complete with its
    // text, or refused (a stranger, a time-out, a closed connection).
    SingleInstanceMessage::State ReadMessage (juce::StreamingSocket& socket, juce::uint32 deadline, juce::String& text)
    {
        using SingleInstanceMessage::State;
        juce::MemoryBlock received;
        char buffer[SingleInstanceMessage::kHeaderBytes + SingleInstanceMessage::kMaxTextBytes];
        for (;;)
        {
            const int remaining = RemainingMs (deadline);
            if (remaining <= 0 || socket.waitUntilReady (true, remaining) != 1)
                return State::refused;
            // Never more than a whole frame could hold.
            const int room = (int) sizeof (buffer) - (int) received.getSize();
            const int got = room > 0 ? socket.read (buffer, room, false) : 0;
            if (got <= 0)
                return State::refused;
            received.append (buffer, (size_t) got);
            const auto state = SingleInstanceMessage::Read (received.getData(), received.getSize(), text);
            if (state != State::incomplete)
                return state;
        }
    }
}

// The one thread that serves the port: it accepts connections and reads
// from all of them as bytes arrive (poll), closing each as soon as it has
// delivered its message, sent something else, closed, or run out of time.
class SingleInstance::Listener final : public juce::Thread
{
public:
    explicit Listener (std::shared_ptr<Notice> n) : juce::Thread ("Single instance"), notice (std::move (n)) {}

    ~Listener() override
    {
        // The loop looks at the exit flag every poll; it is waited for,
        // never killed (a killed thread could leave the socket half used).
        signalThreadShouldExit();
        if (! waitForThreadToExit (10 * kAcceptPollMs))
        {
            juce::Logger::writeToLog ("The single-instance listener is slow to end; waiting for it");
            waitForThreadToExit (-1);
        }
        pending.clear();
        socket.close();
    }

    bool Listen()
    {
        return socket.createListener (0, kHost);
    }

    int GetPort() const { return socket.getBoundPort(); }

    void run() override
    {
        std::vector<pollfd> watched;
        while (! threadShouldExit())
        {
            watched.clear();
            watched.push_back ({ socket.getRawSocketHandle(), POLLIN, 0 });
            auto wait = kAcceptPollMs;
            const auto now = juce::Time::getMillisecondCounter();
            for (auto& p : pending)
            {
                watched.push_back ({ p.socket->getRawSocketHandle(), POLLIN, 0 });
                wait = juce::jmin (wait, juce::jmax (0, (int) (p.deadline - now)));
            }

            if (TQX_POLL (watched.data(), (decltype (watched.size())) watched.size(), wait) < 0)
            {
                juce::Thread::sleep (kAcceptPollMs);
                continue;
            }

            // Connections first, by their place in the poll list; new ones after.
            for (size_t i = pending.size(); i-- > 0;)
            {
                const auto events = watched[i + 1].revents;
                if (events != 0 && ! Receive (pending[i]))
                    pending.erase (pending.begin() + (std::ptrdiff_t) i);
            }
            const auto later = juce::Time::getMillisecondCounter();
            pending.erase (std::remove_if (pending.begin(), pending.end(),
                                           [later] (const Pending& p) { return (int) (p.deadline - later) <= 0; }),
                           pending.end());

            if ((watched[0].revents & POLLIN) != 0)
                Accept();
        }
    }

private:
    struct Pending
    {
        std::unique_ptr<juce::StreamingSocket> socket;
        juce::MemoryBlock received;
        juce::uint32 deadline = 0;
    };

    void Accept()
    {
        std::unique_ptr<juce::StreamingSocket> connection (socket.waitForNextConnection());
        if (connection == nullptr)
            return;
        // A crowd of idle connections cannot keep a real second start out:
        // the oldest gives way.
        if ((int) pending.size() >= kMaxPendingConnections)
            pending.erase (pending.begin());
        pending.push_back ({ std::move (connection), {}, juce::Time::getMillisecondCounter() + (juce::uint32) kReadTimeoutMs });
    }

    // False when the connection is done with.
    bool Receive (Pending& p)
    {
        char buffer[SingleInstanceMessage::kHeaderBytes + SingleInstanceMessage::kMaxTextBytes];
        // Never more than a whole frame could hold.
        const int room = (int) sizeof (buffer) - (int) p.received.getSize();
        const int got = room > 0 ? p.socket->read (buffer, room, false) : 0;
        if (got <= 0)
            return false;
        p.received.append (buffer, (size_t) got);

        juce::String text;
        const auto state = SingleInstanceMessage::Read (p.received.getData(), p.received.getSize(), text);
        if (state == SingleInstanceMessage::State::incomplete)
            return true;
        if (state == SingleInstanceMessage::State::complete && text == SingleInstanceMessage::kResume)
            Answer (*p.socket);
        return false;
    }

    void Answer (juce::StreamingSocket& connection)
    {
        const auto reply = SingleInstanceMessage::Frame (SingleInstanceMessage::kAcknowledgement);
        connection.write (reply.getData(), (int) reply.getSize());
        auto n = notice;
        juce::MessageManager::callAsync ([n]
        {
            if (n->alive && n->onAnotherStart != nullptr)
                n->onAnotherStart();
        });
    }

    std::shared_ptr<Notice> notice;
    juce::StreamingSocket socket;
    std::vector<Pending> pending;
};

juce::File SingleInstance::LockFile (const juce::String& applicationName, const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile ("." + applicationName + ".lock");
}

juce::File SingleInstance::PortFile (const juce::String& applicationName, const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile ("." + applicationName + ".instance");
}

SingleInstance::SingleInstance (const juce::String& applicationName, const juce::File& settingsFolder,
                                std::function<void()> onAnotherStart)
    : portFile (PortFile (applicationName, settingsFolder)),
      notice (std::make_shared<Notice>())
{
    notice->onAnotherStart = std::move (onAnotherStart);

    lock = std::make_unique<ProfileLock> (LockFile (applicationName, settingsFolder));
    if (! lock->IsTaken())
        return;

    auto candidateListener = std::make_unique<Listener> (notice);
    if (! candidateListener->Listen())
        return;
    listener = std::move (candidateListener);
    port = listener->GetPort();
    listener->startThread();

    // The port is noted beside the settings; written whole, so a later start
    // never reads half a number.
    settingsFolder.createDirectory();
    const juce::String text (port);
    const auto written = SafeFileWriter::Write (portFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (written.failed())
        juce::Logger::writeToLog ("Could not write " + portFile.getFullPathName() + ": " + written.getErrorMessage());
}

SingleInstance::~SingleInstance()
{
    notice->alive = false;
    listener.reset();
    if (IsFirst() && port != 0 && portFile.loadFileAsString().trim() == juce::String (port))
        portFile.deleteFile();
    lock.reset();
}

bool SingleInstance::NotifyRunningInstance (const juce::String& applicationName, const juce::File& settingsFolder,
                                            int timeoutMs)
{
    const auto portFile = PortFile (applicationName, settingsFolder);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    // The running program may still be starting: its port is not noted yet,
    // or it is not listening yet.
    while (RemainingMs (deadline) > 0)
    {
        const int runningPort = portFile.loadFileAsString().trim().getIntValue();
        if (runningPort > 0)
        {
            juce::StreamingSocket socket;
            if (socket.connect (kHost, runningPort, juce::jmin (1000, RemainingMs (deadline))))
            {
                const auto message = SingleInstanceMessage::Frame (SingleInstanceMessage::kResume);
                juce::String answer;
                // The running program serves one connection at a time: the
                // answer may take a little while behind another one.
                const auto answerBy = juce::Time::getMillisecondCounter()
                                      + (juce::uint32) juce::jmax (1, juce::jmin (RemainingMs (deadline), 4 * kReadTimeoutMs));
                if (socket.write (message.getData(), (int) message.getSize()) == (int) message.getSize()
                    && ReadMessage (socket, answerBy, answer) == SingleInstanceMessage::State::complete
                    && answer == SingleInstanceMessage::kAcknowledgement)
                    return true;
            }
        }
        juce::Thread::sleep (kRetryPauseMs);
    }
    return false;
}
