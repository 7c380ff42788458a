// hid_init and hid_exit act on the whole process: the library is initialised
// for its first user and released by its last, so that the USB knob going
// away never closes the adapter's link.

#include "network/HidApi.h"

#include <gtest/gtest.h>

namespace
{

TEST (HidLibraryUsers, FirstInitialisesLastReleases)
{
    HidLibraryUsers users;
    int inits = 0, exits = 0;
    auto init = [&] { ++inits; return 0; };
    auto exit = [&] { ++exits; return 0; };

    EXPECT_EQ (users.Acquire (init), 0);   // the adapter's link
    EXPECT_EQ (users.Acquire (init), 0);   // the knob
    EXPECT_EQ (inits, 1);
    EXPECT_EQ (users.GetUsers(), 2);

    users.Release (exit);                  // the knob is switched off
    EXPECT_EQ (exits, 0) << "the link still uses the library";
    users.Release (exit);
    EXPECT_EQ (exits, 1);
    users.Release (exit);
    EXPECT_EQ (exits, 1) << "a release without a user does nothing";

    EXPECT_EQ (users.Acquire (init), 0);
    EXPECT_EQ (inits, 2) << "initialised again for a new first user";
}

TEST (HidLibraryUsers, FailedInitialisationAddsNoUser)
{
    HidLibraryUsers users;
    EXPECT_EQ (users.Acquire ([] { return -1; }), -1);
    EXPECT_EQ (users.GetUsers(), 0);
    int exits = 0;
    users.Release ([&] { ++exits; return 0; });
    EXPECT_EQ (exits, 0);
}

}
