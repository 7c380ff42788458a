#pragma once

#include <cstdint>

// The files built into the program (firmware images, pictures, icons and
// language texts), found by resource name: the file name with the dot before
// the extension written as "_" ("english.txt" is "english_txt"). Names are
// case-sensitive.
namespace EmbeddedData
{
    // The bytes of the named resource and their number in dataSizeInBytes.
    // The bytes belong to the program image: read-only, never freed, valid
    // for the whole run. A null or empty name, or a name no resource has,
    // gives nullptr and size 0. No allocation and no copy.
    const char* GetNamedResource (const char* resourceNameUtf8, int& dataSizeInBytes);

    // The name hash the lookup selects by: h = h * 31 + byte over the name's
    // bytes, each taken as a signed value, modulo 2^32. Different names can
    // share a hash ("Aa" and "BB"), which is why the lookup also compares
    // the name.
    uint32_t HashName (const char* resourceNameUtf8) noexcept;

    // Every resource name, for listings and checks of the embedded set.
    int GetResourceCount() noexcept;
    const char* GetResourceName (int index) noexcept;
}
