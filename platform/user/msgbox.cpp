// MessageBox: a small dialog of its own, made from a template built here.
//
// As in Windows 3.1: the System font, the icon at the left, the text beside
// it wrapped to at most five eighths of the screen and sized to fit, the
// buttons centred under it (the first the default), the whole centred on
// the screen; the owner is disabled while it runs in its own modal loop
// (message filter code MSGF_MESSAGEBOX).  Escape is Cancel, and ends an
// OK box with IDOK.  0 when the box cannot be made.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/text.h"
#include "platform/kernel/fail.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

constexpr WORD kIconId = 20;
constexpr WORD kTextId = 0xFFFF;

struct BoxButton {
    WORD id;
    const char* text;
};

std::vector<BoxButton> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

LPCSTR IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

BOOL CALLBACK MessageBoxProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        UINT style = static_cast<UINT>(lParam);
        if (LPCSTR icon = IconOf(style)) SendDlgItemMessage(hDlg, kIconId, STM_SETICON, LoadIcon(0, icon), 0);
        return TRUE;
    }
    case WM_COMMAND: {
        WORD id = wParam;
        if (id == IDCANCEL && !GetDlgItem(hDlg, IDCANCEL)) {
            // Escape ends a box with a single OK as OK would; others keep it.
            if (GetDlgItem(hDlg, IDOK) && !GetDlgItem(hDlg, IDNO)) EndDialog(hDlg, IDOK);
            return TRUE;
        }
        if (GetDlgItem(hDlg, id)) EndDialog(hDlg, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

// The size of the text in the System font, wrapped at maxWidth pixels.
SIZE MeasureText(const char* text, int maxWidth) {
    SIZE sz{0, 0};
    HDC hdc = CreateCompatibleDC(0);
    if (!hdc) return sz;
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    RECT rc{0, 0, maxWidth, 0};
    DrawText(hdc, text, -1, &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    sz.cx = rc.right - rc.left;
    sz.cy = rc.bottom - rc.top;
    return sz;
}

int DuX(int px, int unit) { return (px * 4 + unit - 1) / unit; }
int DuY(int px, int unit) { return (px * 8 + unit - 1) / unit; }

}  // namespace

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle) {
    const std::string title = lpszTitle ? lpszTitle : "Error";
    if (FailHere("MessageBox")) {
        SayDialogNotMade("the message box", title, "not enough memory");
        return 0;
    }
    State& s = UserState();
    LONG base = GetDialogBaseUnits();
    int cxu = LOWORD(base), cyu = HIWORD(base);
    if (cxu <= 0 || cyu <= 0) {
        SayDialogNotMade(
            "the message box", title,
            "no font to draw it with: " + GdiFontFailureOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT))));
        return 0;
    }
    const char* text = lpszText ? lpszText : "";
    std::vector<BoxButton> buttons = ButtonsOf(fuStyle);
    bool icon = IconOf(fuStyle) != nullptr;

    // In dialog units: margins of 8, the icon 32 pixels square, buttons 40 x 14.
    const int margin = 8, btnCx = 40, btnCy = 14, btnGap = 8;
    int iconCx = icon ? DuX(GetSystemMetrics(SM_CXICON), cxu) : 0;
    int iconCy = icon ? DuY(GetSystemMetrics(SM_CYICON), cyu) : 0;
    int maxTextPx = std::max(64, s.cxScreen * 5 / 8);
    SIZE tsz = MeasureText(text, maxTextPx);
    int textCx = DuX(static_cast<int>(tsz.cx), cxu), textCy = DuY(static_cast<int>(tsz.cy), cyu);
    int textX = margin + (icon ? iconCx + margin : 0);
    int bodyCy = std::max(textCy, iconCy);
    int rowCx = static_cast<int>(buttons.size()) * btnCx + (static_cast<int>(buttons.size()) - 1) * btnGap;
    int cx = std::max(textX + textCx + margin, rowCx + 2 * margin);
    int cy = margin + bodyCy + margin + btnCy + margin;

    DlgTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = cx;
    t.cy = cy;
    t.caption = title;
    if (icon) {
        DlgItemTemplate it;
        it.className = "STATIC";
        it.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        it.id = kIconId;
        it.x = margin;
        it.y = margin + (bodyCy - iconCy) / 2;
        it.cx = iconCx;
        it.cy = iconCy;
        t.items.push_back(it);
    }
    DlgItemTemplate label;
    label.className = "STATIC";
    label.style = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX;
    label.id = kTextId;
    label.text = text;
    label.x = textX;
    label.y = margin + (bodyCy - textCy) / 2;
    label.cx = textCx + 1;
    label.cy = textCy;
    t.items.push_back(label);
    int bx = (cx - rowCx) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        DlgItemTemplate b;
        b.className = "BUTTON";
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP | BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        b.id = buttons[i].id;
        b.text = buttons[i].text;
        b.x = bx + static_cast<int>(i) * (btnCx + btnGap);
        b.y = cy - margin - btnCy;
        b.cx = btnCx;
        b.cy = btnCy;
        t.items.push_back(b);
    }
    // Centred on the screen.
    RECT in{0, 0, 0, 0}, big{0, 0, 1000, 1000}, client;
    CalcClient(t.style & ~static_cast<DWORD>(WS_VISIBLE), WS_EX_DLGMODALFRAME, big, &client);
    in = RECT{client.left, client.top, 1000 - client.right, 1000 - client.bottom};
    int pxCx = DlgScale(cx, cxu, 4) + in.left + in.right;
    int pxCy = DlgScale(cy, cyu, 8) + in.top + in.bottom;
    int pxX = (s.cxScreen - pxCx) / 2 + in.left, pxY = (s.cyScreen - pxCy) / 2 + in.top;
    t.style |= DS_ABSALIGN;
    t.x = pxX * 4 / cxu;
    t.y = pxY * 8 / cyu;

    Window* owner = hwndParent ? TopOf(WindowFromHandle(hwndParent)) : nullptr;
    HWND hOwner = owner ? owner->hwnd : 0;
    std::string why;
    HWND hBox = CreateDialogFrom(0, t, hOwner, MessageBoxProc, static_cast<LPARAM>(fuStyle), &why);
    if (!hBox) {
        if (!why.empty()) SayDialogNotMade("the message box", title, why);
        return 0;
    }
    return RunModalDialog(hBox, hOwner, MSGF_MESSAGEBOX);
}
