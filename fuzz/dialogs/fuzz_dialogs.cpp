// Drives the saver's dialogs with random input scripts: the configuration
// dialog of `/c` (and the change-password dialog it opens), and the password
// prompt over a protected `/s`, each run in process through WinMain over the
// headless backend, as `nubo --input` runs them.
//
// Input: one byte of mode, then the script.  Mode bits 0-1 choose the start:
//   0  /c, no settings file
//   1  /c, protection on and a password stored (the change-password dialog
//      then asks for the old one)
//   2, 3  /s, protection on and a password stored: input starts the prompt
// Bit 2 set: the rest is the script's text as it is; clear: each pair of
// bytes makes one line from the language's words (a pause, then a key, a
// key with Alt, typed text, a click or a move near the dialogs' controls),
// so that whole lines come often.
//
// Every run must end (the backend stops what waits for ever), leave no
// object alive, and leave a control.ini that reads back: the lines the saver
// does not own kept byte for byte, its keys 0 or 1, the file mode 0600 once
// written (a stored one starts as 0600).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/headless/headless.h"
#include "platform/backend/headless/script.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "tests/support/saver_globals.h"

#include "cc/globals.h"
#include "nubo/nubo.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

namespace {

void Fail(int line, const std::string& what = "") {
    std::fprintf(stderr, "fuzz_dialogs: check at line %d failed %s\n", line, what.c_str());
    std::abort();
}

#define Check(ok) ((ok) ? (void)0 : Fail(__LINE__))

std::string g_dir, g_ini;

// The lines the saver does not own; the stored password scrambles "Hunter2".
constexpr const char* kHead =
    "; my settings\r\n"
    "[Desktop]\r\n"
    "Wallpaper = leaves.bmp\r\n"
    "\r\n";
constexpr const char* kTail =
    "[Other]\r\n"
    "Name=caf\xe9 \x01\r\n"
    "\r\n";

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// The words lines are made of.
constexpr std::string_view kKeys[] = {"RETURN", "ESCAPE", "TAB",    "shift+TAB", "SPACE",  "BACK",  "DELETE", "LEFT",
                                      "RIGHT",  "HOME",   "END",    "UP",        "DOWN",   "F1",    "alt+F4", "A",
                                      "Z",      "7",      "alt+c",  "alt+p",     "alt+s",  "alt+o", "alt+n",  "alt+r",
                                      "alt+h",  "alt+x",  "ctrl+A", "INSERT",    "shift+A"};
constexpr std::string_view kTexts[] = {
    "Hunter2",      "hunter2",      "HUNTER2", "x", "caf\xe9",
    "\xff\xfe\x80", "\x01\x02\x7f", "\t",      " ", "a very long password, longer than any edit holds",
    "=;[]",         "%s%n%d"};

// Where the dialogs' controls lie, about: the screen's middle third.
std::string BuiltLine(uint8_t a, uint8_t b, uint32_t* ms) {
    *ms += 10u + uint32_t(a & 0x1F) * 10u;
    std::string t = std::to_string(*ms) + " ";
    switch (a >> 5) {
    case 0:
    case 1:
    case 2: return t + "key " + std::string(kKeys[b % std::size(kKeys)]);
    case 3: return t + "type " + std::string(kTexts[b % std::size(kTexts)]);
    case 4:
    case 5: return t + "click " + std::to_string(160 + (b & 0x0F) * 20) + " " + std::to_string(120 + (b >> 4) * 15);
    case 6: return t + "move " + std::to_string(b * 2) + " " + std::to_string(b);
    default: return t + (b & 1 ? "down left" : "up left");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/nubo-fuzz-dialogs-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_dir = tmpl;
    g_ini = g_dir + "/control.ini";
    setenv("NUBO_WINDIR", g_dir.c_str(), 1);
    unsetenv("NUBO_DEBUG");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    using namespace nubo;
    const uint8_t mode = data[0];
    const bool saver = mode & 2;
    const bool stored = mode & 3;

    std::string text;
    if (mode & 4) {
        text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else {
        uint32_t ms = 300;
        for (size_t i = 1; i + 1 < size; i += 2) text += BuiltLine(data[i], data[i + 1], &ms) + "\n";
    }
    std::vector<ScriptEvent> events;
    ScriptError err;
    if (!ParseInputScript(text, 640, 480, &events, &err)) return 0;

    // The settings: the password "Hunter2" as the change-password dialog stores it.
    const std::string head = kHead, tail = kTail;
    static const std::string kStoredValue = [] {
        char sz[CCH_PWBUF] = "Hunter2";
        ConvertString(sz);  // scrnsave/password.cpp
        return std::string(sz);
    }();
    unlink(g_ini.c_str());
    if (stored)
        Write(g_ini, head + "[Screen Saver.Nubo]\r\nPWProtected=1\r\nClear=1\r\n\r\n" + tail +
                         "[ScreenSaver]\r\nPassword=" + kStoredValue + "\r\n");
    if (stored) chmod(g_ini.c_str(), 0600);

    nubo::testing::ResetSaverGlobals();
    {
        HeadlessBackend backend(640, 480);
        backend.Schedule(events);
        backend.EndAt(3000);
        if (!saver) backend.EndDialogsWithEscape();
        HINSTANCE hInst = ModuleRegister(&g_moduleNubo);
        Check(hInst != 0);
        PlatformStart(backend);
        char cmd[4];
        std::snprintf(cmd, sizeof cmd, "%s", saver ? "/s" : "/c");
        int code = WinMain(hInst, 0, cmd, SW_SHOWNORMAL);
        PlatformStop();
        ModuleUnregister(hInst);
        if (!saver) Check(code == 1);
        if (saver && !backend.Stopped()) Check(code == 0);
    }
    for (int k = 1; k < int(Kind::Count); ++k)
        if (HandleLiveCount(Kind(k)) != 0) Fail(__LINE__, "an object of kind " + std::to_string(k) + " left");

    // control.ini reads back.
    struct stat st;
    if (stat(g_ini.c_str(), &st) != 0) {
        Check(!stored);
        return 0;
    }
    const std::string ini = Read(g_ini);
    Check((st.st_mode & 0777) == 0600);
    if (stored) {
        Check(ini.rfind(head, 0) == 0);
        Check(ini.find(tail) != std::string::npos);
    }
    char value[256];
    for (const char* key : {"PWProtected", "Clear"}) {
        GetPrivateProfileString("Screen Saver.Nubo", key, "0", value, sizeof value, "control.ini");
        Check(std::string(value) == "0" || std::string(value) == "1");
    }
    int len = GetPrivateProfileString("ScreenSaver", "Password", "", value, sizeof value, "control.ini");
    Check(len >= 0 && len < 64);
    Check(std::string_view(value).find("unter2") == std::string_view::npos);
    return 0;
}
