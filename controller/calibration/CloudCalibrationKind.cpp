/*
 * Fills in the two sets of names, reply words and periods that steer a cloud calibration session,
 * one for rooms and one for woofer systems. The session sends and compares these texts as they
 * stand, so a changed script name or reply word has to match what the service uses.
 */
#include "CloudCalibrationKind.h"

#include "CloudResultFile.h"

CloudCalibrationKind CloudCalibrationKind::Room()
{
    CloudCalibrationKind k;
    k.logWord = "CloudTrimora";
    k.descriptionFile = "totrimora.json";
    k.statusFile = CloudResultFile::kName;
    k.statusScript = "totqxJSON.php";
    k.statusPollMs = 1000;
    k.keepAliveMs = 20000;
    k.runScript = "trimorav2Run.php";
    k.runTimeoutMs = 1200000;
    k.doneWord = "TrimoraDone";
    k.failureWords = { "PreCalibrationFailed", "TrimoraFailed", "TrimoraCrashed" };
    k.runNoValueStatus = "TrimoraRunNoValue";
    k.runExceptionStatus = "TrimoraRunException";
    k.runNoValueMessage = "There is no ToDownload.zip nor error.txt in server after Trimora.";
    k.runExceptionMessage = "Exception occurred calling RunTrimora function!";
    k.durationScript = "DbUpdateTrimoraDuration.php";
    k.downloadScript = "trimoraDownload.php";
    k.descriptionMissingStatus = "ToTrimoraMissing";
    k.statusFileIsResult = true;
    return k;
}

int CloudCalibrationKind::WooferSystemRunTimeoutMs (int n)
{
    // Whole-number division adds a step for each full three: n = 2 gives 1320000 ms, n = 3 gives
    // 2640000 ms and n = 7 gives 1320000 × 3 = 3960000 ms. A negative n counts as 0.
    return kWooferSystemRunStepMs * (1 + juce::jmax (0, n) / 3);
}

CloudCalibrationKind CloudCalibrationKind::WooferSystem (int activeWooferExtensions)
{
    CloudCalibrationKind k;
    k.logWord = "CloudQuorvel";
    k.descriptionFile = "ox_lem_config.txt";
    k.statusFile = "ox_lem_progress.txt";
    k.statusScript = "oxlemprogresstxt.php";
    k.statusPollMs = 2000;
    k.keepAliveMs = 10000;
    // Set for this kind only; Room() leaves it empty, and the session then omits the field.
    k.calType = "OxLem";
    k.runScript = "quorvelrun.php";
    k.runTimeoutMs = WooferSystemRunTimeoutMs (activeWooferExtensions);
    k.doneWord = "QuorvelDone";
    k.failureWords = { "PreCalibrationFailed", "QuorvelFailed", "QuorvelCrashed" };
    k.runNoValueStatus = "QuorvelRunNoValue";
    k.runExceptionStatus = "QuorvelRunException";
    k.runNoValueMessage = "There is no ToDownload.zip nor error.txt in server after Quorvel.";
    k.runExceptionMessage = "Exception occurred calling RunQuorvel function!";
    k.durationScript = "DbUpdateQuorvelDuration.php";
    k.downloadScript = "quorvelDownload.php";
    k.descriptionMissingStatus = "oxlemTXTMissing";
    return k;
}
