// Icons and cursors: the stock ones, and icons from a module's resources.
//
// An icon is two device-independent pictures, the AND mask and the XOR
// colours; DrawIcon puts the mask on with SRCAND and the colours with
// SRCINVERT, as Windows does.  The stock icons are drawn here, 32 x 32.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/user/internal.h"
#include "platform/user/user.h"

#include <windows.h>

namespace nubo::user {

namespace {

// Builds icon and cursor objects, keeps their handles and draws icons. LoadIcon and LoadCursor
// take either a stock path, where StockIcon paints a Canvas that FromCanvas converts, or, for
// icons only, a module path, where FromModule finds a resource and FromImage checks and copies it.
// Both icon paths end in the same Icon layout, so DrawIcon needs just one way to draw. Stock
// handles sit in a process-wide list and are marked permanent; module icons are cached in
// UserState().icons until FreeUserObjects frees them.
struct Icon : Object {
    int cx = 0;
    int cy = 0;
    std::vector<BYTE> xorInfo;  // BITMAPINFO: header and colour table
    std::vector<BYTE> xorBits;
    // The mask has 1 bit per pixel: a set bit is transparent and keeps the screen, a clear bit
    // blackens it for the colours.
    std::vector<BYTE> andInfo;
    std::vector<BYTE> andBits;
};

// A cursor carries its stock number and no picture.
struct Cursor : Object {
    int id = 0;
};

// The stock icons (by id) and cursors (by -id) made so far.  They outlive
// every reset (see internal.h): their handles are permanent, as stock
// objects are for the whole process.
std::vector<std::pair<int, HANDLE>>& StockObjects() {
    static std::vector<std::pair<int, HANDLE>> v;
    return v;
}

// DIB rows are padded to whole 32-bit units: 32 pixels at 24 bits take 96 bytes, and 33 pixels at
// 1 bit take 8.
std::size_t RowBytes(int cx, int bits) { return ((static_cast<std::size_t>(cx) * bits + 31) / 32) * 4; }

// The result can be used directly as a BITMAPINFO, with the colour table right behind the header.
// A positive cy means the bits are stored bottom row first.
std::vector<BYTE> Header(int cx, int cy, int bits, const std::vector<RGBQUAD>& colors) {
    std::vector<BYTE> v(sizeof(BITMAPINFOHEADER) + colors.size() * sizeof(RGBQUAD));
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = cx;
    bi.biHeight = cy;
    bi.biPlanes = 1;
    bi.biBitCount = static_cast<WORD>(bits);
    bi.biCompression = BI_RGB;
    bi.biClrUsed = static_cast<DWORD>(colors.size());
    std::memcpy(v.data(), &bi, sizeof bi);
    if (!colors.empty()) std::memcpy(v.data() + sizeof bi, colors.data(), colors.size() * sizeof(RGBQUAD));
    return v;
}

// Index 0 is black and index 1 white, so under SRCAND a 0 bit clears the pixel and a 1 bit leaves
// it alone.
std::vector<RGBQUAD> MonoColors() { return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}; }

// ---- the stock icons, drawn on a 32 x 32 grid ----

struct Canvas {
    uint32_t px[32][32]{};  // XRGB
    // Kept apart from px because black is a real colour here: a zero in px alone cannot tell a
    // black pixel from an untouched one.
    bool opaque[32][32]{};
    void Put(int x, int y, uint32_t c) {
        if (x < 0 || y < 0 || x >= 32 || y >= 32) return;
        px[y][x] = c;
        opaque[y][x] = true;
    }
    // Half-pixel units let the centre fall between pixels: 32,32 is the exact middle of the grid.
    // With r2 = 30, column 1 is in near the middle rows (29*29 + 1 = 842, at most 900) and column
    // 0 is out (31*31 = 961).
    void Disc(int cx2, int cy2, int r2, uint32_t c) {  // centre and radius in half pixels
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
                if (dx * dx + dy * dy <= r2 * r2) Put(x, y, c);
            }
    }
    // The right and bottom edges are exclusive; parts outside the grid are dropped by Put.
    void Box(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, c);
    }
    // Each '#' becomes a 2 x 2 block, and the list of rows must end with nullptr. kBang, 2 by 8
    // characters, covers 4 x 16 pixels.
    void Glyph(const char* const* rows, int x0, int y0, uint32_t c) {
        for (int y = 0; rows[y]; ++y)
            for (int x = 0; rows[y][x]; ++x)
                if (rows[y][x] == '#') Box(x0 + 2 * x, y0 + 2 * y, x0 + 2 * x + 2, y0 + 2 * y + 2, c);
    }
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kYellow = 0xFFFF00, kBlue = 0x0000FF,
                   kNavy = 0x000080, kGrey = 0xC0C0C0;

