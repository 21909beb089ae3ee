// The random walk of walk.h over a handful of seeds, a few hundred passes in all, each chosen for
// what it reaches: a seed that no longer reaches it fails, so a change that narrows the walk
// shows. A failing seed names itself; any seed replays through the soak program
// (BRACKWELL_WALK_SEED), and these through their names (--gtest_filter='Seeds/WalkTest.*/Seed3').
#include "walk.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace brackwell::test {
namespace {

// Something a walk reaches: a count of its outcome that must not be 0.
struct Reach {
    const char* what;
    int WalkOutcome::*count;
};

const Reach PLAYER_MOVE{"a move by presses", &WalkOutcome::player_moves};
const Reach OPPONENT_MOVE{"a move of the opponent", &WalkOutcome::opponent_moves};
const Reach FINISHED_GAME{"a finished game on the screen", &WalkOutcome::finished_games};
const Reach ARCHIVED{"an archived game", &WalkOutcome::archived};
const Reach BLOCKED_ARCHIVE{"a game kept on the screen by a blocked archive",
                            &WalkOutcome::unsaved};
const Reach PRINTED{"a game printed on the way out, the archive blocked", &WalkOutcome::printed};
const Reach KEY_PRESS{"a checked press of Space or Enter", &WalkOutcome::checked_key_presses};
const Reach ARROW{"a checked arrow key on the board", &WalkOutcome::checked_arrows};
const Reach BUTTON{"a button's action", &WalkOutcome::fired};

struct WalkCase {
    std::uint32_t seed;
    const char* way_out;
    std::vector<Reach> reaches;
};

class WalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, EveryPassShowsItsStateTakesPressesWhereTheyLandAndKeepsFinishedGames) {
    const WalkCase& c = GetParam();
    const WalkOutcome outcome = walk(c.seed);
    if (outcome.failed) return;  // the walk has said why
    EXPECT_EQ(outcome.way_out, c.way_out);
    for (const Reach& reach : c.reaches) {
        EXPECT_GT(outcome.*reach.count, 0) << "the walk no longer reaches " << reach.what;
    }
}

void PrintTo(const WalkCase& c, std::ostream* out) { *out << "seed " << c.seed; }

INSTANTIATE_TEST_SUITE_P(
    Seeds, WalkTest,
    ::testing::Values(
        WalkCase{
            19, "SIGINT", {PLAYER_MOVE, OPPONENT_MOVE, FINISHED_GAME, ARCHIVED, KEY_PRESS, BUTTON}},
        WalkCase{60, "SIGINT", {OPPONENT_MOVE, FINISHED_GAME, ARCHIVED, KEY_PRESS}},
        WalkCase{12, "Escape", {FINISHED_GAME, BLOCKED_ARCHIVE, PRINTED, KEY_PRESS}},
        WalkCase{33, "SIGHUP", {FINISHED_GAME, BLOCKED_ARCHIVE, PRINTED}},
        WalkCase{14, "SIGTERM", {PLAYER_MOVE, FINISHED_GAME, ARCHIVED, KEY_PRESS, ARROW}},
        WalkCase{2, "a quit request", {PLAYER_MOVE, KEY_PRESS, ARROW}},
        WalkCase{9, "a quit request", {PLAYER_MOVE, ARROW}},
        // The game ends in the program's last pass, and is archived on the way out.
        WalkCase{3, "Escape", {ARCHIVED}}),
    [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

}  // namespace
}  // namespace brackwell::test
