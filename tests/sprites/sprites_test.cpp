// The sprite set as committed in saver/res/: every rule the saver and an artist
// replacing the pictures must keep, checked on the files themselves with a
// bitmap reader of this test's own; and the art generator, which must make
// exactly these files every time.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kRes = fs::path(NUBO_SOURCE_DIR) / "saver" / "res";

Bytes ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

uint32_t U16(const Bytes& b, size_t o) { return o + 2 <= b.size() ? uint32_t(b[o] | b[o + 1] << 8) : 0xFFFFFFFFu; }
uint32_t U32(const Bytes& b, size_t o) {
  return o + 4 <= b.size() ? uint32_t(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24) : 0xFFFFFFFFu;
}

// The standard 16-colour table (blue, green, red, reserved per entry).
const uint8_t kTable16[16][4] = {
    {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0xBF, 0}, {0x00, 0xBF, 0x00, 0}, {0x00, 0xBF, 0xBF, 0},
    {0xBF, 0x00, 0x00, 0}, {0xBF, 0x00, 0xBF, 0}, {0xBF, 0xBF, 0x00, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}, {0x00, 0xFF, 0xFF, 0},
    {0xFF, 0x00, 0x00, 0}, {0xFF, 0x00, 0xFF, 0}, {0xFF, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0},
};
const uint8_t kTable2[2][4] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};

enum : uint8_t { kBlack = 0, kLightGrey = 7, kGreen = 10, kCyan = 14 };

// A picture as the test sees it: colour indices, top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  uint8_t At(int x, int y) const { return px[size_t(y) * w + x]; }
};

struct Expect {
  int w, h, bits;
};

// Everything wrong with a file that should be a Windows 3.x bitmap of the
// expected kind; empty when it is right. The picture is filled in when the
// layout is sound enough to read.
std::vector<std::string> CheckBmp(const Bytes& b, Expect e, Picture* pic) {
  std::vector<std::string> err;
  auto want = [&](bool ok, const std::string& what) {
    if (!ok) err.push_back(what);
  };
  if (b.size() < 62) return {"shorter than any bitmap file"};
  const uint32_t tableBytes = e.bits == 4 ? 64 : 8, off = 54 + tableBytes;
  const uint32_t row = uint32_t((e.w * e.bits + 31) / 32 * 4), bits = row * uint32_t(e.h);
  want(b[0] == 'B' && b[1] == 'M', "bfType is not BM");
  want(U32(b, 2) == b.size(), "bfSize is not the file size");
  want(b.size() == off + bits, "file size is not header, table and bits");
  want(U16(b, 6) == 0 && U16(b, 8) == 0, "reserved words are not 0");
  want(U32(b, 10) == off, "bfOffBits is not " + std::to_string(off));
  want(U32(b, 14) == 40, "biSize is not 40");
  want(int32_t(U32(b, 18)) == e.w, "biWidth is not " + std::to_string(e.w));
  want(int32_t(U32(b, 22)) == e.h, "biHeight is not " + std::to_string(e.h) + " (bottom-up)");
  want(U16(b, 26) == 1, "biPlanes is not 1");
  want(int(U16(b, 28)) == e.bits, "biBitCount is not " + std::to_string(e.bits));
  want(U32(b, 30) == 0, "biCompression is not BI_RGB");
  want(U32(b, 34) == bits, "biSizeImage is not the exact size of the bits");
  want(U32(b, 46) == 0, "biClrUsed is not 0");
  want(U32(b, 50) == 0, "biClrImportant is not 0");
  for (uint32_t i = 0; i < tableBytes && 54 + i < b.size(); ++i) {
    uint8_t expected = e.bits == 4 ? kTable16[i / 4][i % 4] : kTable2[i / 4][i % 4];
    if (b[54 + i] != expected) {
      err.push_back("colour table entry " + std::to_string(i / 4) + " is wrong");
      break;
    }
  }
  if (!err.empty() || !pic) return err;
  pic->w = e.w;
  pic->h = e.h;
  pic->px.assign(size_t(e.w) * e.h, 0);
  for (int y = 0; y < e.h; ++y) {
    const uint8_t* r = &b[off + size_t(e.h - 1 - y) * row];
    for (int x = 0; x < e.w; ++x)
      pic->px[size_t(y) * e.w + x] =
          e.bits == 4 ? uint8_t((r[x / 2] >> ((x & 1) ? 0 : 4)) & 15) : uint8_t((r[x / 8] >> (7 - (x & 7))) & 1);
  }
  return err;
}

