#pragma once

#include "SetupView.h"

#include <memory>
#include <mutex>

class SystemSetup;

// Where the bus side publishes its copy of the open setup for the window.
// The window reads the latest copy (Latest) without waiting for anything the
// bus side holds; the bus side makes a new copy after each change, with the
// controller lock held, and a copy equal to the last one is not published
// again.
//
// A change of the whole (a group switch, loudspeakers being bound, a new
// setup being sent) is framed by BeginChange and EndChange: meanwhile the
// copy keeps the settled state from before it and says that a change is
// under way, and the first copy after the last EndChange is the settled
// state after it.
class SetupViewPublisher
{
public:
    SetupViewPublisher();

    // Any thread: the latest copy, never null (an empty one before the
    // first setup).
    std::shared_ptr<const SetupView> Latest() const;

    // Bus side, controller lock held: a copy of the setup (null: none) as
    // it stands, or, while a change is under way, the settled copy saying
    // so. True when the copy published differs from the one before.
    bool Publish (const SystemSetup* setup, int setupId);

    // Bus side. toGroup: the group a switch goes to, 0 for another change.
    // Changes nest; the last EndChange ends them.
    void BeginChange (int toGroup);
    void EndChange();
    bool IsChanging() const;

    SetupViewPublisher (const SetupViewPublisher&) = delete;
    SetupViewPublisher& operator= (const SetupViewPublisher&) = delete;

private:
    bool Store (std::shared_ptr<const SetupView> next);

    // Writers only: the window never takes it.
    mutable std::mutex writers;
    int changeDepth = 0;
    int changingTo = 0;
    // Read by any thread through std::atomic_load.
    std::shared_ptr<const SetupView> latest;
};

// A change of the whole, for the length of a scope (bus side).
class SetupViewChange
{
public:
    SetupViewChange (SetupViewPublisher& p, int toGroup) : publisher (p) { publisher.BeginChange (toGroup); }
    ~SetupViewChange() { publisher.EndChange(); }

    SetupViewChange (const SetupViewChange&) = delete;
    SetupViewChange& operator= (const SetupViewChange&) = delete;

private:
    SetupViewPublisher& publisher;
};
