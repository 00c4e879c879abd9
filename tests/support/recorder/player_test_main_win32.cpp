// The main of tests that run the player's dialogs on Windows: the system's
// dialog manager needs nothing set up first.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