bool Landscape(int frame) { return (frame >= 5 && frame <= 10) || frame == 19; }

int FrameId(int frame, int dir) { return 300 + 22 * dir + frame - 1; }

Expect ExpectFor(int id) {
  if (id >= 500) return {200, 150, 1};
  int frame = (id % 100) % 22 + 1;
  int bits = id < 400 ? 4 : 1;
  return Landscape(frame) ? Expect{200, 150, bits} : Expect{150, 200, bits};
}

std::vector<int> AllIds() {
  std::vector<int> ids;
  for (int i = 300; i <= 343; ++i) ids.push_back(i);
  for (int i = 400; i <= 443; ++i) ids.push_back(i);
  for (int i = 500; i <= 507; ++i) ids.push_back(i);
  return ids;
}

fs::path DibPath(const fs::path& root, int id) { return root / "dib" / (std::to_string(id) + ".bmp"); }

// The committed pictures, read once per test process.
const Picture& Committed(int id) {
  static std::map<int, Picture> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  Picture p;
  std::vector<std::string> err = CheckBmp(ReadAll(DibPath(kRes, id)), ExpectFor(id), &p);
  EXPECT_TRUE(err.empty()) << id << ".bmp: " << (err.empty() ? "" : err[0]);
  return cache[id] = p;
}

// In a mask, index 0 (black) is the silhouette.
bool Inside(const Picture& mask, int x, int y) {
  return x >= 0 && y >= 0 && x < mask.w && y < mask.h && mask.At(x, y) == 0;
}

// ---- the files -------------------------------------------------------------

TEST(SpriteFiles, EveryPictureHasTheSystemsLayout) {
  for (int id : AllIds()) {
    SCOPED_TRACE(id);
    Bytes b = ReadAll(DibPath(kRes, id));
    ASSERT_FALSE(b.empty()) << "missing saver/res/dib/" << id << ".bmp";
    std::vector<std::string> err = CheckBmp(b, ExpectFor(id), nullptr);
    EXPECT_TRUE(err.empty()) << id << ".bmp: " << (err.empty() ? "" : err[0]);
  }
}

TEST(SpriteFiles, NoStrayFilesBesideTheSet) {
  std::set<std::string> expected, found;
  for (int id : AllIds()) expected.insert(std::to_string(id) + ".bmp");
  for (const auto& e : fs::directory_iterator(kRes / "dib")) found.insert(e.path().filename().string());
  EXPECT_EQ(found, expected);
}

// The layout checker must see each kind of damage; otherwise the test
// above proves nothing.
TEST(SpriteFiles, LayoutCheckerCatchesDamage) {
  const Bytes good = ReadAll(DibPath(kRes, 300));
  ASSERT_TRUE(CheckBmp(good, ExpectFor(300), nullptr).empty());
  struct Damage {
    const char* what;
    size_t offset;
    uint8_t value;
  } cases[] = {
      {"bfType", 1, 'A'},              // 1: not "BM"
      {"bfSize", 2, 0x00},             // 2: size field off
      {"bfOffBits", 10, 54},           // 3: bits where the table is
      {"biSize", 14, 12},              // 4: an OS/2 header
      {"biHeight sign", 25, 0xFF},     // 5: top-down rows
      {"biBitCount", 28, 8},           // 6: 256 colours
      {"biCompression", 30, 2},        // 7: RLE4
      {"biSizeImage", 34, 0x01},       // 8: wrong image size
      {"biClrUsed", 46, 16},           // 9: explicit table size
      {"dark red", 54 + 4 + 2, 0x80},  // 10: dark components are 0xBF
  };
  for (const Damage& d : cases) {
    Bytes bad = good;
    bad[d.offset] = d.value;
    EXPECT_FALSE(CheckBmp(bad, ExpectFor(300), nullptr).empty()) << d.what;
  }
  Bytes shortFile(good.begin(), good.end() - 1);
  EXPECT_FALSE(CheckBmp(shortFile, ExpectFor(300), nullptr).empty()) << "truncated bits";
}

