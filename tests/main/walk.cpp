#include "walk.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "chess/notation.h"
#include "components/game/ends.h"
#include "components/render.h"
#include "main/archive/archive.h"
#include "main/input/keys.h"
#include "main/input/press.h"
#include "main/platform/view.h"
#include "main/screens/game_screen.h"
#include "support/pictures.h"
#include "support/program.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

namespace fs = std::filesystem;

// A colour that no picture has: what a lost window shows.
constexpr gfx::Rgba UNDRAWN{255, 0, 255, 255};
constexpr gfx::Rgba BLACK{0, 0, 0, 255};

using Counts = std::array<int, BUTTON_COUNT>;

// Where a square lies in the picture.
SDL_Rect square_in_picture(chess::Square s, bool flip) {
    const int column = flip ? 7 - chess::file_of(s) : chess::file_of(s);
    const int row = flip ? chess::rank_of(s) : 7 - chess::rank_of(s);
    return {BOARD_ORIGIN.x + column * SQUARE_SIZE, BOARD_ORIGIN.y + row * SQUARE_SIZE, SQUARE_SIZE,
            SQUARE_SIZE};
}

std::string text_of(Point p) {
    std::ostringstream out;
    out << '(' << p.x << ", " << p.y << ')';
    return out.str();
}

std::string text_of(const std::optional<chess::Square>& s) {
    return s ? chess::square_name(*s) : std::string("none");
}

std::string text_of(ScreenMode mode) { return std::string(mode_name(mode)); }

// A surface of the size and format last asked for, over memory that is kept for the next size:
// the windows of a walk change size often, and fresh memory costs more than its filling.
class Scratch {
  public:
    SDL_Surface& get(int w, int h, Uint32 format) {
        if (!surface_ || surface_->w != w || surface_->h != h ||
            surface_->format->format != format) {
            surface_.reset();
            const auto size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
            if (pixels_.size() < size) pixels_.resize(size);
            surface_.reset(
                SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), w, h, 32, w * 4, format));
            if (!surface_)
                throw gfx::Error(std::string("cannot make a surface: ") + SDL_GetError());
            fresh_ = true;
        }
        return *surface_;
    }
    // Whether the surface was made anew by the last get.
    bool fresh() { return std::exchange(fresh_, false); }

  private:
    std::vector<Uint32> pixels_;
    gfx::Surface surface_;
    bool fresh_ = false;
};

const Uint32* row_of(const SDL_Surface& s, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) +
                                           static_cast<std::ptrdiff_t>(y) * s.pitch);
}

// The first pixel outside `skipped` at which two surfaces of one size and one 32-bit format
// differ in colour.
std::optional<Point> first_difference(const SDL_Surface& a, const SDL_Surface& b,
                                      const std::vector<SDL_Rect>& skipped = {}) {
    const Uint32 colour = a.format->Rmask | a.format->Gmask | a.format->Bmask;
    const auto bytes = static_cast<std::size_t>(a.w) * 4;
    for (int y = 0; y < a.h; ++y) {
        const Uint32* ra = row_of(a, y);
        const Uint32* rb = row_of(b, y);
        if (std::memcmp(ra, rb, bytes) == 0) continue;
        for (int x = 0; x < a.w; ++x) {
            if (!((ra[x] ^ rb[x]) & colour)) continue;
            const Point p{x, y};
            if (std::none_of(skipped.begin(), skipped.end(),
                             [&](const SDL_Rect& r) { return inside(p, r); })) {
                return p;
            }
        }
    }
    return std::nullopt;
}

// Copies the pixels of `from` onto `to`, of the same size and format.
void copy_pixels(const SDL_Surface& from, SDL_Surface& to) {
    for (int y = 0; y < from.h; ++y) {
        std::memcpy(const_cast<Uint32*>(row_of(to, y)), row_of(from, y),
                    static_cast<std::size_t>(from.w) * 4);
    }
}

std::string colour_at(const SDL_Surface& s, Point p) {
    std::ostringstream out;
    out << gfx::get_pixel(s, p.x, p.y);
    return out.str();
}

// A copy of the canvas, of its size and format, blank until the first copy.
class CanvasCopy {
  public:
    SDL_Surface& get() {
        if (!copy_) {
            copy_.reset(SDL_CreateRGBSurfaceWithFormat(0, WINDOW_WIDTH, WINDOW_HEIGHT, 32,
                                                       shell().canvas->format->format));
            gfx::fill(*copy_, UNDRAWN);
        }
        return *copy_;
    }

  private:
    gfx::Surface copy_;
};

// Which picture pixel a window pixel shows, as present_window draws it: the picture scaled into
// picture_rect by copy_scaled. The coordinate picture (support/pictures.h) is scaled the same
// way; what lands on a window pixel names its source.
class ShownPixels {
  public:
    // The picture pixel shown at window pixel `p` of a window of w x h; none in a margin or
    // outside the window.
    std::optional<Point> at(int w, int h, Point p) {
        if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return std::nullopt;
        SDL_Surface& map = map_.get(w, h, SDL_PIXELFORMAT_RGB888);
        if (map_.fresh()) {
            gfx::fill(map, {255, 255, 255, 255});  // blue 255: no picture pixel
            gfx::copy_scaled(coordinate_picture(), map, picture_rect(w, h));
        }
        const gfx::Rgba c = gfx::get_pixel(map, p.x, p.y);
        if (c.b == 255) return std::nullopt;
        return coordinates_in(c);
    }

  private:
    Scratch map_;
};

// One of each for all walks of the program.
ShownPixels& shown_pixels() {
    static ShownPixels pixels;
    return pixels;
}
Scratch& expected_window() {
    static Scratch scratch;
    return scratch;
}

