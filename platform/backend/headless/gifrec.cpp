// The GIF recorder (giflib).

#include "platform/backend/headless/gifrec.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/run/outfile.h"
#include "platform/kernel/quote.h"
#include "platform/gdi/rect.h"

#include <windows.h>

namespace nubo {
namespace {

// Turns screen changes into GIF images, always holding one image back because its delay is known
// only when the next change or the end arrives. Open writes the header, Change captures a
// rectangle as palette indices and writes out the one held before, and Finish writes the last one
// and commits the file; calls must come in that order. The tables below give the colour mapping
// and are shared by all recorders in the process. The first failure is kept in error_, which stops
// further images and the commit.
struct PaletteTables {
    std::array<uint32_t, 256> colour{};
    // Exact colours of the palette, open addressing on 1024 slots.
    std::array<uint32_t, 1024> exactKey{};
    // Slots without a colour are told apart by exactUsed, since a key of 0 is also black.
    std::array<uint8_t, 1024> exactIndex{};
    std::array<bool, 1024> exactUsed{};
    // Nearest index by 5 bits per channel, filled on first use (0xFFFF: not yet).
    std::array<std::atomic<uint16_t>, 32768> nearest;

    PaletteTables() {
        // The sprites' sixteen colours: dark components 0xBF, light grey 0xC0,
        // dark grey 0x80, light components 0xFF.
        static constexpr uint32_t kSixteen[16] = {
            0x000000, 0xBF0000, 0x00BF00, 0xBFBF00, 0x0000BF, 0xBF00BF, 0x00BFBF, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
        };
        // The dark colours of the Windows screen (captions, desktop, frames).
        static constexpr uint32_t kWindowsDark[6] = {
            0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
        };
        int n = 0;
        for (uint32_t c : kSixteen) colour[size_t(n++)] = c;
        for (uint32_t c : kWindowsDark) colour[size_t(n++)] = c;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    colour[size_t(n++)] = uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51);
        // The 16 + 6 + 216 colours so far leave 18 entries, filled with greys from 13 to 242;
        // black and white are already in.
        for (int i = 1; n < 256; ++i) {
            uint32_t v = uint32_t((i * 255 + 9) / 19);
            colour[size_t(n++)] = v << 16 | v << 8 | v;
        }
        // Black sits at index 0 and again at 22 in the cube; going down, index 0 is stored last
        // and overwrites 22.
        for (int i = 255; i >= 0; --i) {  // lowest index wins for duplicates
            uint32_t c = colour[size_t(i)];
            size_t s = Slot(c);
            while (exactUsed[s] && exactKey[s] != c) s = (s + 1) & 1023;
            exactUsed[s] = true;
            exactKey[s] = c;
            exactIndex[s] = uint8_t(i);
        }
        for (auto& e : nearest) e.store(0xFFFF, std::memory_order_relaxed);
    }

    // The product wraps at 32 bits and its top 10 bits give a slot from 0 to 1023.
    static size_t Slot(uint32_t c) { return size_t((c * 2654435761u) >> 22); }

    // The probe must meet an unused slot to end on a miss; at most 256 of the 1024 are taken, so
    // one exists.
    bool Exact(uint32_t c, uint8_t* idx) const {
        for (size_t s = Slot(c); exactUsed[s]; s = (s + 1) & 1023)
            if (exactKey[s] == c) {
                *idx = exactIndex[s];
                return true;
            }
        return false;
    }

    // Threads that miss the same cell at once compute and store the same index, so relaxed atomics
    // are enough.
    uint8_t Nearest(uint32_t c) {
        // Keeps the top five bits of each channel: 0x123456 gives 2, 6 and 10, whose cell centre
        // is 20, 52, 84.
        uint32_t key = (c >> 9 & 0x7C00) | (c >> 6 & 0x03E0) | (c >> 3 & 0x001F);
        uint16_t v = nearest[key].load(std::memory_order_relaxed);
        if (v != 0xFFFF) return uint8_t(v);
        // The centre of the 5-bit cell stands for every colour in it.
        int r = int(key >> 10) * 8 + 4, g = int(key >> 5 & 31) * 8 + 4, b = int(key & 31) * 8 + 4;
        int best = 0;
        long bestD = -1;
        for (int i = 0; i < 256; ++i) {
            uint32_t p = colour[size_t(i)];
            long dr = long(p >> 16 & 255) - r, dg = long(p >> 8 & 255) - g, db = long(p & 255) - b;
            long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // On a tie the lower index stays.
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = i;
            }
        }
        nearest[key].store(uint16_t(best), std::memory_order_relaxed);
        return uint8_t(best);
    }
};

