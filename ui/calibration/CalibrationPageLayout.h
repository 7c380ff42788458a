#pragma once

namespace CalibrationPageSupport
{
// The bottom row of buttons stands this far above the page's lower edge, as
// on the layout and group pages, so Previous and Confirm do not jump when
// the wizard moves on.
constexpr int kButtonRowBottomMargin = 8;
}
