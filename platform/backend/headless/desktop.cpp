// The built-in desktop picture, drawn with rectangles and the system's own
// faces.

#include "platform/backend/headless/desktop.h"

#include <algorithm>
#include <cstddef>

#include "platform/gdi/rect.h"
#include "platform/gdi/text.h"

namespace nubo {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kFace = 0xC0C0C0;     // button face, frame
constexpr uint32_t kShadow = 0x808080;   // button shadow
constexpr uint32_t kCaption = 0x000080;  // active caption
constexpr uint32_t kDarkCyan = 0x008080;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x008000;
constexpr uint32_t kBlue = 0x0000FF;

struct Canvas {
    uint32_t* px;
    int cx, cy;

    void Fill(int l, int t, int r, int b, uint32_t c) const {
        RECT rc = RectIntersect(RECT{l, t, r, b}, RECT{0, 0, cx, cy});
        if (RectEmpty(rc)) return;  // wholly off a small screen
        for (int y = rc.top; y < rc.bottom; ++y)
            std::fill(px + size_t(y) * size_t(cx) + rc.left, px + size_t(y) * size_t(cx) + rc.right, c);
    }
    void Frame(int l, int t, int r, int b, uint32_t c) const {
        Fill(l, t, r, t + 1, c);
        Fill(l, b - 1, r, b, c);
        Fill(l, t, l + 1, b, c);
        Fill(r - 1, t, r, b, c);
    }
    // A raised grey button: white top-left, dark grey bottom-right edge.
    void Button(int l, int t, int r, int b) const {
        Fill(l, t, r, b, kFace);
        Fill(l, t, r - 1, t + 1, kWhite);
        Fill(l, t, l + 1, b - 1, kWhite);
        Fill(l + 1, b - 2, r, b - 1, kShadow);
        Fill(r - 2, t + 1, r - 1, b, kShadow);
        Fill(l, b - 1, r, b, kBlack);
        Fill(r - 1, t, r, b, kBlack);
    }
    // A small filled triangle pointing up (dir -1) or down (dir +1), centred at x.
    void Triangle(int x, int yTip, int dir, int half, uint32_t c) const {
        for (int i = 0; i <= half; ++i) Fill(x - i, yTip + dir * i, x + i + 1, yTip + dir * i + 1, c);
    }
    // Text in one of the faces with its cell's top-left corner at (x, y);
    // nothing where the face cannot be loaded.
    void Text(GdiFace face, int x, int y, const char* s, uint32_t c) const {
        GdiFaceDrawText(face, px, cx, cy, x, y, s, c);
    }
    // Text centred on x.
    void Centred(GdiFace face, int x, int y, const char* s, uint32_t c) const {
        int w = GdiFaceTextExtent(face, s);
        if (w >= 0) Text(face, x - w / 2, y, s, c);
    }
    // A menu bar's item: its first letter, the mnemonic, underlined.
    int MenuItem(int x, int y, const char* s) const {
        int w = GdiFaceTextExtent(GdiFace::System, s), cell = 0;
        char first[2] = {s[0], 0};
        int under = GdiFaceTextExtent(GdiFace::System, first, &cell);
        if (w < 0) return x;
        Text(GdiFace::System, x, y, s, kBlack);
        Fill(x, y + cell - 2, x + under - 1, y + cell - 1, kBlack);
        return x + w;
    }
    // A 32 x 32 group icon: a little window with a caption and a coloured
    // picture, its title under it.
    void Icon(int l, int t, uint32_t accent, const char* title, uint32_t ink) const {
        Fill(l + 2, t + 4, l + 30, t + 28, kWhite);
        Frame(l + 2, t + 4, l + 30, t + 28, kBlack);
        Fill(l + 3, t + 5, l + 29, t + 10, kCaption);
        Fill(l + 6, t + 13, l + 14, t + 21, accent);
        Fill(l + 17, t + 13, l + 26, t + 15, kShadow);
        Fill(l + 17, t + 18, l + 24, t + 20, kShadow);
        Fill(l + 17, t + 23, l + 26, t + 25, kShadow);
        // Icon titles are in the regular dialog face, as Windows 3.1 writes them.
        Centred(GdiFace::Sans, l + 16, t + 33, title, ink);
    }
};

}  // namespace