PaletteTables& Tables() {
    static PaletteTables* t = new PaletteTables();  // lives for the process
    return *t;
}

}  // namespace

const uint32_t* GifRecorder::Palette() { return Tables().colour.data(); }

uint8_t GifRecorder::NearestIndex(uint32_t xrgb) {
    PaletteTables& t = Tables();
    uint32_t c = xrgb & 0xFFFFFF;
    uint8_t idx;
    // The exact lookup has to come first. 0x808080 falls in the cell centred on 132, where the
    // grey 134 is closer than 128, so Nearest alone would change it.
    if (t.Exact(c, &idx)) return idx;
    return t.Nearest(c);
}

namespace {

// giflib writes through this into the output file's stream.
int WriteToStream(GifFileType* gif, const GifByteType* data, int n) {
    auto* f = static_cast<std::FILE*>(gif->UserData);
    return n > 0 ? int(std::fwrite(data, 1, size_t(n), f)) : 0;
}

}  // namespace

// Closing can still write to the stream, so it happens here, before the member file_ is destroyed.
// After Finish gif_ is null and nothing is left to do.
GifRecorder::~GifRecorder() {
    if (gif_) {
        int e;
        EGifCloseFile(gif_, &e);
    }
    // file_ goes with its new file, unfinished.
}

// Keeps only the first error, and reads giflib's code from gif_, so it must run before the handle
// is closed.
void GifRecorder::NoteError(const char* what) {
    if (error_.empty()) {
        const char* g = gif_ ? GifErrorString(gif_->Error) : nullptr;
        error_ = "cannot write " + Quoted(path_) + ": " + what + (g ? std::string(": ") + g : "");
    }
}

bool GifRecorder::Open(const char* path, int cx, int cy, std::string* err) {
    if (gif_ || cx <= 0 || cy <= 0 || cx > 65535 || cy > 65535) {
        *err = "bad recorder setup";
        return false;
    }
    // File and handle stay in locals until both are open, so a failure up to there leaves the
    // recorder unchanged.
    auto file = std::make_unique<OutputFile>();
    if (!file->Open(path, OutputFile::Kind::File, err)) return false;
    int e = 0;
    GifFileType* g = EGifOpen(file->Stream(), WriteToStream, &e);
    if (!g) {
        *err = "cannot write " + Quoted(path) + ": " + (GifErrorString(e) ? GifErrorString(e) : "error");
        return false;
    }
    gif_ = g;
    file_ = std::move(file);
    path_ = path;
    cx_ = cx;
    cy_ = cy;
    EGifSetGifVersion(gif_, true);  // GIF89a: delays and the loop extension

    GifColorType colours[256];
    const uint32_t* pal = Palette();
    for (int i = 0; i < 256; ++i) {
        colours[i].Red = GifByteType(pal[i] >> 16);
        colours[i].Green = GifByteType(pal[i] >> 8);
        colours[i].Blue = GifByteType(pal[i]);
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif_, cx, cy, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // NETSCAPE2.0: loop for ever.
    static const GifByteType kApp[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, 11, kApp) == GIF_OK && EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif_) == GIF_OK;
    if (!ok) {
        NoteError("header");
        *err = error_;
        EGifCloseFile(gif_, &e);
        gif_ = nullptr;
        // The stream goes only after giflib has closed, as giflib writes through it.
        file_.reset();
        return false;
    }
    return true;
}

// Replaces the held image. The rectangle must be non-empty and inside the screen, which Change
// ensures by clipping.
void GifRecorder::Capture(const uint32_t* px, int stride, const RECT& rc, uint64_t ms) {
    pending_.rc = rc;
    pending_.ms = ms;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    pending_.index.resize(size_t(w) * size_t(h));
    uint8_t* out = pending_.index.data();
    // No masked 24-bit colour equals this value, so the first pixel is always looked up; after
    // that, runs of one colour cost a single lookup.
    uint32_t lastColour = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        const uint32_t* row = px + size_t(y) * size_t(stride);
        for (int x = rc.left; x < rc.right; ++x) {
            uint32_t c = row[x] & 0xFFFFFF;
            if (c != lastColour) {
                lastColour = c;
                lastIndex = NearestIndex(c);
            }
            *out++ = lastIndex;
        }
    }
    havePending_ = true;
}

