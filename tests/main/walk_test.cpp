// The random walk of walk.h over a handful of seeds, a few hundred passes in all. A failing
// seed names itself; any seed replays through the soak program (BRACKWELL_WALK_SEED), and these
// through their names (--gtest_filter='Seeds/WalkTest.*/Seed3').
#include "walk.h"

#include <gtest/gtest.h>

namespace brackwell::test {
namespace {

class WalkTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(WalkTest, EveryPassShowsItsStateTakesPressesWhereTheyLandAndKeepsFinishedGames) {
    walk(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, WalkTest, ::testing::Range<std::uint32_t>(1, 9),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace brackwell::test
