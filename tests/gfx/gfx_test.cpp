// Pixel-level tests of the drawing layer: the blend, fills, shapes, scaling and pixel access.
// They need no display: SDL surfaces work without SDL_Init.
#include "gfx/gfx.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "gfx/tracked_layer.h"
#include "support/pixels.h"

namespace {

using gfx::Rgba;

// A w x h surface of the given pixel format, every pixel `colour`.
gfx::Surface make_surface(int w, int h, std::uint32_t format, Rgba colour) {
    // The format argument fixes the pixel layout. SDL2 does not use the depth of 32, so the same
    // call also makes 16-bit and packed 24-bit surfaces.
    gfx::Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    // A new SDL surface starts zeroed, and fill stores the colour unblended, so the starting
    // pixels do not depend on the blend under test.
    gfx::fill(*s, colour);
    return s;
}

using brackwell::test::BACKGROUND_PIXEL;
using brackwell::test::layer_of;

// Source-over in real numbers: alpha, red, green, blue, before any rounding.
std::array<double, 4> exact_over(Rgba s, Rgba d) {
    double a = s.a / 255.0, b = d.a / 255.0;
    // At least one of the two alphas must be above zero. With both at zero the division by out_a
    // below is 0 / 0 and the channels become NaN.
    double out_a = a + b * (1 - a);
    // Both colours are weighted by their share of the unrounded alpha, so a target of alpha 0 adds
    // nothing to the colour, whatever it holds.
    auto mix = [&](int sc, int dc) { return (sc * a + dc * b * (1 - a)) / out_a; };
    return {out_a * 255, mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)};
}

// The reference rounded to nearest (no case used with it lies on a half).
Rgba reference_over(Rgba s, Rgba d) {
    auto e = exact_over(s, d);
    auto round = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
    // exact_over puts alpha first, while Rgba takes it last, so index 0 moves to the end here.
    return Rgba{round(e[1]), round(e[2]), round(e[3]), round(e[0])};
}

// Runs one blend on single-pixel surfaces and reads the target back. The result has been through
// the target's format, so a format with fewer bits or no alpha shows its own loss here.
Rgba blend_one(Rgba source, Rgba target, std::uint32_t target_format = SDL_PIXELFORMAT_ARGB8888) {
    auto src = layer_of(1, 1, source);
    auto dst = make_surface(1, 1, target_format, target);
    gfx::blend(*src, *dst, 0, 0);
    return gfx::get_pixel(*dst, 0, 0);
}

::testing::AssertionResult near(Rgba got, Rgba want, int tolerance) {
    // The channels widen to int before the subtraction, so 3 - 5 gives -2 and not a wrapped byte.
    auto off = [&](int x, int y) { return std::abs(x - y) > tolerance; };
    // The unary plus in the message below turns each byte into an int. Without it the stream would
    // print the channels as characters.
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
        return ::testing::AssertionFailure()
               << "got (" << +got.r << ", " << +got.g << ", " << +got.b << ", " << +got.a
               << "), want (" << +want.r << ", " << +want.g << ", " << +want.b << ", " << +want.a
               << ")";
    return ::testing::AssertionSuccess();
}

// One source-over case; name is printed when the case fails, so it should say which rule broke.
struct BlendCase {
    const char* name;
    Rgba source, target, want;
};

TEST(GfxBlend, BoardCases) {
    // The hover light weighs 50 / 255, about 0.196. On the light square red goes 222 + 33 * 0.196
    // = 228.5, stored as 228, and blue 237 * 205 / 255 = 190.53, stored as 191. Marker over marker
    // gives alpha 50 + 50 * 205 / 255 = 90.2, stored as 90.
    const BlendCase cases[] = {
        {"translucent tile on a transparent layer keeps its own colour and alpha",
         {255, 255, 0, 50},
         {0, 0, 0, 0},
         {255, 255, 0, 50}},
        {"transparent target colour does not leak in",
         {10, 20, 30, 1},
         {200, 200, 200, 0},
         {10, 20, 30, 1}},
        {"hover light tints the light square",
         {255, 255, 0, 50},
         {222, 206, 237, 255},
         {228, 216, 191, 255}},
        {"hover light tints the dark square",
         {255, 255, 0, 50},
         {94, 91, 140, 255},
         {126, 123, 113, 255}},
        {"opaque source covers", {1, 2, 3, 255}, {200, 100, 50, 128}, {1, 2, 3, 255}},
        {"transparent source leaves the target",
         {9, 9, 9, 0},
         {200, 100, 50, 128},
         {200, 100, 50, 128}},
        {"marker over marker stays pure green", {0, 255, 0, 50}, {0, 255, 0, 50}, {0, 255, 0, 90}},
    };
    for (const auto& c : cases) EXPECT_EQ(blend_one(c.source, c.target), c.want) << c.name;
}