// ---- the frames and their masks ---------------------------------------------

TEST(SpriteFrames, ColourOnlyInsideTheSilhouette) {
  for (int id = 300; id <= 343; ++id) {
    SCOPED_TRACE(id);
    const Picture& c = Committed(id);
    const Picture& m = Committed(id + 100);
    ASSERT_EQ(c.w, m.w);
    ASSERT_EQ(c.h, m.h);
    int stray = 0, solid = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        solid += Inside(m, x, y);
        if (c.At(x, y) != kBlack && !Inside(m, x, y)) ++stray;
      }
    EXPECT_EQ(stray, 0) << "coloured pixels outside the mask";
    EXPECT_GT(solid, c.w * c.h / 10) << "hardly any creature";
  }
}

// Silhouette pixels with an outside 4-neighbour (off the picture counts as
// outside) are the edge; the rim makes them light grey. Nothing may touch
// the picture's border either, or the creature would look cut off.
TEST(SpriteFrames, SilhouetteEdgedInLightGrey) {
  for (int id = 300; id <= 343; ++id) {
    SCOPED_TRACE(id);
    const Picture& c = Committed(id);
    const Picture& m = Committed(id + 100);
    int edge = 0, grey = 0, border = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        if (!Inside(m, x, y)) continue;
        if (x == 0 || y == 0 || x == c.w - 1 || y == c.h - 1) ++border;
        if (Inside(m, x - 1, y) && Inside(m, x + 1, y) && Inside(m, x, y - 1) && Inside(m, x, y + 1)) continue;
        ++edge;
        grey += c.At(x, y) == kLightGrey;
      }
    ASSERT_GT(edge, 0);
    EXPECT_GE(grey * 10, edge * 9) << grey << " of " << edge << " edge pixels are light grey";
    EXPECT_EQ(border, 0) << "silhouette touches the picture's border";
  }
}

// The body is a fine checkerboard of green and cyan: green is used for
// nothing else, so no two green pixels ever touch side by side, and a body
// of that checkerboard fills a good part of every frame.
TEST(SpriteFrames, BodyIsGreenCyanCheckerboard) {
  for (int id = 300; id <= 343; ++id) {
    SCOPED_TRACE(id);
    const Picture& c = Committed(id);
    int touching = 0, checker = 0, solid = 0;
    const Picture& m = Committed(id + 100);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        solid += Inside(m, x, y);
        if (c.At(x, y) != kGreen) continue;
        if ((x + 1 < c.w && c.At(x + 1, y) == kGreen) || (y + 1 < c.h && c.At(x, y + 1) == kGreen)) ++touching;
        if (x + 1 < c.w && c.At(x + 1, y) == kCyan && y + 1 < c.h && c.At(x, y + 1) == kCyan) ++checker;
      }
    EXPECT_EQ(touching, 0) << "green pixels side by side";
    EXPECT_GT(checker * 4, solid) << "too little checkered body";
  }
}

