#include "main/middle.h"

#include <ctime>
#include <iostream>
#include <string>
#include <utility>

#include "chess/entry.h"
#include "chess/notation.h"
#include "components/game/engine.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/archive/archive.h"
#include "main/input/keys.h"
#include "main/input/move_line.h"
#include "main/platform/seams.h"
#include "main/screens/game_screen.h"
#include "speech/words.h"

namespace brackwell {

namespace {

// Plays `move` on BOARD, made by the player (`by_player`) or the opponent. A move of the
// player's while the opponent's is pending is the opponent's side's: the sides swap. The
// result after it is known from here on, without being worked out again.
void play(const chess::Move& move, bool by_player, Outcome& out) {
    const bool swaps_sides = by_player && app.gen_next_move_flag;
    MovePlayed played = move_played(BOARD, move, by_player, app.PLAYER, swaps_sides);
    BOARD.push(move);
    know_result(played.result);
    out.happenings.emplace_back(std::move(played));
}

// The opponent's move, in exactly its due frame, while the game runs.
void play_opponent_move(Outcome& out) {
    if (!app.gen_next_move_flag || app.gen_next_move_timer != app.frame || app.game_over) return;
    if (const auto choice = do_move(BOARD, *seams.random)) play(choice->move, false, out);
    app.gen_next_move_flag = false;
    // A selection made before this move belongs to the Position before it.
    clear_selection();
}

// Selects the piece on `square` when it belongs to the side to move; else nothing is selected.
void select(chess::Square square, Outcome& out) {
    clear_selection();
    const auto piece = BOARD.piece_at(square);
    if (!piece) {
        out.happenings.emplace_back(NothingSelected{});
        return;
    }
    if (piece->colour != BOARD.side_to_move()) {
        out.happenings.emplace_back(NotYours{BOARD, square, *piece});
        return;
    }
    app.sel_square = square;
    for (const chess::Move& m : BOARD.legal_moves()) {
        if (m.from_square == square) app.piece_moves.push_back(m);
    }
    out.happenings.emplace_back(Selected{BOARD, square, *piece, app.piece_moves});
}

// The player's move, made by presses or typed; the opponent's pause begins.
void play_players_move(const chess::Move& move, Outcome& out) {
    play(move, true, out);
    clear_selection();
    app.gen_next_move_flag = true;
    app.gen_next_move_timer = next_move_due();
    if (!board_result().over) out.happenings.emplace_back(OpponentThinking{BOARD.side_to_move()});
}

// The player's move to `square` from the selection; false when no selected move goes there.
bool play_selected_move(chess::Square square, Outcome& out) {
    for (const chess::Move& m : app.piece_moves) {
        if (m.to_square != square) continue;
        play_players_move(m, out);
        return true;
    }
    return false;
}

// A press the board took, on the square it was resolved to (press.h).
void press_square(std::optional<chess::Square> square, Outcome& out) {
    if (!square) {
        clear_selection();
    } else if (app.sel_square && !app.piece_moves.empty()) {
        if (!play_selected_move(*square, out)) {
            clear_selection();
            out.happenings.emplace_back(NothingSelected{});
        }
    } else {
        select(*square, out);
    }
}

// Whether a byte of UTF-8 begins a character.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// A game runs: the move line has a side to move for.
bool game_runs() { return app.SCREEN_MODE == GAME_MODE && !app.game_over && !board_result().over; }

// The line closes, its text dropped; `said`: "move line closed" is heard.
void close_line(bool said, Outcome& out) {
    const bool was_open = app.move_line.open;
    app.move_line = MoveLine{};
    if (was_open && said) out.happenings.emplace_back(MoveLineClosed{});
}

// M: the line opens in a running game; on the menu and in an ended game it says why not.
void open_line(Outcome& out) {
    if (app.SCREEN_MODE != GAME_MODE) {
        out.happenings.emplace_back(MoveLineUnavailable{false});
    } else if (!game_runs()) {
        out.happenings.emplace_back(MoveLineUnavailable{true});
    } else if (!app.move_line.open) {
        app.move_line = MoveLine{};
        app.move_line.open = true;
        out.happenings.emplace_back(MoveLineOpened{});
    }
}

// Each character of the UTF-8 `text` goes to the open line while it has room, and is said back.
void type_in_line(const std::string& text, Outcome& out) {
    MoveLine& line = app.move_line;
    if (!line.open) return;
    std::size_t count = 0;
    for (const char c : line.text) count += starts_character(c);
    for (std::size_t i = 0; i < text.size() && count < MOVE_LINE_MAX; ++count) {
        std::size_t end = i + 1;
        while (end < text.size() && !starts_character(text[end])) ++end;
        const std::string character = text.substr(i, end - i);
        line.text += character;
        line.refusal.clear();
        out.happenings.emplace_back(CharacterTyped{character});
        i = end;
    }
}

// Backspace: the last character goes, and is said; on an empty line the line closes.
void erase_in_line(Outcome& out) {
    std::string& text = app.move_line.text;
    if (!app.move_line.open) return;
    if (text.empty()) return close_line(true, out);
    std::size_t last = text.size() - 1;
    while (last > 0 && !starts_character(text[last])) --last;
    const std::string character = text.substr(last);
    text.erase(last);
    app.move_line.refusal.clear();
    out.happenings.emplace_back(CharacterErased{character});
}

// The line's entry, after Enter: played as the presses would play it, which closes the line; or
// refused, the line staying open with its text and the refusal shown in its place.
void enter_line(Outcome& out) {
    MoveLine& line = app.move_line;
    if (!line.open || !game_runs()) return;
    if (line.text.empty()) return close_line(true, out);
    const chess::Entry entry = chess::read_entry(BOARD, line.text);
    if (entry.move) {
        close_line(false, out);
        return play_players_move(*entry.move, out);
    }
    line.refusal = speech::entry_refused_label(BOARD, line.text, entry);
    out.happenings.emplace_back(EntryRefused{BOARD, line.text, entry});
}

// A colour as the console writes it: White is "True", Black "False".
const char* colour_text(std::optional<chess::Colour> colour) {
    if (!colour) return "None";
    return *colour == chess::White ? "True" : "False";
}

// The player is to move and has made at least their first move pair.
bool takeback_allowed() {
    return app.PLAYER == BOARD.side_to_move() && !BOARD.move_history().empty() &&
           BOARD.fullmove_number() > 1;
}

// Takes back the opponent's last reply and the player's move before it, when allowed; otherwise
// prints why not. Writes "takeback clicked" first. An ended game takes no takeback, and is only
// answered.
void take_back(Outcome& out) {
    if (app.game_over) {
        out.happenings.emplace_back(TakebackInEndedGame{});
        return;
    }
    std::cout << "takeback clicked\n";
    if (takeback_allowed()) {
        const auto& history = BOARD.move_history();
        out.happenings.emplace_back(
            TakenBack{BOARD, {history[history.size() - 2], history.back()}});
        BOARD.pop();
        BOARD.pop();
        app.gen_next_move_flag = false;
        app.gen_next_move_timer = 0;
        app.game_over = false;
        clear_selection();
    } else {
        std::cout << "takeback not allowed\n"
                  << "player: " << colour_text(app.PLAYER) << '\n'
                  << "turn: " << colour_text(BOARD.side_to_move()) << '\n';
        const bool opponent = app.PLAYER != BOARD.side_to_move();
        out.happenings.emplace_back(TakebackRefused{
            app.PLAYER, BOARD,
            opponent ? TakebackRefusal::opponent_to_move : TakebackRefusal::no_move_pair});
    }
    std::cout.flush();
}

// A failed save: the folder tried and the system's reason in the player's language ("Not a
// directory", "Kein Verzeichnis") when the archive gives them, else the failure's message. The
// console's report keeps what() in English.
GameNotSaved not_saved(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const ArchiveError*>(&failure)) {
        return {error->folder(), i18n::system_reason(error->code().value())};
    }
    return {{}, failure.what()};
}

// Leaves the game for the menu, an ended game archived first; a failed save changes nothing
// else and is kept in the outcome.
void back_to_menu(Outcome& out) {
    app.save_failure.clear();
    if (board_result().over) {
        try {
            const std::tm local = archive_time();
            out.happenings.emplace_back(GameSaved{save_PGN(BOARD, local), local});
        } catch (const std::exception& failure) {
            const GameNotSaved failed = not_saved(failure);
            app.save_failure = save_failure_text(failed);
            out.happenings.emplace_back(failed);
            out.failure = std::current_exception();
            return;
        }
    }
    app.SCREEN_MODE = MENU_MODE;
    reset_keys();
    close_line(false, out);
    BOARD.reset();
    app.game_over = false;
    // A move still pending belongs to the game just left; it must not be played on the new one.
    app.gen_next_move_flag = false;
    clear_selection();
    out.happenings.emplace_back(MenuBack{});
}

// Starts a game with the human playing `colour`, their side at the bottom; when that is Black,
// the opponent's opening move is pending.
void start_game(chess::Colour colour, Outcome& out) {
    app.PLAYER = colour;
    app.FLIP_BOARD = colour == chess::Black;
    app.SCREEN_MODE = GAME_MODE;
    app.gen_next_move_flag = colour == chess::Black;
    app.gen_next_move_timer = app.gen_next_move_flag ? next_move_due() : 0;
    clear_selection();
    reset_keys();
    out.happenings.emplace_back(GameStarted{colour, app.gen_next_move_flag});
}

// The window went away (another window has the keyboard focus), or came back after it had:
// then where the player is.
void window_focus(bool gained, Outcome& out) {
    if (!gained) {
        app.window_away = true;
        out.happenings.emplace_back(WindowLeft{});
    } else if (app.window_away) {
        app.window_away = false;
        out.happenings.emplace_back(WindowBack{whereabouts()});
    }
}

// B inverts FLIP_BOARD and prints "True"/"False".
void turn_board(Outcome& out) {
    app.FLIP_BOARD = !app.FLIP_BOARD;
    std::cout << (app.FLIP_BOARD ? "True" : "False") << std::endl;
    out.happenings.emplace_back(BoardTurned{app.FLIP_BOARD});
}

}  // namespace

