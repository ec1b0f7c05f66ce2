// What the headless screen shows when the platform starts: the picture the
// saver runs over when its clear setting is off.
#pragma once

#include <cstdint>

namespace nubo {

// The desktop colour of the built-in picture and of the border around a
// picture smaller than the screen.
constexpr uint32_t kDesktopTeal = 0x008080;

// Draws our own Windows 3.1-like desktop into px (cx x cy, stride cx): a teal
// background, a Program Manager-like window with its caption, frame, buttons,
// menu bar and group icons, and a few minimised icons below it; the words in
// the system's own faces (none where a face cannot be loaded).
void DrawBuiltinDesktop(uint32_t* px, int cx, int cy);

// Places a picture (scx x scy, stride scx) on the screen centred: a larger
// picture is cropped evenly on each side, a smaller one framed in teal.
void PlaceDesktopPicture(const uint32_t* src, int scx, int scy, uint32_t* px, int cx, int cy);

}  // namespace nubo
