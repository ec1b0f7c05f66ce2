// Cells and surfaces: making and freeing them, and ShowCell's move of a cell
// over a live background, checked pixel by pixel against a model of the
// screen, with every failure of its own calls.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/saver/cell_fixture.h"

#include <windows.h>

#include "animate/animate.h"
#include "dib/dib.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"

namespace {

using nubo::Kind;
using nubo::Pixmap;
using saver_test::Draws;
using saver_test::Figure;
using saver_test::FigureDIBs;
using saver_test::FirstDifference;
using saver_test::MakeFigure;
using saver_test::ModelScreen;
using saver_test::Pattern;

std::size_t Live(Kind k) { return nubo::HandleLiveCount(k); }

// A screen of 400 x 300 with a patterned background and a DC over it that
// records every write.
class Anim : public ::testing::Test {
protected:
    static constexpr int kW = 400, kH = 300;

    void SetUp() override {
        back_ = Pattern(kW, kH);
        screen_ = back_;
        hdc_ = nubo::GdiCreateSurfaceDC(&screen_, POINT{0, 0}, RECT{0, 0, kW, kH},
                                        [this](const RECT& rc) { writes_.push_back(rc); });
        dcs_ = Live(Kind::Dc);
        bitmaps_ = Live(Kind::Bitmap);
    }
    void TearDown() override {
        nubo::FailReset();
        for (HCELL h : cells_) DeleteCell(h);
        EXPECT_EQ(Live(Kind::Global), 0u) << "a block leaked";
        EXPECT_EQ(Live(Kind::Dc), dcs_) << "a DC leaked";
        EXPECT_EQ(Live(Kind::Bitmap), bitmaps_) << "a bitmap leaked";
        nubo::GdiDeleteSurfaceDC(hdc_);
    }

    // A cell of the figure, owning its pictures; freed at the end.
    HCELL Cell(const Figure& f) {
        HDIB img, mask;
        FigureDIBs(f, &img, &mask);
        HCELL h = CreateCell(img, mask, MAKELONG(f.cx, f.cy), FALSE);
        EXPECT_NE(h, 0);
        cells_.push_back(h);
        return h;
    }

    void ExpectScreen(const Pixmap& want, const char* what) {
        EXPECT_TRUE(screen_ == want) << what << ": " << FirstDifference(screen_, want);
    }

    // The surface holds exactly the background under its place.
    void ExpectHoldsBackground(HSURFACE h, int x, int y, int cx, int cy) {
        ASSERT_NE(h, 0);
        EXPECT_EQ(GetSurfacePos(h), static_cast<DWORD>(MAKELONG(x, y)));
        EXPECT_EQ(GetSurfaceSize(h), static_cast<DWORD>(MAKELONG(cx, cy)));
        const Pixmap* pm = nubo::GdiDCPixmap(GetSurfaceDC(h));
        ASSERT_NE(pm, nullptr);
        ASSERT_EQ(pm->cx, cx);
        ASSERT_EQ(pm->cy, cy);
        for (int j = 0; j < cy; ++j)
            for (int i = 0; i < cx; ++i) {
                if (x + i < 0 || y + j < 0 || x + i >= kW || y + j >= kH) continue;
                ASSERT_EQ(pm->At(i, j), back_.At(x + i, y + j)) << "surface pixel " << i << "," << j;
            }
    }

