/*
 * Flattens a NodeView into the record a cell draws from, and compares two such records.
 */
#include "GridCellState.h"

#include "controller/view/SetupView.h"

GridCellState GridCellState::FromView (const NodeView& node)
{
    // showLabel and label keep their defaults here; the node does not supply them.
    GridCellState s;
    s.hasDevice = true;
    s.pictureKey = node.pictureKey;
    s.imageState = node.imageState;
    s.model = node.model;
    s.name = node.name;
    s.inGroup = node.IsInGroup();
    s.online = node.online;
    s.clipped = node.clipped;
    s.protection = node.protectionOn;
    s.outputLevel = node.outputLevel;
    return s;
}

// A field added to the record must be compared here too, or states differing only in it count as
// equal.
bool GridCellState::operator== (const GridCellState& o) const
{
    return hasDevice == o.hasDevice && pictureKey == o.pictureKey && imageState == o.imageState && model == o.model
        && name == o.name && inGroup == o.inGroup && online == o.online && clipped == o.clipped
        && protection == o.protection && outputLevel == o.outputLevel && showLabel == o.showLabel
        && label == o.label;
}