// All frames stand on one ground line. A landscape frame is shown 50
// pixels lower than a portrait one at the same place, so its rows count 50
// further down.
TEST(SpriteFrames, OneGroundLineForAllPoses) {
  std::map<int, std::vector<int>> byGround;
  for (int frame = 1; frame <= 22; ++frame) {
    const Picture& m = Committed(FrameId(frame, 0) + 100);
    int lowest = -1;
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x)
        if (Inside(m, x, y)) lowest = y;
    byGround[lowest + (Landscape(frame) ? 50 : 0)].push_back(frame);
  }
  ASSERT_EQ(byGround.size(), 1u) << "frames stand on " << byGround.size() << " different ground lines, first at "
                                 << byGround.begin()->first << " for frame " << byGround.begin()->second[0];
}

// Frames that follow each other in a walk or a ride keep the creature's
// size: the body's height and width stay within a few pixels.
TEST(SpriteFrames, SequencesKeepTheirSize) {
  auto extent = [](int frame) {
    const Picture& m = Committed(FrameId(frame, 0) + 100);
    int top = m.h, right = -1;
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x)
        if (Inside(m, x, y)) {
          top = std::min(top, y);
          right = std::max(right, x);
        }
    return std::pair<int, int>{top, right};
  };
  for (const std::vector<int>& seq : {std::vector<int>{1, 2, 13, 20}, std::vector<int>{15, 16, 17, 18}}) {
    auto first = extent(seq[0]);
    for (int f : seq) {
      auto e = extent(f);
      EXPECT_NEAR(e.first, first.first, 4) << "top of frame " << f;
      EXPECT_NEAR(e.second, first.second, 6) << "back of frame " << f;
    }
  }
}

// ---- mirror images ---------------------------------------------------------

TEST(SpriteSet, DirectionOneIsTheExactMirror) {
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < 22; ++i) pairs.push_back({300 + i, 322 + i});
  for (int i = 0; i < 22; ++i) pairs.push_back({400 + i, 422 + i});
  for (int i = 0; i < 4; ++i) pairs.push_back({500 + i, 504 + i});
  for (auto [left, right] : pairs) {
    const Picture& a = Committed(left);
    const Picture& b = Committed(right);
    ASSERT_EQ(a.w, b.w) << left;
    ASSERT_EQ(a.h, b.h) << left;
    int differ = 0;
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x) differ += a.At(x, y) != b.At(a.w - 1 - x, y);
    EXPECT_EQ(differ, 0) << right << " is not the mirror image of " << left;
  }
}

// The direction-0 pictures face left: the head (and so most of the
// silhouette's top) is in the left half of a walking frame.
TEST(SpriteSet, DirectionZeroFacesLeft) {
  for (int frame : {1, 2, 13, 20}) {
    const Picture& m = Committed(FrameId(frame, 0) + 100);
    int left = 0, right = 0;
    for (int y = 0; y < m.h / 2; ++y)
      for (int x = 0; x < m.w; ++x)
        if (Inside(m, x, y)) (x < m.w / 2 ? left : right)++;
    EXPECT_GT(left, right) << "frame " << frame;
  }
}

// ---- marks -----------------------------------------------------------------

struct MarkRule {
  int left, top, right, bottom;
  double hiddenMin, hiddenMax;  // share lying under frame 7
};
const MarkRule kMarks[4] = {
    {48, 104, 87, 138, 0.10, 0.25},
    {45, 80, 103, 139, 0.35, 0.65},
    {49, 93, 103, 140, 0.35, 0.65},
    {52, 89, 97, 140, 0.35, 0.65},
};

TEST(SpriteMarks, ExactBoundingBoxes) {
  for (int dir = 0; dir < 2; ++dir)
    for (int k = 0; k < 4; ++k) {
      int id = 500 + 4 * dir + k;
      const Picture& p = Committed(id);
      int l = p.w, t = p.h, r = -1, b = -1;
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
          if (p.At(x, y) == 1) {  // white: the mark
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            b = std::max(b, y);
          }
      const MarkRule& m = kMarks[k];
      int wantLeft = dir ? 199 - m.right : m.left, wantRight = dir ? 199 - m.left : m.right;
      EXPECT_EQ(l, wantLeft) << id;
      EXPECT_EQ(r, wantRight) << id;
      EXPECT_EQ(t, m.top) << id;
      EXPECT_EQ(b, m.bottom) << id;
    }
}