TEST(GfxBlend, RoundsToNearestOverAWideRangeOfValues) {
    // The source alphas start at 1, which keeps the resulting alpha above zero and exact_over
    // defined even where the target alpha is 0.
    const int alphas[] = {1, 2, 50, 100, 127, 128, 200, 254, 255};
    const int targets[] = {0, 1, 30, 90, 128, 200, 254, 255};
    for (int a : alphas)
        for (int b : targets)
            for (int s = 0; s < 256; s += 17)
                for (int d = 0; d < 256; d += 15) {
                    // The channels run in different directions (s up, 255 - s down, s / 2 at half
                    // speed), so swapped channels or one channel's weight used for another show up
                    // as wrong values.
                    Rgba src{static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(255 - s),
                             static_cast<std::uint8_t>(s / 2), static_cast<std::uint8_t>(a)};
                    Rgba dst{static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d / 3),
                             static_cast<std::uint8_t>(255 - d), static_cast<std::uint8_t>(b)};
                    Rgba got = blend_one(src, dst);
                    // The comparison uses the unrounded result. With alpha 1 over 90 the real
                    // alpha is 90.65, stored as 91; dividing the colours by the stored 91 would
                    // turn red 255 over red 255 into 254, which fails here.
                    auto want = exact_over(src, dst);
                    // Every channel within half a step of the exact value: round to nearest.
                    const double channels[] = {double(got.a), double(got.r), double(got.g),
                                               double(got.b)};
                    // The channels above are listed alpha first to match the order of exact_over.
                    // The 1e-9 absorbs floating-point error and lets an exact half round either
                    // way. ASSERT ends the test at the first miss, since one error could otherwise
                    // report thousands of times.
                    for (int c = 0; c < 4; ++c)
                        ASSERT_LE(std::abs(channels[c] - want[static_cast<std::size_t>(c)]),
                                  0.5 + 1e-9)
                            << "channel " << c << " a=" << a << " b=" << b << " s=" << s
                            << " d=" << d;
                }
}

