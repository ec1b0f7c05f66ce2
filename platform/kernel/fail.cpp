/*
 * Decides, call by call, whether a service is to fail. FailHere asks the process-wide sweep first,
 * then the service's own arm; FailHereWhenArmed asks the arm alone. FailReset clears the arms in
 * the run state and leaves the sweep's lasting count untouched.
 */
#include "platform/kernel/fail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/state.h"

namespace nubo {
namespace {

auto& Arms() { return kernel::ProcessState().run.failArms; }
auto& Everywhere() { return kernel::ProcessState().lasting.failEverywhere; }

void SayCount() {
    const auto& e = Everywhere();
    if (e.failed.empty())
        std::fprintf(stderr, "nubo: %ld failable calls\n", e.calls);
    else
        std::fprintf(stderr, "nubo: %ld failable calls; call %ld (%s) failed\n", e.calls, e.nth, e.failed.c_str());
}

// NUBO_FAIL_NTH and NUBO_FAIL_COUNT, read at the first failable call.
void ReadEnvironment() {
    auto& e = Everywhere();
    e.read = true;
    if (const char* v = std::getenv("NUBO_FAIL_NTH")) {
        char* end = nullptr;
        long n = std::strtol(v, &end, 10);
        // Text such as "5x", "0" or "-1" is ignored whole, leaving nth as it was.
        if (end != v && *end == '\0' && n > 0) e.nth = n;
    }
    const char* c = std::getenv("NUBO_FAIL_COUNT");
    e.count = c && *c && std::strcmp(c, "0") != 0;
    if (e.count) std::atexit(SayCount);
}

// True for the one call of any service that NUBO_FAIL_NTH names.
bool FailEverywhereHere(const char* service) {
    auto& e = Everywhere();
    if (!e.read) ReadEnvironment();
    if (!e.nth && !e.count) return false;
    // With only NUBO_FAIL_COUNT set, nth is 0, which the raised count does not equal: calls are
    // counted, none fails.
    if (++e.calls != e.nth) return false;
    e.failed = service;
    return true;
}

}  // namespace

// Arming a service again replaces its arm and restarts its count.
void FailNth(const char* service, int nth, int count) { Arms()[service] = kernel::FailArm{nth, count, 0}; }

void FailReset() { Arms().clear(); }

bool FailHere(const char* service) {
    // A call failed here is not counted by the service's arm.
    if (FailEverywhereHere(service)) return true;
    return FailHereWhenArmed(service);
}

bool FailHereWhenArmed(const char* service) {
    auto& arms = Arms();
    if (arms.empty()) return false;
    auto it = arms.find(service);
    if (it == arms.end()) return false;
    kernel::FailArm& a = it->second;
    int n = ++a.calls;
    if (n < a.nth) return false;
    // With nth 3 and count 2, calls 3 and 4 fail; call 5 passes.
    return a.count < 0 || n < a.nth + a.count;
}

int FailCalls(const char* service) {
    auto& arms = Arms();
    auto it = arms.find(service);
    return it == arms.end() ? 0 : it->second.calls;
}

}  // namespace nubo