// Marks and frame 7 share one 200 x 150 box; the mark lies in the opening
// of the jaws, partly under the body.
TEST(SpriteMarks, PartlyHiddenUnderTheSquattingFrame) {
  for (int dir = 0; dir < 2; ++dir)
    for (int k = 0; k < 4; ++k) {
      int id = 500 + 4 * dir + k;
      const Picture& mark = Committed(id);
      const Picture& mask = Committed(FrameId(7, dir) + 100);
      ASSERT_EQ(mark.w, mask.w);
      ASSERT_EQ(mark.h, mask.h);
      int all = 0, under = 0;
      for (int y = 0; y < mark.h; ++y)
        for (int x = 0; x < mark.w; ++x)
          if (mark.At(x, y) == 1) {
            ++all;
            under += Inside(mask, x, y);
          }
      double hidden = double(under) / all;
      EXPECT_GE(hidden, kMarks[k].hiddenMin) << id;
      EXPECT_LE(hidden, kMarks[k].hiddenMax) << id;
    }
}

// ---- the icon and the resource script ----------------------------------------

TEST(SpriteIcon, OneSixteenColourImageOf32x32) {
  Bytes b = ReadAll(kRes / "nubo.ico");
  const uint32_t xorBytes = 16 * 32, andBytes = 4 * 32, image = 40 + 64 + xorBytes + andBytes;
  ASSERT_EQ(b.size(), 6 + 16 + image);
  EXPECT_EQ(U16(b, 0), 0u);
  EXPECT_EQ(U16(b, 2), 1u) << "not an icon";
  EXPECT_EQ(U16(b, 4), 1u) << "one image";
  EXPECT_EQ(b[6], 32);
  EXPECT_EQ(b[7], 32);
  EXPECT_EQ(b[8], 16) << "colour count";
  EXPECT_EQ(b[9], 0);
  EXPECT_EQ(U32(b, 14), image);
  EXPECT_EQ(U32(b, 18), 22u);
  const size_t h = 22;
  EXPECT_EQ(U32(b, h), 40u);
  EXPECT_EQ(U32(b, h + 4), 32u);
  EXPECT_EQ(U32(b, h + 8), 64u) << "height counts the XOR and the AND bitmap";
  EXPECT_EQ(U16(b, h + 12), 1u);
  EXPECT_EQ(U16(b, h + 14), 4u);
  EXPECT_EQ(U32(b, h + 16), 0u);
  EXPECT_TRUE(std::equal(&kTable16[0][0], &kTable16[0][0] + 64, b.begin() + h + 40)) << "colour table";
  // Transparent pixels (AND 1) must be 0 in the XOR bitmap, or the desktop
  // shows through discoloured; the head must cover a good part of the icon.
  int opaque = 0, discoloured = 0;
  std::set<int> colours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t c = (b[h + 104 + size_t(y) * 16 + x / 2] >> ((x & 1) ? 0 : 4)) & 15;
      bool transparent = (b[h + 104 + xorBytes + size_t(y) * 4 + x / 8] >> (7 - (x & 7))) & 1;
      if (transparent) {
        discoloured += c != 0;
      } else {
        ++opaque;
        colours.insert(c);
      }
    }
  EXPECT_EQ(discoloured, 0);
  EXPECT_GT(opaque, 32 * 32 / 3);
  EXPECT_TRUE(colours.count(kGreen) && colours.count(kCyan)) << "the head's checkered skin";
}