TEST(GfxBlend, StackedMarkersGrowInAlpha) {
    // Four promotion markers on one square: 50, then about 90, 123 and 148 in real numbers;
    // each step stores a whole alpha, so the third lands on 122.
    const int want[] = {50, 90, 122, 148};
    // The expected alphas come from the stored values: 50 + 90 * 205 / 255 = 122.35 gives 122,
    // then 50 + 122 * 205 / 255 = 148.08 gives 148. This list carries the unrounded alpha along
    // instead, so the two drift apart by up to half a step, within the tolerance of 1.
    const double exact[] = {50, 90.2, 122.5, 148.5};
    auto layer = gfx::make_layer(3, 3);
    auto marker = layer_of(1, 1, {0, 255, 0, 50});
    for (int i = 0; i < 4; ++i) {
        // Every round blends onto the pixel the round before stored, so the order of the expected
        // values matters.
        gfx::blend(*marker, *layer, 1, 1);
        Rgba got = gfx::get_pixel(*layer, 1, 1);
        EXPECT_EQ(got, (Rgba{0, 255, 0, static_cast<std::uint8_t>(want[i])})) << i + 1;
        EXPECT_NEAR(got.a, exact[i], 1.0) << i + 1;
    }
    // The marker is one pixel at (1, 1), so its neighbour must still be transparent.
    EXPECT_EQ(gfx::get_pixel(*layer, 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST(GfxBlend, ComposedTileTintsTheBoardLikeADirectBlend) {
    // The tile goes onto a transparent layer first and the layer onto the board later; the
    // board must look as if the tile had been drawn straight onto it.
    auto tile = layer_of(50, 50, {255, 255, 0, 50});
    auto layer = gfx::make_layer(100, 100);
    // The tile covers columns 50 to 99 and rows 0 to 49. On transparent pixels it must keep alpha
    // 50 and its full colour; if it were darkened by the empty layer here, the second blend would
    // darken the board again.
    gfx::blend(*tile, *layer, 50, 0);
    auto board = layer_of(100, 100, {94, 91, 140, 255});
    gfx::blend(*layer, *board, 0, 0);
    // (60, 10) lies under the tile and (10, 10) beside it, where the layer is still transparent
    // and must leave the board as it was.
    EXPECT_EQ(gfx::get_pixel(*board, 60, 10), blend_one({255, 255, 0, 50}, {94, 91, 140, 255}));
    EXPECT_EQ(gfx::get_pixel(*board, 10, 10), (Rgba{94, 91, 140, 255}));
}

TEST(GfxBlend, TargetsWithoutAlphaCountAsOpaque) {
    // These formats store no alpha, so blend has to take the target as alpha 255 and get_pixel has
    // to report 255. They cover 32-bit pixels in two channel orders, 16-bit pixels and packed
    // 3-byte pixels.
    for (std::uint32_t format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888,
                                 SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB24}) {
        gfx::Surface target(SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, format));
        gfx::fill(*target, {222, 206, 237, 255});
        auto source = gfx::make_layer(2, 1);
        // One translucent and one opaque pixel, so both mixing and plain covering are written in
        // each format.
        gfx::set_pixel(*source, 0, 0, {255, 255, 0, 50});
        gfx::set_pixel(*source, 1, 0, {10, 20, 30, 255});
        gfx::blend(*source, *target, 0, 0);
        // SDL counts 24 used bits for RGB888 although a pixel takes four bytes, so it is held to
        // exact values. RGB565 keeps five or six bits a channel, in steps of up to about 8, hence
        // the tolerance of 8.
        bool exact = SDL_BITSPERPIXEL(format) >= 24;
        EXPECT_TRUE(near(gfx::get_pixel(*target, 0, 0), {228, 216, 191, 255}, exact ? 0 : 8))
            << SDL_GetPixelFormatName(format);
        EXPECT_TRUE(near(gfx::get_pixel(*target, 1, 0), {10, 20, 30, 255}, exact ? 0 : 8))
            << SDL_GetPixelFormatName(format);
    }
}

TEST(GfxBlend, OtherChannelOrdersGiveTheSameResult) {
    const Rgba source{200, 100, 50, 90}, target{10, 180, 240, 120};
    // The resulting alpha is 90 + 120 * 165 / 255 = 167.65, stored as 168, and the colour comes to
    // (112, 137, 138). Four different values make a mixed-up channel visible.
    const Rgba want = reference_over(source, target);
    EXPECT_EQ(blend_one(source, target, SDL_PIXELFORMAT_ABGR8888), want);
    EXPECT_EQ(blend_one(source, target, SDL_PIXELFORMAT_RGBA8888), want);

    // The target's order varied above; here the source has the other order and the target is a
    // layer, so both sides of the blend are covered.
    auto abgr_source = make_surface(1, 1, SDL_PIXELFORMAT_ABGR8888, source);
    auto layer = layer_of(1, 1, target);
    gfx::blend(*abgr_source, *layer, 0, 0);
    EXPECT_EQ(gfx::get_pixel(*layer, 0, 0), want);
}

TEST(GfxBlend, RowOfMixedRuns) {
    // Transparent, opaque and translucent runs side by side, so every run boundary is crossed.
    const std::vector<std::uint8_t> alphas = {0, 0, 255, 255, 255, 0, 100, 100, 255, 0, 30, 255};
    const Rgba under{40, 80, 120, 200};
    // Red is 20 * i, at most 220 for the twelfth pixel, so it fits a byte and differs from pixel
    // to pixel; a run drawn one place off is noticed.
    auto source = gfx::make_layer(static_cast<int>(alphas.size()), 1);
    for (std::size_t i = 0; i < alphas.size(); ++i)
        gfx::set_pixel(*source, static_cast<int>(i), 0,
                       {static_cast<std::uint8_t>(20 * i), 250, 7, alphas[i]});
    auto target = layer_of(static_cast<int>(alphas.size()), 1, under);
    gfx::blend(*source, *target, 0, 0);
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        Rgba src = gfx::get_pixel(*source, static_cast<int>(i), 0);
        // A transparent source pixel must leave the target exactly as it was, so the expected
        // value is the target itself and not a computed one.
        Rgba want = alphas[i] == 0 ? under : reference_over(src, under);
        EXPECT_EQ(gfx::get_pixel(*target, static_cast<int>(i), 0), want) << "pixel " << i;
    }
}

// Where the source's top-left corner goes on the target; negative values put it off the left or
// top edge.
struct ClipCase {
    int x, y;
};

TEST(GfxBlend, ClipsAtEveryEdge) {
    // A 4 x 4 source whose pixel (i, j) has red 10 * i + j and green 1, onto a 6 x 5 layer.
    auto source = gfx::make_layer(4, 4);
    // j stays below 10, so 10 * i + j names one source pixel: red 23 is column 2, row 3.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            gfx::set_pixel(*source, i, j, {static_cast<std::uint8_t>(10 * i + j), 1, 0, 255});
    // The first row overlaps corners and edges, then fits wholly inside at (1, 1). The second row
    // misses: (-4, 0), (6, 0) and (0, 5) end or begin just past an edge, where an off-by-one in
    // the clipping would draw a line, and the last two lie far away.
    const ClipCase cases[] = {{-2, -3}, {4, 3}, {-1, 2}, {3, -2},      {1, 1},
                              {-4, 0},  {6, 0}, {0, 5},  {-100, -100}, {100, 100}};
    for (const auto& c : cases) {
        auto target = gfx::make_layer(6, 5);
        gfx::blend(*source, *target, c.x, c.y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // Works back from the target pixel to the source pixel that should cover it.
                // Placed at (-2, -3), target (0, 0) takes source (2, 3), red 23.
                int i = x - c.x, j = y - c.y;
                bool covered = i >= 0 && i < 4 && j >= 0 && j < 4;
                Rgba want = covered ? Rgba{static_cast<std::uint8_t>(10 * i + j), 1, 0, 255}
                                    : Rgba{0, 0, 0, 0};
                ASSERT_EQ(gfx::get_pixel(*target, x, y), want)
                    << "placed at (" << c.x << ", " << c.y << "), pixel (" << x << ", " << y << ")";
            }
    }
}

