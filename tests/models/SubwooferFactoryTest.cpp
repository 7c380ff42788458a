// The subwoofer families and the QJ monitor are known to the model factory:
// setup files (whatever the case of their class line) and group copies make
// them as their own class, never as a sibling family.
#include "SubwooferTestSupport.h"

#include "models/ModelFactory.h"

#include <gtest/gtest.h>

namespace
{

class SubwooferFactory : public ::testing::TestWithParam<const char*> {};

TEST_P (SubwooferFactory, MakesAndCopiesTheClassWhateverTheCase)
{
    const juce::String name (GetParam());
    EXPECT_TRUE (ModelFactory::IsKnownClassName (name));
    for (const auto& spelling : { name, name.toLowerCase(), name.toUpperCase() })
        EXPECT_EQ (ModelFactory::CreateByClassName (spelling)->GetClassName(), name) << spelling;

    auto model = ModelFactory::CreateByClassName (name);
    model->SetSerial (2500201);
    for (bool calibration : { true, false })
    {
        auto copy = ModelFactory::Copy (*model, calibration);
        EXPECT_EQ (copy->GetClassName(), name);
        EXPECT_EQ (copy->GetSerial(), 2500201);
    }
}

INSTANTIATE_TEST_SUITE_P (Families, SubwooferFactory,
                          ::testing::Values (SubwooferGen1::kClassName, QJSubwooferGen1::kClassName,
                                             SubwooferGen2::kClassName, QJMonitorGen1::kClassName));

} // namespace
