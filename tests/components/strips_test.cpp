// The captured-piece strips: their sizes, their order by orientation and where each image goes.
#include <gtest/gtest.h>

#include <vector>

#include "components/media.h"
#include "components/render.h"
#include "fixture.h"

namespace brackwell {
namespace {

using chess::Black;
using chess::White;
using gfx::get_pixel;
using gfx::Rgba;

class Strips : public testing::Test {
  protected:
    void SetUp() override { test::use_test_piece_images(); }
};

// The colour of a piece image at row 0 of the strip.
Rgba image(chess::PieceType type, chess::Colour colour) {
    return test::test_piece_colour(type, colour);
}

// White has lost two pawns and a knight (the f- and g-pawns and the b-knight), Black nothing.
const char* WHITE_DOWN_TWO_PAWNS_AND_A_KNIGHT =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPP2P/R1BQKBNR w KQkq - 0 1";

TEST_F(Strips, StartPositionGivesTwoEmptyStrips) {
    for (bool flip : {false, true}) {
        const auto [first, second] = get_captured_surfaces(chess::Position(), flip);
        EXPECT_EQ(first->w, 0);
        EXPECT_EQ(second->w, 0);
        EXPECT_EQ(first->h, 50);
        EXPECT_EQ(second->h, 50);
    }
}

// Not flipped, White's losses come first (above the board); flipped, they come second.
TEST_F(Strips, OrderFollowsTheOrientation) {
    const auto board = chess::Position::from_fen(WHITE_DOWN_TWO_PAWNS_AND_A_KNIGHT);
    for (bool flip : {false, true}) {
        auto [first, second] = get_captured_surfaces(board, flip);
        const SDL_Surface& white = flip ? *second : *first;
        const SDL_Surface& black = flip ? *first : *second;
        ASSERT_EQ(white.w, 150) << "flip " << flip;
        EXPECT_EQ(white.h, 50);
        EXPECT_EQ(black.w, 0) << "flip " << flip;
        EXPECT_EQ(get_pixel(white, 0, 0), image(chess::Pawn, White));
        EXPECT_EQ(get_pixel(white, 40, 0), image(chess::Pawn, White));
        EXPECT_EQ(get_pixel(white, 80, 0), image(chess::Knight, White));
        EXPECT_EQ(get_pixel(white, 127, 0), image(chess::Knight, White));
        EXPECT_EQ(get_pixel(white, 128, 0), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(white, 60, 48), test::TRANSPARENT_PIXEL);
    }
}

// Losses of several types run pawns, knights, bishops, rooks, queens from left to right, each
// drawn with its own side's images.
TEST_F(Strips, TypesInPieceOrderWithTheirOwnColours) {
    // White lacks its queen and a rook; Black lacks a pawn and a bishop.
    const auto board =
        chess::Position::from_fen("rn1qkbnr/ppp1pppp/8/8/8/8/PPPPPPPP/1NB1KBNR w Kkq - 0 1");
    const auto [first, second] = get_captured_surfaces(board);
    ASSERT_EQ(first->w, 100);
    ASSERT_EQ(second->w, 100);
    EXPECT_EQ(get_pixel(*first, 10, 0), image(chess::Rook, White));
    EXPECT_EQ(get_pixel(*first, 50, 0), image(chess::Queen, White));
    EXPECT_EQ(get_pixel(*second, 10, 0), image(chess::Pawn, Black));
    EXPECT_EQ(get_pixel(*second, 50, 0), image(chess::Bishop, Black));
}

// Where two images overlap (x 40 to 47), the later one shows wherever it is opaque and the
// earlier one shows through where it is not.
TEST_F(Strips, LaterImageLiesOverTheEarlier) {
    const std::vector pieces{chess::Pawn, chess::Knight};
    const gfx::Surface strip = render_piece_strip(pieces, Black);
    ASSERT_EQ(strip->w, 100);
    for (int x = 40; x <= 47; ++x) {
        EXPECT_EQ(get_pixel(*strip, x, 0), image(chess::Knight, Black)) << x;
    }
    // Rows 24-47 of the knight's first three columns are transparent.
    for (int x = 40; x <= 42; ++x) {
        EXPECT_EQ(get_pixel(*strip, x, 30), image(chess::Pawn, Black)) << x;
    }
    EXPECT_EQ(get_pixel(*strip, 43, 30), image(chess::Knight, Black));
    EXPECT_EQ(get_pixel(*strip, 0, 30), test::TRANSPARENT_PIXEL);
}

// Fifteen losses, the most a side can have: 750 x 50, the last image from x 560 to 607.
TEST_F(Strips, FifteenLossesFillTheWidestStrip) {
    const auto board = chess::Position::from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (bool flip : {false, true}) {
        const auto [first, second] = get_captured_surfaces(board, flip);
        const SDL_Surface& black = flip ? *first : *second;
        ASSERT_EQ(first->w, 750);
        ASSERT_EQ(second->w, 750);
        EXPECT_EQ(first->h, 50);
        EXPECT_EQ(get_pixel(black, 559, 0), image(chess::Rook, Black));
        EXPECT_EQ(get_pixel(black, 560, 0), image(chess::Queen, Black));
        EXPECT_EQ(get_pixel(black, 607, 47), image(chess::Queen, Black));
        EXPECT_EQ(get_pixel(black, 608, 0), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(black, 749, 49), test::TRANSPARENT_PIXEL);
        EXPECT_EQ(get_pixel(black, 0, 0), image(chess::Pawn, Black));
        EXPECT_EQ(get_pixel(black, 320, 0), image(chess::Knight, Black));
    }
}

}  // namespace
}  // namespace brackwell
