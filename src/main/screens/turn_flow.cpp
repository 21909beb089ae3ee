#include "main/screens/turn_flow.h"

#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/happenings.h"
#include "main/input/move_line.h"
#include "main/input/press.h"
#include "main/middle.h"

namespace brackwell {

namespace {

// Whether the game has ended; an ended game takes no press but on "back to menu" (controls.h),
// and its result is spoken in the frame that finds it.
void find_result() {
    const bool was_over = app.game_over;
    const GameResult& result = board_result();
    app.game_over = result.over;
    if (app.game_over && !was_over) happened(ResultFound{i18n::tr(result.text.c_str())});
}

}  // namespace

void turn_flow() {
    // The result comes first, so that neither a due move nor a press plays on in an ended game.
    find_result();
    // An ended game has no side to move for: its move line closes.
    if (app.game_over && app.move_line.open) apply_and_tell(CloseMoveLine{});
    apply_and_tell(OpponentDue{});
    // An ended game's board takes no press: its press is the game buttons' (controls.h).
    if (app.game_over) return;
    if (const auto press = take_board_press()) apply_and_tell(SquarePressed{press->square});
    // The move line's entry comes after the press, as a press's second square would.
    if (take_move_entered()) apply_and_tell(MoveEntered{});
}

}  // namespace brackwell
