#pragma once

#include <cstdio>
#include <cstdlib>

namespace Fuzz
{
// A property every input must keep: the fuzzer stops on the input that
// breaks it, and says which.
inline void Require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "%s\n", what);
        std::abort();
    }
}
}
