// The places where the game meets the outside world and a test can stand in for it: the
// pointer (in window pixels; the shell maps it into the picture, see view.h), what the window
// system knows of it beyond SDL's events, the frame clock, the random source, the sound player,
// the wall clock and the speech.
//
// `seams` holds the ones in use. Start-up fills every member left empty with the real one
// (SdlMouse, SdlFrameClock, a Random seeded from std::random_device, MixerSoundPlayer over the
// five loaded sounds, local_time_now, SdlWindowPointer) and empties those again when the shell
// goes away; the speech is set by start_speech (announce.h) only when speech is on, else left
// empty. A test sets the members it wants before start-up (or at any time after it):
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
//
// Standard output and error are std::cout and std::cerr; tests capture them.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/mouse.h"
#include "components/shared.h"
#include "speech/channel.h"

namespace brackwell {

// Paces the passes of the frame loop: once at the end of every pass, wait_frame, or wait_event
// when the next pass could change nothing unless an event comes.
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
};

// The real clock: SDL's performance counter measures, SDL_Delay waits, SDL's event wait sleeps.
class SdlFrameClock final : public FrameClock {
  public:
    explicit SdlFrameClock(int per_second = 60);
    void wait_frame() override;
    void wait_event(int timeout_ms) override;

  private:
    Uint64 period_;  // in performance-counter ticks
    Uint64 last_;    // when the last pass was due (or ended, if it ended late)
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
    int waits = 0;
    int sleeps = 0;
    int last_timeout = 0;  // of the last wait_event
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

// The real one, for the game's window.
class SdlWindowPointer final : public WindowPointer {
  public:
    explicit SdlWindowPointer(SDL_Window* window) : window_(window) {}
    bool held_for_sdl() const override;
    bool held() const override;
    Point position() const override;

  private:
    SDL_Window* window_;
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

// The sound device's format: what the chunks were decoded for.
struct SoundFormat {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    friend bool operator==(const SoundFormat&, const SoundFormat&) = default;
};

// The real player: Mix_PlayChannel on the first free channel, over chunks the caller keeps,
// decoded for `format`. It owns the device, open when it is made: the device is closed once
// nothing has played for `linger_ms`, and opened again, in the same format, by the next sound.
// An open stream keeps the desktop's sound server (and its sound card) awake, and SDL's audio
// thread writes silence into it many times a second; a paused one does too.
class MixerSoundPlayer final : public SoundPlayer {
  public:
    static constexpr int LINGER_MS = 6000;  // the opponent's reply, 1 to 5 s on, finds it open
    MixerSoundPlayer(std::array<Mix_Chunk*, MOVE_SOUND_COUNT> chunks, SoundFormat format,
                     int linger_ms = LINGER_MS);
    // A device that cannot be opened again costs the sound, with one line on standard error.
    void play(MoveSound sound) override;
    int close_when_silent() override;
    bool device_open() const { return open_; }

  private:
    bool reopen();

    std::array<Mix_Chunk*, MOVE_SOUND_COUNT> chunks_;
    SoundFormat format_;
    Uint64 linger_ms_;
    bool open_ = true;
    Uint64 silent_from_;  // SDL_GetTicks64() when the last sound started ends
};

// The player of a machine without a sound device: it plays nothing.
class SilentSoundPlayer final : public SoundPlayer {
  public:
    void play(MoveSound) override {}
};

// A player for tests: it records every sound started, in order, and plays nothing.
class RecordingSoundPlayer final : public SoundPlayer {
  public:
    void play(MoveSound sound) override { played.push_back(sound); }
    std::vector<MoveSound> played;
};

// Speaks words through the desktop's speech server. One call hands the words over and returns
// at once.
class Speaker {
  public:
    virtual ~Speaker() = default;
    virtual void say(speech::Priority priority, std::string_view words) = 0;
};

// The real speaker: a line to the speech server (speech/channel.h).
class ChannelSpeaker final : public Speaker {
  public:
    explicit ChannelSpeaker(speech::ChannelOptions options = {}) : channel(std::move(options)) {}
    void say(speech::Priority priority, std::string_view words) override {
        channel.say(priority, std::string(words));
    }
    speech::Channel channel;
};

// A speaker for tests: it records every message, in order, and speaks nothing.
class RecordingSpeaker final : public Speaker {
  public:
    void say(speech::Priority priority, std::string_view words) override {
        said.emplace_back(priority, std::string(words));
    }
    std::vector<std::pair<speech::Priority, std::string>> said;
};

// The local date and time of day, read when a game is archived.
using LocalTime = std::function<std::tm()>;
// The real wall clock: the local time now, to the second.
std::tm local_time_now();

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
