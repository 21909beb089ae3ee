#include "main/screens/game_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "components/mouse.h"
#include "components/render.h"
#include "i18n/tr.h"
#include "main/platform/layout.h"
#include "main/platform/shell.h"
#include "main/screens/redraw.h"

namespace brackwell {

namespace {

constexpr gfx::Rgba BLACK{0, 0, 0, 255};

// The pieces, on their layer.
void draw_pieces(Shell& s, const chess::Position& board, bool flip) {
    s.pieces.clear();
    for (chess::Bitboard occupied = board.occupied(); occupied;) {
        s.pieces.mark(square_rect(chess::pop_lsb(occupied), flip));
    }
    render_board(s.pieces.surface(), board, flip);
}

// The background and the board's frame, band by band round the board, within `area`. The
// board itself is left out of both fills: BOARD_UNIT, which is opaque, covers it later in the
// frame. The bands are disjoint, so filling each with its part of the frame at once draws the
// same picture as the whole background followed by the whole frame.
void draw_background(Shell& s, const SDL_Rect& area) {
    const int board_end = BOARD_ORIGIN.x + BOARD_SIZE;
    for (const SDL_Rect& band :
         {SDL_Rect{0, 0, WINDOW_WIDTH, BOARD_ORIGIN.y},
          SDL_Rect{0, board_end, WINDOW_WIDTH, WINDOW_HEIGHT - board_end},
          SDL_Rect{0, BOARD_ORIGIN.y, BOARD_ORIGIN.x, BOARD_SIZE},
          SDL_Rect{board_end, BOARD_ORIGIN.y, WINDOW_WIDTH - board_end, BOARD_SIZE}}) {
        SDL_Rect part;
        if (!SDL_IntersectRect(&band, &area, &part)) continue;
        SDL_SetClipRect(s.canvas.get(), &part);
        gfx::fill_rect(*s.canvas, band, BACKGROUND);
        gfx::fill_rounded_rect(*s.canvas, BOARD_FRAME, BOARD_FRAME_RADIUS, BLACK);
    }
    SDL_SetClipRect(s.canvas.get(), &area);
}

// The light on the square under the pointer, if it is on the board, on its layer.
void draw_hover_light(Shell& s, std::optional<chess::Square> hover, bool flip) {
    s.boardui.clear();
    if (hover) {
        s.boardui.mark(square_rect(*hover, flip));
        render_light_at_square(s.boardui.surface(), *hover, flip);
    }
}

// A marker on the target of every move of the selection, on its layer.
void draw_markers(Shell& s, const std::vector<chess::Move>& moves, bool flip) {
    s.legal_moves.clear();
    for (const chess::Move& m : moves) s.legal_moves.mark(square_rect(m.to_square, flip));
    render_legal_moves(s.legal_moves.surface(), moves, flip);
}

// Whether the picture changes whole (changed_rects): another screen, side, position or result.
bool changes_whole_picture() {
    const SDL_Rect whole{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};
    return std::any_of(drawn_changes().begin(), drawn_changes().end(), [&](const SDL_Rect& r) {
        SDL_Rect inside;
        return SDL_IntersectRect(&r, &whole, &inside) && SDL_RectEquals(&inside, &whole);
    });
}

// The places of the canvas to draw anew: the changed rectangles (drawn_changes), those that
// lie close merged into one, so that the pass composes few places.
std::vector<SDL_Rect> areas_to_draw() {
    std::vector<SDL_Rect> areas;
    const SDL_Rect picture{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};
    for (SDL_Rect r : drawn_changes()) {
        if (SDL_IntersectRect(&r, &picture, &r)) areas.push_back(r);
    }
    const auto size = [](const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; };
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < areas.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < areas.size() && !merged; ++j) {
                SDL_Rect both;
                SDL_UnionRect(&areas[i], &areas[j], &both);
                if (size(both) <= size(areas[i]) + size(areas[j]) + SQUARE_SIZE * SQUARE_SIZE) {
                    areas[i] = both;
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
        }
    }
    return areas;
}

// Whether `button` is drawn within `area`.
bool meets(const Button& button, const SDL_Rect& area) {
    const SDL_Rect drawn = button_area(button);
    return SDL_HasIntersection(&drawn, &area) == SDL_TRUE;
}

// Draws `image` onto the screen layer, its top-left corner at `at`.
void put(Shell& s, const SDL_Surface& image, Point at) {
    s.screenui.mark({at.x, at.y, image.w, image.h});
    gfx::blend(image, s.screenui.surface(), at.x, at.y);
}

// The screen layer: the strips of lost pieces, the version label in the top-right corner and
// in the top-left one the move line while it is open, else the name of the square under the
// pointer.
void compose_screen_layer(Shell& s, const gfx::Surface& upper, const gfx::Surface& lower,
                          std::optional<chess::Square> hover, const std::string& line) {
    s.screenui.clear();
    put(s, *upper, UPPER_STRIP_AT);
    put(s, *lower, LOWER_STRIP_AT);
    put(s, *s.version_label,
        {VERSION_LABEL_TOP_RIGHT.x - s.version_label->w, VERSION_LABEL_TOP_RIGHT.y});
    if (hover || !line.empty()) {
        const std::string name = line.empty() ? chess::square_name(*hover) : line;
        int w = 0, h = 0;
        TTF_SizeUTF8(s.font.get(), name.c_str(), &w, &h);
        s.screenui.mark({SQUARE_NAME_AT.x, SQUARE_NAME_AT.y, w, h});
        render_text(s.screenui.surface(), *s.font, name, SQUARE_NAME_AT);
    }
}

// The result box, its text rendered again only when the result changes.
void draw_result_box(Shell& s, const std::string& text) {
    if (text != s.result_text || !s.result_surface) {
        s.result_surface = gfx::render_text(*s.font, text, WHITE_TEXT);
        s.result_text = text;
    }
    draw_box(*s.canvas, *s.result_surface, RESULT_BOX_AT);
}

// Just under the result box: why the game could not be saved, in a box of its own. Shown only
// while a failed save keeps the ended game here; rendered afresh, as it is seldom on screen.
void draw_save_failure(Shell& s, const std::string& failure) {
    const gfx::Surface text = gfx::render_text(*s.font, failure, WHITE_TEXT);
    const int result_bottom =
        RESULT_BOX_AT.y - s.result_surface->h / 2 + s.result_surface->h + BOX_PADDING;
    const int top = result_bottom + SAVE_FAILURE_GAP;
    draw_box(*s.canvas, *text, {RESULT_BOX_AT.x, top + BOX_PADDING + text->h / 2});
}

// The width of `text` in the game's font.
int text_width(const std::string& text) {
    int w = 0, h = 0;
    TTF_SizeUTF8(shell().font.get(), text.c_str(), &w, &h);
    return w;
}

// Where each character of the UTF-8 `text` begins, then its end.
std::vector<std::size_t> character_starts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

// The longest start of `word` that fits SAVE_FAILURE_MAX_WIDTH (one character at least), cut
// between characters.
std::size_t fitting_start(const std::string& word) {
    const std::vector<std::size_t> starts = character_starts(word);
    std::size_t fits = 1;
    while (fits + 1 < starts.size() &&
           text_width(word.substr(0, starts[fits + 1])) <= SAVE_FAILURE_MAX_WIDTH) {
        ++fits;
    }
    return starts[fits];
}

// One line of a box broken at its spaces into lines no wider than SAVE_FAILURE_MAX_WIDTH, as
// many words on each as fit; a word wider than that alone is cut between its characters.
std::string wrapped_line(const std::string& line) {
    std::string out, current;
    const auto end_line = [&] {
        if (!out.empty()) out += '\n';
        out += current;
        current.clear();
    };
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        std::string word = line.substr(at, space - at);
        at = space + 1;
        const std::string joined = current.empty() ? word : current + ' ' + word;
        if (text_width(joined) <= SAVE_FAILURE_MAX_WIDTH) {
            current = joined;
            continue;
        }
        if (!current.empty()) end_line();
        while (text_width(word) > SAVE_FAILURE_MAX_WIDTH) {
            const std::size_t cut = fitting_start(word);
            current = word.substr(0, cut);
            end_line();
            word.erase(0, cut);
        }
        current = word;
    }
    end_line();
    return out;
}

}  // namespace

