#pragma once

// The store dialog's rules without a window: how the setup's stand-alone
// settings map onto the positions of the dialog's lists and back.
namespace StoreSettingsRules
{
constexpr float kLowStartupLevelDb = -40.0f;   // below it the user is asked first
constexpr double kStartupMinDb = -60.0;
constexpr double kStartupMaxDb = 0.0;
constexpr double kStartupStepDb = 0.5;

// Sleep delay in minutes <-> position in "Never Sleep", "2 min" .. "4 hour".
// A delay the list does not hold (-1 among them) is "Never Sleep".
int DelayIndexForMinutes (int minutes);
int MinutesForDelayIndex (int index);   // "Never Sleep" and anything unknown -> -1

// Sensitivity code (0 High, 1 Medium, 2 Low) <-> position.
int SensitivityIndexForCode (int code);
int SensitivityCodeForIndex (int index);

// The setup's LED value (1 = off; anything else, the default 100 too, = on) <-> position.
int LedIndexForValue (int ledDisable);
int LedValueForIndex (int index);

// Stand-alone input code (1 Analog, 2 Digital, 3 Automatic) <-> position
// in "Automatic", "Analog", "Digital".
int InputIndexForCode (int code);
int InputCodeForIndex (int index);

// The start-up level as the box holds it: in range, on its 0.5 dB steps.
double SnapStartupLevel (double dB);

// True when the level needs the "Low Startup Level" question.
bool IsLowStartupLevel (float dB);
}
