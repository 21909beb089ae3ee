#include "components/mouse.h"

namespace brackwell {

namespace {

struct Grid {
    int column;
    int row;
};

// The grid position (column from the left, row from the top) of a square in one orientation.
constexpr Grid grid_of(chess::Square square, bool flip) {
    const int file = chess::file_of(square);
    const int rank = chess::rank_of(square);
    return flip ? Grid{7 - file, rank} : Grid{file, 7 - rank};
}

}  // namespace

// Where the platform's pointer is now, in window pixels.
Point SdlMouse::position() const {
    Point p;
    SDL_GetMouseState(&p.x, &p.y);
    return p;
}

std::optional<chess::Square> get_mouse_square(const Mouse& mouse, Point board_pos, bool flip) {
    return square_at(mouse.position(), board_pos, flip);
}

std::optional<chess::Square> square_at(Point p, Point board_pos, bool flip) {
    const int column = floor_div(p.x - board_pos.x, SQUARE_SIZE);
    const int row = floor_div(p.y - board_pos.y, SQUARE_SIZE);
    const int file = flip ? 7 - column : column;
    const int rank = flip ? row : 7 - row;
    if (file < 0 || file > 7 || rank < 0 || rank > 7) {
        return std::nullopt;
    }
    return chess::make_square(file, rank);
}

Point square_centre(chess::Square square, bool flip) {
    const SDL_Rect r = square_rect(square, flip);
    return {BOARD_ORIGIN.x + r.x + SQUARE_SIZE / 2, BOARD_ORIGIN.y + r.y + SQUARE_SIZE / 2};
}

SDL_Rect square_rect(chess::Square square, bool flip) {
    const Grid g = grid_of(square, flip);
    return SDL_Rect{g.column * SQUARE_SIZE, g.row * SQUARE_SIZE, SQUARE_SIZE, SQUARE_SIZE};
}

}  // namespace brackwell
