// The board layers: checkerboard, pieces, hover light, move markers and text, checked by pixel.
#include "components/render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "components/media.h"
#include "fixture.h"
#include "support/doubles.h"

namespace brackwell {
namespace {

using gfx::get_pixel;
using gfx::Rgba;

// A fresh 400 x 400 board layer with the throwaway piece images in place.
class BoardLayer : public testing::Test {
  protected:
    void SetUp() override { test::use_test_piece_images(); }
    gfx::Surface layer = gfx::make_layer(BOARD_SIZE, BOARD_SIZE);
};

using test::square_colour;

// The checkerboard replaces whatever the layer held, is opaque, and is the same in either
// orientation: light top-left block, a1 dark and h1 light.
TEST_F(BoardLayer, CheckerboardCoversTheLayer) {
    for (bool flip : {false, true}) {
        gfx::fill(*layer, Rgba{10, 20, 30, 40});
        render_board_bg(*layer, flip);
        EXPECT_EQ(get_pixel(*layer, 0, 0), LIGHT_SQUARE);
        EXPECT_EQ(get_pixel(*layer, 49, 49), LIGHT_SQUARE);
        EXPECT_EQ(get_pixel(*layer, 50, 0), DARK_SQUARE);
        EXPECT_EQ(get_pixel(*layer, 0, 50), DARK_SQUARE);
        EXPECT_EQ(get_pixel(*layer, 399, 399), LIGHT_SQUARE);
        for (int s = 0; s < chess::SQUARE_COUNT; ++s) {
            const auto square = static_cast<chess::Square>(s);
            const SDL_Rect r = square_rect(square, flip);
            for (auto [x, y] : {std::pair(r.x, r.y), std::pair(r.x + 49, r.y + 49)}) {
                ASSERT_EQ(get_pixel(*layer, x, y), square_colour(square)) << s << " flip " << flip;
            }
        }
        EXPECT_EQ(square_colour(chess::A1), DARK_SQUARE);
        EXPECT_EQ(square_colour(chess::H1), LIGHT_SQUARE);
        for (int y = 0; y < BOARD_SIZE; ++y) {
            for (int x = 0; x < BOARD_SIZE; ++x) {
                ASSERT_EQ(get_pixel(*layer, x, y).a, 255) << x << ", " << y;
            }
        }
    }
}

// A layer of another size gets a board of its smaller side; the board kept from a 400 x 400
// layer must not be reused for it.
TEST(Checkerboard, FollowsTheLayerSize) {
    gfx::Surface board = gfx::make_layer(BOARD_SIZE, BOARD_SIZE);
    render_board_bg(*board);
    gfx::Surface wide = gfx::make_layer(800, 600);
    render_board_bg(*wide);
    EXPECT_EQ(get_pixel(*wide, 74, 0), LIGHT_SQUARE);
    EXPECT_EQ(get_pixel(*wide, 75, 0), DARK_SQUARE);
    EXPECT_EQ(get_pixel(*wide, 599, 599), LIGHT_SQUARE);
    EXPECT_EQ(get_pixel(*wide, 600, 0), test::TRANSPARENT_PIXEL);
    gfx::Surface again = gfx::make_layer(BOARD_SIZE, BOARD_SIZE);
    render_board_bg(*again);
    EXPECT_TRUE(test::same_pixels(*board, *again));
}

struct PieceCase {
    bool flip;
    int left, top;  // where the white king's 48 x 48 image must start
};

// The white king of the start stands 1 pixel inside e1's square, in both orientations, and
// covers exactly 48 x 48 pixels there.
TEST_F(BoardLayer, PieceSitsOnePixelInsideItsSquare) {
    const chess::Position start;
    const Rgba king = test::test_piece_colour(chess::King, chess::White);
    for (const PieceCase& c : {PieceCase{false, 201, 351}, PieceCase{true, 151, 1}}) {
        gfx::clear(*layer);
        render_piece(*layer, start, chess::E1, c.flip);
        EXPECT_EQ(get_pixel(*layer, c.left, c.top), king);
        EXPECT_EQ(get_pixel(*layer, c.left + 47, c.top + 47), king);
        EXPECT_EQ(get_pixel(*layer, c.left - 1, c.top - 1), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(*layer, c.left + 48, c.top + 48), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(*layer, c.left - 1, c.top + 20), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(*layer, c.left + 20, c.top - 1), test::TRANSPARENT_PIXEL);
        // The image's transparent pixels leave the layer as it was.
        EXPECT_EQ(get_pixel(*layer, c.left, c.top + 30), test::TRANSPARENT_PIXEL);
    }
}

// An empty square draws nothing.
TEST_F(BoardLayer, EmptySquareLeavesLayerUnchanged) {
    gfx::fill(*layer, Rgba{1, 2, 3, 4});
    const gfx::Surface before = test::copy_of(*layer);
    render_piece(*layer, chess::Position(), chess::E4);
    EXPECT_TRUE(test::same_pixels(*layer, *before));
}

// Every piece of the position lands in its own square and nothing else is drawn.
TEST_F(BoardLayer, BoardDrawsEveryPieceInItsSquare) {
    const auto board =
        chess::Position::from_fen("r3k2r/1p3ppp/8/3Pp3/8/2N5/PP3PPP/R3K2R w KQkq e6 0 1");
    for (bool flip : {false, true}) {
        gfx::clear(*layer);
        render_board(*layer, board, flip);
        for (int s = 0; s < chess::SQUARE_COUNT; ++s) {
            const auto square = static_cast<chess::Square>(s);
            const auto piece = board.piece_at(square);
            const SDL_Rect r = square_rect(square, flip);
            const Rgba want = piece ? test::test_piece_colour(piece->type, piece->colour)
                                    : test::TRANSPARENT_PIXEL;
            ASSERT_EQ(get_pixel(*layer, r.x + 25, r.y + 10), want) << s << " flip " << flip;
            ASSERT_EQ(get_pixel(*layer, r.x, r.y), test::TRANSPARENT_PIXEL)
                << s << " flip " << flip;
            ASSERT_EQ(get_pixel(*layer, r.x + 49, r.y + 49), test::TRANSPARENT_PIXEL)
                << s << " flip " << flip;
        }
    }
}

// The light is exactly the hover colour on a transparent layer, covers exactly the square,
// and tints an opaque square by source-over.
TEST_F(BoardLayer, LightCoversOneSquare) {
    for (bool flip : {false, true}) {
        gfx::clear(*layer);
        render_light_at_square(*layer, chess::A1, flip);
        const int left = flip ? 350 : 0;
        const int top = flip ? 0 : 350;
        EXPECT_EQ(get_pixel(*layer, left, top), HOVER_LIGHT);
        EXPECT_EQ(get_pixel(*layer, left + 49, top + 49), HOVER_LIGHT);
        EXPECT_EQ(get_pixel(*layer, flip ? 349 : 50, top), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(*layer, left, flip ? 50 : 349), test::TRANSPARENT_PIXEL);
    }
    render_board_bg(*layer);
    render_light_at_square(*layer, chess::A1);
    const Rgba tinted = get_pixel(*layer, 10, 360);
    const auto mix = [](int light, int board) { return (light * 50 + board * 205) / 255.0; };
    EXPECT_NEAR(tinted.r, mix(255, DARK_SQUARE.r), 1.0);
    EXPECT_NEAR(tinted.g, mix(255, DARK_SQUARE.g), 1.0);
    EXPECT_NEAR(tinted.b, mix(0, DARK_SQUARE.b), 1.0);
    EXPECT_EQ(tinted.a, 255);
}

// The pointer lights the square under it, by the board's origin and orientation; off the
// board it lights nothing.
TEST_F(BoardLayer, MouseHighlightFollowsThePointer) {
    struct Case {
        Point pointer;
        bool flip;
        Point board_pos;
        bool lit;
        int left, top;
    };
    const Case cases[] = {
        {{110, 460}, false, {100, 100}, true, 0, 350}, {{460, 110}, true, {100, 100}, true, 350, 0},
        {{10, 360}, false, {0, 0}, true, 0, 350},      {{99, 300}, false, {100, 100}, false, 0, 0},
        {{300, 500}, true, {100, 100}, false, 0, 0},
    };
    for (const Case& c : cases) {
        gfx::fill(*layer, Rgba{0, 0, 0, 0});
        const gfx::Surface before = test::copy_of(*layer);
        const FixedMouse mouse(c.pointer);
        if (c.board_pos == Point{0, 0}) {
            render_mouse_highlight(*layer, mouse, c.flip);
        } else {
            render_mouse_highlight(*layer, mouse, c.flip, c.board_pos);
        }
        if (!c.lit) {
            EXPECT_TRUE(test::same_pixels(*layer, *before)) << c.pointer.x << ", " << c.pointer.y;
            continue;
        }
        EXPECT_EQ(get_pixel(*layer, c.left, c.top), HOVER_LIGHT);
        EXPECT_EQ(get_pixel(*layer, c.left + 49, c.top + 49), HOVER_LIGHT);
    }
}

// Markers that share a square stack by source-over: alphas 50, about 90, 123 and 148, and the
// colour stays pure green; the square's corners stay untouched.
TEST_F(BoardLayer, MarkersStackOnSharedSquare) {
    const int expected_alpha[] = {50, 90, 123, 148};
    const chess::PieceType promotions[] = {chess::Queen, chess::Rook, chess::Bishop, chess::Knight};
    for (int count = 1; count <= 4; ++count) {
        std::vector<chess::Move> moves;
        for (int i = 0; i < count; ++i) {
            moves.push_back({chess::B7, chess::B8, promotions[i]});
        }
        gfx::clear(*layer);
        render_legal_moves(*layer, moves, false);
        const Rgba centre = get_pixel(*layer, 75, 25);
        EXPECT_NEAR(centre.a, expected_alpha[count - 1], 1) << count << " markers";
        EXPECT_EQ((Rgba{centre.r, centre.g, centre.b, 0}), (Rgba{0, 255, 0, 0}));
        EXPECT_EQ(get_pixel(*layer, 50, 0), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(*layer, 99, 49), test::TRANSPARENT_PIXEL);
    }
}

// A single marker is a disc of radius 20 about the square's centre; the selected piece's own
// square and the rest of the layer get nothing; flipped it lands on the turned square.
TEST_F(BoardLayer, MarkerIsADiscOnTheDestination) {
    const chess::Move move{chess::E2, chess::E4, std::nullopt};
    for (bool flip : {false, true}) {
        gfx::clear(*layer);
        render_legal_moves(*layer, std::vector{move}, flip);
        const SDL_Rect r = square_rect(chess::E4, flip);
        const int cx = r.x + 25;
        const int cy = r.y + 25;
        EXPECT_EQ(get_pixel(*layer, cx, cy), MOVE_MARKER);
        EXPECT_EQ(get_pixel(*layer, cx - 18, cy), MOVE_MARKER);
        EXPECT_EQ(get_pixel(*layer, cx, cy + 18), MOVE_MARKER);
        EXPECT_EQ(get_pixel(*layer, cx - 22, cy), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(*layer, cx + 23, cy), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(*layer, r.x, r.y), test::TRANSPARENT_PIXEL);
        const SDL_Rect from = square_rect(chess::E2, flip);
        EXPECT_EQ(get_pixel(*layer, from.x + 25, from.y + 25), test::TRANSPARENT_PIXEL);
    }
}

// No moves, no marks.
TEST_F(BoardLayer, EmptyMoveListDrawsNothing) {
    render_board_bg(*layer);
    const gfx::Surface before = test::copy_of(*layer);
    render_legal_moves(*layer, std::vector<chess::Move>{}, true);
    EXPECT_TRUE(test::same_pixels(*layer, *before));
}

// Text is white, starts at the given point and stays within the rendered text's box.
TEST(RenderText, WhiteTextFromTheGivenCorner) {
    gfx::Surface layer = gfx::make_layer(200, 100);
    const gfx::Surface alone = gfx::render_text(test::font(), "e4", gfx::Rgb{255, 255, 255});
    render_text(*layer, test::font(), "e4", Point{30, 20});
    int inked = 0;
    for (int y = 0; y < layer->h; ++y) {
        for (int x = 0; x < layer->w; ++x) {
            const Rgba p = get_pixel(*layer, x, y);
            if (p.a == 0) {
                continue;
            }
            ++inked;
            ASSERT_EQ((Rgba{p.r, p.g, p.b, 255}), (Rgba{255, 255, 255, 255})) << x << ", " << y;
            ASSERT_TRUE(x >= 30 && x < 30 + alone->w && y >= 20 && y < 20 + alone->h)
                << x << ", " << y;
            ASSERT_EQ(p.a, get_pixel(*alone, x - 30, y - 20).a) << x << ", " << y;
        }
    }
    EXPECT_GT(inked, 50);
}

}  // namespace
}  // namespace brackwell
