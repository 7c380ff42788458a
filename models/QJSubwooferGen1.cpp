/*
 * Ties the exact model text QJK235A to the shared family code, passing on the QJ kind and class
 * name.
 */
#include "QJSubwooferGen1.h"

bool QJSubwooferGen1::HandlesModel (const juce::String& model)
{
    return model == "QJK235A";
}

QJSubwooferGen1::QJSubwooferGen1()
    : SubwooferGen1Family (Kind::qjSubwoofer, kClassName)
{
}

QJSubwooferGen1::QJSubwooferGen1 (const QJSubwooferGen1& source, bool copyCalibration)
    : SubwooferGen1Family (source, copyCalibration)
{
}