const char* const kBang[] = {"##", "##", "##", "##", "##", "##", "  ", "##", nullptr};
const char* const kQuery[] = {" ### ", "#   #", "    #", "   # ", "  #  ", "  #  ", "     ", "  #  ", nullptr};
const char* const kInfo[] = {" ## ", "    ", "### ", " ## ", " ## ", " ## ", " ## ", "####", nullptr};

// Transparent pixels get colour 0 and mask bit 1. Both matter: any other colour there would invert
// the screen under SRCINVERT.
std::unique_ptr<Icon> FromCanvas(const Canvas& c) {
    auto ic = std::make_unique<Icon>();
    ic->cx = ic->cy = 32;
    ic->xorInfo = Header(32, 32, 24, {});
    ic->andInfo = Header(32, 32, 1, MonoColors());
    std::size_t xr = RowBytes(32, 24), ar = RowBytes(32, 1);
    ic->xorBits.assign(xr * 32, 0);
    ic->andBits.assign(ar * 32, 0);
    for (int y = 0; y < 32; ++y) {
        int row = 31 - y;  // bottom-up
        for (int x = 0; x < 32; ++x) {
            uint32_t p = c.opaque[y][x] ? c.px[y][x] : 0;
            BYTE* d = &ic->xorBits[static_cast<std::size_t>(row) * xr + static_cast<std::size_t>(x) * 3];
            // 24-bit DIB pixels are stored blue, green, red.
            d[0] = static_cast<BYTE>(p);
            d[1] = static_cast<BYTE>(p >> 8);
            d[2] = static_cast<BYTE>(p >> 16);
            // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1 of the row.
            if (!c.opaque[y][x])
                ic->andBits[static_cast<std::size_t>(row) * ar + static_cast<std::size_t>(x / 8)] |=
                    static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
    return ic;
}

std::unique_ptr<Icon> StockIcon(int id) {
    Canvas c;
    switch (id) {
    case 32513:  // IDI_HAND: a stop sign
        c.Disc(32, 32, 30, kBlack);
        c.Disc(32, 32, 27, kRed);
        // Two mirrored diagonals, three pixels tall in each column, form a white cross.
        for (int i = 9; i < 23; ++i) {
            c.Box(i, i - 1, i + 1, i + 2, kWhite);
            c.Box(31 - i, i - 1, 32 - i, i + 2, kWhite);
        }
        break;
    case 32515:  // IDI_EXCLAMATION
        c.Disc(32, 32, 30, kBlack);
        c.Disc(32, 32, 27, kYellow);
        c.Glyph(kBang, 14, 8, kBlack);
        break;
    case 32514:  // IDI_QUESTION
        c.Disc(32, 32, 30, kBlack);
        c.Disc(32, 32, 27, kWhite);
        c.Glyph(kQuery, 11, 8, kNavy);
        break;
    case 32516:  // IDI_ASTERISK: information
        c.Disc(32, 32, 30, kBlack);
        c.Disc(32, 32, 27, kWhite);
        c.Glyph(kInfo, 12, 8, kBlue);
        break;
    default:  // IDI_APPLICATION: a window
        c.Box(2, 3, 30, 29, kBlack);
        c.Box(3, 4, 29, 28, kWhite);
        c.Box(3, 4, 29, 9, kNavy);
        c.Box(3, 9, 29, 10, kBlack);
        c.Box(4, 5, 8, 8, kGrey);
        break;
    }
    return FromCanvas(c);
}

// Returns the one shared handle for a stock number, making the object at first use. Cursor numbers
// are stored negated because icons and cursors share the same range: 32512 is both the application
// icon and the arrow.
HANDLE Stock(int id, bool cursor) {
    Kind kind = cursor ? Kind::Cursor : Kind::Icon;
    auto& made = StockObjects();
    for (auto it = made.begin(); it != made.end(); ++it) {
        if (it->first != (cursor ? -id : id)) continue;
        // Both tests are needed, since after the table is emptied the same handle value may belong
        // to some other object.
        if (HandleKind(it->second) == kind && HandleIsPermanent(it->second)) return it->second;
        made.erase(it);  // the handle table was emptied under it: make it again
        break;
    }
    HANDLE h = 0;
    if (cursor) {
        auto cur = std::make_unique<Cursor>();
        cur->id = id;
        h = HandleAlloc(Kind::Cursor, std::move(cur));
    } else {
        h = HandleAlloc(Kind::Icon, StockIcon(id));
    }
    // A failed allocation is not recorded, so a later call tries again.
    if (!h) return 0;
    HandleMarkPermanent(h);
    made.emplace_back(cursor ? -id : id, h);
    return h;
}

// One image of an icon resource: BITMAPINFOHEADER with the height doubled,
// colour table, XOR bits, AND bits.
std::unique_ptr<Icon> FromImage(const BYTE* p, std::size_t n) {
    if (!p || n < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, p, sizeof bi);
    // These limits keep the size sums below small and positive. The height counts both pictures,
    // so 512 here means an icon 256 high, and an odd height could not be halved.
    if (bi.biSize < sizeof bi || bi.biSize > n || bi.biWidth <= 0 || bi.biWidth > 256 || bi.biHeight <= 0 ||
        bi.biHeight > 512 || bi.biHeight % 2 || bi.biPlanes != 1 || bi.biCompression != BI_RGB)
        return nullptr;
    int bits = bi.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return nullptr;
    int cx = bi.biWidth, cy = bi.biHeight / 2;
    // A biClrUsed of 0 means the full table for the depth, such as 16 colours at 4 bits; 24-bit
    // images are read without a table.
    std::size_t colors = bits <= 8 ? (bi.biClrUsed ? bi.biClrUsed : (1u << bits)) : 0;
    if (colors > 256) return nullptr;
    std::size_t off = bi.biSize + colors * sizeof(RGBQUAD);
    std::size_t xorSize = RowBytes(cx, bits) * static_cast<std::size_t>(cy);
    std::size_t andSize = RowBytes(cx, 1) * static_cast<std::size_t>(cy);
    // Each size is compared with what is left, so no subtraction can wrap below zero. A 32 x 32
    // image of 4 bits with a 40-byte header needs 104 + 512 + 128 = 744 bytes.
    if (off > n || xorSize > n - off || andSize > n - off - xorSize) return nullptr;
    auto ic = std::make_unique<Icon>();
    ic->cx = cx;
    ic->cy = cy;
    std::vector<RGBQUAD> table(colors);
    if (colors) std::memcpy(table.data(), p + bi.biSize, colors * sizeof(RGBQUAD));
    ic->xorInfo = Header(cx, cy, bits, table);
    ic->andInfo = Header(cx, cy, 1, MonoColors());
    ic->xorBits.assign(p + off, p + off + xorSize);
    ic->andBits.assign(p + off + xorSize, p + off + xorSize + andSize);
    return ic;
}

// Holds a resource for the length of a scope. When any step fails p stays null, though n may
// already be set, so p is what callers must test. Copying is barred because a second destructor
// would free the same handle again.
struct Locked {
    HGLOBAL h = 0;
    const BYTE* p = nullptr;
    std::size_t n = 0;
    Locked(HINSTANCE hinst, LPCSTR name, LPCSTR type) {
        HRSRC r = FindResource(hinst, name, type);
        if (!r) return;
        n = SizeofResource(hinst, r);
        h = LoadResource(hinst, r);
        if (h) p = static_cast<const BYTE*>(LockResource(h));
    }
    ~Locked() {
        if (h) FreeResource(h);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Dword(const BYTE* p) {
    // The top byte is widened before the shift, as shifting it as an int could reach the sign bit.
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<DWORD>(p[3]) << 24);
}

// The entry of an icon directory that suits a 32 x 32 VGA icon best.
int PickEntry(const BYTE* dir, std::size_t n, std::size_t entrySize) {
    if (n < 6 || Word(dir) != 0 || Word(dir + 2) != 1) return -1;
    std::size_t count = Word(dir + 4);
    // Once this holds, callers may read the whole of the entry at the returned index without
    // another check.
    if (count == 0 || 6 + count * entrySize > n) return -1;
    int best = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* e = dir + 6 + i * entrySize;
        // The first 32 x 32 entry wins, whatever its colour depth; with none, entry 0 is taken.
        if (e[0] == 32 && e[1] == 32) return static_cast<int>(i);
    }
    return best;
}

std::unique_ptr<Icon> FromModule(HINSTANCE hinst, LPCSTR name) {
    {
        // The Windows 3.1 layout: a group directory naming RT_ICON images.
        Locked group(hinst, name, RT_GROUP_ICON);
        int i = group.p ? PickEntry(group.p, group.n, 14) : -1;
        if (i >= 0) {
            // The last two bytes of a 14-byte group entry are the number of the RT_ICON image; a
            // 16-byte .ico entry has a 4-byte file offset there instead.
            WORD id = Word(group.p + 6 + static_cast<std::size_t>(i) * 14 + 12);
            Locked img(hinst, MAKEINTRESOURCE(id), RT_ICON);
            if (auto ic = FromImage(img.p, img.n)) return ic;
        }
    }
    // A whole .ico file stored as one icon resource.
    Locked file(hinst, name, RT_ICON);
    if (!file.p) return nullptr;
    int i = PickEntry(file.p, file.n, 16);
    // A bare image lands here: it starts with its header size, at least 40, where a directory must
    // have 0.
    if (i < 0) return FromImage(file.p, file.n);
    const BYTE* e = file.p + 6 + static_cast<std::size_t>(i) * 16;
    DWORD size = Dword(e + 8), off = Dword(e + 12);
    if (off > file.n || size > file.n - off) return nullptr;
    return FromImage(file.p + off, size);
}

}  // namespace

HCURSOR StockArrow() { return Stock(32512, true); }

void FreeUserObjects() {
    auto& icons = UserState().icons;
    // The stock icons are not in this list and stay alive. Clearing it keeps LoadIcon from
    // comparing against freed handles.
    for (auto& k : icons) HandleFree(k.hicon, Kind::Icon);
    icons.clear();
}

}  // namespace nubo::user

