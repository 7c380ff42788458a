#pragma once

#include <array>

// The woofer systems' bass-extension presets: for each mode, the twenty
// sections of the BW bank and of the FW bank, as the processor runs them
// (b0, b1, b2, -a1, -a2 with a0 = 1, at 48 kHz). They are kept in double
// precision and go to the loudspeaker as single-precision floats.
//
// Every BW table has the same layout: rows 0, 1 and 17 to 19 pass the signal
// unchanged; rows 2 to 5 are peaking sections; rows 6 to 9 two fourth-order
// Butterworth high-pass filters in a row (8 repeats 6, 9 repeats 7), rows 10
// to 13 the same as low-pass; rows 14 and 15 are all-pass sections and row 16
// an all-pass section with the mode's make-up gain. Every FW table has rows
// 2 to 13 built the same way, one all-pass section with gain in row 14 and
// pass-through everywhere else; modes 2, 3 and the default share rows 2 to 13.
namespace WooferExtensionGen2Presets
{
    constexpr int kRowCount = 20;
    constexpr int kTermCount = 5;

    using Row = std::array<double, kTermCount>;
    using Table = std::array<Row, kRowCount>;

    // Mode 0 switches the extension off: both banks pass everything. Modes 2,
    // 3 and 4 have their own tables; any other mode (1, the -1 of a new
    // model, anything else) takes the default tables.
    const Table& BwTable (int mode) noexcept;
    const Table& FwTable (int mode) noexcept;
}