bool GifRecorder::WritePending(int delayCs) {
    GraphicsControlBlock gcb;
    // Later images cover only their own rectangle, so this one must stay visible around them.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delayCs;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    const RECT& rc = pending_.rc;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(n), ext) != GIF_OK ||
        EGifPutImageDesc(gif_, rc.left, rc.top, w, h, false, nullptr) != GIF_OK) {
        NoteError("frame");
        return false;
    }
    for (int y = 0; y < h; ++y)
        if (EGifPutLine(gif_, pending_.index.data() + size_t(y) * size_t(w), w) != GIF_OK) {
            NoteError("frame");
            return false;
        }
    // Counted only once every row is out.
    writtenCs_ += uint64_t(delayCs);
    ++framesWritten_;
    return true;
}

bool GifRecorder::WritePendingFor(uint64_t delayCs) {
    // A GIF delay has 16 bits; a longer pause goes on with a one-pixel image
    // that repeats what is there.
    while (delayCs > 65535) {
        if (!WritePending(65535)) return false;
        delayCs -= 65535;
        // The held image's first index is its top-left pixel, exactly where the one-pixel image
        // goes. A pause of 100000 cs becomes 65535 on the full image and 34465 on the pixel.
        uint8_t keep = pending_.index[0];
        pending_.rc = RECT{pending_.rc.left, pending_.rc.top, pending_.rc.left + 1, pending_.rc.top + 1};
        pending_.index.assign(1, keep);
    }
    return WritePending(int(delayCs));
}

void GifRecorder::Change(const uint32_t* px, int stride, const RECT& rcIn, uint64_t ms) {
    if (!gif_ || !error_.empty()) return;
    RECT rc = RectIntersect(rcIn, RECT{0, 0, cx_, cy_});
    if (RectEmpty(rc)) return;
    if (!havePending_) {
        firstMs_ = ms;
        Capture(px, stride, rc, ms);
        return;
    }
    // Times are rounded from the first frame, not from the previous change, so errors don't add
    // up: changes at 16, 32 and 48 ms after it give targets 2, 3 and 5, hence delays 2, 1 and 2.
    uint64_t targetCs = (ms - firstMs_ + 5) / 10;
    if (targetCs <= writtenCs_) {
        // Too close to the pending image to be seen apart: take both changes
        // as one image, read again from the screen as it is now.
        Capture(px, stride, RectUnion(rc, pending_.rc), pending_.ms);
        return;
    }
    // Afterwards writtenCs_ equals targetCs, the moment the new image starts.
    if (!WritePendingFor(targetCs - writtenCs_)) return;
    Capture(px, stride, rc, ms);
}

bool GifRecorder::Finish(uint64_t ms, std::string* err) {
    if (!gif_) {
        *err = error_.empty() ? "recorder not open" : error_;
        return false;
    }
    if (havePending_ && error_.empty()) {
        uint64_t targetCs = ms >= firstMs_ ? (ms - firstMs_ + 5) / 10 : 0;
        // The last image gets at least 1 cs, even when the run ends at the moment of its change.
        uint64_t delay = targetCs > writtenCs_ ? targetCs - writtenCs_ : 1;
        WritePendingFor(delay);
    }
    havePending_ = false;
    int e = 0;
    // Closing writes the trailer and frees the handle, so it comes before the commit, and its
    // error is read from e rather than through NoteError.
    if (EGifCloseFile(gif_, &e) != GIF_OK && error_.empty())
        error_ = "cannot write " + Quoted(path_) + ": " + (GifErrorString(e) ? GifErrorString(e) : "error");
    gif_ = nullptr;
    std::string commitErr;
    if (error_.empty() && !file_->Commit(&commitErr)) error_ = commitErr;
    file_.reset();  // drops the new file when anything failed
    if (!error_.empty()) {
        *err = error_;
        return false;
    }
    return true;
}

}  // namespace nubo
