// A fixture that starts the real game shell under SDL's offscreen video and dummy audio
// drivers, with a pointer, frame clock, random source, sound player and wall clock of the
// test's own, and helpers to push events, run passes and read the window's pixels.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chess/notation.h"
#include "components/render.h"
#include "components/shared.h"
#include "gfx/gfx.h"
#include "main/app_state.h"
#include "main/loop.h"
#include "main/platform/layout.h"
#include "main/platform/seams.h"
#include "main/platform/shell.h"
#include "main/startup.h"
#include "support/chess.h"
#include "support/doubles.h"
#include "support/output.h"
#include "support/pixels.h"

namespace brackwell::test {

// A fresh, empty directory, removed with its contents when this goes away.
class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brackwell-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A fresh, empty directory that is the working directory while it lives.
class TemporaryWorkingDirectory : public TemporaryDirectory {
  public:
    TemporaryWorkingDirectory() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path());
    }
    ~TemporaryWorkingDirectory() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

// The names of the entries of a directory, sorted.
inline std::vector<std::string> entries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(directory)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A local time for the archive's clock.
inline std::tm local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// `base` under a translucent `tint`, as the straight-alpha blend composes it.
inline gfx::Rgba tinted(gfx::Rgba base, gfx::Rgba tint) {
    const auto mix = [&](int t, int b) {
        return std::uint8_t((t * tint.a + b * (255 - tint.a)) / 255);
    };
    return {mix(tint.r, base.r), mix(tint.g, base.g), mix(tint.b, base.b), 255};
}

// Two colours that differ by at most 2 in every channel (the blend's rounding).
inline ::testing::AssertionResult colour_near(const char* a_text, const char* b_text, gfx::Rgba a,
                                              gfx::Rgba b) {
    const auto near = [](int x, int y) { return std::abs(x - y) <= 2; };
    if (near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << a_text << " is (" << int(a.r) << ", " << int(a.g) << ", " << int(a.b) << ", "
           << int(a.a) << "), " << b_text << " is (" << int(b.r) << ", " << int(b.g) << ", "
           << int(b.b) << ", " << int(b.a) << ")";
}
#define EXPECT_COLOUR_NEAR(a, b) EXPECT_PRED_FORMAT2(::brackwell::test::colour_near, a, b)

// Plays SAN moves on BOARD.
inline void play_san(const std::vector<std::string>& moves) {
    for (const auto& san : moves) BOARD.push(chess::parse_san(BOARD, san));
}

// Events as the platform would send them, waiting for the next pass to take them.
inline void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
inline void push_button(Uint32 type, Point at, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = at.x;
    e.button.y = at.y;
    push(e);
}
inline void push_key(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = modifiers;
    push(e);
}

// A frame clock that runs a script after every pass, with the number of the pass (from 1): a
// test drives the whole program (run_program) from it. asleep() tells whether the loop would
// have slept until the next event after this pass.
class ScriptedClock final : public FrameClock {
  public:
    explicit ScriptedClock(std::function<void(int)> step) : step_(std::move(step)) {}
    void wait_frame() override {
        asleep_ = false;
        step_(++passes_);
    }
    void wait_event(int) override {
        asleep_ = true;
        step_(++passes_);
    }
    bool asleep() const { return asleep_; }

  private:
    std::function<void(int)> step_;
    int passes_ = 0;
    bool asleep_ = false;
};

// The state and seams of the application set to their start values, without a window.
class StateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_app_state();
        seams = Seams{&mouse, &clock, &random, &sounds, [this] { return now; }, &window_pointer};
    }
    void TearDown() override {
        seams = Seams{};
        reset_app_state();
    }

    FixedMouse mouse;
    CountingFrameClock clock;
    Random random{20240517};
    RecordingSoundPlayer sounds;
    FixedWindowPointer window_pointer;
    std::tm now = local_time(2024, 5, 17, 21, 5, 3);
};

// The whole shell started, on the menu, with the test's seams.
class ShellTest : public StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // A software window surface: an accelerated one loads a GL driver that leaks.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        program = start_up();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own start-up events
    }
    void TearDown() override {
        program.reset();
        StateTest::TearDown();
    }

    // The pointer moves to `at` and the left button goes down there (and stays down).
    void hold(Point at) {
        mouse.point = at;
        push_button(SDL_MOUSEBUTTONDOWN, at);
    }
    void release() { push_button(SDL_MOUSEBUTTONUP, mouse.point); }
    // A press and its release at `at`, both before the next pass.
    void press(Point at) {
        hold(at);
        release();
    }
    // The centre of a square in the window, in the current orientation.
    static Point centre(chess::Square square) { return square_centre(square, app.FLIP_BOARD); }
    // A press on a square, then one pass to handle it.
    void click(chess::Square square) {
        press(centre(square));
        run_pass();
    }
    static void passes(int n) {
        for (int i = 0; i < n; ++i) run_pass();
    }
    // A game button pressed down, one pass with it held, then released.
    void click_button(Point at) {
        hold(at);
        run_pass();
        release();
    }
    static gfx::Rgba pixel(int x, int y) { return gfx::get_pixel(*shell().canvas, x, y); }

    std::unique_ptr<Shell> program;
};

inline constexpr Point WHITE_BUTTON_AT = centre_of(WHITE_BUTTON_RECT);
inline constexpr Point BLACK_BUTTON_AT = centre_of(BLACK_BUTTON_RECT);
inline constexpr Point TAKEBACK_AT = centre_of(TAKEBACK_BUTTON_RECT);
inline constexpr Point MENU_AT = centre_of(MENU_BUTTON_RECT);
inline constexpr Point OFF_BOARD{700, 300};

}  // namespace brackwell::test
