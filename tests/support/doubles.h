// The tests' stand-ins for the places where the game meets the outside world
// (main/platform/seams.h): each says what it is told or records what it was asked, and none
// touches SDL's devices. A test puts the ones it wants in place before start-up, which then
// makes the real ones only for the members left empty:
//
//     FixedMouse mouse{{125, 425}};
//     CountingFrameClock clock;
//     Random random{7};
//     RecordingSoundPlayer sounds;
//     RecordingSpeaker speech;
//     seams.MOUSE = &mouse; seams.clock = &clock; seams.random = &random; seams.sounds = &sounds;
//     seams.speech = &speech;
//     seams.local_time = [] { std::tm t{}; t.tm_year = 124; t.tm_mday = 1; return t; };
//     FixedWindowPointer window_pointer;  // SDL and the window system agree: nothing held
//     seams.window_pointer = &window_pointer;
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/mouse.h"
#include "main/platform/seams.h"

namespace brackwell {

// A pointer that stays where it is put, in the pixels of the mouse it stands in for.
class FixedMouse final : public Mouse {
  public:
    explicit FixedMouse(Point p = {}) : point(p) {}
    Point position() const override { return point; }
    Point point;
};

// A clock for tests: it counts the passes, and among them those after which the loop would
// have slept, and never sleeps.
class CountingFrameClock final : public FrameClock {
  public:
    void wait_frame() override { ++waits; }
    void wait_event(int timeout_ms) override {
        ++sleeps;
        last_timeout = timeout_ms;
        wait_frame();
    }
    // As a sleep of the real clock in which pause_frames_pass of the frames asked for went by
    // (all of them, when there are fewer), and during which `during_pause_sleep` happened.
    int sleep_frames(int frames, int timeout_ms) override {
        ++pause_sleeps;
        last_timeout = timeout_ms;
        if (during_pause_sleep) during_pause_sleep();
        wait_frame();
        return std::min(frames, pause_frames_pass);
    }
    void go_on() override {
        ++went_on;
        wait_frame();
    }
    int waits = 0;  // every pass's end, slept or not
    int sleeps = 0;
    int last_timeout = 0;  // of the last wait_event or sleep_frames
    int pause_sleeps = 0;
    int went_on = 0;  // passes followed at once
    // 0: the pause is paced pass by pass, as by a clock that cannot sleep.
    int pause_frames_pass = 0;
    std::function<void()> during_pause_sleep;
};

// A pointer for tests: it says what it is told.
class FixedWindowPointer final : public WindowPointer {
  public:
    bool held_for_sdl() const override { return sdl_holds; }
    bool held() const override { return holds; }
    Point position() const override { return point; }
    bool sdl_holds = false;
    bool holds = false;
    Point point;
};

// A player for tests: it records every sound started, in order, and plays nothing.
class RecordingSoundPlayer final : public SoundPlayer {
  public:
    void play(MoveSound sound) override { played.push_back(sound); }
    std::vector<MoveSound> played;
};

// A speaker for tests: it records every message, in order, and every silence, and speaks
// nothing.
class RecordingSpeaker final : public Speaker {
  public:
    void say(speech::Priority priority, std::string_view words) override {
        said.emplace_back(priority, std::string(words));
    }
    void silence() override { silences.push_back(said.size()); }
    std::vector<std::pair<speech::Priority, std::string>> said;
    std::vector<std::size_t> silences;  // for each silence, how many messages came before it
};

}  // namespace brackwell
