// Writes settings in a loop until it is killed, for the tests that kill a
// writer at random moments.  NUBO_WINDIR names the Windows directory.
//
//   proof_settings_writer NAME FIRST [COUNT]
//
// Round i (from FIRST + 1) writes "<NAME>Int" = i mod 60000 with the saver's
// UTL_WRITEPRIVATEPROFILEINT, then "<NAME>Text" = "text i" with
// WritePrivateProfileString, both in [Screen Saver.Nubo] of control.ini, and
// after each write that succeeded writes "int i" or "text i" and a line end
// to standard output in one write(2): what was acknowledged is on the disk.
// COUNT rounds, or for ever without it.  Exit code 1 at the first write that
// fails.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "util/profile.h"

namespace {

constexpr const char* kSection = "Screen Saver.Nubo";
constexpr const char* kFile = "control.ini";

void Say(const std::string& line) {
    std::string s = line + "\n";
    if (::write(1, s.data(), s.size()) != ssize_t(s.size())) std::_Exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: proof_settings_writer NAME FIRST [COUNT]\n");
        return 2;
    }
    const std::string name = argv[1];
    const long first = std::strtol(argv[2], nullptr, 10);
    const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : -1;
    const std::string intKey = name + "Int", textKey = name + "Text";
    for (long i = first + 1; count < 0 || i <= first + count; ++i) {
        const WORD v = WORD(i % 60000);
        if (!UTL_WRITEPRIVATEPROFILEINT(kSection, intKey.c_str(), v, kFile)) return 1;
        Say("int " + std::to_string(i));
        const std::string text = "text " + std::to_string(i);
        if (!WritePrivateProfileString(kSection, textKey.c_str(), text.c_str(), kFile)) return 1;
        Say("text " + std::to_string(i));
    }
    return 0;
}