// part is in source coordinates; x and y are where its top-left corner goes on the target, counted
// before the part is clipped to the source.
struct PartCase {
    SDL_Rect part;
    int x, y;
};

// A part of the source lands where the same pixels land when the whole source is drawn, the
// part clipped to the source and the placement to the target.
TEST(GfxBlend, PartsDrawOnlyTheirOwnPixels) {
    auto source = gfx::make_layer(4, 4);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            gfx::set_pixel(*source, i, j, {static_cast<std::uint8_t>(10 * i + j), 1, 0, 255});
    // Cutting a part at the source's left or top edge must move the placement too. The part (-2,
    // -1, 4, 3) placed at (-1, 0) starts outside the source, so source (0, 0) lands on target (1,
    // 1). The last part lies wholly outside the source and draws nothing.
    const PartCase cases[] = {{{1, 1, 2, 2}, 2, 1}, {{0, 2, 4, 2}, 0, 3},  {{-2, -1, 4, 3}, -1, 0},
                              {{3, 0, 5, 4}, 4, 1}, {{1, 0, 3, 4}, -2, 2}, {{4, 4, 2, 2}, 0, 0}};
    for (const auto& c : cases) {
        auto target = gfx::make_layer(6, 5);
        gfx::blend(*source, c.part, *target, c.x, c.y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int i = x - c.x + c.part.x, j = y - c.y + c.part.y;
                const SDL_Point p{i, j};
                // A pixel must lie in the part and in the source, as a part may reach past the
                // source. SDL_PointInRect leaves out the right and bottom edges, as the blend
                // must.
                const bool covered =
                    SDL_PointInRect(&p, &c.part) && i >= 0 && i < 4 && j >= 0 && j < 4;
                const Rgba want = covered ? Rgba{static_cast<std::uint8_t>(10 * i + j), 1, 0, 255}
                                          : Rgba{0, 0, 0, 0};
                ASSERT_EQ(gfx::get_pixel(*target, x, y), want)
                    << "part at (" << c.part.x << ", " << c.part.y << ") placed at (" << c.x << ", "
                    << c.y << "), pixel (" << x << ", " << y << ")";
            }
    }
}

TEST(GfxBlend, EmptySourceChangesNothing) {
    auto target = layer_of(3, 3, {1, 2, 3, 4});
    // One source has no columns and the other no rows, so an empty size in either direction must
    // end the blend without touching the target.
    gfx::blend(*gfx::make_layer(0, 50), *target, 0, 0);
    gfx::blend(*gfx::make_layer(50, 0), *target, 0, 0);
    EXPECT_EQ(gfx::get_pixel(*target, 1, 1), (Rgba{1, 2, 3, 4}));
}

TEST(GfxLayer, MadeTransparentInLayerFormatAnySize) {
    for (auto [w, h] : {std::pair{400, 400}, std::pair{0, 50}, std::pair{50, 0}}) {
        auto layer = gfx::make_layer(w, h);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->format->format, SDL_PIXELFORMAT_ARGB8888);
        EXPECT_EQ(layer->w, w);
        EXPECT_EQ(layer->h, h);
        // An empty layer has no last pixel to read; its size and format are still checked above.
        if (w > 0 && h > 0) {
            EXPECT_EQ(gfx::get_pixel(*layer, w - 1, h - 1), (Rgba{0, 0, 0, 0}));
        }
    }
}