void DrawBuiltinDesktop(uint32_t* px, int cx, int cy) {
    Canvas c{px, cx, cy};
    c.Fill(0, 0, cx, cy, kDesktopTeal);

    // The Program Manager-like window, about two thirds of a VGA screen.
    int l = std::max(8, cx / 16), t = std::max(8, cy / 16);
    int r = l + std::max(160, std::min(cx * 2 / 3, 640)), b = t + std::max(120, std::min(cy * 3 / 5, 420));
    // Sizing frame: black, three pixels of face colour, black.
    c.Frame(l, t, r, b, kBlack);
    c.Fill(l + 1, t + 1, r - 1, b - 1, kFace);
    c.Frame(l + 4, t + 4, r - 4, b - 4, kBlack);
    int il = l + 5, it = t + 5, ir = r - 5, ib = b - 5;
    // Caption with the system-menu box on the left, minimise and maximise on the right.
    int capB = it + 18;
    c.Fill(il, it, ir, capB, kCaption);
    c.Fill(il, capB, ir, capB + 1, kBlack);
    c.Centred(GdiFace::System, (il + 19 + ir - 38) / 2, it + 1, "Program Manager", kWhite);
    c.Fill(il, it, il + 18, capB, kFace);
    c.Fill(il + 18, it, il + 19, capB, kBlack);
    c.Fill(il + 4, it + 7, il + 14, it + 10, kWhite);
    c.Fill(il + 5, it + 10, il + 15, it + 11, kShadow);
    c.Button(ir - 38, it, ir - 19, capB);
    c.Triangle(ir - 29, it + 11, -1, 4, kBlack);
    c.Fill(ir - 19, it, ir - 18, capB, kBlack);
    c.Button(ir - 18, it, ir, capB);
    c.Triangle(ir - 10, it + 7, 1, 4, kBlack);
    // The menu bar.
    int menuB = capB + 1 + 18;
    c.Fill(il, capB + 1, ir, menuB, kWhite);
    c.Fill(il, menuB, ir, menuB + 1, kBlack);
    int mx = il + 8;
    for (const char* item : {"File", "Options", "Window", "Help"}) mx = c.MenuItem(mx, capB + 2, item) + 16;
    // The client area with a row of group icons.
    c.Fill(il, menuB + 1, ir, ib, kWhite);
    static constexpr uint32_t kAccents[] = {kYellow, kRed, kGreen, kBlue, kDarkCyan};
    static constexpr const char* kGroups[] = {"Main", "Accessories", "Games", "StartUp", "Applications"};
    int x = il + 20;
    for (int i = 0; i < 5; ++i) {
        if (x + 40 > ir) break;
        c.Icon(x, menuB + 16, kAccents[i], kGroups[i], kBlack);
        x += 72;
    }
    // Minimised windows at the bottom of the screen.
    static constexpr const char* kMinimised[] = {"File Manager", "Clock", "Notepad"};
    x = 24;
    for (int i = 0; i < 3 && x + 40 <= cx; ++i, x += 72)
        if (cy >= 64) c.Icon(x, cy - 56, kAccents[4 - i], kMinimised[i], kBlack);
}

void PlaceDesktopPicture(const uint32_t* src, int scx, int scy, uint32_t* px, int cx, int cy) {
    Canvas c{px, cx, cy};
    c.Fill(0, 0, cx, cy, kDesktopTeal);
    // Offsets of the picture on the screen; negative ones crop it.
    int ox = (cx - scx) / 2, oy = (cy - scy) / 2;
    int x0 = std::max(0, ox), x1 = std::min(cx, ox + scx);
    int y0 = std::max(0, oy), y1 = std::min(cy, oy + scy);
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = src + size_t(y - oy) * size_t(scx) + size_t(x0 - ox);
        uint32_t* out = px + size_t(y) * size_t(cx) + x0;
        for (int x = x0; x < x1; ++x) *out++ = *row++ & 0xFFFFFF;
    }
}

}  // namespace nubo
