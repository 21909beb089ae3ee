// The turn flow through the real loop: selection, the player's move, the opponent's reply,
// presses during the pause, and an ended game.
#include "main/turn_flow.h"

#include "main/menu.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using chess::Square;

class TurnFlowTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        game_as_white({});
    }
    // Runs game frames until the pending opponent move has been played.
    void await_reply() {
        const auto due = app.gen_next_move_timer;
        while (app.gen_next_move_flag && app.frame <= due) run_pass();
    }
    static std::vector<Square> targets() {
        std::vector<Square> t;
        for (const auto& m : app.piece_moves) t.push_back(m.to_square);
        return t;
    }
};

TEST_F(TurnFlowTest, AsWhiteSelectMoveAndTheOpponentAnswersInItsFrame) {
    click(chess::E2);
    EXPECT_EQ(app.sel_square, chess::E2);
    EXPECT_EQ(targets(), (std::vector<Square>{chess::E3, chess::E4}));
    // e3 is dark, e4 light; a marker tints the middle of each green.
    EXPECT_COLOUR_NEAR(pixel(centre(chess::E3).x, centre(chess::E3).y),
                       tinted(DARK_SQUARE, MOVE_MARKER));
    EXPECT_COLOUR_NEAR(pixel(centre(chess::E4).x, centre(chess::E4).y),
                       tinted(LIGHT_SQUARE, MOVE_MARKER));
    EXPECT_EQ(pixel(centre(chess::E4).x - 24, centre(chess::E4).y - 24), LIGHT_SQUARE)
        << "the corner of a marked square";

    const auto frame_of_move = app.frame;
    click(chess::E4);
    EXPECT_EQ(BOARD.piece_at(chess::E4), (chess::Piece{chess::Pawn, chess::White}));
    EXPECT_FALSE(app.sel_square);
    EXPECT_TRUE(app.piece_moves.empty());
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::self});
    ASSERT_TRUE(app.gen_next_move_flag);
    EXPECT_GE(app.gen_next_move_timer, frame_of_move + 60);
    EXPECT_LE(app.gen_next_move_timer, frame_of_move + 300);

    const auto due = app.gen_next_move_timer;
    while (app.frame < due) run_pass();
    EXPECT_EQ(BOARD.move_history().size(), 1u);
    EXPECT_EQ(sounds.played.size(), 1u);
    run_pass();
    EXPECT_EQ(BOARD.move_history().size(), 2u) << "played in the frame numbered as due";
    EXPECT_FALSE(app.gen_next_move_flag);
    EXPECT_EQ(sounds.played, (std::vector<MoveSound>{MoveSound::self, MoveSound::opponent}));
}

