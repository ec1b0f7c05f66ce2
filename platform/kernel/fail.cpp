#include "platform/kernel/fail.h"

#include <map>
#include <string>

namespace nubo {
namespace {

struct Arm {
    int nth = 0;
    int count = 0;
    int calls = 0;
};

std::map<std::string, Arm, std::less<>>& arms() {
    static std::map<std::string, Arm, std::less<>> m;
    return m;
}

}  // namespace

void FailNth(const char* service, int nth, int count) { arms()[service] = Arm{nth, count, 0}; }

void FailReset() { arms().clear(); }

bool FailHere(const char* service) {
    auto& m = arms();
    if (m.empty()) return false;
    auto it = m.find(service);
    if (it == m.end()) return false;
    Arm& a = it->second;
    int n = ++a.calls;
    if (n < a.nth) return false;
    return a.count < 0 || n < a.nth + a.count;
}

int FailCalls(const char* service) {
    auto it = arms().find(service);
    return it == arms().end() ? 0 : it->second.calls;
}

}  // namespace nubo
