// The dialog manager's own calls, shared by the dialog*.cpp files, the
// message box and the non-client drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/internal.h"

#include <windows.h>

namespace nubo::user {

// A Win16 dialog template (DLGTEMPLATE as tools/rc writes it), read into
// plain fields.  Sizes and positions are in dialog units.
struct DlgItemTemplate {
    int x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    DWORD style = 0;
    std::string className;  // "BUTTON", "EDIT", "STATIC", ... or the template's own
    std::string text;
    bool textIsOrdinal = false;  // an icon named by number: textOrdinal
    WORD textOrdinal = 0;
};

struct DlgTemplate {
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, className, caption;
    int points = 0;  // DS_SETFONT
    std::string face;
    std::vector<DlgItemTemplate> items;
};

// v * num / den rounded to the nearest, as Windows' MulDiv does: how
// dialog units become pixels (and points a font height).
inline int DlgScale(int v, int num, int den) {
    long long p = static_cast<long long>(v) * num;
    long long h = den / 2;
    return static_cast<int>(p >= 0 ? (p + h) / den : -((-p + h) / den));
}

// Reads a template; false when it is cut short or malformed.
bool ParseDlgTemplate(const BYTE* p, std::size_t n, DlgTemplate* out);

// Makes a dialog from a template: the window, its font, its controls, then
// WM_INITDIALOG and the focus, and (WS_VISIBLE) shows it.  0 when its font
// cannot be drawn or the window or any control cannot be made: *why (when
// given) then says which; it stays empty when the dialog's own procedure
// took it down.
HWND CreateDialogFrom(HINSTANCE hinst, const DlgTemplate& t, HWND hwndOwner, DLGPROC proc, LPARAM lParam,
                      std::string* why = nullptr);

// Says once on standard error that a dialog (`what`: "dialog 2003", "the
// message box") cannot be shown, and why: a user whose dialog never comes
// up learns what is missing.
void SayDialogNotMade(const std::string& what, const std::string& caption, const std::string& why);

// The record of a live dialog, or nullptr for any other window.
DialogRec* DialogOf(HWND hwnd);

// Runs the modal loop of a dialog made by CreateDialogFrom until EndDialog
// (or the quit message), then takes it down; the owner is disabled for the
// run and enabled again, before the dialog goes, when this disabled it.
int RunModalDialog(HWND hDlg, HWND hwndOwner, UINT filterCode);

// The dialog's default push button as DM_GETDEFID sees it, or 0.
HWND DefaultButton(HWND hDlg);

// Focus to a control the way the dialog manager moves it: edits reached
// this way get all their text selected; a push button that takes the focus
// becomes the default one for that time.
void DlgSetFocus(HWND hDlg, HWND hwndCtl);

// The dialog's font (or the system font) and its base units in pixels.
HFONT DialogFont(HWND hDlg);

// Non-client drawing of top-level windows (nonclient.cpp): the frame, the
// caption with its text and the system-menu box, drawn into the window's
// store, active or not.
void DrawNonClient(Window* w, bool active);
bool CloseGreyed(HWND hwnd);         // the system menu's Close is greyed
bool HasNonClient(const Window* w);  // a top-level window with a frame or caption

}  // namespace nubo::user
