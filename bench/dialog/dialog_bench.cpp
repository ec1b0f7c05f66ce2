// How fast the configuration dialog comes up.
//
//   OpenConfigDialog: template 2003 made into a dialog (font, dialog units,
//       window, six controls, WM_INITDIALOG), shown, and its pixels
//       presented to the headless screen, then taken down.  The counters
//       give the dialog units the font measured (pixels per 4 horizontal
//       and per 8 vertical units).  It runs on the platform's controls,
//       or the tests' stand-ins where there are none.
//   ConfigureRun: the real program, `nubo /c --seconds 0.001`, from its
//       start to its exit: the dialog is presented at virtual time 0 and
//       Escape ends it 1 ms later, so this bounds the time from `nubo /c`
//       to the dialog on the screen from above.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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
