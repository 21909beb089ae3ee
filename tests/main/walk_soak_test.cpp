// The random walk of walk.h over many seeds (label "soak"). BRACKWELL_WALK_SEED=<n> walks that
// one seed only, to replay a failure; BRACKWELL_WALK_SEEDS=<count> sets how many seeds are
// walked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "walk.h"

namespace brackwell::test {
namespace {

constexpr std::uint32_t SEEDS = 200;

TEST(WalkSoakTest, ManySeedsWalkThroughTheProgram) {
    std::uint32_t first = 1, count = SEEDS;
    if (const auto seed = seed_from_environment()) {
        first = *seed;
        count = 1;
    } else if (const char* text = std::getenv("BRACKWELL_WALK_SEEDS"); text && *text) {
        count = std::uint32_t(std::stoul(text));
    }
    WalkTally tally;
    for (std::uint32_t seed = first; seed < first + count; ++seed) {
        tally.add(walk(seed));
        if (tally.failed >= 3) break;  // each failure prints its seed; three are enough to read
    }
    const WalkOutcome& s = tally.sum;
    std::cout << tally.walks << " walks, " << s.passes << " passes, " << s.checked_presses
              << " checked presses, " << s.checked_key_presses << " checked key presses, "
              << s.checked_arrows << " checked arrows, " << s.fired << " button actions, "
              << s.player_moves << " moves by presses, " << s.opponent_moves << " by the opponent, "
              << s.finished_games << " finished games shown, " << s.archived << " archived, "
              << s.unsaved << " kept by a blocked archive, " << s.printed
              << " printed on the way out\n";
    for (const auto& [way, n] : tally.ways_out)
        std::cout << "  " << n << " ended by " << way << '\n';
}

}  // namespace
}  // namespace brackwell::test
