// The GDI's process state, in one record (state.cpp), made afresh by
// GdiReset.  No other static holds process state in platform/gdi.  Two
// things outlive a reset, and live where they are made:
// - the stock objects (objects.cpp): permanent handles of the object table,
//   which a reset of the GDI does not free;
// - the fast-path switch (rop.cpp): a setting of the process (NUBO_GDI_NOFAST
//   or GdiSetFastPaths), not state that drawing leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/pixmap.h"

#include <windows.h>

namespace nubo::gdi {

struct BitmapObj;

// Faces and rendered glyphs (font.cpp), made on first use.
struct FontCache;
struct FontCacheFree {
    void operator()(FontCache* cache) const;
};

// A sprite's mask, drawn with SRCAND whole into a bitmap, waiting for the
// picture drawn over it with SRCPAINT (dib.cpp).  One waits at a time.
constexpr std::size_t kMaxMaskBytes = 64 * 1024;

struct PendingMask {
    BitmapObj* bm = nullptr;      // null: none waits
    RECT rc{};                    // where, device coordinates
    std::size_t stride = 0;       // bytes of a row below
    bool topDown = false;         // the rows' order, as in the picture
    uint8_t rows[kMaxMaskBytes];  // the mask's rows

    const uint8_t* Row(int y) const {
        int r = topDown ? y : rc.bottom - rc.top - 1 - y;
        return rows + static_cast<std::size_t>(r) * stride;
    }
};

struct ProcessState {
    // Deferred copies (defer.cpp): the pixmaps whose owners report their
    // changes, and the bitmaps with a copy out of one still to make.
    static constexpr int kMaxTracked = 64;
    static constexpr int kMaxDeferred = 8;
    const Pixmap* tracked[kMaxTracked] = {};
    int nTracked = 0;
    BitmapObj* deferred[kMaxDeferred] = {};
    int nDeferred = 0;

    PendingMask mask;

    // A row of converted picture pixels, kept between calls so that drawing
    // allocates nothing (dib.cpp).
    std::vector<uint32_t> scratch;

    // Pixel buffers of deleted bitmaps, newest last (pool.cpp).
    std::vector<std::vector<uint32_t>> pool;

    // The built-in faces loaded and the glyphs drawn from them (font.cpp).
    std::unique_ptr<FontCache, FontCacheFree> fonts;
};

// The one record.  It is never destroyed: bitmaps that the object table
// frees at the end of the process still take themselves off its lists.
ProcessState& Process();

}  // namespace nubo::gdi
