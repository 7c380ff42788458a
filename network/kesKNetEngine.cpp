#include "kesKNetEngine.h"

#include "KNetFrame.h"

kesKNetEngine::kesKNetEngine (std::unique_ptr<HidApi> hid, Clock& clockToUse)
    : clock (clockToUse),
      link (std::make_unique<UsbAdapterLink> (std::move (hid)))
{
}

kesKNetEngine::~kesKNetEngine()
{
    std::lock_guard<std::mutex> lock (busLock);
    if (link != nullptr)
    {
        link->Close();
        link.reset();
    }
}

void kesKNetEngine::Transact (KNetMessage& message)
{
    std::lock_guard<std::mutex> lock (busLock);

    auto& request = message.request;
    if (! message.requestFramed)
    {
        if (! KNetFrame::FrameRequest (request))
        {
            juce::Logger::writeToLog (juce::String::formatted ("\tKNet request %02X %02X of %d bytes does not fit a frame: not sent",
                                                               request.data[0], request.data[1], request.length));
            message.response.Clear();
            return;
        }
        message.requestFramed = true;
    }

    if (link == nullptr || ! link->IsOpen())
        return;

    link->Transact (message);

    if (KNetFrame::ExpectsReply (request.data[0], request.data[1]))
        KNetFrame::UnescapeReply (message.response);
}
