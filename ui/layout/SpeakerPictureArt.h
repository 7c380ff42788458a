#pragma once

#include "SpeakerPictures.h"

// The artwork of the device drawings: simple front views in a slight
// perspective (front face, top and right side), built from cabinets, drivers,
// waveguides and ports. Bodies are filled in the body colour and outlined in
// the detail colour.
class SpeakerPictureArt
{
public:
    static SpeakerPictures::Art Build (SpeakerPictures::Drawing);
};
