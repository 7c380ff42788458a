/*
 * Tells subwoofers from other models by comparing the class name with each subwoofer class's own
 * constant.
 */
#include "ModelClasses.h"

#include "QJSubwooferGen1.h"
#include "SubwooferGen1.h"
#include "SubwooferGen2.h"

namespace ModelClasses
{
bool IsSubwoofer (const juce::String& className)
{
    // A new subwoofer class must be added here, or it yields false.
    return className == SubwooferGen1::kClassName || className == QJSubwooferGen1::kClassName
        || className == SubwooferGen2::kClassName;
}
}
