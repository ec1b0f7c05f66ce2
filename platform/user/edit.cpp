// The EDIT class, single line: typing replaces the selection, Backspace,
// Delete, Home, End, Left and Right (Shift extends the selection), the mouse
// places the caret and drags a selection, EM_LIMITTEXT, EM_SETSEL/EM_GETSEL,
// EM_REPLACESEL, ES_PASSWORD (one asterisk per character), ES_AUTOHSCROLL
// (without it, text that would not fit is refused, as in Windows 3.1).
//
// The text is a secret whenever it may be one.  It lives in one heap buffer
// of the edit's own (EditData::text), never in the window's title string nor
// in a std::string, and every byte of it is wiped with explicit_bzero when
// the text shrinks, when the buffer is replaced by a larger one, and when the
// edit goes.  What the edit draws for ES_PASSWORD is asterisks only; no text
// of an edit is ever written to a trace, a log or stderr.  WM_GETTEXT gives
// the real text, as in Windows: the dialog procedure that reads a password
// wipes its own copy.
//
// Notifications, as Windows sends them: EN_UPDATE when the text changed and
// before it is shown, EN_CHANGE after (WM_SETTEXT included), EN_MAXTEXT for a
// character refused by the limit or the width, EN_SETFOCUS, EN_KILLFOCUS.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user/controls.h"

#include <windows.h>

