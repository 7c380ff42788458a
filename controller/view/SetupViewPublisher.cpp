/*
 * Holds the latest copy behind a shared pointer that readers load atomically while writers take
 * turns on a mutex. Publish builds a copy, and Store swaps it in only if it differs. BeginChange
 * and EndChange count nested changes; while the count is above zero, the last values are kept and
 * flagged as changing.
 */
#include "SetupViewPublisher.h"
#include "SetupViewBuilder.h"

#include <atomic>

SetupViewPublisher::SetupViewPublisher() : latest (std::make_shared<const SetupView>()) {}

std::shared_ptr<const SetupView> SetupViewPublisher::Latest() const
{
    return std::atomic_load (&latest);
}

// Comparing and storing are separate steps, so the caller must hold writers. False means equal
// content, and the old pointer stays.
bool SetupViewPublisher::Store (std::shared_ptr<const SetupView> next)
{
    const auto current = std::atomic_load (&latest);
    if (*current == *next)
        return false;
    std::atomic_store (&latest, std::move (next));
    return true;
}

bool SetupViewPublisher::Publish (const SystemSetup* setup, int setupId)
{
    std::lock_guard<std::mutex> g (writers);
    if (changeDepth > 0)
    {
        // The settled copy from before the change, saying that one is under way.
        auto flagged = std::make_shared<SetupView> (*std::atomic_load (&latest));
        flagged->changing = true;
        flagged->changingTo = changingTo;
        return Store (std::move (flagged));
    }
    if (setup == nullptr)
    {
        auto none = std::make_shared<SetupView>();
        none->setupId = setupId;
        return Store (std::move (none));
    }
    return Store (std::make_shared<const SetupView> (SetupViewBuilder::Build (*setup, setupId)));
}

void SetupViewPublisher::BeginChange (int toGroup)
{
    std::lock_guard<std::mutex> g (writers);
    // A nested call with 0 keeps the outer target: 3 then 0 leaves 3, but 3 then 5 gives 5.
    if (changeDepth++ == 0 || toGroup != 0)
        changingTo = toGroup;
    // Said at once: a change shorter than the next publication is still
    // one the pages may be reading across.
    auto flagged = std::make_shared<SetupView> (*std::atomic_load (&latest));
    flagged->changing = true;
    flagged->changingTo = changingTo;
    Store (std::move (flagged));
}

void SetupViewPublisher::EndChange()
{
    std::lock_guard<std::mutex> g (writers);
    // Publishes nothing: the flag stays visible until the next Publish at depth zero.
    if (changeDepth > 0 && --changeDepth == 0)
        changingTo = 0;
}

bool SetupViewPublisher::IsChanging() const
{
    std::lock_guard<std::mutex> g (writers);
    return changeDepth > 0;
}
