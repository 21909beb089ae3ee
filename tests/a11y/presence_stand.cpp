// A presence on the accessibility bus driven by lines on standard input, for trying it with a
// real screen reader and for the tree a client library lists. Each line is one call:
//   window 1|0          the window gains or loses the focus
//   focus ROLE NAME     ROLE: button, cell, entry, label
//   rename NAME
//   text TEXT
//   announce NEWS
//   key NAME KEYSYM KEYCODE   a key pressed and released, offered to the screen reader; prints
//                             "taken" or "not taken" for each
// It prints "present" once registered (or "gone: why") and ends at the end of its input.
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "a11y/presence.h"

using namespace brackwell::a11y;

int main() {
    Presence presence(PresenceOptions{.application = "brackwell", .toolkit_version = "stand"});
    while (presence.status().state == PresenceStatus::starting) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const PresenceStatus status = presence.status();
    if (status.state != PresenceStatus::present) {
        std::printf("gone: %s\n", status.reason.c_str());
        return 1;
    }
    std::printf("present %s\n", status.unique_name.c_str());
    std::fflush(stdout);
    presence.window_extents({0, 0, 800, 600});
    for (std::string line; std::getline(std::cin, line);) {
        const auto space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "window") {
            presence.window_focus(rest == "1");
        } else if (verb == "focus") {
            const auto gap = rest.find(' ');
            const std::string role = rest.substr(0, gap);
            const std::string name = gap == std::string::npos ? "" : rest.substr(gap + 1);
            const Role r = role == "button"  ? Role::push_button
                           : role == "cell"  ? Role::table_cell
                           : role == "entry" ? Role::entry
                                             : Role::label;
            presence.focus(r, name);
        } else if (verb == "rename") {
            presence.rename(rest);
        } else if (verb == "text") {
            presence.text(rest);
        } else if (verb == "announce") {
            presence.announce(rest);
        } else if (verb == "key") {
            char name[64] = "";
            unsigned keysym = 0, keycode = 0;
            if (std::sscanf(rest.c_str(), "%63s %x %u", name, &keysym, &keycode) == 3) {
                for (const bool pressed : {true, false}) {
                    std::promise<bool> answer;
                    presence.offer_key(
                        {.pressed = pressed, .keysym = keysym, .keycode = keycode, .name = name},
                        [&](bool taken) { answer.set_value(taken); });
                    std::printf("%s %s: %s\n", pressed ? "pressed" : "released", name,
                                answer.get_future().get() ? "taken" : "not taken");
                }
            }
        }
        std::printf("ok %s\n", verb.c_str());
        std::fflush(stdout);
    }
    std::printf("%s\n", presence.status().reason.c_str());
}
