#pragma once

#include <juce_core/juce_core.h>

// The program's folders in the user's documents folder and what it keeps
// there:
//
//   <documents>/Kestrov/TQX4              root
//       DSP                               calibration working folder; the
//                                         local optimisers are copied here
//       DSP/Microphones                   microphone correction files
//       System                            "version.txt", "recentfileslist.txt"
//       Setup Files                       default folder of setup files
//
// The local optimisers are installed separately. Their install folder is, in
// this order of precedence:
//   - the environment variable TQX4_OPTIMIZER_DIR,
//   - the user setting "OptimizerInstallDir",
//   - on Windows the 32-bit program files folder + "Kestrov\Trimora",
//     elsewhere "/opt/Kestrov/Trimora".
//
// Every place the program reads or writes outside these folders (home,
// desktop, the log) comes from Locations, so that a test can put all of it
// under a temporary folder.
class ApplicationFolders
{
public:
    static constexpr const char* kMakerFolder = "Kestrov";
    static constexpr const char* kProgramFolder = "TQX4";
    static constexpr const char* kDspFolder = "DSP";
    static constexpr const char* kMicrophonesFolder = "Microphones";
    // A microphone correction file in it: prefix + the microphone's serial + suffix.
    static constexpr const char* kMicrophoneFilePrefix = "KestrovK241A";
    static constexpr const char* kMicrophoneFileSuffix = ".txt";
    static constexpr const char* kSystemFolder = "System";
    static constexpr const char* kSetupFilesFolder = "Setup Files";
    static constexpr const char* kVersionFileName = "version.txt";
    static constexpr const char* kLogFileName = "tqx4.log";
    static constexpr const char* kOlderProgramFolder = "TQXv3";
    static constexpr const char* kOptimizerFolder = "Trimora";
    static constexpr const char* kLinuxOptimizerInstallDir = "/opt/Kestrov/Trimora";
    static constexpr const char* kOptimizerDirEnvironmentVariable = "TQX4_OPTIMIZER_DIR";
    static constexpr const char* kOptimizerDirSettingKey = "OptimizerInstallDir";

    // Copied from the optimiser install folder into the DSP folder, in this
    // order: the two optimisers, their libraries and the loopback data.
    static const juce::StringArray& OptimizerFileNames();

    // Where the user's own folders are.
    struct Locations
    {
        juce::File documents;          // the user's documents folder
        juce::File home;               // older setups lie below it
        juce::File desktop;            // setup ZIP files for the user
        juce::File applicationData;    // "Kestrov" with the log lies in it

        // The user's real folders.
        static Locations ForUser();
        // Everything below one folder, as a user whose home it is.
        static Locations ForHome (const juce::File& home);
    };

    explicit ApplicationFolders (Locations locations = Locations::ForUser());

    // Creates the folders, writes the version file and copies the optimiser
    // files whose size differs from the copy in the DSP folder. settings may
    // be null. False when a folder could not be made (logged).
    bool Initialise (const juce::String& appVersion, const juce::PropertySet* settings);

    // "version.txt": the version as UTF-8 and one zero byte, written safely.
    bool WriteVersionFile (const juce::String& appVersion) const;

    // Copies each optimiser file that exists in the install folder and whose
    // size differs from the DSP folder's copy (a missing copy has size 0).
    // The number of files copied.
    int CopyOptimizerFiles() const;

    static juce::File ResolveOptimizerInstallDir (const juce::PropertySet* settings);
    static juce::File ResolveOptimizerInstallDir (const juce::String& environmentValue, const juce::String& settingValue);

    const Locations& GetLocations() const noexcept { return locations; }
    const juce::File& GetRootDir() const noexcept { return rootDir; }
    const juce::File& GetDspDir() const noexcept { return dspDir; }
    const juce::File& GetSystemDir() const noexcept { return systemDir; }
    const juce::File& GetSetupFilesDir() const noexcept { return setupFilesDir; }
    const juce::File& GetMicrophonesDir() const noexcept { return microphonesDir; }
    const juce::File& GetOptimizerInstallDir() const noexcept { return optimizerInstallDir; }
    juce::File GetVersionFile() const { return systemDir.getChildFile (kVersionFileName); }

    // Setups of the previous program generation: home/Kestrov/TQXv3/Setup Files.
    juce::File GetOlderSetupsDir() const;
    // The program log, packed into setup ZIP files.
    juce::File GetLogFile() const;

private:
    Locations locations;
    juce::File rootDir, dspDir, systemDir, setupFilesDir, microphonesDir, optimizerInstallDir;
};
