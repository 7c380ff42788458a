#include "GridCellLook.h"

#include "network/NodeImageStates.h"

GridCellLook GridCellLook::Of (const GridCellState& s)
{
    GridCellLook look;
    if (! s.hasDevice)
        return look;

    look.fill = s.clipped ? Fill::clipped : s.protection ? Fill::protection : Fill::none;
    look.offlineShade = ! s.online;
    look.ring = s.imageState == NodeImageStates::kMuted    ? Ring::muted
              : s.imageState == NodeImageStates::kSoloed ? Ring::soloed
                                                          : Ring::none;
    // Only a loudspeaker that plays in the group raises the alarm in its picture.
    look.alarmBody = s.inGroup && (s.clipped || s.protection);
    look.faded = ! s.inGroup;
    return look;
}