TEST(GfxLayer, ToLayerKeepsColoursAndMakesOpaqueSourcesOpaque) {
    // RGB888 has no alpha to copy, so the conversion must supply 255. An alpha of 0 would keep the
    // colours but make the layer invisible when blended.
    auto rgb = make_surface(2, 2, SDL_PIXELFORMAT_RGB888, {12, 34, 56, 255});
    auto layer = gfx::to_layer(*rgb);
    EXPECT_EQ(layer->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(gfx::get_pixel(*layer, 1, 1), (Rgba{12, 34, 56, 255}));
}

TEST(GfxFill, SetsPixelsWithoutBlending) {
    auto layer = layer_of(10, 10, {255, 0, 0, 255});
    // The colour has alpha 0, so a blend would leave the red in place; reading back (9, 8, 7, 0)
    // proves a plain write. The rectangle covers 2 to 4 in both directions, so (5, 5) is the first
    // pixel outside.
    gfx::fill_rect(*layer, {2, 2, 3, 3}, {9, 8, 7, 0});
    EXPECT_EQ(gfx::get_pixel(*layer, 2, 2), (Rgba{9, 8, 7, 0}));
    EXPECT_EQ(gfx::get_pixel(*layer, 4, 4), (Rgba{9, 8, 7, 0}));
    EXPECT_EQ(gfx::get_pixel(*layer, 5, 5), (Rgba{255, 0, 0, 255}));
    gfx::fill(*layer, {1, 2, 3, 4});
    EXPECT_EQ(gfx::get_pixel(*layer, 9, 9), (Rgba{1, 2, 3, 4}));
    gfx::clear(*layer);
    EXPECT_EQ(gfx::get_pixel(*layer, 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST(GfxFill, RectsClipAndEmptyRectsDoNothing) {
    auto layer = gfx::make_layer(4, 4);
    // Clipping leaves a single pixel of each of the first two rectangles, (0, 0) and (3, 3). The
    // next two have zero and negative width, and (1, 1) shows that neither drew.
    gfx::fill_rect(*layer, {-2, -2, 3, 3}, {5, 5, 5, 255});
    gfx::fill_rect(*layer, {3, 3, 10, 10}, {6, 6, 6, 255});
    gfx::fill_rect(*layer, {1, 1, 0, 5}, {7, 7, 7, 255});
    gfx::fill_rect(*layer, {1, 1, -3, 5}, {7, 7, 7, 255});
    EXPECT_EQ(gfx::get_pixel(*layer, 0, 0), (Rgba{5, 5, 5, 255}));
    EXPECT_EQ(gfx::get_pixel(*layer, 1, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(gfx::get_pixel(*layer, 3, 3), (Rgba{6, 6, 6, 255}));
}

TEST(GfxFill, ClearRectClipsAndLeavesTheRestAlone) {
    auto layer = layer_of(4, 4, {5, 5, 5, 255});
    // Columns -2 to 0 and rows 1 to 2, so just two pixels of column 0 are cleared.
    gfx::clear_rect(*layer, {-2, 1, 3, 2});
    gfx::clear_rect(*layer, {3, 3, 10, 10});
    gfx::clear_rect(*layer, {2, 0, 0, 4});
    EXPECT_EQ(gfx::get_pixel(*layer, 0, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(gfx::get_pixel(*layer, 0, 2), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(gfx::get_pixel(*layer, 1, 1), (Rgba{5, 5, 5, 255})) << "right of the rectangle";
    EXPECT_EQ(gfx::get_pixel(*layer, 0, 3), (Rgba{5, 5, 5, 255})) << "under the rectangle";
    EXPECT_EQ(gfx::get_pixel(*layer, 3, 3), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(gfx::get_pixel(*layer, 2, 2), (Rgba{5, 5, 5, 255})) << "an empty rectangle";
}

// Whether two surfaces of one size hold the same pixels.
bool same_pixels(const SDL_Surface& a, const SDL_Surface& b) {
    // The loops take their bounds from the first surface, so the caller must pass two of the same
    // size. Comparing through get_pixel allows different pixel formats.
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (gfx::get_pixel(a, x, y) != gfx::get_pixel(b, x, y)) return false;
    return true;
}

// Overlapping marks, one partly off the layer: composing only the marked places draws what
// composing the whole layer draws, and a clear leaves the layer wholly transparent again.
TEST(GfxTrackedLayer, ComposesAndClearsLikeTheWholeLayer) {
    auto surface = gfx::make_layer(20, 20);
    // The tracked layer works on this same surface: the drawing below goes straight to the
    // surface, and blend_onto must pick it up. The surface therefore has to outlive it.
    gfx::TrackedLayer layer(*surface);
    const Rgba translucent{0, 255, 0, 50};
    // The first two share columns and rows 5 to 7. The colour is translucent so that composing the
    // shared part twice shows: red 100 would fall to 80 and then 64. The third is cut to columns
    // 15 to 19 and rows 0 to 4.
    for (const SDL_Rect r : {SDL_Rect{2, 2, 6, 6}, SDL_Rect{5, 5, 6, 6}, SDL_Rect{15, -3, 10, 8}}) {
        // Drawing does not mark by itself. What is drawn outside the marks may be missing from
        // blend_onto and may survive clear, so each rectangle is marked as it is drawn.
        layer.mark(r);
        gfx::fill_rect(*surface, r, translucent);
    }
    auto tracked = layer_of(30, 30, {100, 50, 25, 255});
    auto whole = layer_of(30, 30, {100, 50, 25, 255});
    layer.blend_onto(*tracked, 4, 3);
    gfx::blend(*surface, *whole, 4, 3);
    EXPECT_TRUE(same_pixels(*tracked, *whole));

    layer.clear();
    EXPECT_TRUE(same_pixels(*surface, *gfx::make_layer(20, 20)));
    // The target must stay as the earlier composition left it, even though this call uses another
    // position.
    layer.blend_onto(*tracked, 0, 0);  // nothing is marked any more
    EXPECT_TRUE(same_pixels(*tracked, *whole));
}

// Which pixels of a surface hold exactly `colour`.
std::vector<std::vector<bool>> coverage(const SDL_Surface& s, Rgba colour) {
    // Indexed by row first, then column. The match is exact, so the colour looked for must differ
    // from the background the shape was drawn on.
    std::vector<std::vector<bool>> covered(static_cast<std::size_t>(s.h),
                                           std::vector<bool>(static_cast<std::size_t>(s.w)));
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            covered[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                gfx::get_pixel(s, x, y) == colour;
    return covered;
}

TEST(GfxShape, MarkerDiscIsSymmetricInsideItsSquare) {
    const Rgba green{0, 255, 0, 50};
    auto tile = layer_of(50, 50, {255, 0, 0, 255});
    // The centre (25, 25) is the corner shared by four pixels, not the middle of one, which is
    // what lets a disc of even width sit evenly in the 50-pixel tile.
    gfx::fill_circle(*tile, 25, 25, 20, green);
    auto covered = coverage(*tile, green);
    int count = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            bool in = covered[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // Pixels are judged by their centres, half a pixel in from their corner. In row 25,
            // pixel 5 has 19.5² + 0.5² = 380.5 and is in, while pixel 4 has 20.5² + 0.5² = 420.5
            // and is out.
            double dx = x + 0.5 - 25, dy = y + 0.5 - 25;
            ASSERT_EQ(in, dx * dx + dy * dy <= 400) << x << ", " << y;
            count += in;
        }
    EXPECT_NEAR(count, 3.14159 * 400, 40);
    EXPECT_EQ(gfx::get_pixel(*tile, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(gfx::get_pixel(*tile, 49, 49), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(gfx::get_pixel(*tile, 5, 25), green);
    EXPECT_EQ(gfx::get_pixel(*tile, 44, 25), green);
    EXPECT_EQ(gfx::get_pixel(*tile, 4, 25), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(gfx::get_pixel(*tile, 45, 25), (Rgba{255, 0, 0, 255}));
}

TEST(GfxShape, DiscsClipAndRadiusZeroDrawsNothing) {
    auto layer = gfx::make_layer(10, 10);
    // Only a quarter of this disc lies on the layer; the rest falls at negative coordinates and
    // must be clipped.
    gfx::fill_circle(*layer, 0, 0, 4, {1, 1, 1, 255});
    gfx::fill_circle(*layer, 5, 5, 0, {2, 2, 2, 255});
    EXPECT_EQ(gfx::get_pixel(*layer, 0, 0), (Rgba{1, 1, 1, 255}));
    EXPECT_EQ(gfx::get_pixel(*layer, 5, 5), (Rgba{0, 0, 0, 0}));
}

struct RoundedCase {
    SDL_Rect rect;
    int radius;
};

TEST(GfxShape, RoundedRectsAreSymmetricWithCutCorners) {
    const Rgba grey{100, 100, 100, 255};
    // A long bar, odd sides, a radius far larger than the rectangle and square corners. The radius
    // of 1000 has to be limited to what the sides allow, or the middle row and column would not
    // reach the edges.
    const RoundedCase cases[] = {
        {{10, 10, 400, 50}, 10}, {{3, 4, 21, 9}, 4}, {{0, 0, 20, 10}, 1000}, {{5, 5, 6, 6}, 0}};
    for (const auto& c : cases) {
        // The margin is the same on both sides, so the rectangle's mirror line is the layer's own.
        // For (3, 4, 21, 9) the layer is 27 wide and column 3 mirrors to 27 - 1 - 3 = 23, the
        // rectangle's last column.
        auto layer = gfx::make_layer(c.rect.x * 2 + c.rect.w, c.rect.y * 2 + c.rect.h);
        gfx::fill_rounded_rect(*layer, c.rect, c.radius, grey);
        auto covered = coverage(*layer, grey);
        auto at = [&](int x, int y) {
            // vector<bool> hands out proxy objects; the conversion gives the assertions plain
            // bools to compare and print.
            return bool(covered[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
        };
        const SDL_Rect& r = c.rect;
        for (int y = 0; y < layer->h; ++y)
            for (int x = 0; x < layer->w; ++x) {
                bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                if (!inside) {
                    ASSERT_FALSE(at(x, y)) << x << ", " << y;
                }
                ASSERT_EQ(at(x, y), at(layer->w - 1 - x, y)) << x << ", " << y;
                ASSERT_EQ(at(x, y), at(x, layer->h - 1 - y)) << x << ", " << y;
            }
        // The middle row and column run edge to edge; the corner pixel is cut when rounded.
        for (int x = r.x; x < r.x + r.w; ++x) EXPECT_TRUE(at(x, r.y + r.h / 2));
        for (int y = r.y; y < r.y + r.h; ++y) EXPECT_TRUE(at(r.x + r.w / 2, y));
        EXPECT_EQ(at(r.x, r.y), c.radius == 0);
    }
}

// A clip rectangle keeps a rounded rectangle to its part inside, the rest of the target as it was.
TEST(GfxShape, RoundedRectStaysInsideTheClipRectangle) {
    const Rgba grey{100, 100, 100, 255};
    auto whole = gfx::make_layer(40, 30);
    auto clipped = gfx::make_layer(40, 30);
    gfx::fill_rounded_rect(*whole, {2, 2, 36, 26}, 10, grey);
    // The band starts at row 20, inside the lower corners' curve, which spans rows 18 to 27.
    // Rounding the clipped part as a shape of its own would cut row 20 differently from the whole
    // rectangle.
    const SDL_Rect band{0, 20, 40, 10};
    SDL_SetClipRect(clipped.get(), &band);
    gfx::fill_rounded_rect(*clipped, {2, 2, 36, 26}, 10, grey);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Inside the band the pixels must match the unclipped drawing, cut corners included;
            // above it nothing may be drawn.
            const Rgba want = y >= 20 ? gfx::get_pixel(*whole, x, y) : Rgba{0, 0, 0, 0};
            ASSERT_EQ(gfx::get_pixel(*clipped, x, y), want) << x << ", " << y;
        }
}

TEST(GfxShape, RoundedRectOnTheWindowFormat) {
    // The same shape on a format without alpha: the middle takes the colour and the cut corner
    // pixel keeps the background.
    auto window = make_surface(40, 30, SDL_PIXELFORMAT_RGB888, BACKGROUND_PIXEL);
    gfx::fill_rounded_rect(*window, {5, 5, 30, 20}, 10, {255, 255, 255, 255});
    EXPECT_EQ(gfx::get_pixel(*window, 20, 15), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(gfx::get_pixel(*window, 5, 5), BACKGROUND_PIXEL);
}

TEST(GfxPixel, SetAndGetRoundTripAndIgnoreOutside) {
    auto layer = gfx::make_layer(8, 8);
    gfx::set_pixel(*layer, 7, 0, {222, 206, 237, 255});
    gfx::set_pixel(*layer, 3, 4, {1, 2, 3, 4});
    // Writes outside must be dropped, not wrapped into a neighbouring row or written past the
    // pixels. Reading outside, as at (8, 0) below, gives transparent black.
    gfx::set_pixel(*layer, -1, 0, {9, 9, 9, 9});
    gfx::set_pixel(*layer, 8, 8, {9, 9, 9, 9});
    EXPECT_EQ(gfx::get_pixel(*layer, 7, 0), (Rgba{222, 206, 237, 255}));
    EXPECT_EQ(gfx::get_pixel(*layer, 3, 4), (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(gfx::get_pixel(*layer, 8, 0), (Rgba{0, 0, 0, 0}));

    auto window = make_surface(2, 2, SDL_PIXELFORMAT_RGB888, {0, 0, 0, 255});
    // The alpha of 17 has nowhere to go in this format. The colour is stored whole, not mixed with
    // the black beneath, and reads back opaque.
    gfx::set_pixel(*window, 1, 1, {94, 91, 140, 17});
    EXPECT_EQ(gfx::get_pixel(*window, 1, 1), (Rgba{94, 91, 140, 255}));
}

TEST(GfxScale, CheckerboardBecomesFiftyPixelSquares) {
    const Rgba light{222, 206, 237, 255}, dark{94, 91, 140, 255};
    auto board = gfx::make_layer(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) gfx::set_pixel(*board, x, y, (x + y) % 2 ? dark : light);
    // Each source pixel becomes 400 / 8 = 50 pixels wide, so columns 49 and 50 lie on either side
    // of the first boundary. A smoothing scaler would give mixed colours there.
    auto scaled = gfx::scale_nearest(*board, 400, 400);
    EXPECT_EQ(scaled->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(gfx::get_pixel(*scaled, 0, 0), light);
    EXPECT_EQ(gfx::get_pixel(*scaled, 49, 49), light);
    EXPECT_EQ(gfx::get_pixel(*scaled, 50, 0), dark);
    EXPECT_EQ(gfx::get_pixel(*scaled, 399, 0), dark);
    EXPECT_EQ(gfx::get_pixel(*scaled, 399, 399), light);
}

TEST(GfxScale, EachTargetPixelTakesOneSourcePixel) {
    auto row = gfx::make_layer(3, 1);
    for (int x = 0; x < 3; ++x)
        gfx::set_pixel(*row, x, 0,
                       {static_cast<std::uint8_t>(x), 0, 0, static_cast<std::uint8_t>(100 + x)});
    auto wide = gfx::scale_nearest(*row, 7, 2);
    // These are x * 3 / 7 rounded down: column 2 gives 6 / 7, so source 0. copy_scaled goes by
    // pixel centres and would take source 1 there, so the two rules are not interchangeable.
    const int source_x[] = {0, 0, 0, 1, 1, 2, 2};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(gfx::get_pixel(*wide, x, y),
                      (Rgba{static_cast<std::uint8_t>(source_x[x]), 0, 0,
                            static_cast<std::uint8_t>(100 + source_x[x])}));
    // Shrinking to one pixel takes the first source pixel, alpha 100 included, and averages
    // nothing.
    auto narrow = gfx::scale_nearest(*wide, 1, 1);
    EXPECT_EQ(gfx::get_pixel(*narrow, 0, 0), (Rgba{0, 0, 0, 100}));
    // A zero target width must still return a surface, of width 0, rather than a null one.
    EXPECT_EQ(gfx::scale_nearest(*row, 0, 5)->w, 0);
}

TEST(GfxScale, OpaqueSourceOfAnotherFormatScalesToAnOpaqueLayer) {
    auto rgb = make_surface(2, 2, SDL_PIXELFORMAT_RGB888, {30, 60, 90, 255});
    auto scaled = gfx::scale_nearest(*rgb, 32, 32);
    EXPECT_EQ(scaled->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(gfx::get_pixel(*scaled, 31, 31), (Rgba{30, 60, 90, 255}));
}

// copy_scaled into a part of a larger surface, as the window shows the picture: whole factors,
// fractions, a target of another format, and a part that runs off the target.
TEST(GfxCopyScaled, EachTargetPixelTakesTheSourcePixelItsCentreFallsOn) {
    auto source = make_surface(3, 2, SDL_PIXELFORMAT_RGB888, {0, 0, 0, 255});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            gfx::set_pixel(*source, x, y, {static_cast<std::uint8_t>(10 * x + y), 0, 0, 255});
    // The source pixel that a target pixel at (x, y) of a part w x h must take.
    const auto expected = [](int x, int y, int w, int h) {
        // The centre x + 0.5 scaled by 3 / w, kept in whole numbers by doubling both sides. For w
        // = 7 and x = 2 it is 15 / 14, source column 1. A centre exactly on an edge goes to the
        // later pixel: for h = 5 and y = 2 it is 10 / 10, row 1.
        return Rgba{
            static_cast<std::uint8_t>(10 * ((2 * x + 1) * 3 / (2 * w)) + (2 * y + 1) * 2 / (2 * h)),
            0, 0, 255};
    };
    const Rgba margin{1, 2, 3, 255};
    // A target of another format goes through SDL's own scaling, whose rounding may differ
    // where a centre falls exactly on a pixel edge; whole factors have no such centres.
    const struct {
        // The area of the target the whole source is stretched over, in target coordinates. The 2
        // x 1 part shrinks the picture: it takes columns 0 and 2 of row 1, red 1 and 21.
        SDL_Rect part;
        SDL_PixelFormatEnum format;
    } cases[] = {{{1, 1, 6, 4}, SDL_PIXELFORMAT_RGB888},
                 {{2, 0, 7, 5}, SDL_PIXELFORMAT_RGB888},
                 {{0, 0, 2, 1}, SDL_PIXELFORMAT_RGB888},
                 {{1, 1, 6, 4}, SDL_PIXELFORMAT_ARGB8888}};
    for (const auto& [part, format] : cases) {
        {
            auto target = make_surface(10, 6, format, margin);
            gfx::copy_scaled(*source, *target, part);
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 10; ++x) {
                    const bool inside =
                        x >= part.x && x < part.x + part.w && y >= part.y && y < part.y + part.h;
                    // Outside the part the margin colour must survive, which catches a copy that
                    // is one pixel too wide or too high.
                    EXPECT_EQ(gfx::get_pixel(*target, x, y),
                              inside ? expected(x - part.x, y - part.y, part.w, part.h) : margin)
                        << x << ", " << y << " in " << part.w << " x " << part.h;
                }
            }
        }
    }
    auto small = make_surface(4, 3, SDL_PIXELFORMAT_RGB888, margin);
    // The overhang must be cut off, not squeezed in. Target (3, 2) is pixel (2, 1) of the part and
    // takes source (1, 0), red 10; fitting the picture to the visible 3 x 2 pixels would put red
    // 21 there.
    gfx::copy_scaled(*source, *small, {1, 1, 6, 4});  // runs off the right and bottom edges
    EXPECT_EQ(gfx::get_pixel(*small, 0, 0), margin);
    EXPECT_EQ(gfx::get_pixel(*small, 1, 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(gfx::get_pixel(*small, 3, 2), (Rgba{10, 0, 0, 255}));
}

}  // namespace
