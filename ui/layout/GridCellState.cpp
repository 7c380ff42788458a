#include "GridCellState.h"

#include "network/SpeakerNode.h"

GridCellState GridCellState::FromNode (const SpeakerNode& node)
{
    GridCellState s;
    s.hasDevice = true;
    s.pictureKey = node.GetPictureKey();
    s.imageState = node.GetImageState();
    s.model = node.GetModel();
    s.name = node.GetName();
    s.inGroup = node.IsInGroup();
    s.online = node.IsOnline();
    s.clipped = node.IsClipped();
    s.protection = node.IsProtectionOn();
    s.outputLevel = node.GetOutputLevel();
    return s;
}

bool GridCellState::operator== (const GridCellState& o) const
{
    return hasDevice == o.hasDevice && pictureKey == o.pictureKey && imageState == o.imageState && model == o.model
        && name == o.name && inGroup == o.inGroup && online == o.online && clipped == o.clipped
        && protection == o.protection && outputLevel == o.outputLevel && showLabel == o.showLabel
        && label == o.label;
}
