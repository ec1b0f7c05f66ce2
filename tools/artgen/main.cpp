// nubo_artgen: draws Nubo's 96 pictures and its icon.
//
//   nubo_artgen --out DIR [--sheet FILE.png]
//
// writes DIR/dib/300.bmp ... DIR/dib/507.bmp, DIR/nubo.ico and
// DIR/sprites.rc, and optionally a contact sheet of everything for review;
// it prints, for each direction-0 mark, the share of its pixels that the
// crouching creature hides.
// Run by hand; the committed saver/res/ must equal its output.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/artgen/creature.h"
#include "tools/artgen/files.h"
#include "tools/artgen/marks.h"
#include "tools/artgen/poses.h"

namespace {

using namespace artgen;

struct Picture {
  int id;
  Canvas colour;  // for masks and marks only the silhouette counts
  bool isFrame;
};

Mask Outside(const Canvas& c) {
  Mask m(c.w, c.h);
  for (size_t i = 0; i < c.solid.size(); ++i) m.on[i] = c.solid[i] ? 0 : 1;
  return m;
}

Canvas FromMask(const Mask& m) {
  Canvas c(m.w, m.h);
  c.solid = m.on;
  return c;
}

Mask Mirrored(const Mask& m) {
  Mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) out.on[size_t(y) * m.w + x] = m.on[size_t(y) * m.w + (m.w - 1 - x)];
  return out;
}

// Share of the mark's pixels that the frame's silhouette covers.
double Hidden(const Mask& mark, const Canvas& frame) {
  int all = 0, under = 0;
  for (size_t i = 0; i < mark.on.size(); ++i)
    if (mark.on[i]) {
      ++all;
      under += frame.solid[i] ? 1 : 0;
    }
  return all ? double(under) / all : 0;
}

// ---- contact sheet ----------------------------------------------------------

constexpr int kTile = 200, kGap = 10, kLabel = 14;
const uint8_t kSheetGrey[3] = {0x80, 0x80, 0x80};
const uint8_t kInk[3] = {0xFF, 0xFF, 0xFF};

// Put a w x h picture into a tile, bottom-right aligned as the saver shows
// a portrait and a landscape frame at the same place.
enum class Show { Frame, Mask, Mark };

void Tile(Rgb& sheet, int col, int row, const std::string& label, const Canvas& c, const Mask* under, Show show) {
  int x0 = kGap + col * (kTile + kGap), y0 = kGap + row * (kTile + kGap + kLabel);
  sheet.Label(x0, y0, label, 2, kInk);
  y0 += kLabel;
  int ox = x0 + kTile - c.w, oy = y0 + kTile - c.h;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      size_t i = size_t(y) * c.w + x;
      uint8_t bg[3] = {kSheetGrey[0], kSheetGrey[1], kSheetGrey[2]};
      if (under && under->on[i]) bg[0] = bg[1] = bg[2] = 0xFF;  // a mark painted with OR
      uint8_t out[3];
      if (show == Show::Mask) {
        out[0] = out[1] = out[2] = c.solid[i] ? 0x00 : 0xFF;
      } else if (show == Show::Mark) {
        out[0] = out[1] = out[2] = c.solid[i] ? 0xFF : 0x00;
      } else {
        // AND with the mask, then OR with the frame, as the saver does.
        uint8_t m = c.solid[i] ? 0x00 : 0xFF, f[3];
        PaletteRgb(c.px[i], f);
        for (int k = 0; k < 3; ++k) out[k] = uint8_t((bg[k] & m) | f[k]);
      }
      sheet.Put(ox + x, oy + y, out);
    }
}

bool Sheet(const std::string& path, const std::vector<Picture>& frames, const std::vector<Mask>& marks) {
  const int cols = 8, rows = 11 + 2;
  Rgb sheet(kGap + cols * (kTile + kGap), kGap + rows * (kTile + kGap + kLabel), 0x40);
  for (int d = 0; d < 2; ++d)
    for (int f = 0; f < kFrames; ++f) {
      const Picture& p = frames[size_t(22 * d + f)];
      int col = (f % 2) * 4 + d * 2, row = f / 2;
      Tile(sheet, col, row, std::to_string(p.id), p.colour, nullptr, Show::Frame);
      Tile(sheet, col + 1, row, std::to_string(p.id + 100), p.colour, nullptr, Show::Mask);
    }
  for (int i = 0; i < 8; ++i) {
    Tile(sheet, i, 11, std::to_string(500 + i), FromMask(marks[size_t(i)]), nullptr, Show::Mark);
    // Frame 7 of the same direction over the mark, as it is left behind.
    const Picture& f7 = frames[size_t(22 * (i / 4) + 6)];
    Tile(sheet, i, 12, std::to_string(f7.id) + "+" + std::to_string(500 + i), f7.colour, &marks[size_t(i)],
         Show::Frame);
  }
  return WritePng(path, sheet);
}

