#include "main/voice/announce.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "components/game/captures.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/platform/seams.h"
#include "main/platform/shell.h"
#include "main/screens/game_screen.h"
#include "main/voice/channel_speaker.h"
#include "main/voice/presence.h"
#include "speech/screen_reader.h"
#include "speech/words.h"

namespace brackwell {

namespace {

using speech::Priority;

// The desktop's screen-reader switch while speech follows it, and the speaker that start_speech
// made: objects with threads of their own, which live from start_speech to stop_speech.
std::unique_ptr<speech::ScreenReaderWatch> desktop_switch;
std::unique_ptr<ChannelSpeaker> own_speaker;
// Speech follows the desktop's switch (no --speech); else the watch serves the presence only.
bool follows_switch = false;
// The watch's last word: a screen reader runs, or the switch is on.
bool reader_runs = false;

// Heard once: while the screen reader reads the game through the presence, the news goes to
// it, not to the speech line. The away priority stays on the line: the screen reader presents
// only the window that has the focus.
void speak(Priority priority, std::string_view words) {
    if (priority != Priority::away && presence_reads()) return presence_news(words);
    seams.speech->say(priority, words);
}

void say(Priority priority, std::string_view words) {
    if (!seams.speech) return;
    if (priority != Priority::text) app.last_message = words;
    speak(priority, words);
}

std::string focus_words(KeyFocus focus);

// Where the player is, in one sentence: the screen, the side, the turn or the result, and the
// cursor or the focused button.
std::string arrival_words(const Whereabouts& where) {
    const std::string focus =
        where.focus && *where.focus != KeyFocus::board ? focus_words(*where.focus) : "";
    if (where.screen == MENU_MODE) return speech::menu_arrival_words(focus);
    return speech::game_arrival_words(where.player, where.board, where.result, where.cursor, focus);
}

// The channel starts the user's own server when none runs, and never one that SPEECHD_ADDRESS
// names (speech/channel.h). Its failure wakes a sleeping loop, which says it at once.
void turn_on() {
    own_speaker = std::make_unique<ChannelSpeaker>(
        speech::ChannelOptions{.language = i18n::language(), .on_failure = wake_loop});
    seams.speech = own_speaker.get();
    // A window that is away hears where it is when it comes back.
    if (!app.voice_away) say(Priority::message, arrival_words(whereabouts()));
}

// The words of the cursor's square, with the selection in mind.
std::string cursor_words(const CursorView& view) {
    return speech::cursor_words(view.board, view.square, view.selected, view.moves);
}

// The words of a focused button (none for the board).
std::string focus_words(KeyFocus focus) {
    switch (focus) {
        case KeyFocus::board:
            return {};
        case KeyFocus::takeback:
            return speech::takeback_button();
        case KeyFocus::back_to_menu:
            return speech::back_to_menu_button();
        case KeyFocus::play_white:
            return speech::play_button(chess::White);
        case KeyFocus::play_black:
            return speech::play_button(chess::Black);
    }
    return {};
}

// The words of a focused button, or of the board's cursor.
std::string focus_words(const FocusMoved& focus) {
    if (focus.focus != KeyFocus::board) return focus_words(focus.focus);
    return focus.cursor ? cursor_words(*focus.cursor) : std::string();
}

// The folder a saved game went to, as its path names it ("games").
std::string folder_of(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The check or mate a move gives, as its words end.
speech::CheckMark mark_of(const MovePlayed& e) {
    return e.mated     ? speech::CheckMark::checkmate
           : e.checked ? speech::CheckMark::check
                       : speech::CheckMark::none;
}

// What each happening says, and at which priority.
void hear(const MovePlayed& e) {
    const speech::CheckMark mark = mark_of(e);
    if (e.swaps_sides) {
        return say(Priority::message,
                   speech::swap_words(e.before.side_to_move(), e.before, e.move, mark));
    }
    const std::string words = speech::move_words(e.before, e.move, mark);
    if (!e.by_player) app.news = {words};
    say(Priority::message, words);
}
void hear(const OpponentThinking& e) { say(Priority::text, speech::thinking_words(e.machine)); }
void hear(const TakenBack& e) { say(Priority::message, speech::takeback_words(e.before)); }
void hear(const TakebackRefused& e) {
    if (e.player) say(Priority::answer, speech::takeback_refused_words(*e.player, e.board));
}
void hear(const TakebackInEndedGame&) { say(Priority::answer, speech::takeback_game_over()); }
void hear(const NothingFocused& e) {
    say(Priority::answer, e.screen == MENU_MODE ? speech::menu_how_to() : speech::no_cursor());
}
void hear(const Selected& e) {
    say(Priority::text, speech::selection_words(e.board, e.square, e.moves));
}
void hear(const NothingSelected&) { say(Priority::text, speech::nothing_selected()); }
void hear(const NotYours& e) { say(Priority::text, speech::not_yours_words(e.board, e.square)); }
void hear(const ResultFound& e) {
    app.news.push_back(e.text);
    say(Priority::message, e.text);
}
void hear(const GameSaved& e) {
    say(Priority::message, speech::saved_words(folder_of(e.path), e.local));
}
void hear(const GameNotSaved& e) {
    if (e.folder.empty()) return say(Priority::message, save_failure_text(e));
    say(Priority::message, speech::not_saved_words(e.folder, e.reason));
}
void hear(const BoardTurned& e) {
    say(Priority::answer, speech::orientation_words(e.black_at_bottom));
}
void hear(const GameStarted& e) {
    say(Priority::message, speech::game_start_words(e.player));
    if (e.opponent_first) say(Priority::text, speech::thinking_words(chess::White));
}
void hear(const MenuBack&) { say(Priority::message, speech::menu()); }
void hear(const MoveLineOpened&) { say(Priority::answer, speech::move_line_opened()); }
void hear(const MoveLineUnavailable& e) {
    say(Priority::answer,
        e.game_over ? speech::move_line_game_over() : speech::move_line_on_menu());
}
// A newer echo replaces an older one not yet spoken, as a reading does; it is not what R
// repeats. The screen reader echoes the keys itself, and the presence's entry has the text.
void hear(const CharacterTyped& e) {
    if (!presence_reads()) {
        seams.speech->say(Priority::reading, speech::typed_character_words(e.character));
    }
}
// The character Backspace deleted, said as a screen reader says it: as it was typed.
void hear(const CharacterErased& e) {
    if (!presence_reads()) {
        seams.speech->say(Priority::reading, speech::typed_character_words(e.character));
    }
}
void hear(const MoveLineClosed&) { say(Priority::answer, speech::move_line_closed()); }
void hear(const EntryRefused& e) {
    say(Priority::answer, speech::entry_refused_words(e.board, e.text, e.entry));
}
// The presence's focused object follows the keys' place itself: the screen reader says it.
void hear(const FocusMoved& e) {
    if (!presence_reads()) say(Priority::text, focus_words(e));
}
void hear(const CursorMoved& e) {
    if (!presence_reads()) say(Priority::text, cursor_words(e.cursor));
}
// Away, what is being said and all that waits goes at once, but the news not yet spoken to its
// end, which is said again after what the screen reader says.
void hear(const WindowLeft&) {
    app.voice_away = true;
    seams.speech->step_aside(std::exchange(app.news, {}));
}
void hear(const WindowBack& e) {
    app.voice_away = false;
    seams.speech->come_back();
    say(Priority::message, arrival_words(e.where));
}

// While the window is away the screen reader speaks for the window that has the focus: only
// the opponent's move and the result are said, once each, at the priority that lets it speak
// first; its coming back is heard as ever.
void hear_away(const Happening& what) {
    if (const auto* move = std::get_if<MovePlayed>(&what); move && !move->by_player) {
        say(Priority::away, speech::move_words(move->before, move->move, mark_of(*move)));
    } else if (const auto* result = std::get_if<ResultFound>(&what)) {
        say(Priority::away, result->text);
    } else if (const auto* back = std::get_if<WindowBack>(&what)) {
        hear(*back);
    }
}

// The desktop's switch turned off: what is queued is dropped, and the line hung up.
void turn_off() {
    if (!own_speaker || seams.speech != own_speaker.get()) return;
    own_speaker->silence();
    seams.speech = nullptr;
    own_speaker.reset();
}

// The answer to a question key in a game (P, H, V, L, T, A), read from the game as it stands;
// empty for any other key.
std::string answer_to(SDL_Keycode key) {
    const auto about_cursor = [](auto words) {
        return app.cursor ? words(BOARD, *app.cursor) : speech::no_cursor();
    };
    switch (key) {
        case SDLK_p:
            return speech::position_words(BOARD);
        case SDLK_h:
            return about_cursor(speech::rank_words);
        case SDLK_v:
            return about_cursor(speech::file_words);
        case SDLK_a:
            return about_cursor(speech::attackers_words);
        case SDLK_l:
            return speech::last_moves_words(BOARD);
        case SDLK_t: {
            const CapturedPieces lost = get_captured_pieces(BOARD);
            return speech::turn_and_material_words(BOARD, lost.white, lost.black);
        }
        default:
            return {};
    }
}

// The keys that speech answers itself.
bool is_speech_key(SDL_Keycode key) {
    switch (key) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_r:
        case SDLK_p:
        case SDLK_h:
        case SDLK_v:
        case SDLK_a:
        case SDLK_l:
        case SDLK_t:
            return true;
        default:
            return false;
    }
}

}  // namespace

void start_speech(std::optional<bool> wanted) {
    if (seams.speech) return;
    if (wanted == false) return;
    follows_switch = !wanted;
    reader_runs = false;
    desktop_switch =
        std::make_unique<speech::ScreenReaderWatch>(speech::SCREEN_READER_TIMEOUT, wake_loop);
    if (wanted == true) turn_on();
}

void speech_pass() {
    if (desktop_switch) {
        std::optional<bool> enabled;
        while (const auto state = desktop_switch->take()) enabled = state->enabled;
        if (enabled) reader_runs = *enabled;
        if (follows_switch && enabled == true && !seams.speech) turn_on();
        if (follows_switch && enabled == false) turn_off();
        presence_pass(reader_runs && seams.speech);
    }
    if (auto* line = dynamic_cast<ChannelSpeaker*>(seams.speech)) {
        if (const auto failure = line->channel.take_failure()) {
            std::cerr << "brackwell: no speech: " << *failure << std::endl;
        }
    }
}

void stop_speech() {
    end_presence();
    desktop_switch.reset();
    reader_runs = false;
    if (seams.speech == own_speaker.get()) seams.speech = nullptr;
    own_speaker.reset();
}

void announce(const Happening& what) {
    if (!seams.speech) {
        // Speech off: the window's coming and going is still followed, for when it comes on.
        if (std::holds_alternative<WindowLeft>(what)) app.voice_away = true;
        if (std::holds_alternative<WindowBack>(what)) app.voice_away = false;
        return;
    }
    if (app.voice_away) return hear_away(what);
    std::visit([](const auto& e) { hear(e); }, what);
}

std::string place_words() {
    if (!app.key_focus) return {};
    if (*app.key_focus != KeyFocus::board) return focus_words(*app.key_focus);
    if (!app.cursor) return {};
    return cursor_words(CursorView{BOARD, *app.cursor, app.sel_square, app.piece_moves});
}

bool speech_key(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if (!is_speech_key(sym)) return false;
    if (key.repeat || !seams.speech) return true;
    if (sym == SDLK_LCTRL || sym == SDLK_RCTRL) {
        seams.speech->silence();
    } else if (sym == SDLK_r) {
        // Before anything was said, where the player is.
        if (app.last_message.empty()) app.last_message = arrival_words(whereabouts());
        speak(Priority::answer, app.last_message);
    } else if (app.SCREEN_MODE == GAME_MODE) {
        // Read on request, it is not what R repeats: that stays the game's last news.
        speak(Priority::reading, answer_to(sym));
    }
    return true;
}

}  // namespace brackwell
