// A seeded random walk through the whole program (run_program) under SDL's offscreen driver:
// presses and releases (some never released), pointer motion inside the picture, in the margins
// and outside the window, B, F11, window resizes to random sizes, minimise and restore, focus
// lost and gained, legal moves played by presses on squares, and at the end a random way out.
// After every pass it checks:
// 1. the window shows exactly the picture drawn afresh from the state: the canvas equals a
//    full redraw from cleared layers, and the window equals the canvas scaled into
//    picture_rect with the margins in the background colour;
// 2. a press at a window pixel acts on what that pixel shows: a square of the board, or a
//    button, which fires once (and no button fires in a pass without a new press); Space or
//    Enter acts so where the lights are while the keys have them, and not at all while the
//    pointer has them; an arrow key moves the lit square one square along the screen;
// 3. every finished game is archived by "back to menu", and one left on the screen by the way
//    out; a running game and the menu never are.
// A broken invariant is a test failure that names the seed and the pass, with the last steps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace brackwell::test {

// What one walk did.
struct WalkOutcome {
    int passes = 0;
    int checked_presses = 0;
    int checked_key_presses = 0;  // Space or Enter, checked as pointer presses are
    int checked_arrows = 0;       // arrow keys on the board, checked where they light
    int fired = 0;                // button actions
    int player_moves = 0;         // plies played by presses
    int opponent_moves = 0;       // plies played by the opponent
    int finished_games = 0;       // ended games the screen showed
    int archived = 0;             // files in games/ at the end
    int unsaved = 0;              // ended games kept on the screen because the archive was blocked
    int printed = 0;              // ended games printed on the way out, the archive blocked
    std::string way_out;
    bool failed = false;
};

// Runs the whole program in a fresh working directory (assets/ linked from the working
// directory, the build tree), driven by the walk of `seed`.
WalkOutcome walk(std::uint32_t seed);

// The seed that BRACKWELL_WALK_SEED names, if it is set.
std::optional<std::uint32_t> seed_from_environment();

// The totals of many walks, as the soak run prints them.
struct WalkTally {
    int walks = 0;
    int failed = 0;
    WalkOutcome sum;
    std::map<std::string, int> ways_out;
    void add(const WalkOutcome& outcome);
};

}  // namespace brackwell::test
