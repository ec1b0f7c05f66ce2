// Dialog boxes from templates, and the modal loop that runs them.
//
// A dialog is made as Windows 3.1 makes it: its font first (DS_SETFONT: the
// template's face and points, bold, as 16-bit Windows draws dialog text),
// then the dialog units from that font, the window of the dialog class
// (DefDlgProc behind the program's dialog procedure), every control in
// template order, WM_SETFONT to the dialog and the controls, WM_INITDIALOG
// with the first tab stop in wParam (TRUE: the focus goes there), and last
// the window is shown when the template says WS_VISIBLE.
//
// The template's position is that of the client area, in dialog units from
// the owner's client area (the screen with DS_ABSALIGN or without owner);
// the frame and caption lie around it, and the whole stays on the screen.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gdi/text.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/quote.h"
#include "platform/kernel/warn.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

std::shared_ptr<WndClass> FindClass(LPCSTR name);

namespace {

constexpr const char* kDialogClass = "#32770";

LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

// The dialog class is the system's: registered when first needed, again
// after every reset of the window system.
bool HaveDialogClass() {
    if (FindClass(kDialogClass)) return true;
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogWndProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    return RegisterClass(&wc) != FALSE;
}

// What the frame and caption of a style add around a client area.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
    RECT big{0, 0, 1000, 1000}, client;
    CalcClient(style, exStyle, big, &client);
    return RECT{client.left, client.top, 1000 - client.right, 1000 - client.bottom};
}

int Units(int v, int unit, int per) { return DlgScale(v, unit, per); }

// "dialog 2003", or the template's name.
std::string DialogName(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "dialog " + std::to_string(reinterpret_cast<uintptr_t>(name));
    return std::string("dialog ") + (name ? name : "(none)");
}

bool LoadTemplate(HINSTANCE hinst, LPCSTR name, DlgTemplate* t) {
    HRSRC hrsrc = FindResource(hinst, name, RT_DIALOG);
    if (!hrsrc) {
        UserSays("DialogBox: no template", "the module has no such dialog template");
        SayDialogNotMade(DialogName(name), "", "the module has no such dialog template");
        return false;
    }
    HGLOBAL h = LoadResource(hinst, hrsrc);
    if (!h) {
        SayDialogNotMade(DialogName(name), "", "its template cannot be loaded");
        return false;
    }
    auto* p = static_cast<const BYTE*>(LockResource(h));
    bool ok = p && ParseDlgTemplate(p, SizeofResource(hinst, hrsrc), t);
    FreeResource(h);
    if (p && !ok) UserSays("DialogBox: bad template", "the dialog template does not parse");
    if (!ok) SayDialogNotMade(DialogName(name), "", p ? "its template does not parse" : "its template cannot be read");
    return ok;
}

// A dialog that asks for a password is not made while typed text may reach
// another client (another holds the keyboard): its caret would invite the
// password, and the keys would go elsewhere.  The caller sees a dialog that
// could not be made; a password prompt refused so leaves the saver running.
bool AsksPasswordWithoutKeyboard(const DlgTemplate& t) {
    if (KeyboardHeld()) return false;
    for (const DlgItemTemplate& it : t.items)
        if (lstrcmpi(it.className.c_str(), "EDIT") == 0 && (it.style & ES_PASSWORD)) {
            UserSays("CreateDialog: keyboard elsewhere",
                     "a dialog with a password box waits until typed text reaches this program alone");
            return true;
        }
    return false;
}

}  // namespace

DialogRec* DialogOf(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (auto& d : UserState().dialogs)
        if (d->hwnd == hwnd) return d.get();
    return nullptr;
}

