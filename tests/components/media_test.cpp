// The piece images: their file names, loading them, and the kept 48 x 48 copies.
#include <gtest/gtest.h>

#include "components/media.h"
#include "support.h"

namespace brackwell {
namespace {

TEST(PieceImagePath, NamesEveryImageByColourAndType) {
    struct Case {
        chess::PieceType type;
        chess::Colour colour;
        const char* path;
    };
    const Case cases[] = {
        {chess::Pawn, chess::White, "assets/pieces/w_pawn.png"},
        {chess::Knight, chess::Black, "assets/pieces/b_knight.png"},
        {chess::Bishop, chess::White, "assets/pieces/w_bishop.png"},
        {chess::Rook, chess::Black, "assets/pieces/b_rook.png"},
        {chess::Queen, chess::White, "assets/pieces/w_queen.png"},
        {chess::King, chess::Black, "assets/pieces/b_king.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(piece_image_path(c.type, c.colour), c.path);
    }
}

// The kept copy has exactly the pixels of a fresh scaling, and a replaced image is not
// answered with the copy of the image it replaced.
TEST(PieceImage48, SameAsScalingAfreshAndFollowsReplacement) {
    test::use_test_piece_images();
    for (int round = 0; round < 2; ++round) {
        for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
            for (chess::Colour c : {chess::White, chess::Black}) {
                const auto type = static_cast<chess::PieceType>(t);
                const SDL_Surface& kept = piece_image_48(type, c);
                const gfx::Surface fresh = gfx::scale_nearest(*PIECE_IMAGES[t][c], 48, 48);
                ASSERT_TRUE(test::same_pixels(kept, *fresh)) << t << " " << int(c);
            }
        }
        // A new image of another size and pattern in place of the white queen.
        gfx::Surface other = test::layer_of(5, 7, gfx::Rgba{1, 2, 3, 255});
        gfx::set_pixel(*other, 4, 6, gfx::Rgba{9, 9, 9, 128});
        PIECE_IMAGES[chess::Queen][chess::White] = std::move(other);
    }
    EXPECT_EQ(gfx::get_pixel(piece_image_48(chess::Queen, chess::White), 0, 0),
              (gfx::Rgba{1, 2, 3, 255}));
    EXPECT_EQ(gfx::get_pixel(piece_image_48(chess::Queen, chess::White), 47, 47),
              (gfx::Rgba{9, 9, 9, 128}));
}

}  // namespace
}  // namespace brackwell
