// WinHelp and the help viewer: a top-level window of ours that shows one
// topic of a help file, word-wrapped, with a Close button.  Escape, the
// button and the window's Close end it; HELP_QUIT does too.
//
// Help files are text in our own format (saver/res/control.hlp says it at
// its top):
//     # a comment
//     @title Caption of the viewer              (optional, once)
//     @topic 9000 Heading of the topic           (a topic per context number)
//     paragraph text, joined and wrapped; blank lines between paragraphs;
//     - a line starting "- " is a paragraph (a point) of its own
//
// A bare file name lies in the Windows directory.  A program's own help file
// is a resource of its module, named as the file is, of type HELPFILE (the
// saver's control.hlp, compiled in from saver/res/nubo.rc): a request from
// one of its windows that finds the file missing there writes it first
// (atomically: a temporary file linked into place).  When the file or the
// topic cannot be found, or the file cannot be opened or is too large, the
// viewer says so, and WinHelp still reports the viewer made; it returns
// FALSE only when no viewer can be made (or the command is not one it
// knows).
//
// A help file is only read when it is a regular file (or a link to one) of
// at most kMaxHelpBytes: a FIFO would block the open for good, and a device
// such as /dev/zero never ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "platform/kernel/fail.h"
#include "platform/kernel/files.h"
#include "platform/user/controls.h"

#include <windows.h>

namespace nubo::user {

namespace {

constexpr char kDefaultFile[] = "control.hlp";  // for a request that names no file
constexpr char kHelpFileType[] = "HELPFILE";    // the resource type of a module's own help file
constexpr int kCloseId = 1;
constexpr int kPad = 8;  // around the text and the button
// The viewer scrolls a topic by at most kMaxScroll pixels, a few hundred
// lines: a few tens of KB of text.  A file many times that is no help file,
// and it is refused before it is read.
constexpr int kMaxScroll = 4000;
constexpr std::size_t kMaxHelpBytes = 1u << 20;

struct HelpPage {
    std::string caption;
    std::string title;
    std::string body;
};

std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

enum class HelpFileRead { Ok, Missing, NotAFile, TooLarge, Unreadable };

// Whether an open file is one the viewer may read, by its fstat.
HelpFileRead HelpFileKindOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return HelpFileRead::Unreadable;
    if (!S_ISREG(st.st_mode)) return HelpFileRead::NotAFile;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kMaxHelpBytes) return HelpFileRead::TooLarge;
    return HelpFileRead::Ok;
}

// Reads a help file whole.  It is looked at (O_PATH, fstat) before it is
// opened for reading, and again once open, since what stands there may have
// been swapped meanwhile; that open does not wait either (O_NONBLOCK).
// Reading stops past the cap, should the file grow after its fstat.
HelpFileRead ReadHelpFile(const std::string& path, std::string* out) {
    int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0) return errno == ENOENT || errno == ENOTDIR ? HelpFileRead::Missing : HelpFileRead::Unreadable;
    HelpFileRead kind = HelpFileKindOf(probe);
    ::close(probe);
    if (kind != HelpFileRead::Ok) return kind;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? HelpFileRead::Missing : HelpFileRead::Unreadable;
    kind = HelpFileKindOf(fd);
    out->clear();
    char buf[16384];
    while (kind == HelpFileRead::Ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) kind = HelpFileRead::Unreadable;
        if (n <= 0) break;
        if (out->size() + static_cast<std::size_t>(n) > kMaxHelpBytes)
            kind = HelpFileRead::TooLarge;
        else
            out->append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return kind;
}

// The help file of that name among a module's resources; false when the
// module has none.
bool ModuleHelpFile(HINSTANCE hinst, const std::string& name, std::string* out) {
    if (!hinst) return false;
    HRSRC info = FindResource(hinst, name.c_str(), kHelpFileType);
    if (!info) return false;
    DWORD size = SizeofResource(hinst, info);
    HGLOBAL res = LoadResource(hinst, info);
    const char* bytes = res ? static_cast<const char*>(LockResource(res)) : nullptr;
    if (bytes) out->assign(bytes, size);
    if (res) FreeResource(res);
    return bytes != nullptr;
}

// Writes a module's own help file where it is missing; the temporary name
// is unique to the process, and a file that appeared meanwhile is kept.
void InstallModuleHelpFile(HINSTANCE hinst, const std::string& name, const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return;
    std::string text;
    if (!ModuleHelpFile(hinst, name, &text)) return;
    std::string tmp = path + ".new." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* p = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (ok && left) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            ok = false;
        else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // link, not rename: a file that someone made meanwhile stays as it is.
    if (ok) (void)::link(tmp.c_str(), path.c_str());
    ::unlink(tmp.c_str());
}

std::string FileTitle(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("@topic", 0) == 0) break;
        if (line.rfind("@title", 0) == 0) {
            std::string t = line.substr(6);
            t.erase(0, t.find_first_not_of(" \t"));
            return t;
        }
    }
    return {};
}

