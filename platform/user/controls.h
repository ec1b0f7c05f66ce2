// The system's control classes (BUTTON, STATIC, EDIT), the caret and the
// help viewer: what the files button.cpp, static.cpp, edit.cpp, caret.cpp
// and help.cpp share.
//
// Each control keeps one state record, made at WM_NCCREATE and dropped at
// WM_NCDESTROY, in the user State's ControlState (never in statics), and
// every notification goes to its parent through NotifyParent as Windows 3.1
// sends it: WM_COMMAND with wParam the control's id and lParam
// MAKELONG(hwndControl, code).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

// ---- per-control records ----

// A button (button.cpp).
struct ButtonData {
    UINT check = BST_UNCHECKED;  // BM_SETCHECK
    bool fPushed = false;        // drawn pressed (BM_SETSTATE, mouse or Space)
    bool fFocus = false;
    bool fTracking = false;  // the left button went down on it and is held (capture)
    bool fSpace = false;     // Space went down on it and is held
    HFONT hfont = 0;         // WM_SETFONT; 0 draws with SYSTEM_FONT
};

// A static control (static.cpp).
struct StaticData {
    HICON hicon = 0;  // SS_ICON: STM_SETICON
    HFONT hfont = 0;
};

// A single-line edit (edit.cpp).  The text lives in a buffer of its own,
// never in the window's title string, so that a typed password has exactly
// one home, which is wiped whenever it is replaced or freed.
struct EditData {
    char* text = nullptr;  // NUL-terminated, capacity `cap` bytes, in heap memory that only edit.cpp touches
    int cap = 0;
    int len = 0;
    int limit = 30000;     // EM_LIMITTEXT (0 there means the largest)
    int selStart = 0;      // the anchor: where the selection began
    int selEnd = 0;        // the caret: where it ends
    int firstVisible = 0;  // the first character shown (horizontal scroll)
    bool fFocus = false;
    bool fBorder = false;    // WS_BORDER taken from the style and drawn inside
    bool fTracking = false;  // selecting with the mouse
    HFONT hfont = 0;
};

// The caret (caret.cpp): one for the whole system, as in Windows.
struct Caret {
    HWND hwnd = 0;  // its owner; 0 when there is none
    int cx = 0, cy = 0;
    POINT pos{};          // client coordinates of the owner
    int hideCount = 1;    // shown while 0; CreateCaret makes it hidden
    bool fDrawn = false;  // its pixels are inverted on the screen now
    UINT blinkMs = 0;     // SetCaretBlinkTime (0: the default); it does not blink
};

struct ControlState {
    std::map<HWND, ButtonData> buttons;
    std::map<HWND, StaticData> statics;
    std::map<HWND, EditData> edits;
    Caret caret;
    HWND hwndHelp = 0;           // the help viewer, while it is open
    std::shared_ptr<void> help;  // what it shows and its fonts (help.cpp)
};

// The records; RegisterControlClasses makes them afresh.
ControlState& Ctl();

// Registers BUTTON, STATIC, EDIT and the help viewer's class (PlatformStart).
void RegisterControlClasses();

// WM_COMMAND to the parent: wParam the id, lParam MAKELONG(hwnd, code).
void NotifyParent(HWND hwnd, WORD code);

// Repaints a control at once: its whole client area, not erased first.
void RedrawControl(HWND hwnd);

// What a control does with a message its own procedure leaves: the messages
// every control answers alike, for one whose record keeps its font in *font
// (null when the record is gone): WM_SETTEXT, which the default procedure
// stores, and WM_ENABLE repaint it; WM_SETFONT keeps the font and repaints
// when lParam asks; WM_GETFONT gives it.  Everything else goes to
// DefWindowProc.  A control that answers one of them otherwise (an edit keeps
// its own text) takes it before.
LRESULT ControlDefProc(HWND hwnd, HFONT* font, UINT msg, WPARAM wParam, LPARAM lParam);

// The font a control draws with: what WM_SETFONT gave it, else SYSTEM_FONT.
HFONT ControlFont(HFONT hfont);

// What WM_CTLCOLOR from the parent says for a control's background; the
// parent's answer sets the DC's colours.  Falls back to the window colour.
HBRUSH ControlColor(HWND hwnd, HDC hdc, int type);

// A mouse click passes through this window to the one beneath it (a group
// box answers HTTRANSPARENT, as in Windows).
bool ControlTransparentToMouse(Window* w);

// Window procedures.
LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- drawing helpers (button.cpp) ----
void FillSolid(HDC hdc, int x, int y, int cx, int cy, int colorIndex);
// A dotted focus rectangle (every other pixel inverted), as DrawFocusRect.
void DrawDottedFocus(HDC hdc, const RECT& rc);

// ---- the help file (help.cpp) ----
// The topic of a context number in a help file's text: its title and body
// (paragraphs separated by "\n\n").  False when the file has no such topic.
bool HelpFindTopic(const std::string& fileText, unsigned long context, std::string* title, std::string* body);

// What the open viewer shows: its topic's title, a blank line and the body;
// "" when no viewer is open.
std::string HelpViewerText();

}  // namespace nubo::user
