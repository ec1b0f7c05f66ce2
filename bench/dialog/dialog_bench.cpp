// How fast the configuration dialog comes up.
//
//   OpenConfigDialog: template 2003 made into a dialog (font, dialog units,
//       window, six controls, WM_INITDIALOG), shown, and its pixels
//       presented to the headless screen, then taken down.  The counters
//       give the dialog units the font measured (pixels per 4 horizontal
//       and per 8 vertical units).  It runs on the platform's controls,
//       or the tests' stand-ins where there are none.
//   ConfigureToScreen: the program's `/c` in process, as the headless run
//       makes it (module, platform, WinMain), from before the module is
//       registered to the first present while the dialog is up; WinMain then
//       ends with Escape, untimed.  With ProcessStart (spawning
//       `nubo --version`: the loader, static set-up, exit) it gives the time
//       from `nubo /c` to the dialog on the screen.
//   ProcessStart: see above.
//   ConfigureRun: the real program, `nubo /c --seconds 0.001`, from its
//       start to its exit: the dialog is presented at virtual time 0 and
//       Escape ends it 1 ms later, so this bounds the time from `nubo /c`
//       to the dialog on the screen from above.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/headless/headless.h"
#include "platform/gdi/text.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "tests/dialog/stand_in_controls.h"

#include "res/resource.h"

#include <windows.h>

extern char** environ;

namespace {

BOOL CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void BM_OpenConfigDialog(benchmark::State& state) {
    nubo::HeadlessBackend backend(640, 480);
    nubo::PlatformStart(backend);
    HINSTANCE hInst = nubo::ModuleRegister(&nubo::g_moduleNuboResources);
    bool standIns = dlgtest::RegisterStandInControls() > 0;
    for (auto _ : state) {
        HWND hDlg = CreateDialog(hInst, MAKEINTRESOURCE(DLG_CONFIGURE), 0, QuietProc);
        if (!hDlg) {
            state.SkipWithError("the dialog could not be made");
            break;
        }
        nubo::UserPresent();
        state.PauseTiming();
        DestroyWindow(hDlg);
        nubo::UserPresent();
        state.ResumeTiming();
    }
    HFONT hf = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
    int cx = 0, cy = 0;
    nubo::GdiFontDialogUnits(hf, &cx, &cy);
    DeleteObject(hf);
    state.counters["cxUnit"] = cx;
    state.counters["cyUnit"] = cy;
    state.SetLabel(standIns ? "stand-in controls" : "platform controls");
    nubo::ModuleUnregister(hInst);
    nubo::PlatformStop();
}
BENCHMARK(BM_OpenConfigDialog)->Unit(benchmark::kMicrosecond);

// Notes the first present made while a top-level window is visible.
class FirstPresentBackend : public nubo::HeadlessBackend {
public:
    std::chrono::steady_clock::time_point at{};
    bool seen = false;
    void Present(const uint32_t* pixels, int stride, const RECT& rc) override {
        nubo::HeadlessBackend::Present(pixels, stride, rc);
        if (seen) return;
        for (HWND h : nubo::UserTopLevelWindows())
            if (IsWindowVisible(h)) {
                at = std::chrono::steady_clock::now();
                seen = true;
                return;
            }
    }
};

void BM_ConfigureToScreen(benchmark::State& state) {
    char tmpl[] = "/tmp/nubo-bench-dialog-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    setenv("NUBO_WINDIR", tmpl, 1);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        FirstPresentBackend backend;
        backend.EndAt(1);
        backend.EndDialogsWithEscape();
        HINSTANCE hInst = nubo::ModuleRegister(&nubo::g_moduleNubo);
        nubo::PlatformStart(backend);
        char cmdLine[] = "/c";
        int rc = WinMain(hInst, 0, cmdLine, SW_SHOWNORMAL);
        nubo::PlatformStop();
        nubo::ModuleUnregister(hInst);
        if (rc != 1 || !backend.seen) {
            state.SkipWithError("no dialog was presented");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(backend.at - t0).count());
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    unsetenv("NUBO_WINDIR");
}
BENCHMARK(BM_ConfigureToScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProcessStart(benchmark::State& state) {
    std::vector<std::string> args = {NUBO_EXE, "--version"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;  // its version line to /dev/null
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, NUBO_EXE, &quiet, nullptr, argv.data(), environ) != 0) std::abort();
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("nubo --version did not exit with 0");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond);

void BM_ConfigureRun(benchmark::State& state) {
    char tmpl[] = "/tmp/nubo-bench-dialog-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    setenv("NUBO_WINDIR", tmpl, 1);
    std::vector<std::string> args = {NUBO_EXE, "--headless", "--seconds", "0.001", "/c"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, NUBO_EXE, nullptr, nullptr, argv.data(), environ) != 0) std::abort();
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
            state.SkipWithError("nubo /c did not exit with 1");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}
BENCHMARK(BM_ConfigureRun)->Unit(benchmark::kMillisecond);

}  // namespace