namespace nubo::user {

namespace {

constexpr int kMaxLimit = 30000;  // Windows 3.1's own limit for an edit
constexpr int kMargin = 2;        // between the border and the text

EditData* Data(HWND hwnd) {
    auto& m = Ctl().edits;
    auto it = m.find(hwnd);
    return it == m.end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool IsPassword(HWND hwnd) { return (StyleOf(hwnd) & ES_PASSWORD) != 0; }

// ---- the buffer ----

void Wipe(char* p, std::size_t n) {
    if (p && n) explicit_bzero(p, n);
}

void FreeText(EditData& d) {
    Wipe(d.text, static_cast<std::size_t>(d.cap));
    std::free(d.text);
    d.text = nullptr;
    d.cap = d.len = 0;
}

// Room for n characters and the NUL; a new buffer takes the old one's
// contents and the old one is wiped before it is freed.
bool Reserve(EditData& d, int n) {
    if (n + 1 <= d.cap) return true;
    int cap = std::max(n + 1, std::max(32, d.cap * 2));
    auto* p = static_cast<char*>(std::calloc(static_cast<std::size_t>(cap), 1));
    if (!p) return false;
    if (d.text) std::memcpy(p, d.text, static_cast<std::size_t>(d.len));
    Wipe(d.text, static_cast<std::size_t>(d.cap));
    std::free(d.text);
    d.text = p;
    d.cap = cap;
    return true;
}

// Replaces [from, to) with n characters of s.
bool Replace(EditData& d, int from, int to, const char* s, int n) {
    int newLen = d.len - (to - from) + n;
    if (!Reserve(d, newLen)) return false;
    std::memmove(d.text + from + n, d.text + to, static_cast<std::size_t>(d.len - to));
    if (n) std::memcpy(d.text + from, s, static_cast<std::size_t>(n));
    if (newLen < d.len) Wipe(d.text + newLen, static_cast<std::size_t>(d.len - newLen));
    d.len = newLen;
    d.text[d.len] = 0;
    return true;
}

int SelMin(const EditData& d) { return std::min(d.selStart, d.selEnd); }
int SelMax(const EditData& d) { return std::max(d.selStart, d.selEnd); }

// ---- geometry ----

struct Layout {
    HDC hdc = 0;
    HGDIOBJ oldFont = 0;
    RECT rcText{};  // where text is drawn (client coordinates)
    int lineHeight = 0;
    int y = 0;  // the text's top
};

// What is shown for characters [from, from + n): the text, or asterisks.
// Asterisks come from a buffer of their own: no copy of a password is made.
const char* Shown(HWND hwnd, const EditData& d, int from, std::string* stars) {
    if (!IsPassword(hwnd)) return d.text ? d.text + from : "";
    stars->assign(static_cast<std::size_t>(std::max(0, d.len - from)), '*');
    return stars->c_str();
}

int Extent(HDC hdc, HWND hwnd, const EditData& d, int from, int to) {
    if (to <= from) return 0;
    std::string stars;
    const char* p = Shown(hwnd, d, from, &stars);
    return LOWORD(GetTextExtent(hdc, p, to - from));
}

void BeginLayout(HWND hwnd, const EditData& d, HDC hdc, Layout* l) {
    l->hdc = hdc;
    l->oldFont = SelectObject(hdc, ControlFont(d.hfont));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    l->lineHeight = tm.tmHeight;
    RECT rc;
    GetClientRect(hwnd, &rc);
    int b = d.fBorder ? 1 : 0;
    l->rcText = RECT{rc.left + b + kMargin, rc.top + b, rc.right - b - kMargin, rc.bottom - b};
    int room = l->rcText.bottom - l->rcText.top;
    l->y = l->rcText.top + std::max(0, (room - l->lineHeight) / 2);
}

void EndLayout(const Layout& l) { SelectObject(l.hdc, l.oldFont); }

// x of the gap before character i, as shown from firstVisible.
int XOf(HWND hwnd, const EditData& d, const Layout& l, int i) {
    if (i >= d.firstVisible) return l.rcText.left + Extent(l.hdc, hwnd, d, d.firstVisible, i);
    return l.rcText.left - Extent(l.hdc, hwnd, d, i, d.firstVisible);
}

// The gap nearest to x.
int IndexAt(HWND hwnd, const EditData& d, const Layout& l, int x) {
    int best = d.firstVisible, bestDist = 1 << 30;
    for (int i = 0; i <= d.len; ++i) {
        int dist = std::abs(XOf(hwnd, d, l, i) - x);
        if (dist < bestDist) {
            best = i;
            bestDist = dist;
        }
    }
    return best;
}

// Scrolls so that the caret shows.
void ScrollToCaret(HWND hwnd, EditData& d, const Layout& l) {
    d.firstVisible = std::clamp(d.firstVisible, 0, d.len);
    if (d.selEnd < d.firstVisible) d.firstVisible = d.selEnd;
    int width = l.rcText.right - l.rcText.left;
    while (d.firstVisible < d.selEnd && Extent(l.hdc, hwnd, d, d.firstVisible, d.selEnd) >= width) ++d.firstVisible;
    // Text removed at the end: show as much of it as fits.
    while (d.firstVisible > 0 && Extent(l.hdc, hwnd, d, d.firstVisible - 1, d.len) < width) --d.firstVisible;
}

// ---- showing it ----

void PlaceCaret(HWND hwnd, EditData& d, const Layout& l) {
    if (!d.fFocus) return;
    SetCaretPos(XOf(hwnd, d, l, d.selEnd), l.y);
}

void Paint(HWND hwnd) {
    EditData* d = Data(hwnd);
    PAINTSTRUCT ps;
    HideCaret(hwnd);
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc || !d) {
        if (hdc) EndPaint(hwnd, &ps);
        ShowCaret(hwnd);
        return;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH bg = ControlColor(hwnd, hdc, CTLCOLOR_EDIT);
    COLORREF fg = IsWindowEnabled(hwnd) ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    COLORREF bk = GetBkColor(hdc);
    FillRect(hdc, &rc, bg);
    if (d->fBorder) {
        FillSolid(hdc, 0, 0, rc.right, 1, COLOR_WINDOWFRAME);
        FillSolid(hdc, 0, rc.bottom - 1, rc.right, 1, COLOR_WINDOWFRAME);
        FillSolid(hdc, 0, 0, 1, rc.bottom, COLOR_WINDOWFRAME);
        FillSolid(hdc, rc.right - 1, 0, 1, rc.bottom, COLOR_WINDOWFRAME);
    }
    Layout l;
    BeginLayout(hwnd, *d, hdc, &l);
    ScrollToCaret(hwnd, *d, l);
    // Three runs: before the selection, the selection (shown only while
    // the edit has the focus, or always with ES_NOHIDESEL), after it.
    bool showSel = (d->fFocus || (StyleOf(hwnd) & ES_NOHIDESEL)) && SelMin(*d) != SelMax(*d);
    int a = showSel ? std::max(SelMin(*d), d->firstVisible) : d->len;
    int b = showSel ? std::max(SelMax(*d), d->firstVisible) : d->len;
    std::string stars;
    const char* shown = Shown(hwnd, *d, 0, &stars);
    struct Run {
        int from, to;
        bool sel;
    } runs[3] = {{d->firstVisible, a, false}, {a, b, true}, {b, d->len, false}};
    SetBkMode(hdc, OPAQUE);
    for (const Run& r : runs) {
        if (r.to <= r.from) continue;
        SetTextColor(hdc, r.sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
        SetBkColor(hdc, r.sel ? GetSysColor(COLOR_HIGHLIGHT) : bk);
        ExtTextOut(hdc, XOf(hwnd, *d, l, r.from), l.y, ETO_CLIPPED, &l.rcText, shown + r.from,
                   static_cast<UINT>(r.to - r.from), nullptr);
    }
    PlaceCaret(hwnd, *d, l);
    EndLayout(l);
    EndPaint(hwnd, &ps);
    ShowCaret(hwnd);
}

// After the caret or selection moved: scroll, repaint, move the caret.
void Refresh(HWND hwnd) {
    EditData* d = Data(hwnd);
    if (!d) return;
    HDC hdc = GetDC(hwnd);
    if (hdc) {
        Layout l;
        BeginLayout(hwnd, *d, hdc, &l);
        ScrollToCaret(hwnd, *d, l);
        EndLayout(l);
        ReleaseDC(hwnd, hdc);
    }
    RedrawControl(hwnd);
}

void Changed(HWND hwnd) {
    NotifyParent(hwnd, EN_UPDATE);
    Refresh(hwnd);
    NotifyParent(hwnd, EN_CHANGE);
}

// Whether the whole text, were it n characters wider, still fits the
// edit's width (needed without ES_AUTOHSCROLL).
bool FitsWith(HWND hwnd, EditData& d, const char* s, int n, int removeFrom, int removeTo) {
    if (StyleOf(hwnd) & ES_AUTOHSCROLL) return true;
    HDC hdc = GetDC(hwnd);
    if (!hdc) return true;
    Layout l;
    BeginLayout(hwnd, d, hdc, &l);
    int width = l.rcText.right - l.rcText.left;
    int keep = Extent(hdc, hwnd, d, 0, removeFrom) + Extent(hdc, hwnd, d, removeTo, d.len);
    int add = 0;
    if (n) {
        std::string stars(static_cast<std::size_t>(n), '*');
        add = LOWORD(GetTextExtent(hdc, IsPassword(hwnd) ? stars.c_str() : s, n));
    }
    EndLayout(l);
    ReleaseDC(hwnd, hdc);
    return keep + add <= width - 1;  // room for the caret after the last character
}

// Puts n characters in place of the selection, within the limit and the
// width; what does not fit is left out and reported as EN_MAXTEXT.
void ReplaceSel(HWND hwnd, EditData& d, const char* s, int n, bool notify) {
    int from = SelMin(d), to = SelMax(d);
    int room = d.limit - (d.len - (to - from));
    bool refused = false;
    if (n > room) {
        n = std::max(0, room);
        refused = true;
    }
    while (n > 0 && !FitsWith(hwnd, d, s, n, from, to)) {
        --n;
        refused = true;
    }
    if (refused && n == 0 && from == to) {
        MessageBeep(0);
        NotifyParent(hwnd, EN_MAXTEXT);
        return;
    }
    if (!Replace(d, from, to, s, n)) {
        NotifyParent(hwnd, EN_ERRSPACE);
        return;
    }
    d.selStart = d.selEnd = from + n;
    if (notify)
        Changed(hwnd);
    else
        Refresh(hwnd);
    if (refused) NotifyParent(hwnd, EN_MAXTEXT);
}

void SetSel(HWND hwnd, EditData& d, int anchor, int caret) {
    anchor = std::clamp(anchor, 0, d.len);
    caret = std::clamp(caret, 0, d.len);
    if (anchor == d.selStart && caret == d.selEnd) return;
    d.selStart = anchor;
    d.selEnd = caret;
    Refresh(hwnd);
}

bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

void OnKeyDown(HWND hwnd, EditData& d, WPARAM vk) {
    bool extend = ShiftDown();
    int caret = d.selEnd;
    switch (vk) {
    case VK_LEFT: caret = std::max(0, caret - 1); break;
    case VK_RIGHT: caret = std::min(d.len, caret + 1); break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = d.len; break;
    case VK_DELETE:
        if (SelMin(d) == SelMax(d)) {
            if (caret >= d.len) return;
            d.selStart = caret;
            d.selEnd = caret + 1;
        }
        ReplaceSel(hwnd, d, "", 0, true);
        return;
    default: return;
    }
    SetSel(hwnd, d, extend ? d.selStart : caret, caret);
}

void OnChar(HWND hwnd, EditData& d, WPARAM wParam) {
    // A password box takes no typing while another client may have the
    // keyboard: what reaches it then came by the focus alone.
    if (IsPassword(hwnd) && !KeyboardHeld()) {
        MessageBeep(0);
        return;
    }
    auto ch = static_cast<unsigned char>(wParam);
    if (ch == '\b') {
        // Backspace arrives as a character (TranslateMessage makes it from
        // VK_BACK), as in Windows, so a key press removes one character.
        if (SelMin(d) == SelMax(d)) {
            if (d.selEnd == 0) return;
            d.selStart = d.selEnd - 1;
        }
        ReplaceSel(hwnd, d, "", 0, true);
        return;
    }
    if (ch < 0x20 || ch == 0x7F) return;  // Tab, Enter, Escape and the other controls are not text
    char c[2] = {static_cast<char>(ch), 0};
    DWORD st = StyleOf(hwnd);
    if (st & ES_UPPERCASE)
        AnsiUpper(c);
    else if (st & ES_LOWERCASE)
        AnsiLower(c);
    ReplaceSel(hwnd, d, c, 1, true);
    explicit_bzero(c, sizeof c);  // a character of a password
}

POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

int IndexAtPoint(HWND hwnd, EditData& d, LPARAM lParam) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return d.selEnd;
    Layout l;
    BeginLayout(hwnd, d, hdc, &l);
    POINT p = PointOf(lParam);
    int i = IndexAt(hwnd, d, l, p.x);
    // Dragging past an edge scrolls one character at a time.
    if (p.x < l.rcText.left && i > 0 && i == d.firstVisible) --i;
    EndLayout(l);
    ReleaseDC(hwnd, hdc);
    return i;
}

void SetText(HWND hwnd, EditData& d, const char* s) {
    int n = s ? static_cast<int>(std::strlen(s)) : 0;
    Wipe(d.text, static_cast<std::size_t>(d.cap));
    d.len = 0;
    if (d.text) d.text[0] = 0;
    if (n && Reserve(d, n)) {
        std::memcpy(d.text, s, static_cast<std::size_t>(n));
        d.len = n;
        d.text[n] = 0;
    }
    d.selStart = d.selEnd = 0;
    d.firstVisible = 0;
    (void)hwnd;
}

}  // namespace

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        EditData& d = Ctl().edits[hwnd];
        d = EditData{};
        d.limit = kMaxLimit;
        // A bordered edit draws its border inside its own client area, as
        // Windows 3.1 edits do.
        if (Window* w = WindowFromHandle(hwnd); w && (w->style & WS_BORDER)) {
            w->style &= ~static_cast<DWORD>(WS_BORDER);
            CalcClient(w->style, w->exStyle, w->rcWindow, &w->rcClient);
            d.fBorder = true;
        }
        auto* cs = static_cast<CREATESTRUCT*>(UserPointerFromLParam(lParam));
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(hwnd, d, cs->lpszName);
        return TRUE;  // the title string stays empty: the text is ours
    }
    case WM_DESTROY:
        if (Ctl().caret.hwnd == hwnd) DestroyCaret();
        return 0;
    case WM_NCDESTROY: {
        auto& m = Ctl().edits;
        auto it = m.find(hwnd);
        if (it != m.end()) {
            FreeText(it->second);
            m.erase(it);
        }
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
        EditData* d = Data(hwnd);
        if (!d) return FALSE;
        SetText(hwnd, *d, static_cast<const char*>(UserPointerFromLParam(lParam)));
        Changed(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        EditData* d = Data(hwnd);
        char* p = static_cast<char*>(UserPointerFromLParam(lParam));
        if (!d || !p || wParam == 0) return 0;
        int n = std::min<int>(d->len, static_cast<int>(wParam) - 1);
        if (n > 0) std::memcpy(p, d->text, static_cast<std::size_t>(n));
        p[std::max(n, 0)] = 0;
        return std::max(n, 0);
    }
    case WM_GETTEXTLENGTH: {
        EditData* d = Data(hwnd);
        return d ? d->len : 0;
    }
    case WM_SETFONT:
        if (EditData* d = Data(hwnd)) d->hfont = static_cast<HFONT>(wParam);
        if (LOWORD(lParam)) Refresh(hwnd);
        return 0;
    case WM_SETFOCUS: {
        EditData* d = Data(hwnd);
        if (!d) return 0;
        d->fFocus = true;
        HDC hdc = GetDC(hwnd);
        int h = 0;
        if (hdc) {
            Layout l;
            BeginLayout(hwnd, *d, hdc, &l);
            h = l.lineHeight;
            EndLayout(l);
            ReleaseDC(hwnd, hdc);
        }
        CreateCaret(hwnd, 0, 1, h);
        RedrawControl(hwnd);  // places the caret
        ShowCaret(hwnd);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS: {
        EditData* d = Data(hwnd);
        if (!d) return 0;
        d->fFocus = false;
        if (d->fTracking) {
            d->fTracking = false;
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        if (Ctl().caret.hwnd == hwnd) DestroyCaret();
        RedrawControl(hwnd);  // the selection hides
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    }
    case WM_KEYDOWN:
        if (EditData* d = Data(hwnd)) OnKeyDown(hwnd, *d, wParam);
        return 0;
    case WM_CHAR:
        if (EditData* d = Data(hwnd)) OnChar(hwnd, *d, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        EditData* d = Data(hwnd);
        if (!d || GetFocus() != hwnd) return 0;
        int i = IndexAtPoint(hwnd, *d, lParam);
        if (msg == WM_LBUTTONDBLCLK) {
            SetSel(hwnd, *d, 0, d->len);  // one word: a password is all one word
            return 0;
        }
        SetCapture(hwnd);
        d->fTracking = true;
        SetSel(hwnd, *d, (wParam & MK_SHIFT) ? d->selStart : i, i);
        return 0;
    }
    case WM_MOUSEMOVE: {
        EditData* d = Data(hwnd);
        if (!d || !d->fTracking) return 0;
        SetSel(hwnd, *d, d->selStart, IndexAtPoint(hwnd, *d, lParam));
        return 0;
    }
    case WM_LBUTTONUP: {
        EditData* d = Data(hwnd);
        if (!d || !d->fTracking) return 0;
        d->fTracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    }
    case EM_GETSEL: {
        EditData* d = Data(hwnd);
        return d ? MAKELONG(SelMin(*d), SelMax(*d)) : 0;
    }
    case EM_SETSEL: {
        // lParam: MAKELONG(start, end); an end of -1 (or past the text) is
        // the end of the text, a start of -1 takes the selection away.
        EditData* d = Data(hwnd);
        if (!d) return 0;
        int a = static_cast<short>(LOWORD(lParam));
        int b = static_cast<short>(HIWORD(lParam));
        if (a < 0) {
            SetSel(hwnd, *d, d->selEnd, d->selEnd);
            return 0;
        }
        if (b < 0 || b > d->len) b = d->len;
        SetSel(hwnd, *d, a, b);
        return 0;
    }
    case EM_REPLACESEL: {
        EditData* d = Data(hwnd);
        const char* s = static_cast<const char*>(UserPointerFromLParam(lParam));
        if (d) ReplaceSel(hwnd, *d, s ? s : "", s ? static_cast<int>(std::strlen(s)) : 0, true);
        return 0;
    }
    case EM_LIMITTEXT:
        if (EditData* d = Data(hwnd)) d->limit = wParam == 0 ? kMaxLimit : std::min<int>(wParam, kMaxLimit);
        return 0;
    case EM_GETLINECOUNT: return 1;
    default: {
        EditData* d = Data(hwnd);
        return ControlDefProc(hwnd, d ? &d->hfont : nullptr, msg, wParam, lParam);
    }
    }
}

}  // namespace nubo::user
