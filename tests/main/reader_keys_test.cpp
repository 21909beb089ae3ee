// The screen reader's keys: its modifiers (Insert, the keypad's Insert, Caps Lock) followed from
// their own presses and releases, and every key pressed while one is held left to it; Caps
// Lock's lock state alone makes no key the screen reader's.
#include "main/input/reader_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace brackwell {
namespace {

// Each case is a script of key events fed in order through one running ReaderModifiers value. A
// step is first judged against what was held before it, then folded into that state for the next
// step, so the expected answers only make sense in sequence.
struct Step {
    Uint32 type;  // SDL_KEYDOWN or SDL_KEYUP
    SDL_Scancode key;
    Uint16 modifiers;
    bool readers;  // the screen reader's key
};

// The braces zero every field not set here, such as repeat, so a step looks like a first press and
// not an auto-repeat.
SDL_KeyboardEvent event(const Step& step) {
    SDL_KeyboardEvent key{};
    key.type = step.type;
    key.state = step.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    key.keysym.scancode = step.key;
    key.keysym.sym = SDL_GetKeyFromScancode(step.key);
    key.keysym.mod = step.modifiers;
    return key;
}

TEST(ReaderKeysTest, KeysWhileTheScreenReadersModifierIsHeldAreItsOwn) {
    constexpr Uint32 down = SDL_KEYDOWN, up = SDL_KEYUP;
    // The modifiers column is the lock state SDL reports, not what is held. Space with KMOD_CAPS
    // is expected true while Caps Lock is down and false once it is up, though the mask is the
    // same.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"Insert+H, then H alone",
         {{down, SDL_SCANCODE_INSERT, KMOD_NONE, true},
          {down, SDL_SCANCODE_H, KMOD_NONE, true},
          {up, SDL_SCANCODE_H, KMOD_NONE, true},
          {up, SDL_SCANCODE_INSERT, KMOD_NONE, true},
          {down, SDL_SCANCODE_H, KMOD_NONE, false}}},
        {"Caps Lock held for Space, then Space with the lock on",
         {{down, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, true},
          {down, SDL_SCANCODE_SPACE, KMOD_CAPS, true},
          {up, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, true},
          {down, SDL_SCANCODE_SPACE, KMOD_CAPS, false},
          {down, SDL_SCANCODE_T, KMOD_CAPS | KMOD_SHIFT, false}}},
        {"the keypad's Insert with Num Lock off, its 0 with Num Lock on",
         {{down, SDL_SCANCODE_KP_0, KMOD_NONE, true},
          {down, SDL_SCANCODE_TAB, KMOD_NONE, true},
          {up, SDL_SCANCODE_KP_0, KMOD_NONE, true},
          {down, SDL_SCANCODE_KP_0, KMOD_NUM, false},
          {down, SDL_SCANCODE_TAB, KMOD_NUM, false}}},
        {"both held, one let go",
         {{down, SDL_SCANCODE_INSERT, KMOD_NONE, true},
          {down, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, true},
          {up, SDL_SCANCODE_INSERT, KMOD_NONE, true},
          {down, SDL_SCANCODE_F11, KMOD_NONE, true},
          {up, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, true},
          {down, SDL_SCANCODE_F11, KMOD_CAPS, false}}},
    };
    for (const auto& c : cases) {
        ReaderModifiers held;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const SDL_KeyboardEvent key = event(c.steps[i]);
            // Asked before the state is updated: Insert's own release is expected to be the
            // reader's, and at that point Insert still counts as held.
            EXPECT_EQ(is_screen_reader_key(held, key), c.steps[i].readers)
                << c.name << ", step " << i;
            held = follow_reader_modifiers(held, key);
        }
        // A new case must therefore release each modifier it presses.
        EXPECT_EQ(held, ReaderModifiers{}) << c.name << ": nothing is held at the end";
    }
}

}  // namespace
}  // namespace brackwell
