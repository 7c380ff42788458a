#pragma once

// The skeleton of a request of the window, for the files that post one.
#include "MainController.h"

#include <utility>

template <typename Work, typename... Values>
bool MainController::PostRequest (UserActionQueue::Kind kind, std::function<void (Values...)> onDone, Work work,
                                  typename RequestReply<Values...>::Told notDone, int target)
{
    auto reply = RequestReply<Values...>::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.Post (kind, [reply, work = std::move (work)] (const UserActionQueue::StopAsked& stopAsked)
    {
        reply->TellAll (work (stopAsked));
    }, target, [reply, notDone] { reply->TellAll (notDone); });
    if (! posted)
        reply->TellAll (notDone);
    return posted;
}
