#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the main control page puts its controls, worked out from the page's
// size alone. A column on the left holds the buttons, the next one the
// volume slider with the level readout above it and the microphone's level
// below; the group preset buttons stand in a column on the right and the
// room grid in the middle. Every piece cut from the page takes what it asks
// for or what is left, so a small page shrinks the pieces, never below zero.
struct MainPageLayout
{
    static constexpr int kLabelWidth = 272;
    static constexpr int kLabelHeight = 24;
    static constexpr int kLabelRightMargin = 273;
    static constexpr int kPlayAllWidth = 100;
    static constexpr int kPlayAllHeight = 30;
    static constexpr int kPlayAllBottomMargin = 36;
    static constexpr int kPlayAllLeftOfCentre = 49;
    static constexpr int kTopStrip = 24;
    static constexpr int kColumnWidth = 100;
    static constexpr int kColumnGap = 8;
    static constexpr int kRowHeight = 32;
    static constexpr int kRowGap = 24;
    static constexpr int kFirstRowGap = 32;
    static constexpr int kSliderInset = 20;
    static constexpr int kMicrophoneAreaWidth = 32;
    static constexpr int kLinkWidth = 16;
    static constexpr int kLinkHeight = 56;
    static constexpr int kGridMinPageWidth = 500;
    static constexpr int kLabelsMinPageWidth = 300;

    juce::Rectangle<int> setupName, status, playAll;
    juce::Rectangle<int> grid;
    std::vector<juce::Rectangle<int>> groupButtons;
    juce::Rectangle<int> mute, dim, referenceLevel, preset1, preset2, bassManagement, calibration, clickMode;
    juce::Rectangle<int> adapterArea, microphoneArea;
    juce::Rectangle<int> link;
    juce::Rectangle<int> volumeReadout, microphoneLabel, slider;
    bool showGridAndPlayAll = true;
    bool showLabels = true;

    // The smallest page on which every control keeps its full size: the
    // left column down to the adapter, the shown group buttons, and a room
    // grid of at least kMinGridSide beside the three columns.
    static constexpr int kMinGridSide = 320;
    static constexpr int kBottomGap = 8;
    static juce::Point<int> MinimumSize (int shownGroupButtons);

    static MainPageLayout Compute (int width, int height, int groupButtonCount);
};
