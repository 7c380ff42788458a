// The three-way monitors, the woofer systems and the AES/EBU interface are
// known to the model factory: setup files and group copies make them as
// their own class.
#include "ModelTestSupport.h"

#include "models/AesEbuDev.h"
#include "models/ModelFactory.h"
#include "models/ThreewayGen2.h"
#include "models/WooferExtensionGen2.h"

#include <gtest/gtest.h>

namespace
{

class Gen2FamilyFactory : public ::testing::TestWithParam<const char*> {};

TEST_P (Gen2FamilyFactory, MakesAndCopiesTheClassWhateverTheCase)
{
    const juce::String name (GetParam());
    EXPECT_TRUE (ModelFactory::IsKnownClassName (name));
    for (const auto& spelling : { name, name.toLowerCase(), name.toUpperCase() })
    {
        auto model = ModelFactory::CreateByClassName (spelling);
        ASSERT_NE (model, nullptr);
        EXPECT_EQ (model->GetClassName(), name) << spelling;
    }

    auto model = ModelFactory::CreateByClassName (name);
    model->SetSerial (1234567);
    for (bool calibration : { true, false })
    {
        auto copy = ModelFactory::Copy (*model, calibration);
        EXPECT_EQ (copy->GetClassName(), name);
        EXPECT_EQ (copy->GetSerial(), 1234567);
    }
}

INSTANTIATE_TEST_SUITE_P (Families, Gen2FamilyFactory,
                          ::testing::Values (ThreewayGen2::kClassName, WooferExtensionGen2::kClassName, AesEbuDev::kClassName));

} // namespace
