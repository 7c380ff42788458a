#pragma once

#include "SetupChange.h"

#include <functional>
#include <memory>

class SystemSetup;

// What a SetupChange runs on the bus side, the live setup in hand. Only the
// bus side's code includes this: a page carries a change it was given and
// cannot make one of its own.
struct SetupChangeWork
{
    std::function<bool (SystemSetup&)> apply;

    template <typename Apply>
    static std::shared_ptr<const SetupChangeWork> Make (Apply apply)
    {
        return std::make_shared<const SetupChangeWork> (SetupChangeWork { std::function<bool (SystemSetup&)> (std::move (apply)) });
    }
};