std::string wrapped_to_box(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (at > 0) out += '\n';
        out += wrapped_line(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string save_failure_text(const GameNotSaved& not_saved) {
    if (not_saved.folder.empty()) {
        return wrapped_to_box(
            i18n::fill(i18n::tr("game not saved: {reason}"), {{"reason", not_saved.reason}}));
    }
    return save_failure_line(not_saved.folder, not_saved.reason);
}

std::string save_failure_line(const std::string& folder, const std::string& reason) {
    // TRANSLATORS: the second line of the box of a failed save; {folder} is a path.
    const auto line = [&](const std::string& shown) {
        return i18n::fill(i18n::tr("in {folder}"), {{"folder", shown}});
    };
    const auto text = [&](const std::string& shown) {
        return wrapped_to_box(
                   i18n::fill(i18n::tr("game not saved: {reason}"), {{"reason", reason}})) +
               "\n" + line(shown);
    };
    if (text_width(line(folder)) <= SAVE_FAILURE_MAX_WIDTH) return text(folder);
    const std::vector<std::size_t> starts = character_starts(folder);
    const std::size_t count = starts.size() - 1;
    // The folder with only `kept` of its characters: its first half of them, "…", and the rest
    // from its end.
    const auto shortened = [&](std::size_t kept) {
        const std::size_t head = kept / 2;
        const std::size_t tail = kept - head;
        return folder.substr(0, starts[head]) + "\u2026" + folder.substr(starts[count - tail]);
    };
    // The most characters kept with the folder's line still fitting (none when even that is too
    // wide).
    std::size_t fits = 0;
    std::size_t too_many = count;
    while (too_many - fits > 1) {
        const std::size_t kept = fits + (too_many - fits) / 2;
        if (text_width(line(shortened(kept))) <= SAVE_FAILURE_MAX_WIDTH) {
            fits = kept;
        } else {
            too_many = kept;
        }
    }
    return text(shortened(fits));
}

void draw_box(SDL_Surface& target, const SDL_Surface& text, Point centre) {
    const int left = centre.x - text.w / 2;
    const int top = centre.y - text.h / 2;
    const SDL_Rect box{left - BOX_PADDING, top - BOX_PADDING, text.w + 2 * BOX_PADDING,
                       text.h + 2 * BOX_PADDING};
    gfx::fill_rounded_rect(target, box, BOX_RADIUS, BLACK);
    gfx::blend(text, target, left, top);
}

void game_screen(const PictureInputs& picture) {
    Shell& s = shell();
    const bool flip = picture.flip;
    const chess::Position& board = *picture.board;
    const auto hover = picture.hovered;
    // The layers are drawn whole: they hold only what is drawn on them. Then, only within the
    // places where this picture differs from the last one, bottom to top: the checkerboard
    // (drawn once at start-up, opaque, covering BOARD_UNIT whole) and the layers composed into
    // BOARD_UNIT, the background and the frame, BOARD_UNIT laid on them, the screen layer over
    // it, and the buttons and the boxes over everything. The rest of the canvas already holds
    // this picture. The buttons are drawn before they are ticked (tick_game_buttons), so an
    // action shows only in the next pass's picture.
    // Only a whole picture can have other pieces or strips (changed_rects): a part leaves the
    // pieces' layer as the last picture drew it, and the markers' layer too while the markers
    // are the ones it holds.
    const bool whole = changes_whole_picture();
    if (whole) draw_pieces(s, board, flip);
    draw_hover_light(s, hover, flip);
    static std::vector<chess::Move> markers_on_layer;
    if (whole || picture.markers != markers_on_layer) {
        draw_markers(s, picture.markers, flip);
        markers_on_layer = picture.markers;
    }
    const auto [upper, lower] = get_captured_surfaces(board, flip);
    compose_screen_layer(s, upper, lower, hover, picture.line);
    for (const SDL_Rect& area : areas_to_draw()) {
        const SDL_Rect on_unit{area.x - BOARD_ORIGIN.x, area.y - BOARD_ORIGIN.y, area.w, area.h};
        SDL_SetClipRect(s.BOARD_UNIT.get(), &on_unit);
        SDL_SetClipRect(s.canvas.get(), &area);
        if (SDL_HasIntersection(&s.BOARD_UNIT->clip_rect, &on_unit) == SDL_TRUE) {
            gfx::blend(*s.boardbg, *s.BOARD_UNIT, 0, 0);
            s.pieces.blend_onto(*s.BOARD_UNIT, 0, 0);
            s.boardui.blend_onto(*s.BOARD_UNIT, 0, 0);
            s.legal_moves.blend_onto(*s.BOARD_UNIT, 0, 0);
        }
        draw_background(s, area);
        gfx::blend(*s.BOARD_UNIT, *s.canvas, BOARD_ORIGIN.x, BOARD_ORIGIN.y);
        s.screenui.blend_onto(*s.canvas, 0, 0);
        if (meets(*s.TAKEBACK_BUTTON, area)) s.TAKEBACK_BUTTON->render();
        if (meets(*s.MENU_BUTTON, area)) s.MENU_BUTTON->render();
        if (picture.thinking) draw_box(*s.canvas, *s.thinking_text, THINKING_BOX_AT);
        if (!picture.result.empty()) draw_result_box(s, picture.result);
        if (!picture.save_failure.empty()) draw_save_failure(s, picture.save_failure);
    }
    SDL_SetClipRect(s.BOARD_UNIT.get(), nullptr);
    SDL_SetClipRect(s.canvas.get(), nullptr);
}

}  // namespace brackwell
