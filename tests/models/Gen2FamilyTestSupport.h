#pragma once

#include "ModelTestSupport.h"
#include "OnlineGen2.h"

#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Whether each request starts with the head at its place (address, command,
// selector...), and there are as many of both: the order of a longer exchange.
inline ::testing::AssertionResult StartWith (const std::vector<std::string>& sent, const std::vector<std::string>& heads)
{
    for (size_t i = 0; i < std::max (sent.size(), heads.size()); ++i)
    {
        const std::string got = i < sent.size() ? sent[i] : "(nothing)";
        const std::string want = i < heads.size() ? heads[i] : "(nothing)";
        if (i >= sent.size() || i >= heads.size() || got.compare (0, want.size(), want) != 0)
            return ::testing::AssertionFailure() << "request " << i << " is \"" << got << "\", expected it to start with \""
                                                 << want << "\" (" << sent.size() << " requests, " << heads.size() << " expected)";
    }
    return ::testing::AssertionSuccess();
}

// Setup-file lines from a list.
inline std::string Lines (std::initializer_list<const char*> lines)
{
    std::string s;
    for (auto* l : lines)
        s += std::string (l) + "\r\n";
    return s;
}

// Filter terms as they travel: five little-endian floats.
namespace Gen2Terms
{
    inline const std::string kFlat = "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

    // A slot write [05 10 0E slot terms 00].
    inline std::string SlotWrite (int slot, const std::string& terms)
    {
        char head[16];
        std::snprintf (head, sizeof (head), "05 10 0E %02X ", slot);
        return head + terms + " 00";
    }
}