HelpPage MakePage(HINSTANCE hinst, const char* file, unsigned long context, bool index) {
    HelpPage page;
    std::string name = file && *file ? file : kDefaultFile;
    std::string base = BaseName(name);
    page.caption = "Help - " + Upper(base);
    std::string path = ResolveWindowsPath(name.c_str());
    if (!path.empty() && name.find('/') == std::string::npos) InstallModuleHelpFile(hinst, name, path);
    std::string text;
    switch (path.empty() ? HelpFileRead::Missing : ReadHelpFile(path, &text)) {
    case HelpFileRead::Ok: break;
    case HelpFileRead::Missing:
        page.title = "Help File Not Found";
        page.body = "Cannot find the help file " + Upper(base) + ".\n\nCheck that it is in the Windows directory.";
        return page;
    case HelpFileRead::NotAFile:
    case HelpFileRead::Unreadable:
        page.title = "Help File Cannot Be Opened";
        page.body =
            "The help file " + Upper(base) + " cannot be opened.\n\nCheck that it is a file of text that you may read.";
        return page;
    case HelpFileRead::TooLarge:
        page.title = "Help File Too Large";
        page.body = "The help file " + Upper(base) + " is too large.\n\nA help file holds at most " +
                    std::to_string(kMaxHelpBytes >> 10) + " KB of text.";
        return page;
    }
    std::string t = FileTitle(text);
    if (!t.empty()) page.caption = t;
    if (index) {
        // The first topic.
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("@topic", 0) == 0) {
                context = std::strtoul(line.c_str() + 6, nullptr, 10);
                break;
            }
    }
    if (!HelpFindTopic(text, context, &page.title, &page.body)) {
        page.title = "Help Topic Not Found";
        page.body = "The help file " + Upper(base) + " has no topic for context " + std::to_string(context) + ".";
    }
    return page;
}

HFONT MakeFont(bool bold) {
    return CreateFont(-13, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
}

void LayoutButton(HWND hwnd) {
    HWND btn = GetDlgItem(hwnd, kCloseId);
    if (!btn) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    int bw = 75, bh = 23;
    MoveWindow(btn, rc.right - kPad - bw, rc.bottom - kPad - bh, bw, bh, TRUE);
}

}  // namespace

bool HelpFindTopic(const std::string& fileText, unsigned long context, std::string* title, std::string* body) {
    std::istringstream in(fileText);
    std::string line;
    bool inTopic = false, found = false;
    std::string para;
    std::string out;
    auto flush = [&] {
        if (para.empty()) return;
        if (!out.empty()) out += "\n\n";
        out += para;
        para.clear();
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (line.rfind("@topic", 0) == 0) {
            if (inTopic) break;
            char* end = nullptr;
            const char* p = line.c_str() + 6;
            unsigned long n = std::strtoul(p, &end, 10);
            if (end != p && n == context) {
                inTopic = found = true;
                std::string t = end;
                t.erase(0, t.find_first_not_of(" \t"));
                if (title) *title = t;
            }
            continue;
        }
        if (!inTopic || line.rfind("@", 0) == 0) continue;
        std::size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos) {
            flush();
            continue;
        }
        std::string s = line.substr(a, line.find_last_not_of(" \t") - a + 1);
        if (s.rfind("- ", 0) == 0) flush();
        if (!para.empty()) para += ' ';
        para += s;
    }
    flush();
    if (found && body) *body = out;
    return found;
}

