/*
 * Turns class names into DeviceModel objects and copies models without the caller naming their
 * concrete type. One table holds a name, a create function and a copy function per family:
 * creating looks up an entry by name, while copying asks the entries in turn until one recognises
 * the object. Both fall back to UnKnowDevice, so neither returns null. Reading a block finds the
 * class name first, creates the model from it and then hands the rest of the stream to that model.
 */
#include "ModelFactory.h"

#include "AesEbuDev.h"
#include "ModelBlockFormat.h"
#include "ThreewayGen1.h"
#include "ThreewayGen1_1.h"
#include "QJMonitorGen1.h"
#include "QJSubwooferGen1.h"
#include "SubwooferGen1.h"
#include "SubwooferGen2.h"
#include "ThreewayGen2.h"
#include "TwowayGen1.h"
#include "TwowayGen2.h"
#include "WooferExtensionGen2.h"
#include "UnKnowDevice.h"

#include <vector>

namespace
{
    struct ModelClass
    {
        const char* name;
        std::unique_ptr<DeviceModel> (*create)();
        // Null when source is not of this class.
        std::unique_ptr<DeviceModel> (*copy) (const DeviceModel& source, bool copyCalibration);
    };

    template <typename Model>
    ModelClass Family (const char* name)
    {
        return {
            name,
            [] () -> std::unique_ptr<DeviceModel> { return std::make_unique<Model>(); },
            [] (const DeviceModel& source, bool copyCalibration) -> std::unique_ptr<DeviceModel>
            {
                // The cast also succeeds for a class derived from Model, and Copy takes the first
                // match. A family derived from another listed one must therefore stand before its
                // base in the table, or it is copied as the base.
                if (auto* model = dynamic_cast<const Model*> (&source))
                    return std::make_unique<Model> (*model, copyCalibration);
                return nullptr;
            }
        };
    }

    // Every family, one line each: Family<ClassName> (ClassName::kClassName).
    const std::vector<ModelClass>& Classes()
    {
        // Built on the first call and not changed afterwards, which keeps the pointers handed out
        // by Find valid.
        static const std::vector<ModelClass> classes {
            Family<TwowayGen2> (TwowayGen2::kClassName),
            Family<TwowayGen1> (TwowayGen1::kClassName),
            Family<ThreewayGen1> (ThreewayGen1::kClassName),
            Family<ThreewayGen1_1> (ThreewayGen1_1::kClassName),
            Family<SubwooferGen1> (SubwooferGen1::kClassName),
            Family<QJSubwooferGen1> (QJSubwooferGen1::kClassName),
            Family<SubwooferGen2> (SubwooferGen2::kClassName),
            Family<QJMonitorGen1> (QJMonitorGen1::kClassName),
            Family<ThreewayGen2> (ThreewayGen2::kClassName),
            Family<WooferExtensionGen2> (WooferExtensionGen2::kClassName),
            Family<AesEbuDev> (AesEbuDev::kClassName),
            Family<UnKnowDevice> (UnKnowDevice::kClassName),
        };
        return classes;
    }

    const ModelClass* Find (const juce::String& className)
    {
        for (auto& c : Classes())
            if (className.equalsIgnoreCase (c.name))
                return &c;
        return nullptr;
    }
}

namespace ModelFactory
{
    std::unique_ptr<DeviceModel> CreateByClassName (const juce::String& className)
    {
        if (auto* c = Find (className))
            return c->create();
        auto unknown = std::make_unique<UnKnowDevice>();
        // The unmatched name is handed to the model so that it is not lost; with an empty name
        // there is nothing to keep.
        if (className.isNotEmpty())
            unknown->SetBlockClassName (className);
        return unknown;
    }

    bool IsKnownClassName (const juce::String& className)
    {
        // UnKnowDevice is in the table too, so its own name counts as known.
        return Find (className) != nullptr;
    }

    std::unique_ptr<DeviceModel> Copy (const DeviceModel& source, bool copyCalibration)
    {
        for (auto& c : Classes())
            if (auto copy = c.copy (source, copyCalibration))
                return copy;

        juce::Logger::writeToLog ("\tModelFactory: no copy for class " + source.GetClassName()
                                  + ", copied as " + UnKnowDevice::kClassName);
        return std::make_unique<UnKnowDevice> (source, copyCalibration);
    }

    std::unique_ptr<DeviceModel> ReadModelBlock (juce::InputStream& stream, kesKNetEngine* engine)
    {
        juce::String key, value;
        while (ModelBlockFormat::ReadKeyValue (stream, key, value))
        {            if (key == ModelBlockFormat::kGroupEndKey)
                return nullptr;
            if (key != ModelBlockFormat::kClassKey)
                continue;

            // The stream now stands just past the Class line, so LoadBlock begins with the line
            // after it.
            auto model = CreateByClassName (value);
            model->SetEngine (engine);
            // On failure the partly loaded model is destroyed on return, and the caller gets the
            // same null as at the end of a group.
            if (! model->LoadBlock (stream))
            {
                juce::Logger::writeToLog ("\tModel block of class " + value + " ends without Data_End: dropped");
                return nullptr;
            }
            return model;
        }
        return nullptr;
    }
}
