// The headless recorder: the run as an animated GIF that plays at the pace of
// the virtual clock.
//
// Each change of the screen becomes one GIF image covering only the changed
// bounding rectangle; the previous image stays (disposal "do not dispose").
// An image's delay is the time until the next change, in centiseconds counted
// from the first frame with the rounding error carried over, so that however
// many frames there are, the sum of the delays stays within a centisecond of
// the run.
// Changes less than half a centisecond apart become one image.
//
// Colours come from one fixed 256-colour palette that holds the standard
// sixteen colours of the sprites and of Windows exactly (so a creature frame
// is reproduced without error) and a 6x6x6 cube with extra greys for the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/run/outfile.h"

#include <windows.h>

struct GifFileType;

namespace nubo {

class GifRecorder {
public:
    GifRecorder() = default;
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;
    ~GifRecorder();  // an unfinished recording is dropped: the path keeps what it had

    // Starts the file (an output file: see outfile.h) and writes the header
    // for a cx x cy screen that loops.
    bool Open(const char* path, int cx, int cy, std::string* err);
    bool IsOpen() const { return gif_ != nullptr; }

    // The screen `px` (cx x cy, `stride` pixels per row) changed inside rc at
    // virtual time ms (milliseconds, never decreasing).  The first call gives
    // the first frame and should cover the whole screen.
    void Change(const uint32_t* px, int stride, const RECT& rc, uint64_t ms);

    // Writes the last frame, shown until `ms`, and the trailer, and puts the
    // file in place.
    bool Finish(uint64_t ms, std::string* err);

    int FramesWritten() const { return framesWritten_; }

    // The fixed palette (XRGB) and the index of the colour nearest to xrgb;
    // a palette colour maps to itself.
    static const uint32_t* Palette();
    static uint8_t NearestIndex(uint32_t xrgb);

private:
    struct Pending {
        RECT rc{};
        uint64_t ms = 0;
        std::vector<uint8_t> index;  // rc's pixels, row by row
    };

    void Capture(const uint32_t* px, int stride, const RECT& rc, uint64_t ms);
    bool WritePending(int delayCs);
    bool WritePendingFor(uint64_t delayCs);
    void NoteError(const char* what);

    GifFileType* gif_ = nullptr;
    std::unique_ptr<OutputFile> file_;
    std::string path_;
    int cx_ = 0, cy_ = 0;
    bool havePending_ = false;
    Pending pending_;
    uint64_t firstMs_ = 0;
    uint64_t writtenCs_ = 0;  // sum of the delays written so far
    int framesWritten_ = 0;
    std::string error_;
};

}  // namespace nubo