    Pixmap back_, screen_;
    HDC hdc_ = 0;
    std::size_t dcs_ = 0, bitmaps_ = 0;
    std::vector<RECT> writes_;
    std::vector<HCELL> cells_;
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Anim, FirstCallSavesTheNewPlace) {
    Figure f = MakeFigure(150, 200);
    HCELL c = Cell(f);
    HSURFACE s = ShowCell(hdc_, c, 30, 40, 0);
    ExpectHoldsBackground(s, 30, 40, 150, 200);
    ExpectScreen(ModelScreen(back_, f, 30, 40), "the cell at its place");
    ASSERT_EQ(writes_.size(), 1u) << "one write to the target";
    EXPECT_TRUE(SameRect(writes_[0], RECT{30, 40, 180, 240})) << "the work rectangle is the new place";
    EXPECT_EQ(nubo::GlobalLockCount(c), 0u);
    DeleteSurface(s);
    ExpectScreen(ModelScreen(back_, f, 30, 40), "freeing the surface leaves the picture");
}

struct MoveCase {
    const char* name;
    int x0, y0, x1, y1;
    RECT work;  // the one write to the target
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class AnimMove : public Anim, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(AnimMove, RestoresTheOldPlaceAndDrawsTheNew) {
    const MoveCase& m = GetParam();
    Figure f = MakeFigure(150, 200);
    HCELL c = Cell(f);
    HSURFACE s1 = ShowCell(hdc_, c, static_cast<short>(m.x0), static_cast<short>(m.y0), 0);
    ASSERT_NE(s1, 0);
    const std::size_t globals = Live(Kind::Global);
    writes_.clear();
    HSURFACE s2 = ShowCell(hdc_, c, static_cast<short>(m.x1), static_cast<short>(m.y1), s1);
    ExpectScreen(ModelScreen(back_, f, m.x1, m.y1), m.name);
    ExpectHoldsBackground(s2, m.x1, m.y1, 150, 200);
    ASSERT_EQ(writes_.size(), 1u) << "one write to the target";
    EXPECT_TRUE(SameRect(writes_[0], m.work))
        << writes_[0].left << "," << writes_[0].top << "," << writes_[0].right << "," << writes_[0].bottom;
    EXPECT_EQ(Live(Kind::Global), globals) << "the previous surface is freed, one new one is alive";
    EXPECT_EQ(Live(Kind::Dc), dcs_ + 1);
    DeleteSurface(s2);
}

INSTANTIATE_TEST_SUITE_P(Table, AnimMove,
                         ::testing::Values(
                             // 1. 16 right at the same height: 166 x 200 from the old place.
                             MoveCase{"Right16", 100, 50, 116, 50, {100, 50, 266, 250}},
                             // 2. 16 left: the origin is the new place's left edge.
                             MoveCase{"Left16", 100, 50, 84, 50, {84, 50, 250, 250}},
                             // 3-4. Up and down by the drift step.
                             MoveCase{"Up8", 100, 50, 100, 42, {100, 42, 250, 250}},
                             MoveCase{"Down8", 100, 50, 100, 58, {100, 50, 250, 258}},
                             // 5. Riding left 32 while drifting up.
                             MoveCase{"LeftUp", 100, 50, 68, 42, {68, 42, 250, 250}},
                             // 6. The same place: the work rectangle is the place itself.
                             MoveCase{"SamePlace", 100, 50, 100, 50, {100, 50, 250, 250}},
                             // 7. No overlap at all: the union spans both.
                             MoveCase{"FarJump", 0, 0, 240, 90, {0, 0, 390, 290}},
                             // 8-9. Partly off the screen; only the visible part is written.
                             MoveCase{"OffTheLeft", -40, 20, -56, 20, {0, 20, 110, 220}},
                             MoveCase{"OffTheBottomRight", 300, 200, 316, 208, {300, 200, 400, 300}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Anim, SamePlaceHandsBackTheSameBackground) {
    Figure f = MakeFigure(150, 200);
    HCELL c = Cell(f);
    HSURFACE s1 = ShowCell(hdc_, c, 10, 10, 0);
    const Pixmap before = *nubo::GdiDCPixmap(GetSurfaceDC(s1));
    HSURFACE s2 = ShowCell(hdc_, c, 10, 10, s1);
    ASSERT_NE(s2, 0);
    EXPECT_TRUE(*nubo::GdiDCPixmap(GetSurfaceDC(s2)) == before);
    ExpectScreen(ModelScreen(back_, f, 10, 10), "unchanged");
    DeleteSurface(s2);
}

TEST_F(Anim, LandscapeAfterPortrait) {
    Figure portrait = MakeFigure(150, 200), landscape = MakeFigure(200, 150, 7);
    HCELL p = Cell(portrait), l = Cell(landscape);
    HSURFACE s = ShowCell(hdc_, p, 100, 60, 0);
    writes_.clear();
    // The crouching frame is shown shifted: the union covers both shapes.
    s = ShowCell(hdc_, l, 80, 110, s);
    ExpectScreen(ModelScreen(back_, landscape, 80, 110), "only the landscape cell");
    ExpectHoldsBackground(s, 80, 110, 200, 150);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_TRUE(SameRect(writes_[0], RECT{80, 60, 280, 260}));
    // And back: the old place is restored with the landscape surface's size.
    s = ShowCell(hdc_, p, 100, 60, s);
    ExpectScreen(ModelScreen(back_, portrait, 100, 60), "only the portrait cell");
    DeleteSurface(s);
}

TEST_F(Anim, DrawingIntoTheSurfaceChangesTheBackground) {
    Figure f = MakeFigure(150, 200);
    HCELL c = Cell(f);
    HSURFACE s = ShowCell(hdc_, c, 100, 50, 0);
    // A black mark into the saved background, as the squatting creature leaves.
    RECT rc{20, 150, 130, 190};
    FillRect(GetSurfaceDC(s), &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ExpectScreen(ModelScreen(back_, f, 100, 50), "the mark is not shown while the cell stands on it");
    for (int y = 200; y < 240; ++y)
        for (int x = 120; x < 230; ++x) back_.At(x, y) = 0;
    s = ShowCell(hdc_, c, 116, 50, s);
    ExpectScreen(ModelScreen(back_, f, 116, 50), "the mark shows around the cell");
    s = ShowCell(hdc_, c, 250, 50, s);
    ExpectScreen(ModelScreen(back_, f, 250, 50), "the whole mark once the cell has gone");
    DeleteSurface(s);
}

TEST_F(Anim, AMissingPictureIsLeftOut) {
    // Copies that fail leave a picture out of the cell: the record, then the
    // mask's copy, then the image's copy are allocated in that order.
    Figure f = MakeFigure(40, 30);
    struct {
        int failAlloc;
        Draws how;
    } rows[] = {{2, Draws::ImageOnly}, {3, Draws::MaskOnly}};
    for (const auto& r : rows) {
        HDIB img, mask;
        FigureDIBs(f, &img, &mask);
        nubo::FailNth("GlobalAlloc", r.failAlloc);
        HCELL c = CreateCell(img, mask, MAKELONG(40, 30), TRUE);
        nubo::FailReset();
        ASSERT_NE(c, 0);
        DeleteDIB(img);
        DeleteDIB(mask);
        screen_ = back_;
        HSURFACE s = ShowCell(hdc_, c, 5, 7, 0);
        ExpectScreen(ModelScreen(back_, f, 5, 7, r.how), r.how == Draws::ImageOnly ? "image alone" : "mask alone");
        s = ShowCell(hdc_, c, 21, 7, s);
        ExpectScreen(ModelScreen(back_, f, 21, 7, r.how), "moved");
        EXPECT_EQ(GetCellSize(c), r.how == Draws::MaskOnly ? 0xFFFFFFFFu : static_cast<DWORD>(MAKELONG(40, 30)))
            << "the size is the image's";
        DeleteSurface(s);
        DeleteCell(c);
    }
}

// ---- ShowCell's failures, through the calls it makes ----

enum class Outcome {
    Drawn,           // a failure that changes nothing visible
    NothingPrevOk,   // null; nothing drawn; the previous surface untouched
    NothingPrevGone  // null; nothing drawn; the previous and the work surface freed
};

struct ShowFail {
    const char* name;
    const char* service;
    int nth;  // counted from the start of the second call
    Outcome outcome;
};

void PrintTo(const ShowFail& c, std::ostream* os) { *os << c.name; }

class AnimFail : public Anim, public ::testing::WithParamInterface<ShowFail> {};

TEST_P(AnimFail, LeavesTheSurfacesAsDocumented) {
    const ShowFail& r = GetParam();
    Figure f = MakeFigure(150, 200);
    HCELL c = Cell(f);
    HSURFACE s1 = ShowCell(hdc_, c, 100, 50, 0);
    ASSERT_NE(s1, 0);
    const Pixmap shown = screen_;
    const std::size_t globals = Live(Kind::Global);
    writes_.clear();

    nubo::FailNth(r.service, r.nth);
    HSURFACE s2 = ShowCell(hdc_, c, 116, 58, s1);
    EXPECT_GE(nubo::FailCalls(r.service), r.nth) << "the call was made";
    nubo::FailReset();

    switch (r.outcome) {
    case Outcome::Drawn:
        ExpectScreen(ModelScreen(back_, f, 116, 58), r.name);
        ExpectHoldsBackground(s2, 116, 58, 150, 200);
        DeleteSurface(s2);
        break;
    case Outcome::NothingPrevOk:
        EXPECT_EQ(s2, 0);
        EXPECT_TRUE(writes_.empty()) << "nothing drawn";
        ExpectScreen(shown, "the cell still at its old place");
        EXPECT_EQ(Live(Kind::Global), globals) << "nothing kept, nothing freed";
        // The previous surface still works.
        s2 = ShowCell(hdc_, c, 116, 58, s1);
        ExpectScreen(ModelScreen(back_, f, 116, 58), "a later call");
        DeleteSurface(s2);
        break;
    case Outcome::NothingPrevGone: {
        EXPECT_EQ(s2, 0);
        EXPECT_TRUE(writes_.empty()) << "nothing drawn";
        ExpectScreen(shown, "the cell still at its old place");
        EXPECT_EQ(Live(Kind::Global), globals - 1) << "the previous surface is freed";
        EXPECT_EQ(Live(Kind::Dc), dcs_);
        EXPECT_EQ(GetSurfaceSize(s1), 0u);
        // Without a previous surface the old picture stays where it was.
        HSURFACE s3 = ShowCell(hdc_, c, 132, 58, 0);
        ExpectScreen(ModelScreen(ModelScreen(back_, f, 100, 50), f, 132, 58), "the old picture stays");
        DeleteSurface(s3);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AnimFail,
                         ::testing::Values(
                             // The cell's lock is the call's first.
                             ShowFail{"CellLock", "GlobalLock", 1, Outcome::NothingPrevOk},
                             // The work surface: its record, its lock (after the cell and the two
                             // reads of the previous surface), its DC, its bitmap.
                             ShowFail{"WorkAlloc", "GlobalAlloc", 1, Outcome::NothingPrevOk},
                             ShowFail{"WorkLock", "GlobalLock", 4, Outcome::NothingPrevOk},
                             ShowFail{"WorkDC", "CreateCompatibleDC", 1, Outcome::NothingPrevOk},
                             ShowFail{"WorkBitmap", "CreateCompatibleBitmap", 1, Outcome::NothingPrevOk},
                             // The new background surface, after the previous one was put back and freed.
                             ShowFail{"NewAlloc", "GlobalAlloc", 2, Outcome::NothingPrevGone},
                             ShowFail{"NewLock", "GlobalLock", 9, Outcome::NothingPrevGone},
                             ShowFail{"NewDC", "CreateCompatibleDC", 2, Outcome::NothingPrevGone},
                             ShowFail{"NewBitmap", "CreateCompatibleBitmap", 2, Outcome::NothingPrevGone},
                             // Palettes for the mask and the image: drawn all the same.
                             ShowFail{"MaskPalette", "CreatePalette", 1, Outcome::Drawn},
                             ShowFail{"ImagePaletteBlock", "GlobalAlloc", 4, Outcome::Drawn}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- cells ----

TEST_F(Anim, CreateCellChecksSizesAndOwnsItsPictures) {
    Figure f = MakeFigure(20, 10), g = MakeFigure(10, 20);
    HDIB img, mask, img2, mask2;
    FigureDIBs(f, &img, &mask);
    FigureDIBs(g, &img2, &mask2);

    EXPECT_EQ(CreateCell(img, mask, MAKELONG(20, 11), FALSE), 0) << "the image's size differs";
    EXPECT_EQ(CreateCell(img, mask2, MAKELONG(20, 10), FALSE), 0) << "the mask's size differs";
    EXPECT_EQ(CreateCell(0, mask, MAKELONG(20, 10), FALSE), 0) << "no image";
    nubo::FailNth("GlobalAlloc", 1);
    EXPECT_EQ(CreateCell(img, mask, MAKELONG(20, 10), FALSE), 0) << "no record";
    nubo::FailNth("GlobalLock", 3);  // after the two sizes
    EXPECT_EQ(CreateCell(img, mask, MAKELONG(20, 10), FALSE), 0) << "no lock";
    nubo::FailReset();
    EXPECT_EQ(Live(Kind::Global), 4u) << "the pictures are still the caller's";

    // Copying: the caller's pictures stay valid after the cell is gone.
    HCELL copy = CreateCell(img, mask, MAKELONG(20, 10), TRUE);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(GetCellSize(copy), static_cast<DWORD>(MAKELONG(20, 10)));
    DeleteCell(copy);
    EXPECT_EQ(GetDIBSize(img), static_cast<DWORD>(MAKELONG(20, 10)));
    EXPECT_EQ(GetDIBSize(mask), static_cast<DWORD>(MAKELONG(20, 10)));
    EXPECT_EQ(Live(Kind::Global), 4u);

    // Without copying the cell takes the pictures over and frees them.
    HCELL own = CreateCell(img, mask, MAKELONG(20, 10), FALSE);
    ASSERT_NE(own, 0);
    EXPECT_EQ(nubo::GlobalLockCount(own), 0u);
    DeleteCell(own);
    EXPECT_EQ(GetDIBSize(img), 0xFFFFFFFFu) << "freed with the cell";
    EXPECT_EQ(GetDIBSize(mask), 0xFFFFFFFFu);
    DeleteDIB(img2);
    DeleteDIB(mask2);
}

TEST_F(Anim, NullAndUnlockableHandles) {
    Figure f = MakeFigure(8, 8);
    HCELL c = Cell(f);
    EXPECT_EQ(GetCellSize(0), 0xFFFFFFFFu);
    nubo::FailNth("GlobalLock", 1);
    EXPECT_EQ(GetCellSize(c), 0xFFFFFFFFu);
    nubo::FailNth("GlobalLock", 1);
    DeleteCell(c);  // cannot be locked: nothing freed
    nubo::FailReset();
    EXPECT_EQ(GetCellSize(c), static_cast<DWORD>(MAKELONG(8, 8)));
    EXPECT_EQ(ShowCell(hdc_, 0, 0, 0, 0), 0);
    DeleteCell(0);

    EXPECT_EQ(GetSurfaceDC(0), 0);
    EXPECT_EQ(GetSurfaceSize(0), 0u);
    EXPECT_EQ(GetSurfacePos(0), 0u);
    SetSurfacePos(0, 0);
    SaveSurface(hdc_, 0, 0, 0);
    RestoreSurface(hdc_, 0, 0, 0);
    DeleteSurface(0);
    EXPECT_TRUE(writes_.empty());
}

// ---- surfaces ----

TEST_F(Anim, SurfacesKeepTheirPlaceAndSize) {
    HSURFACE s = CreateSurface(hdc_, MAKELONG(30, 20));
    ASSERT_NE(s, 0);
    EXPECT_EQ(GetSurfacePos(s), 0u);
    EXPECT_EQ(GetSurfaceSize(s), static_cast<DWORD>(MAKELONG(30, 20)));
    EXPECT_EQ(Live(Kind::Dc), dcs_ + 1);
    EXPECT_EQ(Live(Kind::Bitmap), bitmaps_ + 1);
    EXPECT_EQ(nubo::GlobalLockCount(s), 0u);
    const Pixmap* pm = nubo::GdiDCPixmap(GetSurfaceDC(s));
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->cx, 30);
    EXPECT_EQ(pm->cy, 20);

    SetSurfacePos(s, MAKELONG(-5, -7));
    EXPECT_EQ(LOWORD(GetSurfacePos(s)), static_cast<WORD>(-5));
    EXPECT_EQ(HIWORD(GetSurfacePos(s)), static_cast<WORD>(-7));

    // Save takes the source's place; restore puts it anywhere, ignoring it.
    SaveSurface(hdc_, s, 50, 60);
    EXPECT_EQ(GetSurfacePos(s), static_cast<DWORD>(MAKELONG(50, 60)));
    RestoreSurface(hdc_, s, 200, 100);
    EXPECT_EQ(GetSurfacePos(s), static_cast<DWORD>(MAKELONG(50, 60)));
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 30; ++i) ASSERT_EQ(screen_.At(200 + i, 100 + j), back_.At(50 + i, 60 + j));
    EXPECT_EQ(screen_.At(199, 100), back_.At(199, 100));
    EXPECT_EQ(screen_.At(230, 100), back_.At(230, 100));

    writes_.clear();
    DeleteSurface(s);
    EXPECT_TRUE(writes_.empty()) << "freeing puts nothing back";
    EXPECT_EQ(Live(Kind::Dc), dcs_);
    EXPECT_EQ(Live(Kind::Bitmap), bitmaps_);
}

TEST_F(Anim, CreateSurfaceFailuresLeaveNothing) {
    struct {
        const char* service;
        int nth;
    } rows[] = {{"GlobalAlloc", 1}, {"GlobalLock", 1}, {"CreateCompatibleDC", 1}, {"CreateCompatibleBitmap", 1}};
    for (const auto& r : rows) {
        nubo::FailNth(r.service, r.nth);
        EXPECT_EQ(CreateSurface(hdc_, MAKELONG(30, 20)), 0) << r.service;
        nubo::FailReset();
        EXPECT_EQ(Live(Kind::Global), 0u) << r.service;
        EXPECT_EQ(Live(Kind::Dc), dcs_) << r.service;
        EXPECT_EQ(Live(Kind::Bitmap), bitmaps_) << r.service;
    }
    // A surface that cannot be locked is not freed.
    HSURFACE s = CreateSurface(hdc_, MAKELONG(4, 4));
    nubo::FailNth("GlobalLock", 1);
    DeleteSurface(s);
    nubo::FailReset();
    EXPECT_EQ(GetSurfaceSize(s), static_cast<DWORD>(MAKELONG(4, 4)));
    DeleteSurface(s);
}

}  // namespace
