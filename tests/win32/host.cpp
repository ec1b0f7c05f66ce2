// host.cpp -- a small Windows program of the Wine tests: it plays the parts of
// Windows that hand nubo.scr a window of their own (the preview monitor of
// Screen Saver Settings, the owner of the settings dialog), and reads the
// .scr's resources as Windows does.  Built with MinGW-w64 for each
// architecture; it prints what it found, one fact a line, and exits 0 when
// every check held, 1 with the reason on the last line when one did not.
//
//   host ping                   says "ok": this architecture runs here
//   host preview SCR            SCR /p HWND in a window of ours, then that window destroyed
//   host preview-nowhere SCR    SCR /p with a window that does not exist
//   host owner SCR              SCR /c:HWND with a window of ours
//   host resources SCR          string 1, the manifest and the version, as Windows reads them
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kPreviewCx = 152;  // the monitor of Screen Saver Settings
constexpr int kPreviewCy = 112;

int Fail(const char* why) {
    std::printf("failed: %s\n", why);
    std::fflush(stdout);
    return 1;
}

void Say(const char* fact) {
    std::printf("%s\n", fact);
    std::fflush(stdout);
}

// Dispatches this thread's messages (the saver sends ours some across
// processes) until done() or ms pass; done()'s last value.
template <class F>
bool PumpUntil(F done, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done()) return true;
        if (GetTickCount() - start >= ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

bool Ended(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

bool StartSaver(const char* scr, const std::string& args, PROCESS_INFORMATION* pi) {
    std::string line = std::string("\"") + scr + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi) != 0;
}

struct WindowsOf {
    DWORD pid;
    int visible = 0;
    HWND first = nullptr;
};

BOOL CALLBACK CountVisible(HWND hwnd, LPARAM lParam) {
    auto* of = reinterpret_cast<WindowsOf*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == of->pid && IsWindowVisible(hwnd)) {
        if (!of->visible) of->first = hwnd;
        ++of->visible;
    }
    return TRUE;
}

// The visible top-level windows of a process: its dialogs, or a saver window.
WindowsOf TopLevelOf(DWORD pid) {
    WindowsOf of{pid};
    EnumWindows(CountVisible, reinterpret_cast<LPARAM>(&of));
    return of;
}

HWND MakeHostWindow(const char* title) {
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    cls.lpszClassName = "NuboTestHost";
    RegisterClassA(&cls);
    HWND hwnd = CreateWindowExA(0, "NuboTestHost", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300, nullptr,
                                nullptr, cls.hInstance, nullptr);
    PumpUntil([] { return false; }, 300);  // shown and settled
    return hwnd;
}

int Preview(const char* scr) {
    HWND host = MakeHostWindow("Nubo preview host");
    HWND monitor = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 20, kPreviewCx, kPreviewCy, host,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!host || !monitor) return Fail("no window of our own");
    PROCESS_INFORMATION pi{};
    if (!StartSaver(scr, "/p " + std::to_string(reinterpret_cast<ULONG_PTR>(monitor)), &pi))
        return Fail("the saver did not start");

    HWND child = nullptr;
    bool made = PumpUntil(
        [&] {
            child = FindWindowExA(monitor, nullptr, "WindowsScreenSaverClass", nullptr);
            return child != nullptr || Ended(pi.hProcess);
        },
        20000);
    if (!made || !child) return Fail("no saver window in the preview's window");
    DWORD pid = 0;
    GetWindowThreadProcessId(child, &pid);
    if (pid != pi.dwProcessId) return Fail("the window in the preview is not the saver's");
    RECT rc;
    GetClientRect(child, &rc);
    if (!(GetWindowLongA(child, GWL_STYLE) & WS_CHILD) || rc.right != kPreviewCx || rc.bottom != kPreviewCy)
        return Fail("the saver's window is not a child that fills the preview");
    Say("preview: the saver's child window fills the preview window");

    // A dialog, or a saver window of its own, would come within this time.
    PumpUntil([] { return false; }, 2000);
    if (TopLevelOf(pi.dwProcessId).visible) return Fail("the preview opened a window of its own");
    if (Ended(pi.hProcess)) return Fail("the preview ended by itself");
    Say("preview: no dialog, no window of its own, still running");

    DestroyWindow(monitor);
    if (!PumpUntil([&] { return Ended(pi.hProcess); }, 10000)) {
        TerminateProcess(pi.hProcess, 99);
        return Fail("the preview went on after its window was destroyed");
    }
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("preview: ended with %lu when its window was destroyed\n", static_cast<unsigned long>(code));
    return code == 0 ? 0 : Fail("the preview's exit code is not 0");
}

