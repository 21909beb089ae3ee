// Board geometry: pointer positions to squares and squares to rectangles, in both orientations.
#include "components/mouse.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <tuple>

#include "support/doubles.h"

namespace brackwell {
namespace {

using chess::Square;

constexpr Point ORIGIN{100, 100};

struct PointerCase {
    Point pointer;
    std::optional<Square> not_flipped;
    std::optional<Square> flipped;
};

// The corners, the pixels either side of each edge, and points far off the board.
TEST(MouseSquare, CornersEdgesAndOffBoardPoints) {
    const PointerCase cases[] = {
        {{100, 100}, chess::A8, chess::H1},
        {{499, 499}, chess::H1, chess::A8},
        {{100, 499}, chess::A1, chess::H8},
        {{499, 100}, chess::H8, chess::A1},
        {{149, 149}, chess::A8, chess::H1},
        {{150, 150}, chess::B7, chess::G2},
        {{99, 300}, std::nullopt, std::nullopt},
        {{300, 99}, std::nullopt, std::nullopt},
        {{500, 300}, std::nullopt, std::nullopt},
        {{300, 500}, std::nullopt, std::nullopt},
        // Up to 50 pixels left of or above the board: column or row -1, never 0.
        {{51, 120}, std::nullopt, std::nullopt},
        {{120, 51}, std::nullopt, std::nullopt},
        {{50, 50}, std::nullopt, std::nullopt},
        {{0, 0}, std::nullopt, std::nullopt},
        {{-30, -30}, std::nullopt, std::nullopt},
        {{900, 700}, std::nullopt, std::nullopt},
    };
    for (const PointerCase& c : cases) {
        const FixedMouse mouse(c.pointer);
        SCOPED_TRACE(testing::Message()
                     << "pointer (" << c.pointer.x << ", " << c.pointer.y << ")");
        EXPECT_EQ(get_mouse_square(mouse, ORIGIN, false), c.not_flipped);
        EXPECT_EQ(get_mouse_square(mouse, ORIGIN), c.not_flipped) << "orientation left out";
        EXPECT_EQ(get_mouse_square(mouse, ORIGIN, true), c.flipped);
    }
}

// Every pixel on and around the board maps to the square whose rectangle holds it, or to none
// exactly when it is off the board, and each square's rectangle holds exactly the pixels that map
// to it; so clicks and drawing agree everywhere.
TEST(MouseSquare, AgreesWithSquareRectAtEveryPixel) {
    for (bool flip : {false, true}) {
        std::array<int, chess::SQUARE_COUNT> mapped{};
        for (int py = -60; py < 460; ++py) {
            for (int px = -60; px < 460; ++px) {
                const FixedMouse mouse({ORIGIN.x + px, ORIGIN.y + py});
                const auto square = get_mouse_square(mouse, ORIGIN, flip);
                const bool on_board = px >= 0 && px < 400 && py >= 0 && py < 400;
                ASSERT_EQ(square.has_value(), on_board) << px << ", " << py << " flip " << flip;
                if (!square) {
                    continue;
                }
                const SDL_Rect r = square_rect(*square, flip);
                ASSERT_TRUE(r.x <= px && px < r.x + r.w && r.y <= py && py < r.y + r.h)
                    << px << ", " << py << " flip " << flip;
                ++mapped[*square];
            }
        }
        for (int s = 0; s < chess::SQUARE_COUNT; ++s) {
            const SDL_Rect r = square_rect(static_cast<Square>(s), flip);
            EXPECT_EQ(mapped[s], r.w * r.h) << s << " flip " << flip;
        }
    }
}

struct RectCase {
    Square square;
    SDL_Rect not_flipped;
    SDL_Rect flipped;
};

// Square rectangles: whole 50 x 50 cells, a8 top-left unflipped and h1 top-left flipped.
TEST(SquareRect, PlacesSquaresByOrientation) {
    const RectCase cases[] = {
        {chess::A8, {0, 0, 50, 50}, {350, 350, 50, 50}},
        {chess::H1, {350, 350, 50, 50}, {0, 0, 50, 50}},
        {chess::A1, {0, 350, 50, 50}, {350, 0, 50, 50}},
        {chess::E1, {200, 350, 50, 50}, {150, 0, 50, 50}},
        {chess::C6, {100, 100, 50, 50}, {250, 250, 50, 50}},
    };
    const auto as_tuple = [](SDL_Rect r) { return std::tuple(r.x, r.y, r.w, r.h); };
    for (const RectCase& c : cases) {
        EXPECT_EQ(as_tuple(square_rect(c.square)), as_tuple(c.not_flipped)) << int(c.square);
        EXPECT_EQ(as_tuple(square_rect(c.square, true)), as_tuple(c.flipped)) << int(c.square);
    }
}

}  // namespace
}  // namespace brackwell
