#include "main/voice/presence.h"

#include <SDL.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "a11y/presence.h"
#include "main/app_state.h"
#include "main/platform/shell.h"
#include "main/voice/announce.h"
#include "speech/words.h"
#include "version.h"

namespace brackwell {

namespace {

using a11y::Role;

// What the presence was last told the focused object is.
struct Shown {
    Role role = Role::push_button;
    std::string name;
    std::string text;
    // Where the keys are: the screen, the focused button or the cursor's square, the move line.
    std::string place;
};

// The presence, from the screen reader's coming to its going, with what it was last told; a
// worker thread of its own lives inside it.
struct Held {
    std::unique_ptr<a11y::Presence> presence;
    std::optional<Shown> shown;
    std::optional<bool> focused;
    std::optional<a11y::Extents> extents;
    bool reader_runs = false;
    bool spent = false;  // ended by itself: not started again while the same reader runs
};
Held held;

// The focused object as the state stands: the move line while it is open (an entry with its
// text), else a push button named as the voice names the keys' place: the focused button, the
// board's cursor ("e2, white pawn"), or with nothing focused, what the voice says to a press.
Shown wanted() {
    const auto number = [](const auto& value) {
        return value ? std::to_string(static_cast<int>(*value)) : std::string("-");
    };
    std::string place = std::to_string(static_cast<int>(app.SCREEN_MODE)) + ":" +
                        number(app.key_focus) + ":" + number(app.cursor);
    if (app.move_line.open) {
        return {Role::entry, speech::move_line_opened(), app.move_line.text, "line"};
    }
    std::string name = place_words();
    if (name.empty()) {
        name = app.SCREEN_MODE == MENU_MODE ? speech::menu_how_to() : speech::no_cursor();
    }
    return {Role::push_button, std::move(name), {}, std::move(place)};
}

a11y::Extents window_extents() {
    a11y::Extents out;
    if (!has_shell() || !shell().window) return out;
    SDL_GetWindowPosition(shell().window.get(), &out.x, &out.y);
    SDL_GetWindowSize(shell().window.get(), &out.width, &out.height);
    return out;
}

bool same(const a11y::Extents& a, const a11y::Extents& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void start() {
    held.presence = std::make_unique<a11y::Presence>(
        a11y::PresenceOptions{.toolkit_version = std::string(PROJECT_VERSION)});
    held.shown.reset();
    held.focused.reset();
    held.extents.reset();
}

// Tells the presence what changed since it was last told.
void follow() {
    a11y::Presence& presence = *held.presence;
    const a11y::Extents extents = window_extents();
    if (!held.extents || !same(*held.extents, extents)) {
        presence.window_extents(extents);
        held.extents = extents;
    }
    // A new place is a new object, which the screen reader reads whole (its description, the
    // last news, too); the same place renamed ("e4" as a piece arrives) keeps its object, so
    // that the news told on it is not read twice.
    Shown now = wanted();
    if (!held.shown || held.shown->place != now.place || held.shown->role != now.role) {
        presence.focus(now.role, now.name, now.text);
    } else {
        if (held.shown->name != now.name) presence.rename(now.name);
        if (held.shown->text != now.text) presence.text(now.text);
    }
    held.shown = std::move(now);
    const bool focused = !app.window_away;
    if (held.focused != focused) {
        presence.window_focus(focused);
        held.focused = focused;
    }
}

}  // namespace

void presence_pass(bool reader_runs) {
    if (!reader_runs) held.spent = false;
    held.reader_runs = reader_runs;
    if (!reader_runs || held.spent) {
        held.presence.reset();
        return;
    }
    if (!held.presence) start();
    follow_presence();
}

void follow_presence() {
    if (!held.presence) return;
    const a11y::PresenceStatus status = held.presence->status();
    if (status.state == a11y::PresenceStatus::gone) {
        std::cerr << "brackwell: accessibility bus: " << status.reason << std::endl;
        held.presence.reset();
        held.spent = true;
        return;
    }
    follow();
}

bool presence_reads() {
    return held.reader_runs && held.presence &&
           held.presence->status().state == a11y::PresenceStatus::present;
}

// The focused object is brought up to date first: news told on an object that then loses the
// focus could be cut short by the screen reader's words for the next one.
void presence_news(std::string_view words) {
    if (!held.presence) return;
    follow();
    held.presence->announce(std::string(words));
}

void end_presence() { held = Held{}; }

}  // namespace brackwell
