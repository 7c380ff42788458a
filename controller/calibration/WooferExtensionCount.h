#pragma once

class SystemSetup;

// The nodes of the setup in the active group whose model class is
// "WooferExtensionGen2" (compared without regard to case): what the
// woofer-system run's time allowance grows with (CloudCalibrationKind).
int CountActiveWooferExtensions (const SystemSetup& setup);
