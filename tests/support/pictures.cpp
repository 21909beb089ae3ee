/*
 * Composes the expected window picture from the application state and gives the geometry that goes
 * with it: which square or button lies under a point, and where the boxes go. ReferencePicture
 * sets up its surfaces and its own buttons from the shell once, then each draw repaints them from
 * BOARD and `app`. The shell must therefore be set up before either step, and must outlive the
 * picture.
 */
#include "support/pictures.h"

#include "chess/notation.h"
#include "components/game/ends.h"
#include "components/render.h"
#include "main/platform/layout.h"
#include "main/screens/game_screen.h"
#include "speech/words.h"

namespace brackwell::test {

namespace {

constexpr gfx::Rgba BLACK{0, 0, 0, 255};

gfx::Surface make_surface(int w, int h, Uint32 format) {
    return gfx::Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
}

}  // namespace

const SDL_Rect BUTTON_RECTS[BUTTON_COUNT] = {TAKEBACK_BUTTON_RECT, WHITE_BUTTON_RECT,
                                             BLACK_BUTTON_RECT, MENU_BUTTON_RECT};

std::array<Button*, BUTTON_COUNT> buttons() {
    Shell& s = shell();
    return {&*s.TAKEBACK_BUTTON, &*s.WHITE_BUTTON, &*s.BLACK_BUTTON, &*s.MENU_BUTTON};
}

// Any mode but MENU_MODE counts as the game screen.
bool on_screen(int i, ScreenMode mode) {
    return mode == MENU_MODE ? (i == WHITE || i == BLACK_BUTTON) : (i == TAKEBACK || i == MENU);
}

bool inside(Point p, const SDL_Rect& r) {
    // The right and bottom edges are outside: a rectangle at x 10 of width 5 holds 10 to 14.
    return r.x <= p.x && p.x < r.x + r.w && r.y <= p.y && p.y < r.y + r.h;
}

std::optional<chess::Square> square_shown(Point p, bool flip) {
    const int dx = p.x - BOARD_ORIGIN.x, dy = p.y - BOARD_ORIGIN.y;
    // Negative offsets are refused before the division, which rounds towards zero and would put a
    // point just left of the board in column 0.
    if (dx < 0 || dy < 0 || dx >= BOARD_SIZE || dy >= BOARD_SIZE) return std::nullopt;
    const int column = dx / SQUARE_SIZE, row = dy / SQUARE_SIZE;
    // Row 0 is the top of the picture. The top left corner, column 0 and row 0, is a8 normally and
    // h1 when flipped.
    return flip ? chess::make_square(7 - column, row) : chess::make_square(column, 7 - row);
}

SDL_Rect box_rect(const SDL_Surface& text, Point centre) {
    return {centre.x - text.w / 2 - BOX_PADDING, centre.y - text.h / 2 - BOX_PADDING,
            text.w + 2 * BOX_PADDING, text.h + 2 * BOX_PADDING};
}

Point save_failure_centre(const SDL_Surface& result, const SDL_Surface& failure) {
    const SDL_Rect result_box = box_rect(result, RESULT_BOX_AT);
    const int top = result_box.y + result_box.h + SAVE_FAILURE_GAP;
    // box_rect takes the same padding and half height off again, so the failure's box starts
    // exactly at `top`, even when the text's height is odd.
    return {RESULT_BOX_AT.x, top + BOX_PADDING + failure.h / 2};
}

const SDL_Surface& coordinate_picture() {
    // Built on the first call and shared by later ones.
    static const gfx::Surface picture = [] {
        gfx::Surface p = make_surface(WINDOW_WIDTH, WINDOW_HEIGHT, SDL_PIXELFORMAT_RGB888);
        for (int y = 0; y < WINDOW_HEIGHT; ++y) {
            for (int x = 0; x < WINDOW_WIDTH; ++x) {
                gfx::set_pixel(*p, x, y,
                               {std::uint8_t(x & 255), std::uint8_t(y & 255),
                                std::uint8_t((x >> 8) | (y >> 8) << 4), 255});
            }
        }
        return p;
    }();
    return *picture;
}

// Undoes the packing: 88, 44, 18 gives x = 88 + 2 * 256 = 600 and y = 44 + 1 * 256 = 300.
Point coordinates_in(gfx::Rgba c) { return {c.r | (c.b & 15) << 8, c.g | (c.b >> 4) << 8}; }

ReferencePicture::ReferencePicture(const Shell& s)
    : canvas_(make_surface(WINDOW_WIDTH, WINDOW_HEIGHT, s.canvas->format->format)),
      unit_(gfx::make_layer(BOARD_SIZE, BOARD_SIZE)),
      board_layer_(gfx::make_layer(BOARD_SIZE, BOARD_SIZE)),
      screen_layer_(gfx::make_layer(WINDOW_WIDTH, WINDOW_HEIGHT)),
      checkerboard_(gfx::make_layer(BOARD_SIZE, BOARD_SIZE)) {
    render_board_bg(*checkerboard_);
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const Button& b = *buttons()[std::size_t(i)];
        // Same text, font, place and default colours as the shell's button, but drawn on this
        // picture's canvas, so drawing never touches the shell's.
        buttons_[std::size_t(i)].emplace(b.text, *canvas_, *s.font, b.x, b.y, b.width, b.height,
                                         b.defaulttextcolour, b.defaultbuttoncolour);
    }
}

