// Logical palettes: real objects whose calls answer as Windows answers on a
// true-colour display, with no effect on pixels drawn with DIB_RGB_COLORS.
#include "tests/gdi/gdi_fixture.h"

using namespace gditest;

// Every case ends with nothing left alive and the GDI reset (gdi_fixture.h).
class Palettes : public GdiCleanTest {};

namespace {

struct Pal {
    alignas(LOGPALETTE) uint8_t buf[sizeof(LOGPALETTE) + 15 * sizeof(PALETTEENTRY)] = {};
    LOGPALETTE* Get(WORD n) {
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf);
        lp->palVersion = 0x300;
        lp->palNumEntries = n;
        for (WORD i = 0; i < n; ++i)
            lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i * 16), static_cast<BYTE>(255 - i), 7, 0};
        return lp;
    }
};

}  // namespace

TEST_F(Palettes, PaletteSelectRealizeAndDeleteAnswerAsWindows) {
    Pal p;
    HPALETTE hpal = CreatePalette(p.Get(16));
    ASSERT_NE(hpal, 0);
    WORD n = 0;
    EXPECT_EQ(GetObject(hpal, sizeof n, &n), 2);
    EXPECT_EQ(n, 16);
    WORD def = 0;
    GetObject(GetStockObject(DEFAULT_PALETTE), sizeof def, &def);
    EXPECT_EQ(def, 20);

    HDC a = CreateCompatibleDC(NULL), b = CreateCompatibleDC(NULL);
    // Every DC starts with the default palette; SelectPalette hands back the previous one.
    EXPECT_EQ(SelectPalette(a, hpal, FALSE), GetStockObject(DEFAULT_PALETTE));
    // One palette may be selected into several DCs at once.
    EXPECT_EQ(SelectPalette(b, hpal, TRUE), GetStockObject(DEFAULT_PALETTE));
    // A device without a system palette maps no entries.
    EXPECT_EQ(RealizePalette(a), 0u);
    EXPECT_TRUE(UnrealizeObject(hpal));
    EXPECT_TRUE(UnrealizeObject(GetStockObject(DEFAULT_PALETTE)));
    // Selected palettes cannot be deleted; selected out of both DCs, it can.
    EXPECT_FALSE(DeleteObject(hpal));
    EXPECT_EQ(SelectPalette(a, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE), hpal);
    EXPECT_FALSE(DeleteObject(hpal));
    EXPECT_EQ(SelectPalette(b, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE), hpal);
    EXPECT_TRUE(DeleteObject(hpal));
    // The default palette is permanent.
    EXPECT_FALSE(DeleteObject(GetStockObject(DEFAULT_PALETTE)));
    DeleteDC(a);
    DeleteDC(b);
}

TEST_F(Palettes, PaletteCallsRefuseBadHandles) {
    Pal p;
    HDC hdc = CreateCompatibleDC(NULL);
    HPALETTE gone = CreatePalette(p.Get(2));
    DeleteObject(gone);
    EXPECT_EQ(CreatePalette(nullptr), 0);
    EXPECT_EQ(SelectPalette(hdc, gone, FALSE), 0);
    EXPECT_EQ(SelectPalette(hdc, static_cast<HPALETTE>(GetStockObject(WHITE_BRUSH)), FALSE), 0);
    EXPECT_EQ(SelectPalette(0, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE), 0);
    EXPECT_EQ(RealizePalette(0), 0u);
    EXPECT_FALSE(UnrealizeObject(gone));
    EXPECT_FALSE(UnrealizeObject(hdc));
    EXPECT_TRUE(UnrealizeObject(GetStockObject(BLACK_BRUSH)));  // brushes may be unrealized too
    // The DC still has the default palette after the failed selections.
    EXPECT_EQ(SelectPalette(hdc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE),
              GetStockObject(DEFAULT_PALETTE));
    // A palette of no entries is still a palette (a 24-bit picture has no colour table).
    HPALETTE empty = CreatePalette(p.Get(0));
    EXPECT_NE(empty, 0);
    DeleteObject(empty);
    DeleteDC(hdc);
}

TEST_F(Palettes, PictureDrawnThroughItsOwnPaletteLooksTheSame) {
    // The order a program uses to draw a picture through its own palette:
    // create, unrealize, select, realize, draw, select back, delete, realize.
    TestDib dib(4, 2, 4);
    for (int i = 0; i < 16; ++i) dib.SetColor(i, 0x0F0F0Fu * static_cast<uint32_t>(i) + 0x102000);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) dib.Set(x, y, static_cast<uint32_t>(y * 4 + x));
    MemDC plain(4, 2), viaPalette(4, 2);
    dib.Draw(plain.hdc, 0, 0, SRCCOPY);

    Pal p;
    HPALETTE hpal = CreatePalette(p.Get(16));
    UnrealizeObject(hpal);
    HPALETTE old = SelectPalette(viaPalette.hdc, hpal, FALSE);
    RealizePalette(viaPalette.hdc);
    dib.Draw(viaPalette.hdc, 0, 0, SRCCOPY);
    UnrealizeObject(old);
    EXPECT_EQ(SelectPalette(viaPalette.hdc, old, FALSE), hpal);
    EXPECT_TRUE(DeleteObject(hpal));
    RealizePalette(viaPalette.hdc);
    EXPECT_EQ(viaPalette.Pm(), plain.Pm());
}