MovePlayed move_played(const chess::Position& before, const chess::Move& move, bool by_player,
                       std::optional<chess::Colour> player, bool swaps_sides) {
    chess::Position after = before;
    after.push(move);
    const bool mated = after.is_checkmate();
    const bool checked = mated || after.is_check();
    GameResult result = get_game_result(after);
    return {.before = before,
            .after = std::move(after),
            .move = move,
            .by_player = by_player,
            .player = player,
            .swaps_sides = swaps_sides,
            .captured = before.is_capture(move),
            .castled = before.is_castling(move),
            .checked = checked,
            .mated = mated,
            .result = std::move(result)};
}

Outcome apply(const Input& input) {
    Outcome out;
    std::visit(
        [&out](const auto& in) {
            using In = std::decay_t<decltype(in)>;
            if constexpr (std::is_same_v<In, SquarePressed>) {
                press_square(in.square, out);
            } else if constexpr (std::is_same_v<In, OpponentDue>) {
                play_opponent_move(out);
            } else if constexpr (std::is_same_v<In, TakebackPressed>) {
                take_back(out);
            } else if constexpr (std::is_same_v<In, BackToMenuPressed>) {
                back_to_menu(out);
            } else if constexpr (std::is_same_v<In, PlayPressed>) {
                start_game(in.colour, out);
            } else if constexpr (std::is_same_v<In, TurnBoard>) {
                turn_board(out);
            } else if constexpr (std::is_same_v<In, FocusStep>) {
                move_focus(in.step, out.happenings);
            } else if constexpr (std::is_same_v<In, CursorStep>) {
                move_cursor(in.right, in.down, out.happenings);
            } else if constexpr (std::is_same_v<In, WindowFocus>) {
                window_focus(in.gained, out);
            } else if constexpr (std::is_same_v<In, OpenMoveLine>) {
                open_line(out);
            } else if constexpr (std::is_same_v<In, TypeInMoveLine>) {
                type_in_line(in.text, out);
            } else if constexpr (std::is_same_v<In, EraseInMoveLine>) {
                erase_in_line(out);
            } else if constexpr (std::is_same_v<In, CloseMoveLine>) {
                close_line(true, out);
            } else if constexpr (std::is_same_v<In, MoveEntered>) {
                enter_line(out);
            }
        },
        input);
    return out;
}

Outcome apply_and_tell(const Input& input) {
    Outcome out = apply(input);
    hear(out.happenings);
    return out;
}

bool archive_before_exit() {
    if (app.SCREEN_MODE != GAME_MODE || !board_result().over) return true;
    try {
        save_PGN(BOARD);
        return true;
    } catch (const std::exception& failure) {
        std::cerr << "brackwell: could not save the game: " << failure.what() << '\n'
                  << chess::to_pgn(BOARD) << std::endl;
        return false;
    }
}

}  // namespace brackwell