namespace {

struct Viewer {
    HelpPage page;
    int scroll = 0;  // pixels of the topic scrolled off the top (Up, Down, Page Up, Page Down, Home)
    HFONT hfTitle = 0, hfBody = 0;
};

Viewer& V() {
    // Lives with the controls' records, so a platform restart forgets it.
    auto& c = Ctl();
    if (!c.help) c.help = std::make_shared<Viewer>();
    return *std::static_pointer_cast<Viewer>(c.help);
}

void PaintViewer(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    Viewer& v = V();
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, static_cast<HBRUSH>(COLOR_WINDOW + 1));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    RECT r{kPad, kPad - v.scroll, rc.right - kPad, rc.bottom - kPad - 23 - kPad};
    int clipBottom = r.bottom;
    HGDIOBJ old = SelectObject(hdc, v.hfTitle ? v.hfTitle : GetStockObject(SYSTEM_FONT));
    RECT t = r;
    DrawText(hdc, v.page.title.c_str(), static_cast<int>(v.page.title.size()), &t,
             DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    DrawText(hdc, v.page.title.c_str(), static_cast<int>(v.page.title.size()), &t, DT_WORDBREAK | DT_NOPREFIX);
    r.top = t.bottom + kPad;
    SelectObject(hdc, v.hfBody ? v.hfBody : GetStockObject(ANSI_VAR_FONT));
    // Paragraph by paragraph, a blank half line between them.
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    std::size_t at = 0;
    const std::string& b = v.page.body;
    r.bottom = 1 << 20;  // measured unclipped; drawn only above the button row
    while (at <= b.size() && r.top < clipBottom) {
        std::size_t end = b.find("\n\n", at);
        std::string para = b.substr(at, end == std::string::npos ? std::string::npos : end - at);
        RECT p = r;
        DrawText(hdc, para.c_str(), static_cast<int>(para.size()), &p, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        RECT draw{r.left, r.top, r.right, p.bottom};
        if (p.bottom <= clipBottom)
            DrawText(hdc, para.c_str(), static_cast<int>(para.size()), &draw, DT_WORDBREAK | DT_NOPREFIX);
        r.top = p.bottom + tm.tmHeight / 2;
        if (end == std::string::npos) break;
        at = end + 2;
    }
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

void FreeFonts(Viewer& v) {
    if (v.hfTitle) DeleteObject(v.hfTitle);
    if (v.hfBody) DeleteObject(v.hfBody);
    v.hfTitle = v.hfBody = 0;
}

// Makes the viewer (or takes the open one) and shows the page in it.
bool ShowPage(HelpPage page) {
    ControlState& c = Ctl();
    Viewer& v = V();
    v.page = std::move(page);
    v.scroll = 0;
    HWND hwnd = c.hwndHelp && IsWindow(c.hwndHelp) ? c.hwndHelp : 0;
    if (!hwnd) {
        int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
        int w = std::min(440, cx * 3 / 4), h = std::min(440, cy * 7 / 8);
        hwnd = CreateWindow("NuboHelp", v.page.caption.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            (cx - w) / 2, (cy - h) / 2, w, h, 0, 0, 0, nullptr);
        if (!hwnd) return false;
        c.hwndHelp = hwnd;
        HWND btn = CreateWindow("BUTTON", "Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, hwnd,
                                static_cast<HMENU>(kCloseId), 0, nullptr);
        if (!btn) {
            DestroyWindow(hwnd);
            return false;
        }
        if (!v.hfTitle) v.hfTitle = MakeFont(true);
        if (!v.hfBody) v.hfBody = MakeFont(false);
        SendMessage(btn, WM_SETFONT, v.hfBody, 0);
        LayoutButton(hwnd);
    } else {
        SetWindowText(hwnd, v.page.caption.c_str());
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    UpdateWindow(hwnd);
    return true;
}

}  // namespace

std::string HelpViewerText() {
    ControlState& c = Ctl();
    if (!c.hwndHelp || !IsWindow(c.hwndHelp) || !c.help) return {};
    const HelpPage& p = V().page;
    return p.title + "\n\n" + p.body;
}

LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintViewer(hwnd); return 0;
    case WM_SIZE:
        LayoutButton(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN: {
        Viewer& v = V();
        int line = 13, page = 10 * line, was = v.scroll;
        switch (wParam) {
        case VK_ESCAPE: DestroyWindow(hwnd); return 0;
        case VK_DOWN: v.scroll += line; break;
        case VK_UP: v.scroll -= line; break;
        case VK_NEXT: v.scroll += page; break;
        case VK_PRIOR: v.scroll -= page; break;
        case VK_HOME: v.scroll = 0; break;
        default: return 0;
        }
        v.scroll = std::clamp(v.scroll, 0, kMaxScroll);
        if (v.scroll != was) {
            InvalidateRect(hwnd, nullptr, TRUE);
            UpdateWindow(hwnd);
        }
        return 0;
    }
    case WM_COMMAND:
        if (wParam == kCloseId && HIWORD(lParam) == BN_CLICKED) DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: {
        ControlState& c = Ctl();
        if (c.hwndHelp == hwnd) c.hwndHelp = 0;
        if (c.help) FreeFonts(V());
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, DWORD dwData) try {
    // The viewer is a window of its own, owned by nobody, as Windows' help
    // is; the asking window's module may hold the help file.
    if (FailHere("WinHelp")) return FALSE;
    const char* file = lpszHelpFile && !IS_INTRESOURCE(lpszHelpFile) ? lpszHelpFile : nullptr;
    HINSTANCE hinst =
        hwnd && IsWindow(hwnd) ? static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE)) : HINSTANCE(0);
    switch (fuCommand) {
    case HELP_QUIT: {
        HWND h = Ctl().hwndHelp;
        if (h && IsWindow(h)) DestroyWindow(h);
        Ctl().hwndHelp = 0;
        return TRUE;
    }
    case HELP_CONTEXT: return ShowPage(MakePage(hinst, file, dwData, false)) ? TRUE : FALSE;
    case HELP_INDEX: return ShowPage(MakePage(hinst, file, 0, true)) ? TRUE : FALSE;
    default: return FALSE;
    }
} catch (const std::bad_alloc&) {
    return FALSE;
}