TEST_F(TurnFlowTest, PressesThatSelectNothingOrClear) {
    click(chess::E4);  // empty
    EXPECT_FALSE(app.sel_square);
    click(chess::E7);  // the other side's piece
    EXPECT_FALSE(app.sel_square);

    click(chess::G1);
    ASSERT_EQ(app.sel_square, chess::G1);
    click(chess::B1);  // another piece of the side to move: clears, selects nothing
    EXPECT_FALSE(app.sel_square);
    click(chess::B1);
    EXPECT_EQ(app.sel_square, chess::B1);
    click(chess::B1);  // the selected piece itself, with moves: clears
    EXPECT_FALSE(app.sel_square);

    click(chess::A1);  // a rook without moves: selected, no markers
    EXPECT_EQ(app.sel_square, chess::A1);
    EXPECT_TRUE(app.piece_moves.empty());
    click(chess::G1);  // handled as if nothing were selected
    EXPECT_EQ(app.sel_square, chess::G1);
    press(OFF_BOARD);
    run_pass();
    EXPECT_FALSE(app.sel_square);
    EXPECT_TRUE(BOARD.move_history().empty());
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(TurnFlowTest, TwoPressesBeforeOneFrameAreOnePress) {
    press(centre(chess::G1));
    press(centre(chess::G1));
    run_pass();
    EXPECT_EQ(app.sel_square, chess::G1) << "a second press would have cleared it";
}

// A tap's release and more motion may come before the pass: the press acts where it began.
TEST_F(TurnFlowTest, ThePressIsMappedWhereItBegan) {
    press(centre(chess::E2));
    mouse.point = centre(chess::D2);
    run_pass();
    EXPECT_EQ(app.sel_square, chess::E2);
}

TEST_F(TurnFlowTest, DuringThePauseOnlyTheOpponentsPiecesAnswer) {
    click(chess::E2);
    click(chess::E4);
    ASSERT_TRUE(app.gen_next_move_flag);
    click(chess::D2);
    EXPECT_FALSE(app.sel_square) << "the player's own pieces wait for their turn";
    click(chess::E7);
    EXPECT_EQ(app.sel_square, chess::E7) << "the side to move may be selected";

    // A selection made during the pause does not outlive the opponent's move.
    await_reply();
    ASSERT_EQ(BOARD.move_history().size(), 2u);
    EXPECT_FALSE(app.sel_square);
    EXPECT_TRUE(app.piece_moves.empty());
}

TEST_F(TurnFlowTest, MovingTheOpponentsPieceDrawsANewPause) {
    click(chess::E2);
    click(chess::E4);
    click(chess::E7);
    click(chess::E5);
    EXPECT_EQ(BOARD.move_history().size(), 2u);
    EXPECT_EQ(sounds.played, (std::vector<MoveSound>{MoveSound::self, MoveSound::opponent}));
    EXPECT_TRUE(app.gen_next_move_flag);
    await_reply();
    EXPECT_EQ(BOARD.move_history().size(), 3u);
    EXPECT_EQ(BOARD.side_to_move(), chess::Black) << "the engine moved White";
    EXPECT_EQ(sounds.played.size(), 3u);
}

TEST_F(TurnFlowTest, APressInTheDueFrameActsAfterTheOpponentsMove) {
    click(chess::E2);
    click(chess::E4);
    while (app.frame < app.gen_next_move_timer) run_pass();
    press(centre(chess::G1));  // arrives before the due frame
    run_pass();
    ASSERT_EQ(BOARD.move_history().size(), 2u);
    EXPECT_EQ(app.sel_square, chess::G1) << "White is to move again when the press is handled";
}

TEST_F(TurnFlowTest, InAnEndedGameThePressesDoNothingAndNoReplyIsPlayed) {
    play_san({"f3", "e5", "g4"});
    click(chess::D8);
    click(chess::H4);  // the player (moving Black's pieces) mates
    ASSERT_TRUE(BOARD.is_checkmate());
    ASSERT_TRUE(app.gen_next_move_flag);
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::check});
    const auto due = app.gen_next_move_timer;
    click(chess::E2);
    EXPECT_TRUE(app.game_over);
    EXPECT_FALSE(app.sel_square);
    EXPECT_FALSE(app.clicked);
    while (app.frame <= due + 1) run_pass();
    EXPECT_EQ(BOARD.move_history().size(), 4u);
    EXPECT_EQ(sounds.played.size(), 1u);

    click_button(TAKEBACK_AT);  // never fires in an ended game
    EXPECT_EQ(BOARD.move_history().size(), 4u);
}

TEST_F(TurnFlowTest, AStartActionDropsAnOldSelection) {
    click(chess::G1);
    ASSERT_TRUE(app.sel_square);
    game_as_white({});
    EXPECT_FALSE(app.sel_square);
    EXPECT_TRUE(app.piece_moves.empty());
}

TEST_F(TurnFlowTest, BTurnsTheBoardAndTheMappingAtOnce) {
    CapturedOutput out;
    push_key(SDLK_b);
    mouse.point = {125, 125};  // top-left square: h1 once turned
    press(mouse.point);
    run_pass();
    EXPECT_EQ(out.str(), "True\n");
    EXPECT_EQ(app.sel_square, chess::H1);
}

TEST_F(TurnFlowTest, TheCapturePromotesToTheFirstPieceListed) {
    play_san({"h4", "g5", "hxg5", "h6", "gxh6", "Bg7", "hxg7", "e6"});
    click(chess::G7);
    ASSERT_EQ(app.piece_moves.size(), 4u) << "one target, four pieces";
    click(chess::H8);
    EXPECT_EQ(BOARD.piece_at(chess::H8), (chess::Piece{chess::Queen, chess::White}));
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::capture});
}

}  // namespace
}  // namespace brackwell::test