// Where a walk may begin its first game: BOARD as start-up leaves it, or a game played from
// the start to a move or two from its end, put in place between start-up and the loop. Only
// games from the start: the program never has another, and the buttons rely on it (takeback
// counts the move pairs by the move number).
struct Preset {
    const char* name;
    std::vector<std::string> moves;
};
const Preset PRESETS[] = {
    {"the standard start", {}},
    {"Fool's mate due", {"f3", "e5", "g4"}},
    {"Scholar's mate due", {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6"}},
    {"a mate in one for White", {"e4", "f6", "d4", "g5"}},
    {"Loyd's stalemate due",
     {"e3", "a5", "Qh5", "Ra6", "Qxa5", "h5", "h4", "Rah6", "Qxc7", "f6", "Qxd7+", "Kf7", "Qxb7",
      "Qd3", "Qxb8", "Qh7", "Qxc8", "Kg6"}},
    {"a fivefold repetition due",
     {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8", "Nf3",
      "Nf6", "Ng1"}},
};

// The local time of the n-th save: one second later each, so every game gets its own name.
std::tm save_time(int n) {
    const std::time_t t = 1715979903 + n;
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

// What a checked press found before it was pushed.
struct PressCheck {
    bool by_keys = false;  // Space or Enter, where the lights were
    SDL_Keycode key = SDLK_UNKNOWN;
    Point window;                // where it went down, in window pixels (the keys': the lights)
    std::optional<Point> shown;  // the picture pixel the window showed there
    ScreenMode mode = MENU_MODE;
    bool game_over = false;
    bool flip = false;
    std::optional<chess::Square> selected;
    std::vector<chess::Move> moves;
    chess::Position board;
    Counts fires{};
};

// What the walk gave the pass that handles it.
struct Take {
    bool anything = false;      // an event, a change of the window, or the pointer moved
    int presses = 0;            // left presses of the pointer, and Space or Enter
    bool window_calls = false;  // changes of the window that act at once (SDL_SetWindowSize)
};

// The ways out of the program.
enum class WayOut { escape, quit_request, sigterm, sigint, sighup };
constexpr const char* WAY_OUT_NAMES[] = {"Escape", "a quit request", "SIGTERM", "SIGINT", "SIGHUP"};

// The text of the files the archive is blocked by: a plain file named games.
constexpr const char* BLOCKING_FILE = "not a directory\n";

class Walk {
  public:
    explicit Walk(std::uint32_t seed)
        : seed_(seed), rng_(seed), program_random_(seed * 2654435761u + 1) {}

    WalkOutcome run() {
        ProgramDirectory dir;
        planned_passes_ = 60 + below(120);
        // Now and then the archive cannot be written: a finished game is then printed on the
        // way out, and "back to menu" keeps it on the screen with the reason.
        blocked_ = chance(12);
        if (blocked_) std::ofstream("games") << BLOCKING_FILE;

        ScriptedClock clock([this](int pass) { after_pass(pass); });
        seams = Seams{&mouse_, &clock, &program_random_, &sounds_,
                      [this] { return save_time(saves_++); }};
        reset_app_state();
        const ProgramRun program = run_whole_program(clock, [this] { prepare(); });
        plain_.reset();
        if (!failed_) check_exit(program.status, program.out, program.err);
        if (verbose_) {
            std::cout << "seed " << seed_ << ": checks of the picture "
                      << std::chrono::duration<double>(check_time_).count() << " s\n";
            for (const auto& line : full_log_) std::cout << "  " << line << "\n";
        }
        outcome_.failed = failed_;
        if (fs::is_directory("games")) outcome_.archived = int(entries("games").size());
        seams = Seams{};
        reset_app_state();
        return outcome_;
    }

  private:
    // ----- the random source of the walk (its own, so that a seed replays the same walk)

    int below(int n) { return int(rng_() % std::uint32_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[std::size_t(below(int(items.size())))];
    }

    // ----- between start-up and the loop

    void prepare() {
        const Preset& preset = PRESETS[chance(60) ? 1 + below(int(std::size(PRESETS)) - 1) : 0];
        for (const auto& san : preset.moves) BOARD.push(chess::parse_san(BOARD, san));
        note("start: " + std::string(preset.name) + ", " + std::to_string(planned_passes_) +
             " passes" + (blocked_ ? ", the archive blocked" : ""));
        const auto all = buttons();
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            Button::Action action = all[std::size_t(i)]->function;
            all[std::size_t(i)]->function = [this, i, action](const std::any& args) {
                if (i == MENU) return back_to_menu(action, args);
                ++fires_[std::size_t(i)];
                if (const auto failure = failing(BUTTON_NAMES[i], false, [&] { action(args); })) {
                    std::rethrow_exception(failure);
                }
            };
        }
        plain_.emplace(shell());
        if (chance(30)) resize(random_size());
        mouse_.point = {below(1000) - 100, below(800) - 100};
    }

    // "back to menu", counted; it archives the game on the screen exactly when it has ended,
    // or, when that fails, keeps it on the screen with the reason.
    void back_to_menu(const Button::Action& action, const std::any& args) {
        ++fires_[MENU];
        const bool finished = app.SCREEN_MODE == GAME_MODE && BOARD.is_game_over();
        const std::string pgn = chess::to_pgn(BOARD);
        const bool save_fails = finished && blocked_;
        if (finished) ++save_attempts_;
        const std::exception_ptr failure =
            failing("back to menu", save_fails, [&] { action(args); });
        if (save_fails) {
            ++failed_saves_;
            ++outcome_.unsaved;
            if (app.SCREEN_MODE != GAME_MODE || app.save_failure.empty()) {
                fail("a failed save left the game without saying so on its screen");
            }
        } else if (finished) {
            expect_archived(pgn);
        }
        check_archive("after \"back to menu\"");
        if (failure) std::rethrow_exception(failure);
    }

    // Runs a button's action and returns its failure, which, unless `expected`, is one of the
    // walk's. The caller passes it on to the button, which reports it.
    template <typename Action>
    std::exception_ptr failing(const char* button, bool expected, Action&& action) {
        try {
            action();
        } catch (const std::exception& e) {
            if (!expected)
                fail(std::string("the action of \"") + button + "\" failed: " + e.what());
            return std::current_exception();
        }
        if (expected) fail(std::string("the action of \"") + button + "\" did not fail");
        return nullptr;
    }

    void expect_archived(const std::string& pgn) {
        expected_files_.emplace_back(archive_stamp(save_time(save_attempts_ - 1)) + ".pgn",
                                     pgn + "\n");
    }

    // games/ holds exactly the games expected, each with its PGN text; or, while the archive is
    // blocked, the plain file that blocks it is as it was.
    void check_archive(const std::string& when) {
        if (saves_ != save_attempts_) {
            return fail(std::to_string(saves_) + " saves " + when + ", not " +
                        std::to_string(save_attempts_));
        }
        if (blocked_) {
            if (!fs::is_regular_file("games") || read_file("games") != BLOCKING_FILE) {
                fail("the file games that blocks the archive changed " + when);
            }
            return;
        }
        std::vector<std::string> names;
        if (fs::exists("games")) names = entries("games");
        std::vector<std::string> expected;
        for (const auto& file : expected_files_) expected.push_back(file.first);
        std::sort(expected.begin(), expected.end());
        if (names != expected) {
            std::ostringstream what;
            what << "games/ " << when << " holds";
            for (const auto& n : names) what << " " << n;
            what << " (" << names.size() << " files) but " << expected.size()
                 << " finished games were left:";
            for (const auto& n : expected) what << " " << n;
            return fail(what.str());
        }
        for (const auto& [name, text] : expected_files_) {
            if (read_file(fs::path("games") / name) != text) {
                return fail("games/" + name + " " + when + " is not the game that ended:\n" +
                            read_file(fs::path("games") / name) + "expected:\n" + text);
            }
        }
    }

    // ----- after every pass

    void after_pass(int pass) {
        pass_ = pass;
        outcome_.passes = pass;
        if (!failed_) check_pass();
        if (final_ && !failed_ && pass_ > quit_pass_ + 3) {
            fail("the program goes on after " + outcome_.way_out);
        }
        take_ = Take{};
        if (failed_) app.running = false;  // the walk ends with its first failure
        if (!app.running) {
            plain_.reset();  // before the shell, whose font it uses, goes
            return;
        }
        if (final_) return;
        if (pass_ >= planned_passes_) return way_out();
        // Sometimes a walk that can end the game ends the program in the same take: the game
        // then ends in the program's last pass.
        if (checkable_ && chance(10)) {
            if (const auto target = ending_target()) {
                if (const auto at = showing(square_in_picture(*target, app.FLIP_BOARD))) {
                    if (held_ || press_held()) release(mouse_.point);
                    move_pointer(*at);
                    press(*at);
                    release(*at);
                    note("tap at " + text_of(*at) + " on " + chess::square_name(*target) +
                         ", the move that ends the game");
                    return way_out();
                }
            }
        }
        step();
    }

    void check_pass() {
        const Counts fires = fires_;
        int fired = 0;
        for (std::size_t i = 0; i < fires.size(); ++i) fired += fires[i] - fires_seen_[i];
        fires_seen_ = fires;
        outcome_.fired += fired;
        if (fired > 1) fail(std::to_string(fired) + " button actions in one pass");
        if (fired > 0 && take_.presses == 0) {
            fail("a button fired in a pass without a new press (held or released before)");
        }
        if (pending_check_) {
            const PressCheck check = *pending_check_;
            pending_check_.reset();
            check_press(check);
        }
        if (pending_arrow_) {
            const auto [key, cell] = *pending_arrow_;
            pending_arrow_.reset();
            check_arrow(key, cell);
        }
        const bool same_screen = app.SCREEN_MODE == screen_seen_;
        screen_seen_ = app.SCREEN_MODE;
        quiet_passes_ = !take_.anything && fired == 0 && same_screen ? quiet_passes_ + 1 : 0;
        const auto started = std::chrono::steady_clock::now();
        const bool picture_checked = !failed_ && check_picture(fired);
        check_time_ += std::chrono::steady_clock::now() - started;

        const std::size_t plies = BOARD.move_history().size();
        if (app.SCREEN_MODE == GAME_MODE && plies == plies_seen_ + 1 && take_.presses == 0) {
            ++outcome_.opponent_moves;
        }
        plies_seen_ = plies;
        if (app.game_over && !over_seen_) ++outcome_.finished_games;
        over_seen_ = app.game_over;

        const bool opponent_due = app.SCREEN_MODE == GAME_MODE && app.gen_next_move_flag &&
                                  app.gen_next_move_timer == app.frame;
        checkable_ = picture_checked && !failed_ && fired == 0 && !opponent_due;
    }

    // Invariant 1 for this pass; whether the window and the canvas were both checked.
    bool check_picture(int fired) {
        // A way out drops the rest of its take, a change of the window among it: the window
        // is then not shown again before the program ends.
        if (final_ && take_.window_calls) return false;
        // A button's action changes the state in the middle of its pass's drawing: the next
        // pass draws the picture of the new state.
        if (fired > 0) {
            check_window();
            return false;
        }
        // Settled: this pass and the one before took no input and stayed on one screen. The
        // buttons were ticked at the same point before and after they were drawn, so their
        // lights are where the lights are now; before, a light may follow a pass late (the
        // game screen draws a button before it ticks it).
        return check_window() && check_canvas(quiet_passes_ >= 2);
    }

    // Invariant 1, the window: it shows the canvas scaled into picture_rect, the margins in
    // the background colour.
    bool check_window() {
        Shell& s = shell();
        if (s.window_stale) {
            fail("the window is left stale after the pass");
            return false;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(s.window.get());
        if (!surface) {
            fail(std::string("no window surface: ") + SDL_GetError());
            return false;
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(s.window.get(), &w, &h);
        if (w != surface->w || h != surface->h) {
            fail("the window is " + std::to_string(w) + " x " + std::to_string(h) +
                 " but shows a picture for " + std::to_string(surface->w) + " x " +
                 std::to_string(surface->h));
            return false;
        }
        // What the window must show, made again when the canvas or the window changed.
        SDL_Surface& expected = expected_window_.get(w, h, surface->format->format);
        const SDL_Rect shown = picture_rect(w, h);
        if (expected_window_.fresh() || first_difference(*s.canvas, canvas_of_expected_.get())) {
            gfx::fill(expected, BACKGROUND);
            gfx::copy_scaled(*s.canvas, expected, shown);
            copy_pixels(*s.canvas, canvas_of_expected_.get());
        }
        if (const auto at = first_difference(*surface, expected)) {
            fail("the window (" + std::to_string(w) + " x " + std::to_string(h) +
                 ", the picture at " + text_of(Point{shown.x, shown.y}) + " scaled to " +
                 std::to_string(shown.w) + " x " + std::to_string(shown.h) +
                 ") does not show the canvas: at window pixel " + text_of(*at) + " it shows " +
                 colour_at(*surface, *at) + ", the canvas scaled " + colour_at(expected, *at));
            return false;
        }
        window_w_ = w;
        window_h_ = h;
        return true;
    }

    // Everything of the state that the plain picture is drawn from.
    std::string picture_state() const {
        std::ostringstream out;
        out << app.SCREEN_MODE << app.FLIP_BOARD << app.game_over << app.gen_next_move_flag
            << app.save_failure << '|' << BOARD.fen() << ' ' << BOARD.move_history().size() << ' '
            << text_of(hover_point());
        for (const chess::Move& m : app.piece_moves) out << ' ' << chess::to_uci(m);
        return out.str();
    }

    // Invariant 1, the canvas: it holds the picture composed the plain way from the state.
    // Before the pass is settled, a button's light may follow a pass late: the buttons are left
    // out of the comparison then.
    bool check_canvas(bool settled) {
        const SDL_Surface& canvas = *shell().canvas;
        // The same state, with the buttons compared as closely, and the same canvas: the check
        // last made holds.
        const std::string state = picture_state();
        if (state == checked_state_ && (checked_settled_ || !settled) &&
            !first_difference(canvas, canvas_checked_.get())) {
            return true;
        }
        const SDL_Surface& plain = plain_->draw(app.SCREEN_MODE, hover_point());
        std::vector<SDL_Rect> skipped;
        if (!settled) {
            for (int i = 0; i < BUTTON_COUNT; ++i) {
                if (on_screen(i, app.SCREEN_MODE)) skipped.push_back(BUTTON_RECTS[i]);
            }
        }
        if (const auto at = first_difference(canvas, plain, skipped)) {
            fail("the canvas differs from the " + text_of(app.SCREEN_MODE) +
                 " picture composed from the state: at picture pixel " + text_of(*at) +
                 " it holds " + colour_at(canvas, *at) + ", the plain picture " +
                 colour_at(plain, *at) + " (the lights at " + text_of(hover_point()) +
                 (settled ? ", settled)" : ")"));
            return false;
        }
        checked_state_ = state;
        checked_settled_ = settled;
        copy_pixels(canvas, canvas_checked_.get());
        return true;
    }

    // Invariant 2: the press acted on what the window showed where it went down.
    void check_press(const PressCheck& check) {
        ++(check.by_keys ? outcome_.checked_key_presses : outcome_.checked_presses);
        if (check.by_keys && !check.shown) {
            // The pointer has the lights: the key presses nothing.
            if (fires_ != check.fires || BOARD.move_history() != check.board.move_history() ||
                app.sel_square != check.selected) {
                fail(std::string(SDL_GetKeyName(check.key)) +
                     " acted while the pointer had the lights");
            }
            return;
        }
        int button = -1;  // none
        std::optional<chess::Square> square;
        if (check.shown) {
            for (int i = 0; i < BUTTON_COUNT; ++i) {
                if (on_screen(i, check.mode) && inside(*check.shown, BUTTON_RECTS[i])) button = i;
            }
            if (check.mode == GAME_MODE) square = square_shown(*check.shown, check.flip);
        }
        // An ended game takes no press but on "back to menu".
        if (button == TAKEBACK && check.game_over) button = -1;
        const std::string where = (check.by_keys ? std::string(SDL_GetKeyName(check.key)) +
                                                       " with the lights at picture pixel "
                                                 : std::string("a press at window pixel ")) +
                                  text_of(check.window) + ", which shows " +
                                  (check.shown ? "picture pixel " + text_of(*check.shown)
                                               : std::string("no picture pixel")) +
                                  " of the " + text_of(check.mode) + " screen";
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            const int fired = fires_[std::size_t(i)] - check.fires[std::size_t(i)];
            const int expected = button == i ? 1 : 0;
            if (fired != expected) {
                return fail(where + ", fired \"" + BUTTON_NAMES[i] + "\" " + std::to_string(fired) +
                            " times, not " + std::to_string(expected));
            }
        }
        if (check.mode != GAME_MODE || button >= 0) return;
        const auto& history = BOARD.move_history();
        const std::size_t before = check.board.move_history().size();
        if (check.game_over || !square) {
            if (history.size() != before) return fail(where + ", played a move");
            if (!check.game_over && app.sel_square) {
                return fail(where + ", off the board, left " + text_of(app.sel_square) +
                            " selected");
            }
            return;
        }
        const std::string on = where + " (square " + chess::square_name(*square) + ")";
        if (check.selected && !check.moves.empty()) {
            const bool target =
                std::any_of(check.moves.begin(), check.moves.end(),
                            [&](const chess::Move& m) { return m.to_square == *square; });
            if (target) {
                if (history.size() != before + 1 || history.back().from_square != *check.selected ||
                    history.back().to_square != *square) {
                    return fail(on + ", did not play the move " + text_of(check.selected) +
                                chess::square_name(*square));
                }
                ++outcome_.player_moves;
            } else if (history.size() != before || app.sel_square) {
                return fail(on + ", not a target of " + text_of(check.selected) +
                            ", did not just clear the selection (now " + text_of(app.sel_square) +
                            ")");
            }
            return;
        }
        const auto piece = check.board.piece_at(*square);
        const bool own = piece && piece->colour == check.board.side_to_move();
        std::size_t moves = 0;
        for (const chess::Move& m : check.board.legal_moves()) moves += m.from_square == *square;
        if (history.size() != before) return fail(on + ", played a move");
        if (own && (app.sel_square != square || app.piece_moves.size() != moves)) {
            return fail(on + ", a piece of the side to move, selected " + text_of(app.sel_square) +
                        " with " + std::to_string(app.piece_moves.size()) + " moves, not " +
                        std::to_string(moves));
        }
        if (!own && app.sel_square) {
            return fail(on + ", no piece of the side to move, selected " + text_of(app.sel_square));
        }
    }

    // An arrow key moved the lit square of the board to the screen's `cell` (column, row).
    void check_arrow(SDL_Keycode key, Point cell) {
        ++outcome_.checked_arrows;
        const Point lights = hover_point();
        const Point now{floor_div(lights.x - BOARD_ORIGIN.x, SQUARE_SIZE),
                        floor_div(lights.y - BOARD_ORIGIN.y, SQUARE_SIZE)};
        if (now != cell) {
            fail(std::string(SDL_GetKeyName(key)) + " lit the square in column " +
                 std::to_string(now.x) + ", row " + std::to_string(now.y) + " of the screen, not " +
                 std::to_string(cell.x) + ", " + std::to_string(cell.y));
        }
    }

    // Invariant 3, at the end: the program ended, and a finished game on the screen is in
    // games/ besides those that "back to menu" archived, or, when the archive is blocked, on
    // standard error with a failing status; a running game or the menu added nothing.
    void check_exit(int status, const std::string& out, const std::string& err) {
        pass_ = outcome_.passes;
        if (app.running) fail("the loop ended with running still set");
        const bool finished = app.SCREEN_MODE == GAME_MODE && get_game_result(BOARD).over;
        note("ended on the " + text_of(app.SCREEN_MODE) + " screen, the game " +
             (finished ? "finished" : "not finished"));
        if (finished) ++save_attempts_;
        if (finished && !blocked_) expect_archived(chess::to_pgn(BOARD));
        check_archive("after " + outcome_.way_out);
        const bool printed = finished && blocked_;
        outcome_.printed += printed;
        if (status != (printed ? 1 : 0)) fail("exit status " + std::to_string(status));
        // A failed "back to menu" reports on both streams; a failed save at the end on
        // standard error, with the game.
        std::string traces = err;
        if (printed) {
            const std::string tail = chess::to_pgn(BOARD) + "\n";
            const std::string head = "brackwell: could not save the game: cannot write " +
                                     (fs::current_path() / "games/").string();
            const auto at = err.rfind(head);
            if (at == std::string::npos || err.size() < tail.size() ||
                err.compare(err.size() - tail.size(), tail.size(), tail) != 0) {
                return fail("the finished game is not printed on standard error:\n" + err);
            }
            traces = err.substr(0, at);
        }
        const std::string trace = "trace of the failure in the action of button \"back to menu\"";
        int reports = 0;
        for (auto at = traces.find(trace); at != std::string::npos;
             at = traces.find(trace, at + 1)) {
            ++reports;
        }
        if (reports != failed_saves_ || (failed_saves_ == 0 && !traces.empty())) {
            return fail("standard error: " + err);
        }
        std::istringstream lines(out);
        int save_errors = 0;
        for (std::string line; std::getline(lines, line);) {
            static const std::vector<std::string> known{
                "True",         "False",         "takeback clicked", "takeback not allowed",
                "player: True", "player: False", "player: None",     "turn: True",
                "turn: False"};
            const std::string save_error =
                "error when button back to menu was clicked: cannot write " +
                (fs::current_path() / "games/").string();
            if (line.rfind(save_error, 0) == 0) {
                ++save_errors;
            } else if (std::find(known.begin(), known.end(), line) == known.end()) {
                return fail("unexpected line on standard output: " + line);
            }
        }
        if (save_errors != failed_saves_) fail("standard output: " + out);
    }

    // ----- the walk's steps

    void step() {
        if (app.frame < idle_until_frame_ && app.SCREEN_MODE == GAME_MODE) return;
        if (key_press_next_ && checkable_) return checked_key_step();
        const int r = below(100);
        if (r < 46) {
            press_step();
        } else if (r < 56) {
            pointer_step();
        } else if (r < 59) {
            release_step();
        } else if (r < 67) {
            checkable_ ? checked_key_step() : key_step();
        } else if (r < 72) {
            resize(random_size());
        } else if (r < 78) {
            window_step();
        } else if (r < 82) {
            burst(2 + below(4));
        } else if (r < 84) {
            other_button_step();
        } else if (r < 87) {
            wait_step();
        } else if (r < 88 && blocked_) {
            // Someone makes room for the archive.
            fs::remove("games");
            blocked_ = false;
            note("the archive unblocked");
        } else {
            note("idle");
        }
    }

    // A press that is checked, when the window shows the state's picture; else one that is not.
    void press_step() {
        if (!checkable_) return burst(1);
        if (held_ || press_held()) release(mouse_.point);
        const Point at = press_target();
        PressCheck check;
        check.window = at;
        check.shown = shown_.at(window_w_, window_h_, at);
        check.mode = app.SCREEN_MODE;
        check.game_over = get_game_result(BOARD).over;
        check.flip = app.FLIP_BOARD;
        check.selected = app.sel_square;
        check.moves = app.piece_moves;
        check.board = BOARD;
        check.fires = fires_;
        pending_check_ = check;
        move_pointer(at);
        press(at);
        const std::string what = " at " + text_of(at) + " on " + describe(check);
        const int how = below(10);
        if (how < 5) {
            release(at);
            note("tap" + what);
        } else if (how < 6) {
            // A double click: the second press of one take is the one the pass takes.
            release(at);
            press(at);
            release(at);
            note("double tap" + what);
        } else if (how < 7) {
            note("press" + what + ", held");
        } else if (how < 8) {
            // B right after the press, in the same take: the press was on the picture as it
            // was, not yet turned.
            release(at);
            key(SDLK_b);
            note("tap" + what + ", then B");
        } else {
            const Point to = anywhere(true);
            move_pointer(to);
            release(to);
            note("press" + what + ", dragged to " + text_of(to) + " and released");
        }
    }

    // What the window shows where a checked press goes down.
    static std::string describe(const PressCheck& check) {
        if (!check.shown) return "a margin";
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            if (on_screen(i, check.mode) && inside(*check.shown, BUTTON_RECTS[i])) {
                return std::string("\"") + BUTTON_NAMES[i] + "\"";
            }
        }
        if (check.mode == GAME_MODE) {
            if (const auto s = square_shown(*check.shown, check.flip)) {
                return chess::square_name(*s);
            }
        }
        return "picture pixel " + text_of(*check.shown);
    }

    // Where a checked press goes down: often on a square of a legal move or on a button.
    Point press_target() {
        const bool flip = app.FLIP_BOARD;
        const int r = below(100);
        std::optional<Point> at;
        if (app.SCREEN_MODE != GAME_MODE) {
            if (r < 45) at = showing(BUTTON_RECTS[chance(50) ? WHITE : BLACK_BUTTON]);
        } else if (get_game_result(BOARD).over) {
            if (r < 35) {
                at = showing(BUTTON_RECTS[MENU]);
            } else if (r < 50) {
                at = showing(BUTTON_RECTS[TAKEBACK]);
            } else if (r < 70) {
                at = showing(square_in_picture(chess::Square(below(64)), flip));
            }
        } else if (r < 65) {
            if (const auto s = move_square()) at = showing(square_in_picture(*s, flip));
        } else if (r < 78) {
            at = showing(square_in_picture(chess::Square(below(64)), flip));
        } else if (r < 88) {
            at = showing(BUTTON_RECTS[chance(70) ? TAKEBACK : MENU]);
        }
        return at ? *at : anywhere(false);
    }

    // The square of the next press of a legal move: a target of the selection, or the piece of
    // a move chosen as the soak run chooses (one that ends the game, often a capture).
    std::optional<chess::Square> move_square() {
        if (app.sel_square && !app.piece_moves.empty() && chance(90)) {
            return good_move(app.piece_moves).to_square;
        }
        const chess::MoveList legal = BOARD.legal_moves();
        if (legal.empty()) return std::nullopt;
        return good_move(std::vector<chess::Move>(legal.begin(), legal.end())).from_square;
    }

    // The target of a move of the selected piece that ends the game, if there is one.
    std::optional<chess::Square> ending_target() const {
        if (app.SCREEN_MODE != GAME_MODE || get_game_result(BOARD).over || !app.sel_square) {
            return std::nullopt;
        }
        if (app.gen_next_move_flag && app.gen_next_move_timer == app.frame) return std::nullopt;
        for (const chess::Move& m : app.piece_moves) {
            chess::Position after = BOARD;
            after.push(m);
            if (!after.is_game_over()) continue;
            // A press plays the first move to its square (a promotion to a queen).
            const auto first =
                std::find_if(app.piece_moves.begin(), app.piece_moves.end(),
                             [&](const chess::Move& o) { return o.to_square == m.to_square; });
            if (*first == m) return m.to_square;
        }
        return std::nullopt;
    }

    chess::Move good_move(const std::vector<chess::Move>& moves) {
        std::vector<chess::Move> captures;
        for (const chess::Move& m : moves) {
            if (!BOARD.is_legal(m)) continue;
            chess::Position after = BOARD;
            after.push(m);
            if (after.is_game_over()) return m;
            if (BOARD.is_capture(m)) captures.push_back(m);
        }
        return !captures.empty() && chance(75) ? pick(captures) : pick(moves);
    }

    // A window pixel that shows a pixel of the picture rectangle `r`.
    std::optional<Point> showing(const SDL_Rect& r) {
        const SDL_Rect shown = picture_rect(window_w_, window_h_);
        for (int attempt = 0; attempt < 20; ++attempt) {
            const Point p{r.x + below(r.w), r.y + below(r.h)};
            const Point w{shown.x + int((2L * p.x + 1) * shown.w / (2L * WINDOW_WIDTH)),
                          shown.y + int((2L * p.y + 1) * shown.h / (2L * WINDOW_HEIGHT))};
            const auto seen = shown_.at(window_w_, window_h_, w);
            if (seen && inside(*seen, r)) return w;
        }
        return std::nullopt;
    }

    // A window pixel, anywhere in the window (margins too); with `outside`, sometimes a point
    // outside the window.
    Point anywhere(bool outside) {
        if (outside && chance(25)) {
            return {below(window_w_ + 400) - 200,
                    chance(50) ? -1 - below(100) : window_h_ + below(100)};
        }
        return {below(window_w_), below(window_h_)};
    }

    void pointer_step() {
        const SDL_Rect shown = picture_rect(window_w_, window_h_);
        const int kind = below(3);
        Point to = anywhere(false);
        if (kind == 0) {
            to = {shown.x + below(shown.w), shown.y + below(shown.h)};
        } else if (kind == 1) {
            if (shown.x > 0)
                to.x = chance(50) ? below(shown.x) : shown.x + shown.w + below(shown.x);
            if (shown.y > 0)
                to.y = chance(50) ? below(shown.y) : shown.y + shown.h + below(shown.y);
        } else {
            to = anywhere(true);
            if (to.x >= 0 && to.y >= 0 && to.x < window_w_ && to.y < window_h_) to.x = -5;
        }
        move_pointer(to);
        note("pointer to " + text_of(to));
    }

    void release_step() {
        const Point at = anywhere(true);
        if (!held_) {
            // A press that began outside the window ends inside it.
            const Point in{below(window_w_), below(window_h_)};
            move_pointer(in);
            release(in);
            return note("a release without a press at " + text_of(in));
        }
        move_pointer(at);
        release(at);
        note("release at " + text_of(at));
    }

    // A key whose effect is checked, pushed alone: Space or Enter presses where the lights are
    // when the keys have them, and nothing while the pointer has them; an arrow on the board
    // moves the lit square one square along the screen, from an edge to the other end.
    void checked_key_step() {
        const Point lights = hover_point();
        const bool flip = app.FLIP_BOARD;
        const bool menu = app.SCREEN_MODE == MENU_MODE;
        if (!app.keys_lead && !chance(25)) {
            // The keys take the lights first; a checked press follows in the next step.
            const SDL_Keycode focus[] = {SDLK_TAB, SDLK_DOWN, SDLK_UP, menu ? SDLK_TAB : SDLK_LEFT};
            const SDL_Keycode k = focus[below(4)];
            key(k);
            key_press_next_ = true;
            return note(std::string(SDL_GetKeyName(k)) + ", to give the keys the lights");
        }
        if (key_press_next_ || !app.keys_lead || chance(50)) {
            key_press_next_ = false;
            const SDL_Keycode presses[] = {SDLK_SPACE, SDLK_RETURN, SDLK_KP_ENTER};
            PressCheck check;
            check.by_keys = true;
            check.key = presses[below(3)];
            check.window = lights;
            if (app.keys_lead) check.shown = lights;
            check.mode = app.SCREEN_MODE;
            check.game_over = get_game_result(BOARD).over;
            check.flip = flip;
            check.selected = app.sel_square;
            check.moves = app.piece_moves;
            check.board = BOARD;
            check.fires = fires_;
            pending_check_ = check;
            key(check.key);
            ++take_.presses;
            return note(
                std::string(SDL_GetKeyName(check.key)) + ", checked, on " +
                (check.shown ? describe(check) : std::string("nothing (the pointer leads)")));
        }
        if (app.SCREEN_MODE == GAME_MODE && app.keys_lead && square_shown(lights, flip)) {
            static constexpr std::pair<SDL_Keycode, Point> arrows[] = {{SDLK_LEFT, {-1, 0}},
                                                                       {SDLK_RIGHT, {1, 0}},
                                                                       {SDLK_UP, {0, -1}},
                                                                       {SDLK_DOWN, {0, 1}}};
            const auto& [k, step] = arrows[below(4)];
            const Point cell{floor_div(lights.x - BOARD_ORIGIN.x, SQUARE_SIZE),
                             floor_div(lights.y - BOARD_ORIGIN.y, SQUARE_SIZE)};
            pending_arrow_.emplace(k, Point{(cell.x + step.x + 8) % 8, (cell.y + step.y + 8) % 8});
            key(k, KMOD_NONE, chance(15));
            return note(std::string(SDL_GetKeyName(k)) + ", checked, from " +
                        text_of(square_shown(lights, flip)));
        }
        key_step();
    }

    // B, F11, the keys of the keyboard play, and keys that do nothing.
    void key_step() {
        const int r = below(20);
        const bool repeat = chance(15);
        const std::string repeated = repeat ? ", repeated" : "";
        if (r < 5) {
            const Uint16 mods[] = {KMOD_NONE, KMOD_LSHIFT, KMOD_LCTRL, KMOD_CAPS};
            const Uint16 mod = mods[below(4)];
            key(SDLK_b, mod, repeat);
            note("B" + repeated + " (modifiers " + std::to_string(mod) + ")");
        } else if (r < 8) {
            key(SDLK_F11, KMOD_NONE, repeat);
            note("F11" + repeated);
        } else if (r < 15) {
            const SDL_Keycode moves[] = {SDLK_TAB, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
            const SDL_Keycode k = moves[below(5)];
            const Uint16 mod = chance(30) ? KMOD_LSHIFT : KMOD_NONE;
            key(k, mod, repeat);
            note(std::string(mod ? "Shift+" : "") + SDL_GetKeyName(k) + repeated);
        } else if (r < 18) {
            const SDL_Keycode presses[] = {SDLK_SPACE, SDLK_RETURN, SDLK_KP_ENTER};
            const SDL_Keycode k = presses[below(3)];
            key(k, KMOD_NONE, repeat);
            if (!repeat) ++take_.presses;
            note(SDL_GetKeyName(k) + repeated);
        } else {
            const SDL_Keycode others[] = {SDLK_a, SDLK_F1, SDLK_HOME};
            const SDL_Keycode k = others[below(3)];
            key(k);
            note(std::string("key ") + SDL_GetKeyName(k));
        }
    }

    void window_step() {
        take_.anything = true;
        SDL_Window* window = shell().window.get();
        if (chance(60)) {
            const Uint8 events[] = {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED,
                                    SDL_WINDOWEVENT_MINIMIZED,  SDL_WINDOWEVENT_RESTORED,
                                    SDL_WINDOWEVENT_HIDDEN,     SDL_WINDOWEVENT_SHOWN,
                                    SDL_WINDOWEVENT_EXPOSED,    SDL_WINDOWEVENT_ENTER,
                                    SDL_WINDOWEVENT_LEAVE,      SDL_WINDOWEVENT_MOVED};
            const Uint8 what = events[below(int(std::size(events)))];
            if (what == SDL_WINDOWEVENT_EXPOSED || what == SDL_WINDOWEVENT_RESTORED ||
                what == SDL_WINDOWEVENT_SHOWN) {
                lose_contents();
            }
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = what;
            e.window.windowID = SDL_GetWindowID(window);
            push(e);
            note("window event " + std::to_string(what));
            if (what == SDL_WINDOWEVENT_FOCUS_LOST || what == SDL_WINDOWEVENT_HIDDEN ||
                what == SDL_WINDOWEVENT_MINIMIZED) {
                lose_release();
            }
            return;
        }
        take_.window_calls = true;
        switch (below(6)) {
            case 0:
                SDL_MinimizeWindow(window);
                return note("SDL_MinimizeWindow");
            case 1:
                // SDL tells of a restore only from a window minimised or maximised.
                if (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) {
                    lose_contents();
                }
                SDL_RestoreWindow(window);
                return note("SDL_RestoreWindow");
            case 2:
                SDL_HideWindow(window);
                lose_release();
                return note("SDL_HideWindow");
            case 3:
                if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) lose_contents();
                SDL_ShowWindow(window);
                return note("SDL_ShowWindow");
            case 4:
                SDL_MaximizeWindow(window);
                return note("SDL_MaximizeWindow");
            default:
                SDL_RaiseWindow(window);
                return note("SDL_RaiseWindow");
        }
    }

    // The window system lost what the window showed (it was covered, minimised or hidden),
    // as it tells with the event that follows: SDL's offscreen driver never loses it.
    void lose_contents() {
        take_.window_calls = true;
        if (SDL_Surface* surface = SDL_GetWindowSurface(shell().window.get())) {
            gfx::fill(*surface, UNDRAWN);
        }
    }

    // The window lost while the button is held: the person lets go where the window never
    // hears of it, or the release still comes later.
    void lose_release() {
        if (held_ && chance(50)) {
            held_ = false;
            note("  (the release is lost)");
        }
    }

    // Several unchecked inputs in one take.
    void burst(int n) {
        for (int i = 0; i < n; ++i) {
            switch (below(7)) {
                case 0:
                case 1: {
                    if (held_) {
                        release_step();
                        break;
                    }
                    const Point at{below(window_w_), below(window_h_)};
                    move_pointer(at);
                    press(at);
                    if (chance(60)) release(at);
                    note("unchecked press at " + text_of(at) + (held_ ? ", held" : ""));
                    break;
                }
                case 2:
                    pointer_step();
                    break;
                case 3:
                    key_step();
                    break;
                case 4:
                    resize(random_size());
                    break;
                case 5:
                    window_step();
                    break;
                default:
                    release_step();
                    break;
            }
        }
    }

    void other_button_step() {
        const Point at{below(window_w_), below(window_h_)};
        const Uint8 button = chance(50) ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
        move_pointer(at);
        push_button(SDL_MOUSEBUTTONDOWN, at, button);
        push_button(SDL_MOUSEBUTTONUP, at, button);
        note("button " + std::to_string(button) + " pressed and released at " + text_of(at));
    }

    // Waits for the opponent's move, when it is due before the walk ends.
    void wait_step() {
        if (app.SCREEN_MODE == GAME_MODE && app.gen_next_move_flag &&
            app.gen_next_move_timer >= app.frame &&
            app.gen_next_move_timer - app.frame < planned_passes_ - pass_) {
            idle_until_frame_ = app.gen_next_move_timer + 1;
            return note("waits for the opponent, due in frame " +
                        std::to_string(app.gen_next_move_timer));
        }
        note("idle");
    }

    // The end: a random way out, sometimes after other inputs in the same take.
    void way_out() {
        if (chance(30)) burst(1 + below(2));
        const auto way = WayOut(below(5));
        outcome_.way_out = WAY_OUT_NAMES[int(way)];
        final_ = true;
        take_.anything = true;
        quit_pass_ = pass_;
        note("way out: " + outcome_.way_out);
        switch (way) {
            case WayOut::escape:
                return key(SDLK_ESCAPE);
            case WayOut::quit_request: {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                return push(quit);
            }
            case WayOut::sigterm:
                return raise_signal(SIGTERM);
            case WayOut::sigint:
                return raise_signal(SIGINT);
            case WayOut::sighup:
                return raise_signal(SIGHUP);
        }
    }

    // A signal goes through the handler of SDL (SIGTERM, SIGINT) or of the game (SIGHUP);
    // without one it would end the test program itself.
    void raise_signal(int signal) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
            fail("no handler for signal " + std::to_string(signal));
            app.running = false;
            return;
        }
        std::raise(signal);
    }

    // ----- inputs

    void move_pointer(Point to) {
        take_.anything = true;
        mouse_.point = to;
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = to.x;
        e.motion.y = to.y;
        e.motion.state = held_ ? SDL_BUTTON_LMASK : 0;
        push(e);
    }
    void press(Point at) {
        take_.anything = true;
        mouse_.point = at;
        push_button(SDL_MOUSEBUTTONDOWN, at);
        held_ = true;
        ++take_.presses;
    }
    void release(Point at) {
        take_.anything = true;
        push_button(SDL_MOUSEBUTTONUP, at);
        held_ = false;
    }
    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
        take_.anything = true;
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        push(e);
    }

    SDL_Point random_size() {
        switch (below(4)) {
            case 0:  // any size up to beyond twice the picture
                return {200 + below(1800), 150 + below(1350)};
            case 1: {  // a scale of the picture, fractional or whole, maybe a pixel off
                static const int scales[][2] = {{1, 4}, {1, 3}, {1, 2}, {2, 3}, {3, 4}, {1, 1},
                                                {5, 4}, {3, 2}, {2, 1}, {9, 4}, {5, 2}};
                const auto& s = scales[below(int(std::size(scales)))];
                return {WINDOW_WIDTH * s[0] / s[1] + below(3) - 1,
                        WINDOW_HEIGHT * s[0] / s[1] + below(3) - 1};
            }
            case 2:  // below the picture's size
                return {200 + below(600), 150 + below(450)};
            default:  // below the window's smallest size: SDL keeps it at that
                return {50 + below(200), 40 + below(150)};
        }
    }
    void resize(SDL_Point size) {
        SDL_SetWindowSize(shell().window.get(), size.x, size.y);
        take_.anything = take_.window_calls = true;
        note("window resized to " + std::to_string(size.x) + " x " + std::to_string(size.y));
    }

    // ----- reports

    void note(const std::string& step) {
        const std::string line = "pass " + std::to_string(pass_) + ": " + step;
        if (verbose_) full_log_.push_back(line);
        log_.push_back(line);
        if (log_.size() > 24) log_.pop_front();
    }

    void fail(const std::string& what) {
        if (failed_) return;
        failed_ = true;
        std::ostringstream report;
        report << "walk seed " << seed_ << ", pass " << pass_ << ": " << what << "\n"
               << "state: " << app.SCREEN_MODE << " screen, "
               << (app.FLIP_BOARD ? "flipped" : "white below") << ", " << BOARD.fen() << ", "
               << BOARD.move_history().size() << " plies, selected " << text_of(app.sel_square)
               << ", pointer " << text_of(mouse_.point) << ", window " << window_w_ << " x "
               << window_h_ << "\nthe last steps:\n";
        for (const auto& line : log_) report << "  " << line << "\n";
        report << "replay: BRACKWELL_WALK_SEED=" << seed_
               << " ctest --test-dir build -R WalkSoak --output-on-failure";
        ADD_FAILURE() << report.str();
    }

    const std::uint32_t seed_;
    std::mt19937 rng_;
    Random program_random_;
    FixedMouse mouse_;
    RecordingSoundPlayer sounds_;
    int planned_passes_ = 0;

    int pass_ = 0;
    bool failed_ = false;
    bool final_ = false;
    int quit_pass_ = 0;
    WalkOutcome outcome_;
    std::deque<std::string> log_;
    // BRACKWELL_WALK_VERBOSE set: every step is printed after the walk.
    const bool verbose_ = std::getenv("BRACKWELL_WALK_VERBOSE") != nullptr;
    std::vector<std::string> full_log_;
    std::chrono::steady_clock::duration check_time_{};

    // The buttons' actions and the archive.
    Counts fires_{};
    Counts fires_seen_{};
    bool blocked_ = false;
    int saves_ = 0;          // the archive's calls of the wall clock: one a save
    int save_attempts_ = 0;  // the saves expected
    int failed_saves_ = 0;   // "back to menu" that could not save
    std::vector<std::pair<std::string, std::string>> expected_files_;
    std::size_t plies_seen_ = 0;
    bool over_seen_ = false;

    // The walk's inputs.
    Take take_;
    bool held_ = false;
    bool checkable_ = false;
    std::optional<PressCheck> pending_check_;
    std::optional<std::pair<SDL_Keycode, Point>> pending_arrow_;
    bool key_press_next_ = false;  // the keys took the lights for a checked press
    std::int64_t idle_until_frame_ = 0;

    // The picture's checks.
    int window_w_ = WINDOW_WIDTH, window_h_ = WINDOW_HEIGHT;
    ShownPixels& shown_ = shown_pixels();
    Scratch& expected_window_ = expected_window();
    std::optional<ReferencePicture> plain_;
    CanvasCopy canvas_of_expected_;  // the canvas that expected_window_ was made from
    CanvasCopy canvas_checked_;      // the canvas last found to hold checked_state_'s picture
    std::string checked_state_;
    bool checked_settled_ = false;
    int quiet_passes_ = 0;  // passes in a row without input, on one screen
    ScreenMode screen_seen_ = MENU_MODE;
};

}  // namespace

WalkOutcome walk(std::uint32_t seed) { return Walk(seed).run(); }

std::optional<std::uint32_t> seed_from_environment() {
    const char* text = std::getenv("BRACKWELL_WALK_SEED");
    if (!text || !*text) return std::nullopt;
    return std::uint32_t(std::stoul(text));
}

void WalkTally::add(const WalkOutcome& o) {
    ++walks;
    failed += o.failed;
    sum.passes += o.passes;
    sum.checked_presses += o.checked_presses;
    sum.checked_key_presses += o.checked_key_presses;
    sum.checked_arrows += o.checked_arrows;
    sum.fired += o.fired;
    sum.player_moves += o.player_moves;
    sum.opponent_moves += o.opponent_moves;
    sum.finished_games += o.finished_games;
    sum.archived += o.archived;
    sum.unsaved += o.unsaved;
    sum.printed += o.printed;
    ++ways_out[o.way_out];
}

}  // namespace brackwell::test