TEST(SpriteRc, NamesEveryPictureAndTheIcon) {
  std::ifstream f(kRes / "sprites.rc");
  ASSERT_TRUE(f) << "saver/res/sprites.rc is missing";
  std::map<int, std::string> dib;
  std::string icon, line;
  while (std::getline(f, line)) {
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    std::istringstream in(line);
    int id;
    std::string type, file;
    ASSERT_TRUE(in >> id >> type >> file) << line;
    if (type == "DIB") {
      EXPECT_TRUE(dib.emplace(id, file).second) << "twice: " << id;
    } else {
      ASSERT_EQ(type, "ICON") << line;
      EXPECT_EQ(id, 100);
      icon = file;
    }
  }
  std::map<int, std::string> expected;
  for (int id : AllIds()) expected[id] = "\"dib/" + std::to_string(id) + ".bmp\"";
  EXPECT_EQ(dib, expected);
  EXPECT_EQ(icon, "\"nubo.ico\"");
}

// ---- the generator ---------------------------------------------------------

// A fresh directory that is removed again.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "nubo-artgen-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

int RunArtgen(const fs::path& out, const std::string& more = "") {
  std::string cmd = std::string("'") + NUBO_ARTGEN + "' --out '" + out.string() + "'" + more + " > /dev/null";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> OutputFiles() {
  std::vector<std::string> names = {"nubo.ico", "sprites.rc"};
  for (int id : AllIds()) names.push_back("dib/" + std::to_string(id) + ".bmp");
  return names;
}

TEST(Artgen, SameOutputEveryRunAndEqualToTheCommittedFiles) {
  TempDir a, b;
  ASSERT_FALSE(a.path.empty());
  ASSERT_FALSE(b.path.empty());
  ASSERT_EQ(RunArtgen(a.path), 0);
  ASSERT_EQ(RunArtgen(b.path), 0);
  std::vector<std::string> stale;
  for (const std::string& name : OutputFiles()) {
    Bytes first = ReadAll(a.path / name);
    ASSERT_FALSE(first.empty()) << name << " not written";
    EXPECT_EQ(first, ReadAll(b.path / name)) << name << " differs between two runs";
    if (first != ReadAll(kRes / name)) stale.push_back(name);
  }
  EXPECT_TRUE(stale.empty()) << stale.size() << " committed files differ from the generator's output, first "
                             << (stale.empty() ? "" : stale[0])
                             << "; regenerate with nubo_artgen --out res --sheet docs/sprites.png";
}

// Pixels of a PNG file as RGB, or nothing.
std::optional<std::vector<uint8_t>> ReadPng(const fs::path& p, int* w, int* h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.string().c_str())) return std::nullopt;
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
    png_image_free(&img);
    return std::nullopt;
  }
  *w = int(img.width);
  *h = int(img.height);
  return px;
}

// The contact sheet in docs/ shows the pictures as they are now. Compared
// by pixels, since compressed bytes depend on the zlib at hand.
TEST(Artgen, ContactSheetIsCurrent) {
  TempDir d;
  ASSERT_FALSE(d.path.empty());
  ASSERT_EQ(RunArtgen(d.path, " --sheet '" + (d.path / "sheet.png").string() + "'"), 0);
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  auto made = ReadPng(d.path / "sheet.png", &w1, &h1);
  auto committed = ReadPng(fs::path(NUBO_SOURCE_DIR) / "docs" / "sprites.png", &w2, &h2);
  ASSERT_TRUE(made.has_value());
  ASSERT_TRUE(committed.has_value()) << "docs/sprites.png is missing or unreadable";
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(h1, h2);
  EXPECT_TRUE(*made == *committed)
      << "docs/sprites.png is stale; regenerate with nubo_artgen --out res --sheet docs/sprites.png";
}

TEST(Artgen, RefusesBadArguments) {
  TempDir d;
  EXPECT_NE(std::system((std::string("'") + NUBO_ARTGEN + "' > /dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((std::string("'") + NUBO_ARTGEN + "' --bogus > /dev/null 2>&1").c_str()), 0);
  // An output place that cannot be made.
  fs::path file = d.path / "plain";
  std::ofstream(file) << "x";
  EXPECT_NE(RunArtgen(file / "sub"), 0);
}

}  // namespace
