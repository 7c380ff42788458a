#pragma once

struct SetupView;

// The nodes of the setup in the active group whose model class is
// "WooferExtensionGen2" (compared without regard to case), as a copy of the
// setup shows them: what the woofer-system run's time allowance grows with
// (CloudCalibrationKind).
int CountActiveWooferExtensions (const SetupView& view);