HFONT DialogFont(HWND hDlg) {
    DialogRec* d = DialogOf(hDlg);
    return d && d->hFont ? d->hFont : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

HWND DefaultButton(HWND hDlg) {
    LRESULT r = SendMessage(hDlg, DM_GETDEFID, 0, 0);
    if (HIWORD(r) != DC_HASDEFID) return 0;
    return GetDlgItem(hDlg, LOWORD(r));
}

void SayDialogNotMade(const std::string& what, const std::string& caption, const std::string& why) {
    WarnOnce(Warning::Dialog,
             "cannot show " + what + (caption.empty() ? "" : " (" + Quoted(caption) + ")") + ": " + why);
}

HWND CreateDialogFrom(HINSTANCE hinst, const DlgTemplate& t, HWND hwndOwner, DLGPROC proc, LPARAM lParam,
                      std::string* why) {
    State& s = UserState();
    std::string unused;
    if (!why) why = &unused;
    why->clear();
    // Not a failure to say: the backend says why the keyboard is elsewhere.
    if (AsksPasswordWithoutKeyboard(t)) return 0;
    if (!HaveDialogClass()) {
        *why = "the dialog class cannot be registered";
        return 0;
    }
    Window* ownerWin = hwndOwner ? TopOf(WindowFromHandle(hwndOwner)) : nullptr;
    hwndOwner = ownerWin ? ownerWin->hwnd : 0;

    HFONT hFont = 0;
    if ((t.style & DS_SETFONT) && t.points > 0) {
        hFont = CreateFont(-DlgScale(t.points, 96, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                           VARIABLE_PITCH | FF_SWISS, t.face.c_str());
    }
    // The units come from the dialog's own font, or the System font's base
    // units without one.  A font that cannot be drawn makes no dialog: it
    // would show without a word.
    int cxUnit = 0, cyUnit = 0;
    HFONT measured = hFont ? hFont : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if (!GdiFontDialogUnits(measured, &cxUnit, &cyUnit) || cxUnit <= 0 || cyUnit <= 0) {
        *why = "no font to draw it with: " + GdiFontFailureOf(measured);
        if (hFont) DeleteObject(hFont);
        return 0;
    }

    DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
    DWORD exStyle = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    RECT in = NonClientInsets(style, exStyle);
    int cx = Units(t.cx, cxUnit, 4) + in.left + in.right;
    int cy = Units(t.cy, cyUnit, 8) + in.top + in.bottom;
    int x = Units(t.x, cxUnit, 4) - in.left;
    int y = Units(t.y, cyUnit, 8) - in.top;
    if (ownerWin && !(t.style & DS_ABSALIGN) && !(t.style & WS_CHILD)) {
        x += ownerWin->rcClient.left;
        y += ownerWin->rcClient.top;
    }
    // On the screen, whole where it fits.
    x = std::max(0, std::min(x, s.cxScreen - cx));
    y = std::max(0, std::min(y, s.cyScreen - cy));

    const char* cls = t.className.empty() ? kDialogClass : t.className.c_str();
    HWND hDlg = CreateWindowEx(exStyle, cls, t.caption.c_str(), style, x, y, cx, cy, hwndOwner, 0, hinst, nullptr);
    if (!hDlg) {
        *why = std::string("its window of the class ") + Quoted(cls) + " cannot be made";
        if (hFont) DeleteObject(hFont);
        return 0;
    }
    auto rec = std::make_unique<DialogRec>();
    rec->hwnd = hDlg;
    rec->proc = proc;
    rec->hFont = hFont;
    rec->cxUnit = cxUnit;
    rec->cyUnit = cyUnit;
    s.dialogs.push_back(std::move(rec));

    for (const DlgItemTemplate& it : t.items) {
        LPCSTR text = it.textIsOrdinal ? MAKEINTRESOURCE(it.textOrdinal) : it.text.c_str();
        HWND hCtl = CreateWindowEx(WS_EX_NOPARENTNOTIFY, it.className.c_str(), text, it.style, Units(it.x, cxUnit, 4),
                                   Units(it.y, cyUnit, 8), Units(it.cx, cxUnit, 4), Units(it.cy, cyUnit, 8), hDlg,
                                   static_cast<HMENU>(it.id), hinst, nullptr);
        if (!hCtl || !IsWindow(hDlg)) {
            // A dialog without all its controls is not made at all.
            if (!hCtl)
                *why = "its control " + std::to_string(static_cast<short>(it.id)) + " of the class " +
                       Quoted(it.className) + " cannot be made";
            if (IsWindow(hDlg)) DestroyWindow(hDlg);
            return 0;
        }
        if (hFont) SendMessage(hCtl, WM_SETFONT, hFont, FALSE);
    }
    // Without DM_SETDEFID the default is the first default push button.
    if (DialogRec* d = DialogOf(hDlg)) {
        Window* w = WindowFromHandle(hDlg);
        for (HWND c : w ? w->children : std::vector<HWND>{})
            if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
                if ((d = DialogOf(hDlg))) {
                    d->idDefault = static_cast<WORD>(GetDlgCtrlID(c));
                    d->fDefSet = true;
                }
                break;
            }
    }
    if (!IsWindow(hDlg)) return 0;
    if (hFont) SendMessage(hDlg, WM_SETFONT, hFont, FALSE);
    if (!IsWindow(hDlg)) return 0;
    HWND first = GetNextDlgTabItem(hDlg, 0, FALSE);
    if (SendMessage(hDlg, WM_INITDIALOG, first, lParam)) {
        // The procedure may have changed the tab order: look again.
        if (!IsWindow(hDlg)) return 0;
        first = GetNextDlgTabItem(hDlg, 0, FALSE);
        if (first) DlgSetFocus(hDlg, first);
    }
    if (!IsWindow(hDlg)) return 0;
    if ((t.style & WS_VISIBLE) && !IsWindowVisible(hDlg)) {
        ShowWindow(hDlg, SW_SHOWNORMAL);
        UpdateWindow(hDlg);
    }
    return IsWindow(hDlg) ? hDlg : 0;
}

int RunModalDialog(HWND hDlg, HWND hwndOwner, UINT filterCode) {
    DialogRec* d = DialogOf(hDlg);
    if (!d) return -1;
    d->fModal = true;
    bool ownerDisabled = false;
    if (hwndOwner && IsWindowEnabled(hwndOwner)) {
        EnableWindow(hwndOwner, FALSE);
        ownerDisabled = true;
    }
    // A dialog that did not show itself is shown now that it is set up.
    if (IsWindow(hDlg) && !IsWindowVisible(hDlg) && !(d = DialogOf(hDlg))->fEnded) {
        ShowWindow(hDlg, SW_SHOWNORMAL);
        UpdateWindow(hDlg);
    }
    MSG msg;
    for (;;) {
        d = DialogOf(hDlg);
        if (!d || d->fEnded) break;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The quit message ends the dialog and is left for the next loop out.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (UserCallMsgFilter(&msg, static_cast<int>(filterCode))) continue;
        if (!IsDialogMessage(hDlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    d = DialogOf(hDlg);
    int result = d && d->fEnded ? d->nResult : 0;
    // The owner comes back before the dialog goes, so that it is the one
    // activated then.
    if (ownerDisabled && IsWindow(hwndOwner)) EnableWindow(hwndOwner, TRUE);
    if (IsWindow(hDlg)) DestroyWindow(hDlg);
    return result;
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

int WINAPI DialogBoxParam(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc, LPARAM lParamInit) {
    if (FailHere("DialogBox")) {
        SayDialogNotMade(DialogName(lpszDlgTemp), "", "not enough memory");
        return -1;
    }
    DlgTemplate t;
    if (!LoadTemplate(hinst, lpszDlgTemp, &t)) return -1;
    Window* owner = hwndOwner ? TopOf(WindowFromHandle(hwndOwner)) : nullptr;
    HWND hOwner = owner ? owner->hwnd : 0;
    std::string why;
    HWND hDlg = CreateDialogFrom(hinst, t, hOwner, dlgprc, lParamInit, &why);
    if (!hDlg) {
        if (!why.empty()) SayDialogNotMade(DialogName(lpszDlgTemp), t.caption, why);
        return -1;
    }
    return RunModalDialog(hDlg, hOwner, MSGF_DIALOGBOX);
}

int WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc) {
    return DialogBoxParam(hinst, lpszDlgTemp, hwndOwner, dlgprc, 0);
}

HWND WINAPI CreateDialogParam(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc, LPARAM lParamInit) {
    DlgTemplate t;
    if (!LoadTemplate(hinst, lpszDlgTemp, &t)) return 0;
    std::string why;
    HWND hDlg = CreateDialogFrom(hinst, t, hwndOwner, dlgprc, lParamInit, &why);
    if (!hDlg && !why.empty()) SayDialogNotMade(DialogName(lpszDlgTemp), t.caption, why);
    return hDlg;
}

HWND WINAPI CreateDialog(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc) {
    return CreateDialogParam(hinst, lpszDlgTemp, hwndOwner, dlgprc, 0);
}

// Only marks the dialog: its loop ends once the message being handled is done.
void WINAPI EndDialog(HWND hwndDlg, int nResult) {
    DialogRec* d = DialogOf(hwndDlg);
    if (!d) return;
    d->fEnded = true;
    d->nResult = nResult;
}

void WINAPI MapDialogRect(HWND hwndDlg, RECT FAR* lprc) {
    DialogRec* d = DialogOf(hwndDlg);
    if (!d || !lprc) return;
    lprc->left = DlgScale(lprc->left, d->cxUnit, 4);
    lprc->right = DlgScale(lprc->right, d->cxUnit, 4);
    lprc->top = DlgScale(lprc->top, d->cyUnit, 8);
    lprc->bottom = DlgScale(lprc->bottom, d->cyUnit, 8);
}
