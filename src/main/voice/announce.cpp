#include "main/voice/announce.h"

#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "components/shared.h"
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

// The desktop's answer while it is awaited, the speaker that start_speech made, and the last
// message said (for R).
std::unique_ptr<speech::ScreenReaderQuery> desktop_query;
std::unique_ptr<ChannelSpeaker> own_speaker;
std::string last_message;

void say(Priority priority, std::string_view words) {
    if (!seams.speech) return;
    if (priority != Priority::text) last_message = words;
    seams.speech->say(priority, words);
}

// The channel starts the user's own server when none runs, and never one that SPEECHD_ADDRESS
// names (speech/channel.h). Its failure wakes a sleeping loop, which says it at once.
void turn_on() {
    own_speaker = std::make_unique<ChannelSpeaker>(speech::ChannelOptions{.on_failure = wake_loop});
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
            return "takeback";
        case KeyFocus::back_to_menu:
            return "back to menu";
        case KeyFocus::play_white:
            return "play game as white";
        case KeyFocus::play_black:
            return "play game as black";
    }
    return {};
}

// What each happening says, and at which priority.
void hear(const MovePlayed& e) { say(Priority::message, speech::move_words(e.before, e.move)); }
void hear(const OpponentThinking&) { say(Priority::text, speech::thinking()); }
void hear(const TakenBack& e) { say(Priority::message, speech::takeback_words(e.before)); }
void hear(const TakebackRefused& e) {
    if (e.player) say(Priority::answer, speech::takeback_refused_words(*e.player, e.board));
}
void hear(const Selected& e) {
    say(Priority::text, speech::selection_words(e.board, e.square, e.moves));
}
void hear(const NothingSelected&) { say(Priority::text, speech::nothing_selected()); }
// Said as a press on an empty square is, for now.
void hear(const NotYours&) { say(Priority::text, speech::nothing_selected()); }
void hear(const ResultFound& e) { say(Priority::message, e.text); }
void hear(const GameSaved& e) { say(Priority::message, speech::saved_words(e.path)); }
// The line the game screen shows under the result.
void hear(const GameNotSaved& e) { say(Priority::message, save_failure_text(e)); }
void hear(const BoardTurned& e) {
    say(Priority::answer, speech::orientation_words(e.black_at_bottom));
}
void hear(const GameStarted& e) {
    say(Priority::message, speech::game_start_words(e.player));
    if (e.opponent_first) say(Priority::text, speech::thinking());
}
void hear(const MenuBack&) { say(Priority::message, speech::menu()); }
void hear(const FocusMoved& e) { say(Priority::text, focus_words(e)); }
void hear(const CursorMoved& e) { say(Priority::text, cursor_words(e.cursor)); }

}  // namespace

void start_speech(std::optional<bool> wanted) {
    last_message.clear();
    if (seams.speech) return;
    if (!wanted) {
        desktop_query =
            std::make_unique<speech::ScreenReaderQuery>(speech::SCREEN_READER_TIMEOUT, wake_loop);
    } else if (*wanted) {
        turn_on();
    }
}

void speech_pass() {
    if (desktop_query) {
        if (const auto answer = desktop_query->answer()) {
            desktop_query.reset();
            if (answer->enabled && !seams.speech) turn_on();
        }
    }
    if (auto* line = dynamic_cast<ChannelSpeaker*>(seams.speech)) {
        if (const auto failure = line->channel.take_failure()) {
            std::cerr << "brackwell: no speech: " << *failure << std::endl;
        }
    }
}

void stop_speech() {
    desktop_query.reset();
    if (seams.speech == own_speaker.get()) seams.speech = nullptr;
    own_speaker.reset();
}

void announce(const Happening& what) {
    if (!seams.speech) return;
    std::visit([](const auto& e) { hear(e); }, what);
}

bool speech_key(const SDL_KeyboardEvent& key) {
    if (key.keysym.sym != SDLK_r && key.keysym.sym != SDLK_p) return false;
    if (key.repeat || !seams.speech) return true;
    if (key.keysym.sym == SDLK_r) {
        if (!last_message.empty()) seams.speech->say(Priority::answer, last_message);
    } else if (app.SCREEN_MODE == GAME_MODE) {
        // Read on request, it is not what R repeats: that stays the game's last news.
        seams.speech->say(Priority::answer, speech::position_words(BOARD));
    }
    return true;
}

}  // namespace brackwell