int Usage() {
  std::fprintf(stderr, "usage: nubo_artgen --out DIR [--sheet FILE.png]\n");
  return 2;
}

}  // namespace

// The options, then every picture in id order and the files; the order of
// the steps is the order of the output.
int main(int argc, char** argv) {
  std::string out, sheet;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
      out = argv[++i];
    else if (!std::strcmp(argv[i], "--sheet") && i + 1 < argc)
      sheet = argv[++i];
    else
      return Usage();
  }
  if (out.empty()) return Usage();

  std::error_code ec;
  std::filesystem::create_directories(out + "/dib", ec);
  if (ec) {
    std::fprintf(stderr, "nubo_artgen: cannot make %s/dib: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }

  // Frames facing left, then their mirror images.
  std::vector<Picture> frames;
  for (int f = 1; f <= kFrames; ++f) frames.push_back({299 + f, Render(FramePose(f)), true});
  for (int f = 1; f <= kFrames; ++f) frames.push_back({321 + f, frames[size_t(f - 1)].colour.Mirrored(), true});
  std::vector<Mask> marks;
  for (int k = 0; k < kMarks; ++k) marks.push_back(MakeMark(k));
  for (int k = 0; k < kMarks; ++k) marks.push_back(Mirrored(marks[size_t(k)]));

  bool ok = true;
  auto write = [&](const std::string& name, const Bytes& b) {
    if (!WriteFile(out + "/" + name, b)) {
      std::fprintf(stderr, "nubo_artgen: cannot write %s/%s\n", out.c_str(), name.c_str());
      ok = false;
    }
  };
  std::string rc = "// Nubo's pictures and icon, written by nubo_artgen.\n";
  for (const Picture& p : frames) {
    write("dib/" + std::to_string(p.id) + ".bmp", Bmp4(p.colour));
    write("dib/" + std::to_string(p.id + 100) + ".bmp", Bmp1(Outside(p.colour)));
  }
  for (const Picture& p : frames) rc += std::to_string(p.id) + " DIB \"dib/" + std::to_string(p.id) + ".bmp\"\n";
  for (const Picture& p : frames)
    rc += std::to_string(p.id + 100) + " DIB \"dib/" + std::to_string(p.id + 100) + ".bmp\"\n";
  for (int i = 0; i < 2 * kMarks; ++i) {
    write("dib/" + std::to_string(500 + i) + ".bmp", Bmp1(marks[size_t(i)]));
    rc += std::to_string(500 + i) + " DIB \"dib/" + std::to_string(500 + i) + ".bmp\"\n";
  }
  write("nubo.ico", Icon(RenderHead(IconPose(), 32)));
  rc += "100 ICON \"nubo.ico\"\n";
  write("sprites.rc", Bytes(rc.begin(), rc.end()));

  // Nothing may be cut off by the picture's edge.
  for (int f = 0; f < kFrames; ++f) {
    const Canvas& c = frames[size_t(f)].colour;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if (c.solid[size_t(y) * c.w + x] && (x == 0 || y == 0 || x == c.w - 1 || y == c.h - 1)) {
          std::fprintf(stderr, "nubo_artgen: frame %d reaches the edge at %d,%d\n", f + 1, x, y);
          ok = false;
          x = c.w;
          y = c.h;
        }
  }
  // A mark is painted under the creature as it crouches in frame 7, jaws to
  // the ground; the body is meant to hide a part of it (about a sixth of mark
  // 500, about half of each of the others) until the creature moves on.
  std::printf("Share of each mark's pixels that the creature's body hides in frame 7, where the mark is left:\n");
  for (int k = 0; k < kMarks; ++k)
    std::printf("  mark %d: %.0f%% of its pixels hidden\n", 500 + k, 100 * Hidden(marks[size_t(k)], frames[6].colour));
  if (!sheet.empty() && !Sheet(sheet, frames, marks)) {
    std::fprintf(stderr, "nubo_artgen: cannot write %s\n", sheet.c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}
