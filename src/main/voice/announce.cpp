#include "main/voice/announce.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "components/game/captures.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/platform/seams.h"
#include "main/platform/shell.h"
#include "main/screens/game_screen.h"
#include "main/voice/channel_speaker.h"
#include "speech/screen_reader.h"
#include "speech/words.h"

namespace brackwell {

namespace {

using speech::Priority;

// The desktop's screen-reader switch while speech follows it, and the speaker that start_speech
// made: objects with threads of their own, which live from start_speech to stop_speech.
std::unique_ptr<speech::ScreenReaderWatch> desktop_switch;
std::unique_ptr<ChannelSpeaker> own_speaker;

void say(Priority priority, std::string_view words) {
    if (!seams.speech) return;
    if (priority != Priority::text) app.last_message = words;
    seams.speech->say(priority, words);
}

// The channel starts the user's own server when none runs, and never one that SPEECHD_ADDRESS
// names (speech/channel.h). Its failure wakes a sleeping loop, which says it at once.
void turn_on() {
    own_speaker = std::make_unique<ChannelSpeaker>(
        speech::ChannelOptions{.language = i18n::language(), .on_failure = wake_loop});
    seams.speech = own_speaker.get();
    if (app.SCREEN_MODE == MENU_MODE) say(Priority::message, speech::menu_at_start());
}

// The words of the cursor's square, with the selection in mind.
std::string cursor_words(const CursorView& view) {
    return speech::cursor_words(view.board, view.square, view.selected, view.moves);
}

// The words of a focused button, or of the board's cursor.
std::string focus_words(const FocusMoved& focus) {
    switch (focus.focus) {
        case KeyFocus::board:
            return focus.cursor ? cursor_words(*focus.cursor) : std::string();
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

// The folder a saved game went to, as its path names it ("games").
std::string folder_of(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// What each happening says, and at which priority.
void hear(const MovePlayed& e) {
    const speech::CheckMark mark = e.mated     ? speech::CheckMark::checkmate
                                   : e.checked ? speech::CheckMark::check
                                               : speech::CheckMark::none;
    if (e.swaps_sides) {
        return say(Priority::message,
                   speech::swap_words(e.before.side_to_move(), e.before, e.move, mark));
    }
    say(Priority::message, speech::move_words(e.before, e.move, mark));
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
void hear(const ResultFound& e) { say(Priority::message, e.text); }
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
// repeats.
void hear(const CharacterTyped& e) {
    seams.speech->say(Priority::reading, speech::typed_character_words(e.character));
}
// The character Backspace deleted, said as a screen reader says it: as it was typed.
void hear(const CharacterErased& e) {
    seams.speech->say(Priority::reading, speech::typed_character_words(e.character));
}
void hear(const MoveLineClosed&) { say(Priority::answer, speech::move_line_closed()); }
void hear(const EntryRefused& e) {
    say(Priority::answer, speech::entry_refused_words(e.board, e.text, e.entry));
}
void hear(const FocusMoved& e) { say(Priority::text, focus_words(e)); }
void hear(const CursorMoved& e) { say(Priority::text, cursor_words(e.cursor)); }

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
    if (!wanted) {
        desktop_switch =
            std::make_unique<speech::ScreenReaderWatch>(speech::SCREEN_READER_TIMEOUT, wake_loop);
    } else if (*wanted) {
        turn_on();
    }
}

void speech_pass() {
    if (desktop_switch) {
        std::optional<bool> enabled;
        while (const auto state = desktop_switch->take()) enabled = state->enabled;
        if (enabled == true && !seams.speech) turn_on();
        if (enabled == false) turn_off();
    }
    if (auto* line = dynamic_cast<ChannelSpeaker*>(seams.speech)) {
        if (const auto failure = line->channel.take_failure()) {
            std::cerr << "brackwell: no speech: " << *failure << std::endl;
        }
    }
}

void stop_speech() {
    desktop_switch.reset();
    if (seams.speech == own_speaker.get()) seams.speech = nullptr;
    own_speaker.reset();
}

void announce(const Happening& what) {
    if (!seams.speech) return;
    std::visit([](const auto& e) { hear(e); }, what);
}

bool speech_key(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if (!is_speech_key(sym)) return false;
    if (key.repeat || !seams.speech) return true;
    if (sym == SDLK_LCTRL || sym == SDLK_RCTRL) {
        seams.speech->silence();
    } else if (sym == SDLK_r) {
        if (!app.last_message.empty()) seams.speech->say(Priority::answer, app.last_message);
    } else if (app.SCREEN_MODE == GAME_MODE) {
        // Read on request, it is not what R repeats: that stays the game's last news.
        seams.speech->say(Priority::reading, answer_to(sym));
    }
    return true;
}

}  // namespace brackwell
