// The rectangle helpers: right and bottom edges are outside, empty
// rectangles take no part in unions and intersections.
#include "tests/gdi/gdi_fixture.h"

TEST(Rectangles, IntersectAndUnion) {
    struct Row {
        RECT a, b;
        BOOL intersects;
        RECT inter;
        BOOL unionNonEmpty;
        RECT uni;
    } rows[] = {
        /* 1: overlapping */ {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
        /* 2: touching edges do not intersect */
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 20, 10}},
        /* 3: one inside the other */ {{0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, TRUE, {0, 0, 10, 10}},
        /* 4: apart */ {{0, 0, 2, 2}, {5, 5, 6, 6}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 6, 6}},
        /* 5: an empty one adds nothing to a union */
        {{3, 3, 3, 9}, {5, 5, 6, 6}, FALSE, {0, 0, 0, 0}, TRUE, {5, 5, 6, 6}},
        /* 6: both empty */ {{1, 1, 1, 1}, {4, 4, 2, 2}, FALSE, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}},
        /* 7: negative coordinates (a move to the upper left) */
        {{-16, -4, 134, 196}, {0, 0, 150, 200}, TRUE, {0, 0, 134, 196}, TRUE, {-16, -4, 150, 200}},
    };
    int i = 0;
    for (const Row& r : rows) {
        ++i;
        RECT out{7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&out, &r.a, &r.b), r.intersects) << "row " << i;
        EXPECT_EQ(out, r.inter) << "row " << i;
        RECT out2{7, 7, 7, 7};
        EXPECT_EQ(UnionRect(&out2, &r.a, &r.b), r.unionNonEmpty) << "row " << i;
        EXPECT_EQ(out2, r.uni) << "row " << i;
        // Both are symmetric, and the result may be one of the inputs.
        RECT b = r.b;
        UnionRect(&b, &r.a, &b);
        EXPECT_EQ(b, r.uni) << "row " << i << " in place";
    }
}

TEST(Rectangles, PointsEmptinessAndMoves) {
    RECT rc;
    SetRect(&rc, 2, 3, 5, 7);
    EXPECT_EQ(rc, (RECT{2, 3, 5, 7}));
    struct Row {
        POINT pt;
        BOOL in;
    } pts[] = {{{2, 3}, TRUE}, {{4, 6}, TRUE}, {{5, 3}, FALSE}, {{2, 7}, FALSE}, {{1, 4}, FALSE}, {{3, 2}, FALSE}};
    for (const Row& p : pts) EXPECT_EQ(PtInRect(&rc, p.pt), p.in) << p.pt.x << "," << p.pt.y;
    EXPECT_FALSE(IsRectEmpty(&rc));
    OffsetRect(&rc, -10, 20);
    EXPECT_EQ(rc, (RECT{-8, 23, -5, 27}));
    for (RECT e : {RECT{0, 0, 0, 5}, RECT{0, 0, 5, 0}, RECT{5, 0, 1, 5}, RECT{0, 5, 5, 1}})
        EXPECT_TRUE(IsRectEmpty(&e));
    SetRectEmpty(&rc);
    EXPECT_EQ(rc, (RECT{0, 0, 0, 0}));
    // Words wrap rather than overflow.
    RECT big{INT32_MAX, 0, INT32_MAX, 0};
    OffsetRect(&big, 1, 0);
    EXPECT_EQ(big.left, INT32_MIN);
}

TEST(Rectangles, NullPointersAreRefused) {
    RECT rc{1, 1, 2, 2};
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
    EXPECT_FALSE(IntersectRect(nullptr, &rc, &rc));
    EXPECT_FALSE(UnionRect(nullptr, &rc, &rc));
    RECT out{9, 9, 9, 9};
    EXPECT_FALSE(IntersectRect(&out, nullptr, &rc));
    EXPECT_EQ(out, (RECT{0, 0, 0, 0}));
    EXPECT_TRUE(UnionRect(&out, nullptr, &rc));
    EXPECT_EQ(out, rc);
    SetRect(nullptr, 1, 2, 3, 4);
    SetRectEmpty(nullptr);
    OffsetRect(nullptr, 1, 1);
}