int PreviewNowhere(const char* scr) {
    // A window that once was: made and destroyed, so its handle names nothing.
    HWND gone = MakeHostWindow("Nubo preview host");
    DestroyWindow(gone);
    PROCESS_INFORMATION pi{};
    if (!StartSaver(scr, "/p " + std::to_string(reinterpret_cast<ULONG_PTR>(gone)), &pi))
        return Fail("the saver did not start");
    bool showed = false;
    bool ended = PumpUntil(
        [&] {
            showed = showed || TopLevelOf(pi.dwProcessId).visible;
            return Ended(pi.hProcess);
        },
        20000);
    if (!ended) {
        TerminateProcess(pi.hProcess, 99);
        return Fail("the preview of no window did not end");
    }
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("preview-nowhere: ended with %lu, %s\n", static_cast<unsigned long>(code),
                showed ? "after showing a window" : "without a window");
    return code == 0 && !showed ? 0 : Fail("the preview of no window showed one or did not end with 0");
}

int Owner(const char* scr) {
    HWND host = MakeHostWindow("Nubo settings host");
    if (!host) return Fail("no window of our own");
    PROCESS_INFORMATION pi{};
    if (!StartSaver(scr, "/c:" + std::to_string(reinterpret_cast<ULONG_PTR>(host)), &pi))
        return Fail("the saver did not start");
    HWND dialog = nullptr;
    PumpUntil(
        [&] {
            dialog = TopLevelOf(pi.dwProcessId).first;
            return dialog != nullptr || Ended(pi.hProcess);
        },
        20000);
    if (!dialog) return Fail("no settings dialog");
    char title[64] = "";
    GetWindowTextA(dialog, title, sizeof title);
    std::printf("owner: the dialog \"%s\" is %s by our window, which is %s\n", title,
                GetWindow(dialog, GW_OWNER) == host ? "owned" : "not owned",
                IsWindowEnabled(host) ? "enabled" : "disabled");
    if (GetWindow(dialog, GW_OWNER) != host || IsWindowEnabled(host))
        return Fail("the dialog is not modal to the window it was given");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    if (!PumpUntil([&] { return Ended(pi.hProcess); }, 10000)) {
        TerminateProcess(pi.hProcess, 99);
        return Fail("Cancel did not end the settings");
    }
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("owner: Cancel ended it with %lu, our window %s\n", static_cast<unsigned long>(code),
                IsWindowEnabled(host) ? "enabled again" : "still disabled");
    return code == 1 && IsWindowEnabled(host) ? 0 : Fail("the settings did not end as a configure run does");
}

int Resources(const char* scr) {
    HMODULE module = LoadLibraryExA(scr, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return Fail("the .scr does not load as a module");
    char name[64] = "";
    LoadStringA(module, 1, name, sizeof name);
    std::printf("string 1: %s\n", name);

    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    if (!found) return Fail("no manifest");
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    std::string manifest(text, SizeofResource(module, found));
    for (char& c : manifest)
        if (c == '\r' || c == '\n') c = ' ';
    std::printf("manifest: %s\n", manifest.c_str());

    DWORD unused = 0;
    DWORD size = GetFileVersionInfoSizeA(scr, &unused);
    std::string info(size, '\0');
    char* description = nullptr;
    UINT cch = 0;
    if (!size || !GetFileVersionInfoA(scr, 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\StringFileInfo\\040904E4\\FileDescription",
                        reinterpret_cast<void**>(&description), &cch))
        return Fail("no version information");
    std::printf("FileDescription: %s\n", description);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "ping")) {
        Say("ok");
        return 0;
    }
    if (argc != 3) return Fail("usage: host ping | preview SCR | preview-nowhere SCR | owner SCR | resources SCR");
    std::string mode = argv[1];
    if (mode == "preview") return Preview(argv[2]);
    if (mode == "preview-nowhere") return PreviewNowhere(argv[2]);
    if (mode == "owner") return Owner(argv[2]);
    if (mode == "resources") return Resources(argv[2]);
    return Fail("no such mode");
}