using namespace nubo;
using namespace nubo::user;

HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR pszCursor) {
    // A null name counts as number 0 and is turned away by the range check below.
    if (hinst || !IS_INTRESOURCE(pszCursor)) {
        UserSays("LoadCursor: module cursor", "only the stock cursors are loaded here: 0");
        return 0;
    }
    auto id = static_cast<int>(reinterpret_cast<uintptr_t>(pszCursor));
    if (id < 32512 || id > 32516) return 0;
    return Stock(id, true);
}

HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon) {
    if (!lpszIcon) return 0;
    if (!hinst) {
        if (!IS_INTRESOURCE(lpszIcon)) return 0;
        auto id = static_cast<int>(reinterpret_cast<uintptr_t>(lpszIcon));
        if (id < 32512 || id > 32516) return 0;
        return Stock(id, false);
    }
    // Numbers and names share one key form: resource 5 becomes "#5", the same key as the string
    // "#5".
    std::string key =
        IS_INTRESOURCE(lpszIcon) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(lpszIcon)) : std::string(lpszIcon);
    // The same icon every time: a loaded icon is shared.
    auto& icons = UserState().icons;
    // Names match regardless of case, and an entry whose handle is no longer an icon is passed
    // over, so the icon is loaded afresh.
    for (auto& k : icons)
        if (k.hinst == hinst && lstrcmpi(k.name.c_str(), key.c_str()) == 0 && HandleKind(k.hicon) == Kind::Icon)
            return k.hicon;
    auto ic = FromModule(hinst, lpszIcon);
    if (!ic) return 0;
    HICON h = HandleAlloc(Kind::Icon, std::move(ic));
    if (h) icons.push_back(LoadedIcon{hinst, key, h});
    return h;
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON hicon) {
    auto* ic = HandleAs<Icon>(hicon, Kind::Icon);
    if (!ic) {
        UserSays("DrawIcon: not an icon", "handle 0x%04X is no live icon: nothing drawn", hicon);
        return FALSE;
    }
    if (!hdc) return FALSE;
    auto* andInfo = reinterpret_cast<const BITMAPINFO*>(ic->andInfo.data());
    auto* xorInfo = reinterpret_cast<const BITMAPINFO*>(ic->xorInfo.data());
    // The mask must go first. For an opaque red pixel it leaves 0, and 0 XOR red is red; in the
    // other order the mask would wipe the colour to black. A transparent pixel keeps its screen
    // value through both steps when its colour is 0.
    StretchDIBits(hdc, x, y, ic->cx, ic->cy, 0, 0, ic->cx, ic->cy, ic->andBits.data(), andInfo, DIB_RGB_COLORS, SRCAND);
    StretchDIBits(hdc, x, y, ic->cx, ic->cy, 0, 0, ic->cx, ic->cy, ic->xorBits.data(), xorInfo, DIB_RGB_COLORS,
                  SRCINVERT);
    return TRUE;
}
