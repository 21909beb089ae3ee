/*
 * Supplies the presentation tests with one shared font and with piece images in computed colours,
 * so a test can predict the pixels a drawn piece leaves.
 */
#include "fixture.h"

#include "components/media.h"

namespace brackwell::test {

std::string source_path(const std::string& relative) {
    return std::string(BRACKWELL_SOURCE_DIR) + "/" + relative;
}

TTF_Font& font() {
    // Initialised on the first call and then kept; if loading throws, the next call tries again.
    static const gfx::Font font = [] {
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            throw gfx::Error(std::string("TTF_Init: ") + TTF_GetError());
        }
        return gfx::load_font(source_path("assets/font/semibold.otf"), 30);
    }();
    return *font;
}

gfx::Rgba test_piece_colour(chess::PieceType type, chess::Colour colour) {
    const auto t = static_cast<std::uint8_t>(type);
    // With t from 0 to 5 the largest value is 200 + 9 * 5 = 245, so no channel wraps.
    return colour == chess::White
               ? gfx::Rgba{std::uint8_t(200 + 9 * t), 180, std::uint8_t(20 * t), 255}
               : gfx::Rgba{std::uint8_t(10 * t), 30, std::uint8_t(60 + 20 * t), 255};
}

void use_test_piece_images() {
    for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
        for (chess::Colour c : {chess::White, chess::Black}) {
            const auto type = static_cast<chess::PieceType>(t);
            gfx::Surface image = layer_of(16, 16, test_piece_colour(type, c));
            for (int y = 8; y < 16; ++y) {
                gfx::set_pixel(*image, 0, y, gfx::Rgba{0, 0, 0, 0});
            }
            // Replaces whatever an earlier test left in this slot, even an empty one.
            PIECE_IMAGES[t][c] = std::move(image);
        }
    }
}

}  // namespace brackwell::test
