#include "main/voice/announce.h"

#include <iostream>
#include <memory>
#include <string>

#include "components/shared.h"
#include "main/app_state.h"
#include "main/platform/seams.h"
#include "main/platform/shell.h"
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
std::string cursor_words() {
    if (!app.cursor) return {};
    return speech::cursor_words(BOARD, *app.cursor, app.sel_square, app.piece_moves);
}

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

void announce_focus() {
    if (!seams.speech || !app.key_focus) return;
    switch (*app.key_focus) {
        case KeyFocus::board:
            return say(Priority::text, cursor_words());
        case KeyFocus::takeback:
            return say(Priority::text, "takeback");
        case KeyFocus::back_to_menu:
            return say(Priority::text, "back to menu");
        case KeyFocus::play_white:
            return say(Priority::text, "play game as white");
        case KeyFocus::play_black:
            return say(Priority::text, "play game as black");
    }
}

void announce_cursor() {
    if (seams.speech) say(Priority::text, cursor_words());
}

void announce_selection() {
    if (!seams.speech) return;
    if (!app.sel_square) return say(Priority::text, speech::nothing_selected());
    say(Priority::text, speech::selection_words(BOARD, *app.sel_square, app.piece_moves));
}

void announce_move(const chess::Position& before, const chess::Move& move) {
    if (seams.speech) say(Priority::message, speech::move_words(before, move));
}

void announce_thinking() {
    if (seams.speech && !BOARD.is_game_over()) say(Priority::text, speech::thinking());
}

void announce_result(std::string_view result) { say(Priority::message, result); }

void announce_game_start() {
    if (!seams.speech || !app.PLAYER) return;
    say(Priority::message, speech::game_start_words(*app.PLAYER));
    if (app.gen_next_move_flag) say(Priority::text, speech::thinking());
}

void announce_menu() { say(Priority::message, speech::menu()); }

void announce_takeback(const chess::Position& before) {
    if (seams.speech) say(Priority::message, speech::takeback_words(before));
}

void announce_takeback_refused() {
    if (!seams.speech || !app.PLAYER) return;
    say(Priority::answer, speech::takeback_refused_words(*app.PLAYER, BOARD));
}

void announce_saved(std::string_view path) {
    if (seams.speech) say(Priority::message, speech::saved_words(path));
}

void announce_not_saved() { say(Priority::message, app.save_failure); }

void announce_orientation() {
    if (seams.speech) say(Priority::answer, speech::orientation_words(app.FLIP_BOARD));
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
