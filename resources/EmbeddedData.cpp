#include "EmbeddedData.h"

#include <TqxResourceData.h>

#include <cstring>

namespace EmbeddedData
{
    uint32_t HashName (const char* resourceNameUtf8) noexcept
    {
        uint32_t hash = 0;
        if (resourceNameUtf8 != nullptr)
            for (const char* p = resourceNameUtf8; *p != 0; ++p)
                hash = hash * 31u + (uint32_t) (int32_t) (signed char) *p;
        return hash;
    }

    const char* GetNamedResource (const char* resourceNameUtf8, int& dataSizeInBytes)
    {
        dataSizeInBytes = 0;
        if (resourceNameUtf8 == nullptr || *resourceNameUtf8 == 0)
            return nullptr;

        // The generated table selects by hash alone, so a name that merely
        // shares a resource's hash would get that resource: a firmware update
        // could flash another device's image. Only an exact name counts.
        int size = 0;
        const char* data = TqxResourceData::getNamedResource (resourceNameUtf8, size);
        if (data == nullptr || TqxResourceData::getNamedResourceOriginalFilename (resourceNameUtf8) == nullptr)
            return nullptr;

        dataSizeInBytes = size;
        return data;
    }

    int GetResourceCount() noexcept
    {
        return TqxResourceData::namedResourceListSize;
    }

    const char* GetResourceName (int index) noexcept
    {
        return index >= 0 && index < TqxResourceData::namedResourceListSize ? TqxResourceData::namedResourceList[index] : nullptr;
    }
}
