#include "components/render.h"

#include <algorithm>
#include <vector>

#include "components/game/captures.h"
#include "components/media.h"

namespace brackwell {

namespace {

constexpr gfx::Rgba TEXT_COLOUR{255, 255, 255, 255};
constexpr int MARKER_RADIUS = 20;
constexpr int STRIP_HEIGHT = 50;
constexpr int STRIP_SLOT = 50;
constexpr int STRIP_STEP = 40;

// The 8 x 8 checkerboard scaled to side x side, made once per size: it is the same every frame.
const SDL_Surface& checkerboard(int side) {
    static int kept_side = -1;
    static gfx::Surface kept;
    if (!kept || kept_side != side) {
        gfx::Surface small = gfx::make_layer(8, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                gfx::set_pixel(*small, x, y, (x + y) % 2 == 0 ? LIGHT_SQUARE : DARK_SQUARE);
            }
        }
        kept = gfx::scale_nearest(*small, side, side);
        kept_side = side;
    }
    return *kept;
}

// A 50 x 50 tile filled with the hover light.
const SDL_Surface& light_tile() {
    static const gfx::Surface tile = [] {
        gfx::Surface t = gfx::make_layer(SQUARE_SIZE, SQUARE_SIZE);
        gfx::fill(*t, HOVER_LIGHT);
        return t;
    }();
    return *tile;
}

// A 50 x 50 transparent tile with the move marker's disc at its centre.
const SDL_Surface& marker_tile() {
    static const gfx::Surface tile = [] {
        gfx::Surface t = gfx::make_layer(SQUARE_SIZE, SQUARE_SIZE);
        gfx::fill_circle(*t, SQUARE_SIZE / 2, SQUARE_SIZE / 2, MARKER_RADIUS, MOVE_MARKER);
        return t;
    }();
    return *tile;
}

// Each lost piece as many times as it was lost, in the tally's order.
std::vector<chess::PieceType> piece_list(const LostPieces& lost) {
    std::vector<chess::PieceType> pieces;
    for (const auto& [type, count] : lost) {
        pieces.insert(pieces.end(), static_cast<std::size_t>(count), type);
    }
    return pieces;
}

}  // namespace

// Covers the layer's top-left square with the checkerboard, a light square first.
SDL_Surface& render_board_bg(SDL_Surface& surface, bool /*flip*/) {
    const int side = std::min(surface.w, surface.h);
    gfx::blend(checkerboard(side), surface, 0, 0);
    return surface;
}

// Draws the piece standing on `square`, if any, 1 pixel inside its square.
SDL_Surface& render_piece(SDL_Surface& surface, const chess::Position& board, chess::Square square,
                          bool flip) {
    const std::optional<chess::Piece> piece = board.piece_at(square);
    if (!piece) {
        return surface;
    }
    const SDL_Rect rect = square_rect(square, flip);
    gfx::blend(piece_image_48(piece->type, piece->colour), surface, rect.x + 1, rect.y + 1);
    return surface;
}

// Draws every piece of the position.
SDL_Surface& render_board(SDL_Surface& surface, const chess::Position& board, bool flip) {
    for (int s = 0; s < chess::SQUARE_COUNT; ++s) {
        render_piece(surface, board, static_cast<chess::Square>(s), flip);
    }
    return surface;
}

// Tints one square with the hover light.
SDL_Surface& render_light_at_square(SDL_Surface& surface, chess::Square square, bool flip) {
    const SDL_Rect rect = square_rect(square, flip);
    gfx::blend(light_tile(), surface, rect.x, rect.y);
    return surface;
}

// Tints the square under the pointer, if the pointer is over the board.
SDL_Surface& render_mouse_highlight(SDL_Surface& surface, const Mouse& mouse, bool flip,
                                    Point board_pos) {
    if (const auto square = get_mouse_square(mouse, board_pos, flip)) {
        render_light_at_square(surface, *square, flip);
    }
    return surface;
}

// One marker per move on its destination; markers on one square blend over each other.
SDL_Surface& render_legal_moves(SDL_Surface& surface, std::span<const chess::Move> moves,
                                bool flip) {
    for (const chess::Move& move : moves) {
        const SDL_Rect rect = square_rect(move.to_square, flip);
        gfx::blend(marker_tile(), surface, rect.x, rect.y);
    }
    return surface;
}

// Draws white text with its top-left corner at `pos`.
SDL_Surface& render_text(SDL_Surface& surface, TTF_Font& font, std::string_view text, Point pos) {
    const gfx::Surface image =
        gfx::render_text(font, text, gfx::Rgb{TEXT_COLOUR.r, TEXT_COLOUR.g, TEXT_COLOUR.b});
    gfx::blend(*image, surface, pos.x, pos.y);
    return surface;
}

// Above the board, the pieces that the side at the top has taken: White's losses unless turned.
std::pair<gfx::Surface, gfx::Surface> get_captured_surfaces(const chess::Position& board,
                                                            bool flip) {
    const CapturedPieces captured = get_captured_pieces(board);
    gfx::Surface white = render_piece_strip(piece_list(captured.white), chess::White);
    gfx::Surface black = render_piece_strip(piece_list(captured.black), chess::Black);
    if (flip) {
        return {std::move(black), std::move(white)};
    }
    return {std::move(white), std::move(black)};
}

// Each 48-pixel image is drawn over the one before it, which it overlaps by 8 pixels.
gfx::Surface render_piece_strip(std::span<const chess::PieceType> pieces, chess::Colour colour) {
    const int n = static_cast<int>(pieces.size());
    gfx::Surface strip = gfx::make_layer(STRIP_SLOT * n, STRIP_HEIGHT);
    for (int i = 0; i < n; ++i) {
        gfx::blend(piece_image_48(pieces[i], colour), *strip, STRIP_STEP * i, 0);
    }
    return strip;
}

}  // namespace brackwell
