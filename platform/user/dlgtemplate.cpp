// Reading Win16 dialog templates.
//
//   DWORD style; BYTE nItems; WORD x, y, cx, cy;
//   menu    (0 | 0xFF WORD | string); class (string); caption (string);
//   [WORD points; string face]                      when DS_SETFONT
//   per item: WORD x, y, cx, cy, id; DWORD style;
//             class (BYTE 0x80.. | string); text (0xFF WORD | string);
//             BYTE cbExtra, then cbExtra bytes
// Strings end with a zero byte; numbers are little-endian.
#include "platform/user/dialog.h"

namespace nubo::user {

namespace {

struct Reader {
    const BYTE* p;
    std::size_t n;
    std::size_t at = 0;
    bool ok = true;

    bool Need(std::size_t k) {
        if (!ok || n - at < k || at > n) ok = false;
        return ok;
    }
    BYTE Byte() { return Need(1) ? p[at++] : 0; }
    WORD Word() {
        if (!Need(2)) return 0;
        WORD v = static_cast<WORD>(p[at] | (p[at + 1] << 8));
        at += 2;
        return v;
    }
    DWORD Dword() {
        DWORD lo = Word();
        DWORD hi = Word();
        return lo | (hi << 16);
    }
    std::string Sz() {
        std::string s;
        for (;;) {
            if (!Need(1)) return s;
            BYTE c = p[at++];
            if (!c) return s;
            s.push_back(static_cast<char>(c));
        }
    }
};

const char* PredefinedClass(BYTE b) {
    switch (b) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return nullptr;
    }
}

}  // namespace

bool ParseDlgTemplate(const BYTE* p, std::size_t n, DlgTemplate* out) {
    if (!p || !out) return false;
    Reader r{p, n};
    DlgTemplate t;
    t.style = r.Dword();
    int count = r.Byte();
    t.x = static_cast<short>(r.Word());
    t.y = static_cast<short>(r.Word());
    t.cx = static_cast<short>(r.Word());
    t.cy = static_cast<short>(r.Word());
    if (r.ok && r.at < n && p[r.at] == 0xFF) {
        r.Byte();
        t.menu = "#" + std::to_string(r.Word());
    } else {
        t.menu = r.Sz();
    }
    t.className = r.Sz();
    t.caption = r.Sz();
    if (t.style & DS_SETFONT) {
        t.points = r.Word();
        t.face = r.Sz();
    }
    for (int i = 0; i < count && r.ok; ++i) {
        DlgItemTemplate it;
        it.x = static_cast<short>(r.Word());
        it.y = static_cast<short>(r.Word());
        it.cx = static_cast<short>(r.Word());
        it.cy = static_cast<short>(r.Word());
        it.id = r.Word();
        it.style = r.Dword();
        if (r.Need(1) && (p[r.at] & 0x80)) {
            const char* name = PredefinedClass(r.Byte());
            if (!name) return false;
            it.className = name;
        } else {
            it.className = r.Sz();
        }
        if (r.Need(1) && p[r.at] == 0xFF) {
            r.Byte();
            it.textIsOrdinal = true;
            it.textOrdinal = r.Word();
        } else {
            it.text = r.Sz();
        }
        std::size_t extra = r.Byte();
        if (!r.Need(extra)) return false;
        r.at += extra;
        t.items.push_back(std::move(it));
    }
    if (!r.ok) return false;
    *out = std::move(t);
    return true;
}

}  // namespace nubo::user
