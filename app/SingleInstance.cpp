#include "SingleInstance.h"

// One connection from a later start. Its callbacks run on the connection's
// own thread, so the later start hears back at once even while the message
// thread is busy starting up.
class SingleInstance::Connection final : public juce::InterprocessConnection
{
public:
    Connection (SingleInstance& o)
        : juce::InterprocessConnection (false, kMagic), owner (o), notice (o.notice)
    {
    }

    ~Connection() override { disconnect(); }

    void connectionMade() override {}

    void connectionLost() override
    {
        auto n = notice;
        auto* self = this;
        auto* ownerPtr = &owner;
        juce::MessageManager::callAsync ([n, self, ownerPtr]
        {
            if (n->alive)
                ownerPtr->Forget (self);
        });
    }

    void messageReceived (const juce::MemoryBlock& message) override
    {
        if (message.toString() != kResumeMessage)
            return;
        sendMessage (juce::MemoryBlock (kAcknowledgement, std::strlen (kAcknowledgement)));
        auto n = notice;
        juce::MessageManager::callAsync ([n]
        {
            if (n->alive && n->onAnotherStart != nullptr)
                n->onAnotherStart();
        });
    }

private:
    SingleInstance& owner;
    std::shared_ptr<Notice> notice;
};

juce::String SingleInstance::LockName (const juce::String& applicationName, const juce::File& settingsFolder)
{
    return applicationName + "_" + juce::String::toHexString (settingsFolder.getFullPathName().hashCode64());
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

    auto candidate = std::make_unique<juce::InterProcessLock> (LockName (applicationName, settingsFolder));
    if (! candidate->enter (0))
        return;
    lock = std::move (candidate);

    if (! beginWaitingForSocket (0, kHost))
        return;
    port = getBoundPort();

    // The port is noted beside the settings; written whole, so a later start
    // never reads half a number.
    settingsFolder.createDirectory();
    juce::TemporaryFile temp (portFile);
    if (! temp.getFile().replaceWithText (juce::String (port)) || ! temp.overwriteTargetFileWithTemporary())
        juce::Logger::writeToLog ("Could not write " + portFile.getFullPathName());
}

SingleInstance::~SingleInstance()
{
    notice->alive = false;
    stop();
    {
        const juce::ScopedLock g (connectionsLock);
        connections.clear();
    }
    if (lock != nullptr && portFile.loadFileAsString().trim() == juce::String (port))
        portFile.deleteFile();
}

juce::InterprocessConnection* SingleInstance::createConnectionObject()
{
    auto* connection = new Connection (*this);
    const juce::ScopedLock g (connectionsLock);
    connections.add (connection);
    return connection;
}

void SingleInstance::Forget (Connection* connection)
{
    const juce::ScopedLock g (connectionsLock);
    connections.removeObject (connection);
}

namespace
{
// The later start's side: sends the message and waits for the answer.
class Notifier final : public juce::InterprocessConnection
{
public:
    Notifier() : juce::InterprocessConnection (false, SingleInstance::kMagic) {}
    ~Notifier() override { disconnect(); }

    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock& message) override
    {
        if (message.toString() == SingleInstance::kAcknowledgement)
            confirmed.signal();
    }

    juce::WaitableEvent confirmed;
};
}

bool SingleInstance::NotifyRunningInstance (const juce::String& applicationName, const juce::File& settingsFolder,
                                            int timeoutMs)
{
    const auto portFile = PortFile (applicationName, settingsFolder);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    auto remaining = [deadline] { return (int) (deadline - juce::Time::getMillisecondCounter()); };

    // The running program may still be starting: its port is not noted yet,
    // or it is not listening yet.
    while (remaining() > 0)
    {
        const int runningPort = portFile.loadFileAsString().trim().getIntValue();
        if (runningPort > 0)
        {
            Notifier notifier;
            if (notifier.connectToSocket (kHost, runningPort, juce::jmin (1000, remaining())))
            {
                const juce::String text (kResumeMessage);
                if (notifier.sendMessage (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()))
                    && notifier.confirmed.wait (juce::jmax (1, remaining())))
                    return true;
            }
        }
        juce::Thread::sleep (kRetryPauseMs);
    }
    return false;
}
