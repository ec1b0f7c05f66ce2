// System colours: GetSysColor, their brushes, and (HBRUSH)(COLOR_x + 1).
#include <array>
#include <memory>

#include "platform/gdi/objects.h"

#include <windows.h>

using namespace nubo;
using namespace nubo::gdi;

namespace {

constexpr int kSysColors = COLOR_ENDCOLORS + 1;

// The "Windows Default" scheme of Windows 3.1 on a colour display.
constexpr COLORREF kDefaultColors[kSysColors] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(192, 192, 192),  // COLOR_BACKGROUND: the desktop
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};

// The brushes of the system colours, made on first use.  Like the stock
// objects they belong to the system, outlive every reset and cannot be
// deleted; this is the whole of this file's state.
struct SysColorBrushes {
    std::array<HBRUSH, kSysColors> hbr{};
};

SysColorBrushes g_brushes;

}  // namespace

DWORD WINAPI GetSysColor(int nIndex) {
    if (nIndex < 0 || nIndex >= kSysColors) return 0;
    return kDefaultColors[nIndex];
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    if (nIndex < 0 || nIndex >= kSysColors) return 0;
    HBRUSH& h = g_brushes.hbr[static_cast<std::size_t>(nIndex)];
    if (!GetBrush(h)) {
        auto b = std::make_unique<BrushObj>();
        b->color = kDefaultColors[nIndex];
        h = HandleAlloc(Kind::Brush, std::move(b));
        if (h) HandleMarkPermanent(h);
    }
    return h;
}

namespace nubo::gdi {

HBRUSH BrushOrSysColor(HBRUSH hbr) {
    // Handles below 32 are never objects (handles.h): 1 to 21 name the
    // system colours 0 to 20.
    if (hbr >= 1 && hbr <= kSysColors) return GetSysColorBrush(hbr - 1);
    return hbr;
}

}  // namespace nubo::gdi
