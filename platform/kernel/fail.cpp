#include "platform/kernel/fail.h"

#include "platform/kernel/state.h"

namespace nubo {
namespace {

auto& Arms() { return kernel::ProcessState().run.failArms; }

}  // namespace

void FailNth(const char* service, int nth, int count) { Arms()[service] = kernel::FailArm{nth, count, 0}; }

void FailReset() { Arms().clear(); }

bool FailHere(const char* service) {
    auto& arms = Arms();
    if (arms.empty()) return false;
    auto it = arms.find(service);
    if (it == arms.end()) return false;
    kernel::FailArm& a = it->second;
    int n = ++a.calls;
    if (n < a.nth) return false;
    return a.count < 0 || n < a.nth + a.count;
}

int FailCalls(const char* service) {
    auto& arms = Arms();
    auto it = arms.find(service);
    return it == arms.end() ? 0 : it->second.calls;
}

}  // namespace nubo
