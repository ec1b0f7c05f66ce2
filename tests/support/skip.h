// A test that needs a real server or host program (Xvfb, sway, openbox,
// xscreensaver, xsecurelock, Wine) and cannot have it: outside CI it skips,
// saying why.  In CI (CI=true) it fails instead, naming what is missing, so
// that a machine that cannot run such tests cannot pass a change they never
// saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace nubo::test {

// The environment says this is CI: CI=true (any case) or CI=1, as CI
// services set it.
inline bool InContinuousIntegration() {
    const char* ci = std::getenv("CI");
    if (!ci) return false;
    std::string v(ci);
    for (char& c : v) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return v == "true" || v == "1";
}

}  // namespace nubo::test

// In a function of a test that returns nothing (SetUp, the test's body):
// skips, or fails in CI, with `what` (text) as the reason, and returns.
#define NUBO_SKIP_WITHOUT(what)                                                           \
    do {                                                                                  \
        const std::string nuboMissing_(what);                                             \
        if (::nubo::test::InContinuousIntegration())                                      \
            GTEST_FAIL() << "CI=true, so this test may not be skipped: " << nuboMissing_; \
        else                                                                              \
            GTEST_SKIP() << nuboMissing_;                                                 \
    } while (0)
