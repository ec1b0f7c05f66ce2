// A test that lacks its server, for skip_test.cpp to run under each CI
// setting.
#include <string>

#include "tests/support/skip.h"

TEST(Probe, NeedsAServerThatIsNotThere) {
    NUBO_SKIP_WITHOUT(std::string("Xprobe is not installed (.ci/deps installs it)"));
    ADD_FAILURE() << "ran on past the skip";
}