// Returns the picture's own canvas, which the next call paints over; a caller that needs two
// pictures at once must copy the first.
const SDL_Surface& ReferencePicture::draw(ScreenMode mode, std::optional<Point> lights) {
    const Shell& s = shell();
    SDL_Surface& canvas = *canvas_;
    gfx::fill(canvas, BACKGROUND);
    if (mode == MENU_MODE) {
        const auto centred = [&](const SDL_Surface& image, Point at) {
            gfx::blend(image, canvas, at.x - image.w / 2, at.y - image.h / 2);
        };
        centred(*s.icon_64, MENU_ICON_AT);
        centred(*s.title_image, MENU_TITLE_AT);
        centred(*s.menu_version_text, MENU_VERSION_AT);
        draw_button(WHITE, lights);
        draw_button(BLACK_BUTTON, lights);
        return canvas;
    }
    const bool flip = app.FLIP_BOARD;
    const auto hover = lights ? square_shown(*lights, flip) : std::nullopt;
    gfx::fill_rounded_rect(canvas, BOARD_FRAME, BOARD_FRAME_RADIUS, BLACK);
    gfx::blend(*checkerboard_, *unit_, 0, 0);
    // Clearing first keeps the pixels of the layer before from being blended into the board a
    // second time.
    const auto layer = [&](auto draw_on) {
        gfx::clear(*board_layer_);
        draw_on(*board_layer_);
        gfx::blend(*board_layer_, *unit_, 0, 0);
    };
    layer([&](SDL_Surface& l) { render_board(l, BOARD, flip); });
    layer([&](SDL_Surface& l) {
        if (hover) render_light_at_square(l, *hover, flip);
    });
    layer([&](SDL_Surface& l) { render_legal_moves(l, app.piece_moves, flip); });
    gfx::clear(*screen_layer_);
    const auto [upper, lower] = get_captured_surfaces(BOARD, flip);
    gfx::blend(*upper, *screen_layer_, UPPER_STRIP_AT.x, UPPER_STRIP_AT.y);
    gfx::blend(*lower, *screen_layer_, LOWER_STRIP_AT.x, LOWER_STRIP_AT.y);
    gfx::blend(*s.version_label, *screen_layer_, WINDOW_WIDTH - s.version_label->w, 0);
    // An open move line takes the place of the hovered square's name, and a refusal takes the
    // place of the typed text. The hover light on the board stays either way.
    if (app.move_line.open) {
        const std::string& refusal = app.move_line.refusal;
        render_text(*screen_layer_, *s.font,
                    refusal.empty() ? speech::move_line_label(app.move_line.text) : refusal,
                    SQUARE_NAME_AT);
    } else if (hover) {
        render_text(*screen_layer_, *s.font, chess::square_name(*hover), SQUARE_NAME_AT);
    }
    // Board first, then the screen layer, then buttons and boxes, so that the boxes cover whatever
    // they overlap.
    gfx::blend(*unit_, canvas, BOARD_ORIGIN.x, BOARD_ORIGIN.y);
    gfx::blend(*screen_layer_, canvas, 0, 0);
    draw_button(TAKEBACK, lights);
    draw_button(MENU, lights);
    if (app.gen_next_move_flag && !app.game_over) {
        draw_box(canvas, *s.thinking_text, THINKING_BOX_AT);
    }
    if (app.game_over) {
        const gfx::Surface result =
            gfx::render_text(*s.font, "game over: " + get_game_result(BOARD).text, WHITE_TEXT);
        draw_box(canvas, *result, RESULT_BOX_AT);
        if (!app.save_failure.empty()) {
            const gfx::Surface failure = gfx::render_text(*s.font, app.save_failure, WHITE_TEXT);
            draw_box(canvas, *failure, save_failure_centre(*result, *failure));
        }
    }
    return canvas;
}

// A button lights up (a white fill) while the lights are on it.
void ReferencePicture::draw_button(int i, std::optional<Point> lights) {
    Button& b = *buttons_[std::size_t(i)];
    const bool lit = lights && inside(*lights, BUTTON_RECTS[i]);
    // Set on each draw, because the button keeps its colour and would otherwise stay lit after the
    // lights move away.
    b.buttoncolour = lit ? colours.at("white") : b.defaultbuttoncolour;
    b.render();
}

}  // namespace brackwell::test
