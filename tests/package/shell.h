// Shell commands for the package's tests: what a packager types.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace pkgtest {

// Runs a shell command; what it printed on either stream, and its exit code.
inline std::string Sh(const std::string& command, int* code = nullptr) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = pclose(p);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// A word for the shell, whatever it holds.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace pkgtest
