// The places where the game meets the outside world and a test can stand in for it: the
// pointer (in window pixels; the shell maps it into the picture, see view.h), what the window
// system knows of it beyond SDL's events, the frame clock, the random source, the sound player,
// the wall clock and the speech. This header holds only what the shell asks of each; the real
// ones live beside what they wrap (sdl_frame_clock.h, sdl_window_pointer.h, sound_players.h,
// channel_speaker.h, SdlMouse in components/mouse.h, local_time_now in archive.h).
//
// `seams` holds the ones in use. Start-up fills every member left empty with the real one
// (SdlMouse, SdlFrameClock, a Random seeded from std::random_device, MixerSoundPlayer over the
// five loaded sounds, local_time_now, SdlWindowPointer) and empties those again when the shell
// goes away; the speech is set by start_speech (announce.h) only when speech is on, else left
// empty. A test sets the members it wants before start-up (or at any time after it) to stand-ins
// of its own, which tests/support/doubles.h provides.
//
// Standard output and error are std::cout and std::cerr; tests capture them.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "components/mouse.h"
#include "components/shared.h"
#include "speech/priority.h"

namespace brackwell {

// Paces the passes of the frame loop: once at the end of every pass, wait_frame, wait_event
// when the next pass could change nothing unless an event comes, sleep_frames when only the
// opponent's pause runs, or go_on when the next pass must show a change at once.
class FrameClock {
  public:
    virtual ~FrameClock() = default;
    // Waits as long as needed so that no more passes than the clock's rate pass per second.
    virtual void wait_frame() = 0;
    // Sleeps until an event waits in SDL's queue or `timeout_ms` has passed (no limit when
    // negative), then paces as wait_frame does. A clock of a test, which has no events to wait
    // for, only paces.
    virtual void wait_event(int timeout_ms) {
        (void)timeout_ms;
        wait_frame();
    }
    // Sleeps through up to `frames` passes that would change nothing but the frame count (the
    // opponent's pause): until the pass after them is due, an event waits in SDL's queue or
    // `timeout_ms` has passed (no limit when negative); then paces as wait_frame does. Returns
    // how many of those passes' times went by (0 to `frames`), for the loop to count them as
    // made: the next pass is the one that a pass-by-pass pace would have made then. A clock of
    // a test, which has no events to wait for, paces one pass and returns 0.
    virtual int sleep_frames(int frames, int timeout_ms) {
        (void)frames;
        (void)timeout_ms;
        wait_frame();
        return 0;
    }
    // Lets the next pass follow at once, unpaced: it shows what a button's action changed after
    // the drawing. A clock of a test paces as wait_frame does.
    virtual void go_on() { wait_frame(); }
};

// The pointer as the window system knows it now. SDL's idea of the left button and of the
// pointer's place is only as new as its last event; after the window was away, the two may
// disagree.
class WindowPointer {
  public:
    virtual ~WindowPointer() = default;
    // Whether SDL takes the left button for held.
    virtual bool held_for_sdl() const = 0;
    // Whether the window system has the left button down now.
    virtual bool held() const = 0;
    // Where the window system has the pointer now, in window pixels.
    virtual Point position() const = 0;
};

// The five move sounds, in the order in which start-up loads them. `self` is the plain move of
// White and `opponent` that of Black, whoever plays them.
enum class MoveSound { check, opponent, self, capture, castle };
inline constexpr int MOVE_SOUND_COUNT = 5;

// The sound's name as the game calls it: "check_sound", "move_opponent_sound", ...
std::string_view sound_name(MoveSound sound);

// Starts sounds. One call starts one sound from its beginning and returns at once.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    virtual void play(MoveSound sound) = 0;
    // Called once a pass: lets the sound device go once nothing has played for a while; the
    // milliseconds until it wants to be asked again, or -1 when it waits for no time.
    virtual int close_when_silent() { return -1; }
};

// Speaks words through the desktop's speech server. One call hands the words over and returns
// at once.
class Speaker {
  public:
    virtual ~Speaker() = default;
    virtual void say(speech::Priority priority, std::string_view words) = 0;
    // Stops the words being spoken and drops every one not yet spoken; what is said after it
    // is spoken as usual.
    virtual void silence() {}
    // The same as the window goes away, but the words among `news` (the opponent's move, the
    // result) not yet spoken to their end are said again, at speech::Priority::away.
    virtual void step_aside(std::vector<std::string> news) {
        static_cast<void>(news);
        silence();
    }
    // The window is back: the away news not yet spoken to its end is said again, as a message.
    virtual void come_back() {}
};

// The local date and time of day, read when a game is archived.
using LocalTime = std::function<std::tm()>;

// The seams in use; see the top of this file.
struct Seams {
    Mouse* MOUSE = nullptr;
    FrameClock* clock = nullptr;
    Random* random = nullptr;
    SoundPlayer* sounds = nullptr;
    LocalTime local_time;
    WindowPointer* window_pointer = nullptr;
    Speaker* speech = nullptr;  // none: speech is off
};

extern Seams seams;

}  // namespace brackwell
