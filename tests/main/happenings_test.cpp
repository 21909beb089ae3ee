// What happened, heard by the move sounds and the voice from the facts it carries: told after
// the teller has already changed the state (the move pushed, the moves taken back, the selection
// not yet written), each is still heard as it was, so no listener depends on when it runs.
#include "main/happenings.h"

#include <functional>

#include "main/middle.h"
#include "speech/priority.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using speech::Priority;
using test::PrintTo;
using Said = std::vector<std::pair<Priority, std::string>>;

// One row of the table. The happening and the state are functions, not values, so they run inside
// the test body and not while the table of cases is being built.
struct HeardCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // The happening, and the state as the teller leaves it when the listeners hear of it.
    std::function<Happening()> what;
    std::function<void()> state;
    // Compared whole, so the order, the priority and the exact words all count, and an extra
    // utterance fails the case.
    Said said;
    // Left empty, this still checks something: the happening must play no move sound.
    std::vector<MoveSound> sounds;
};

class HappeningTest : public StateTest, public ::testing::WithParamInterface<HeardCase> {};

TEST_P(HappeningTest, IsHeardFromItsOwnFactsWhateverTheStateNow) {
    const HeardCase& c = GetParam();
    RecordingSpeaker speaker;
    seams.speech = &speaker;
    // The facts are gathered first, the state is changed next, and the telling comes last. In any
    // other order a listener that read the global state instead of the happening could still pass.
    const Happening what = c.what();
    c.state();
    happened(what);
    EXPECT_EQ(speaker.said, c.said);
    EXPECT_EQ(sounds.played, c.sounds);
}

// The knight's moves from g1 at the start.
std::vector<chess::Move> knight_moves() {
    // Both are read in the starting position, in the order the selection case expects to hear
    // them: "to f3 or h3".
    return {uci(chess::Position(), "g1f3"), uci(chess::Position(), "g1h3")};
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, HappeningTest,
    ::testing::Values(
        HeardCase{"PlayerMoveBeforeItIsPushed",
                  [] {
                      const chess::Position start;
                      // The third argument is true for the player's own move and false for the
                      // opponent's, which is what separates the two expected sounds here and in
                      // the next case.
                      return move_played(start, uci(start, "e2e4"), true, chess::White);
                  },
                  [] { BOARD = play({"e4"}); },
                  {{Priority::message, "white pawn e2 to e4"}},
                  {MoveSound::self}},
        HeardCase{"OpponentReplyBeforeItIsPushed",
                  [] {
                      const chess::Position before = play({"e4"});
                      return move_played(before, uci(before, "d7d5"), false, chess::White);
                  },
                  [] {
                      // By now d7 is empty and White is to move, so the black pawn can be named
                      // only from the position the happening carries.
                      BOARD = play({"e4", "d5"});
                  },
                  {{Priority::message, "black pawn d7 to d5"}},
                  {MoveSound::opponent}},
        HeardCase{"MateFromItsOwnFactsOnABoardLeftForTheMenu",
                  [] {
                      // After f3, e5 and g4 the queen's move to h4 is mate. The check sound is
                      // then expected in place of the opponent's, though the move is told as the
                      // opponent's.
                      const chess::Position before = play({"f3", "e5", "g4"});
                      return move_played(before, uci(before, "d8h4"), false, chess::White);
                  },
                  [] { BOARD.reset(); },
                  {{Priority::message, "black queen d8 to h4, checkmate"}},
                  {MoveSound::check}},
        HeardCase{
            "TakebackBeforeThePops",
            [] {
                const chess::Position before = play({"e4", "e5"});
                // Oldest move first, the order in which they are spoken, though moves come off a
                // board newest first.
                return TakenBack{before, {before.move_history()[0], before.move_history()[1]}};
            },
            [] { BOARD.reset(); },
            {{Priority::message, "taken back: white pawn e2 to e4, black pawn e7 to e5"}},
            {}},
        HeardCase{"RefusedWithTheBoardItWasRefusedIn",
                  [] {
                      return TakebackRefused{chess::White, play({"e4"}),
                                             TakebackRefusal::opponent_to_move};
                  },
                  [] { BOARD.reset(); },
                  {{Priority::answer, "takeback not allowed, black to move"}},
                  {}},
        HeardCase{"SelectionBeforeItIsWritten",
                  [] {
                      return Selected{chess::Position(), chess::G1,
                                      chess::Piece{chess::Knight, chess::White}, knight_moves()};
                  },
                  [] { clear_selection(); },
                  {{Priority::text, "white knight g1, to f3 or h3"}},
                  {}},
        HeardCase{"CursorWithTheSelectionItWasOn",
                  [] {
                      // The cursor is on f3, empty at the start, while the selection is on g1. As
                      // g1f3 is among the moves carried, the square is heard as "a move".
                      return CursorMoved{
                          CursorView{chess::Position(), chess::F3, chess::G1, knight_moves()}};
                  },
                  [] { clear_selection(); },
                  {{Priority::text, "f3, empty, a move"}},
                  {}},
        HeardCase{"BoardTurnedAsItWasTurned",
                  [] { return BoardTurned{true}; },
                  [] { app.FLIP_BOARD = false; },
                  {{Priority::answer, "black at the bottom"}},
                  {}},
        HeardCase{"GameStartedBeforeTheStateIsSet",
                  [] {
                      // White moves first and the player has Black, so two lines are expected in
                      // this order: the new game, then the thinking for White.
                      return GameStarted{chess::Black, true};
                  },
                  [] { app.PLAYER.reset(); },
                  {{Priority::message, "new game, you play black"},
                   {Priority::text, "thinking for white"}},
                  {}},
        HeardCase{
            "WindowBackWhereThePlayerWasAsItCameBack",
            [] {
                // Two moves have been played, so White is to move again, and with the focus on the
                // board the cursor's square e2 is spoken too.
                return WindowBack{Whereabouts{GAME_MODE, chess::White, play({"e4", "e5"}), "",
                                              KeyFocus::board, chess::E2}};
            },
            [] {
                BOARD.reset();
                app.SCREEN_MODE = MENU_MODE;
            },
            {{Priority::message, "brackwell, game: you play white, white to move, cursor e2"}},
            {}},
        HeardCase{"EntryRefusedInTheBoardItWasTypedIn",
                  [] {
                      // The knight on e7 is all that stands between the rook on e2 and the king on
                      // e8, so Nc6 would expose the king.
                      const chess::Position pinned = fen("4k3/4n3/8/8/8/8/4R3/4K3 b - - 0 1");
                      return EntryRefused{pinned, "Nc6", chess::read_entry(pinned, "Nc6")};
                  },
                  [] { BOARD.reset(); },
                  {{Priority::answer, "black knight e7 is pinned"}},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brackwell::test
