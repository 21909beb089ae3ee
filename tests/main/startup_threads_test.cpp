// Start-up's two threads: the early assets are loaded on a thread of their own while the main
// thread starts the platform. This suite is small so that it can also run under
// ThreadSanitizer (label startup), which reports the two threads using one library at once.
#include <SDL.h>
#include <gtest/gtest.h>

#include "components/media.h"
#include "main/app_state.h"
#include "main/platform/shell.h"
#include "main/startup.h"

namespace brackwell::test {
namespace {

// Each start-up races its thread against the platform's start anew.
TEST(StartupThreadsTest, StartsAndEndsTheShellAgainAndAgain) {
    for (int run = 0; run < 3; ++run) {
        // A software window surface: an accelerated one loads a GL driver.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const std::unique_ptr<Shell> program = start_up();
        EXPECT_TRUE(app.running);
        EXPECT_EQ(LAYERS.size(), 5u);
    }
}

}  // namespace
}  // namespace brackwell::test
