// The wayland run: the saver over the outputs of a Wayland compositor, and
// the configure mode's dialogs as toplevels of their own.
//
// xscreensaver's hack options name X11 windows and are refused here (the
// backend choice gives them to x11).  An end signal ends every mode with
// exit code 0 and the outputs given back; so does an output that goes away
// under the saver; a compositor that goes away ends the run with exit code 1.
//
// Anything but the saver's command line runs in windows mode: the backend
// learns from here where the visible top-level windows are, their captions
// and pixels; a close request of the compositor is the system menu's Close
// (WM_SYSCOMMAND SC_CLOSE, not while that is greyed or the window is
// disabled under a modal dialog); the keyboard given to a toplevel activates
// its window.

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/backend/endsignal.h"
#include "platform/backend/wayland/wayland.h"
#include "platform/run/run.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo {
namespace {

// Where a press moves the window: its caption, the system-menu box left out,
// relative to the window (as the window system's own hit test finds it).
RECT CaptionOf(HWND hwnd, const RECT& rw) {
    RECT none{0, 0, 0, 0};
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if ((style & WS_CAPTION) != WS_CAPTION) return none;
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    int b = (style & WS_THICKFRAME)                                    ? GetSystemMetrics(SM_CXFRAME)
            : (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) ? GetSystemMetrics(SM_CXDLGFRAME)
                                                                       : GetSystemMetrics(SM_CXBORDER);
    RECT c{b, b, (rw.right - rw.left) - b, client.y - rw.top};
    if (style & WS_SYSMENU) c.left += GetSystemMetrics(SM_CXSIZE);
    return c.left < c.right && c.top < c.bottom ? c : none;
}

void VisibleWindows(std::vector<WaylandWindow>* out) {
    for (HWND h : UserTopLevelWindows()) {
        if (!IsWindowVisible(h)) continue;
        const Pixmap* pm = UserWindowPixmap(h);
        RECT rw;
        GetWindowRect(h, &rw);
        if (!pm || pm->cx != rw.right - rw.left || pm->cy != rw.bottom - rw.top || pm->cx <= 0 || pm->cy <= 0) continue;
        out->push_back(WaylandWindow{uint32_t(h), rw, CaptionOf(h, rw), pm->px.data(), pm->cx});
    }
}

std::string TitleOf(uint32_t id) {
    char text[256] = {};
    HWND h = HWND(id);
    if (IsWindow(h)) GetWindowText(h, text, int(sizeof text));
    return text;
}

void CloseAsked(uint32_t id) {
    HWND h = HWND(id);
    if (!IsWindow(h) || !IsWindowEnabled(h)) return;
    if (UserMenuItemState(GetSystemMenu(h, FALSE), SC_CLOSE) & (MF_GRAYED | MF_DISABLED)) return;
    PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void FocusCame(uint32_t id) {
    HWND h = HWND(id);
    if (IsWindow(h) && IsWindowEnabled(h) && GetActiveWindow() != h) SetActiveWindow(h);
}

}  // namespace

int RunWayland(PlatformOptions& opts) {
    std::string err;
    if (const char* o = HeadlessOnlyOption(opts))
        return UsageError(std::string(o) + " works on the headless backend only");
    if (opts.root || !opts.windowId.empty())
        return UsageError(std::string(opts.root ? "-root" : "-window-id") + " names an X11 window; use --backend x11");
    if (!opts.trace.empty() && !OutputFile::Check(opts.trace, OutputFile::Kind::Stream, &err)) return UsageError(err);

    WaylandOptions wo;
    wo.scale = opts.scale;
    CatchEndSignals();
    wo.endFd = EndSignalFd();
    wo.endNote = EndSignalNote();
    if (!IsSaverCommandLine(opts.cmdLine)) {
        wo.windows = VisibleWindows;
        wo.title = TitleOf;
        wo.close = CloseAsked;
        wo.focus = FocusCame;
    }
    std::unique_ptr<WaylandBackend> backend = WaylandBackend::Open(wo, &err);
    if (!backend) {
        std::fprintf(stderr, "nubo: %s\n", err.c_str());
        return kNoDisplay;
    }
    return RunOnDisplay(*backend, DisplayLockName("wayland-", backend->DisplayName()), opts,
                        [&backend] { backend.reset(); });
}

}  // namespace nubo
