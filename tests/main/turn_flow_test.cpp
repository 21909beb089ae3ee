// The turn flow through the real loop: selection, the player's move, the opponent's reply,
// presses during the pause, and an ended game.
#include "main/screens/turn_flow.h"

#include <algorithm>

#include "components/game/engine.h"
#include "main/input/press.h"
#include "main/screens/menu.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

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
    // The window's pixel in the middle of a square, in the current orientation.
    static gfx::Rgba square_pixel(Square s) { return pixel(centre(s).x, centre(s).y); }
    static std::vector<Square> targets() {
        std::vector<Square> t;
        for (const auto& m : app.piece_moves) t.push_back(m.to_square);
        return t;
    }
};

TEST_F(TurnFlowTest, ASelectedPieceMarksItsTargetsAndAPressOnOneMovesIt) {
    click(chess::E2);
    EXPECT_EQ(app.sel_square, chess::E2);
    EXPECT_EQ(targets(), (std::vector<Square>{chess::E3, chess::E4}));
    // e3 is dark, e4 light; a marker tints the middle of each green.
    EXPECT_COLOUR_NEAR(square_pixel(chess::E3), tinted(DARK_SQUARE, MOVE_MARKER));
    EXPECT_COLOUR_NEAR(square_pixel(chess::E4), tinted(LIGHT_SQUARE, MOVE_MARKER));
    EXPECT_EQ(pixel(centre(chess::E4).x - 24, centre(chess::E4).y - 24), LIGHT_SQUARE)
        << "the corner of a marked square";
    EXPECT_EQ(square_pixel(chess::E5), square_colour(chess::E5)) << "no marker beyond e4";

    click(chess::E4);
    EXPECT_EQ(BOARD.piece_at(chess::E4), (chess::Piece{chess::Pawn, chess::White}));
    EXPECT_FALSE(app.sel_square);
    EXPECT_TRUE(app.piece_moves.empty());
    EXPECT_EQ(square_pixel(chess::E3), DARK_SQUARE) << "the markers are gone";
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::self});
    EXPECT_TRUE(app.gen_next_move_flag) << "the opponent's reply is pending";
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
    click(chess::H7);
    EXPECT_EQ(app.sel_square, chess::H7) << "the side to move may be selected";
    EXPECT_COLOUR_NEAR(square_pixel(chess::H5), tinted(square_colour(chess::H5), MOVE_MARKER));

    // A selection made during the pause does not outlive the opponent's move (no book answer
    // goes to h6 or h5).
    await_reply();
    ASSERT_EQ(BOARD.move_history().size(), 2u);
    EXPECT_FALSE(app.sel_square);
    EXPECT_TRUE(app.piece_moves.empty());
    EXPECT_EQ(square_pixel(chess::H5), square_colour(chess::H5)) << "no marker left";
    click(chess::H5);  // the old target: nothing to move there
    EXPECT_EQ(BOARD.move_history().size(), 2u);
    EXPECT_FALSE(app.sel_square);
    EXPECT_EQ(sounds.played.size(), 2u);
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

// The pause sleeps; a press that wakes it acts in the pass that follows, numbered as the frame a
// pace of frame by frame would have handled it in, and the reply stays due in its own frame.
TEST_F(TurnFlowTest, APressWhileThePauseSleepsActsInThePassItWakes) {
    clock.pause_frames_pass = 5;  // the press comes five frames into the pause
    int sleeps = 0;
    clock.during_pause_sleep = [&] {
        if (sleeps++ == 0) press(centre(chess::G8));
    };
    click(chess::E2);
    const auto moved_in = app.frame;
    click(chess::E4);
    ASSERT_EQ(sleeps, 1) << "the pass of the move ends in the pause's sleep";
    const auto due = app.gen_next_move_timer;
    ASSERT_EQ(app.frame, moved_in + 1 + 5) << "the frames slept through are counted";
    run_pass();
    EXPECT_EQ(app.sel_square, chess::G8) << "the press acts in the pass the sleep ends in";
    EXPECT_EQ(app.piece_moves.size(), 2u);
    EXPECT_EQ(BOARD.move_history().size(), 1u);
    EXPECT_EQ(app.gen_next_move_timer, due);
    clock.pause_frames_pass = MAX_PAUSE;
    run_pass();
    ASSERT_EQ(app.frame, due) << "the rest of the pause slept through";
    run_pass();
    EXPECT_EQ(BOARD.move_history().size(), 2u) << "the reply in its due frame";
}

TEST_F(TurnFlowTest, InAnEndedGameThePressesDoNothingAndNoReplyIsPlayed) {
    play_san({"f3", "e5", "g4"});
    click(chess::D8);
    click(chess::H4);  // the player (moving Black's pieces) mates
    ASSERT_TRUE(BOARD.is_checkmate());
    ASSERT_TRUE(app.gen_next_move_flag);
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::check});
    const auto due = app.gen_next_move_timer;
    CapturedOutput out;
    click(chess::E2);
    EXPECT_TRUE(app.game_over);
    EXPECT_FALSE(app.sel_square);
    EXPECT_FALSE(board_press_waiting());
    while (app.frame <= due + 1) run_pass();
    EXPECT_EQ(BOARD.move_history().size(), 4u);
    EXPECT_EQ(sounds.played.size(), 1u);

    click_button(TAKEBACK_AT);  // never fires in an ended game
    EXPECT_EQ(BOARD.move_history().size(), 4u);
    EXPECT_EQ(out.str(), "") << "not even a refusal";
}

TEST_F(TurnFlowTest, AStartActionDropsAnOldSelection) {
    click(chess::G1);
    ASSERT_TRUE(app.sel_square);
    game_as_white({});
    EXPECT_FALSE(app.sel_square);
    EXPECT_TRUE(app.piece_moves.empty());
}

// The SAN of the last move of BOARD.
std::string last_san() {
    chess::Position before = BOARD;
    const chess::Move last = before.pop();
    return chess::to_san(before, last);
}

// The window's pixels in a rectangle, row by row.
std::vector<gfx::Rgba> pixels(SDL_Rect r) {
    std::vector<gfx::Rgba> out;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) out.push_back(gfx::get_pixel(*shell().canvas, x, y));
    }
    return out;
}

// The window's pixels of one square of the board, in the current orientation.
std::vector<gfx::Rgba> square_pixels(Square s) {
    const SDL_Rect r = square_rect(s, app.FLIP_BOARD);
    return pixels({BOARD_ORIGIN.x + r.x, BOARD_ORIGIN.y + r.y, SQUARE_SIZE, SQUARE_SIZE});
}

TEST_F(TurnFlowTest, BTurnsTheBoardTheMappingAndTheStripsAtOnce) {
    play_san({"e4", "d5", "exd5"});  // Black has lost a pawn; Black to move
    mouse.point = OFF_BOARD;
    run_pass();
    const SDL_Rect upper{100, 30, 390, 50}, lower{100, 520, 390, 50};
    const auto upper_before = pixels(upper), lower_before = pixels(lower);
    ASSERT_NE(upper_before, lower_before) << "one strip shows the lost pawn";
    std::vector<std::vector<gfx::Rgba>> squares_before;
    for (int s = 0; s < 64; ++s) squares_before.push_back(square_pixels(Square(s)));

    CapturedOutput out;
    push_key(SDLK_b);
    press({175, 475});  // bottom row, second file: g8 once turned
    run_pass();
    EXPECT_EQ(out.str(), "True\n");
    EXPECT_EQ(app.sel_square, chess::G8);
    EXPECT_EQ(pixels(upper), lower_before);
    EXPECT_EQ(pixels(lower), upper_before);
    for (int s = 0; s < 64; ++s) {
        const Square sq = Square(s);
        if (sq == chess::G8 || sq == chess::F6 || sq == chess::H6) continue;  // light, markers
        EXPECT_EQ(square_pixels(sq), squares_before[s]) << chess::square_name(sq);
    }
    EXPECT_COLOUR_NEAR(square_pixel(chess::F6), tinted(square_colour(chess::F6), MOVE_MARKER));
    EXPECT_COLOUR_NEAR(square_pixel(chess::H6), tinted(square_colour(chess::H6), MOVE_MARKER));

    click(chess::F6);
    EXPECT_EQ(last_san(), "Nf6") << "the move goes by the turned mapping";
}

TEST_F(TurnFlowTest, TheCapturePromotesToTheFirstPieceListed) {
    play_san({"h4", "g5", "hxg5", "h6", "gxh6", "Bg7", "hxg7", "e6"});
    click(chess::G7);
    ASSERT_EQ(app.piece_moves.size(), 4u) << "one target, four pieces";
    click(chess::H8);
    EXPECT_EQ(BOARD.piece_at(chess::H8), (chess::Piece{chess::Queen, chess::White}));
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::capture});
}

// Whether the window shows the box that says the opponent is thinking: its padding left of the
// text is black.
bool thinking_box_shown() {
    return gfx::get_pixel(*shell().canvas, THINKING_BOX_AT.x - shell().thinking_text->w / 2 - 5,
                          THINKING_BOX_AT.y) == BLACK_PIXEL;
}

// The opponent's reply to a game started from the menu: the player's colour, the presses of the
// player's move before it (none as Black: the opponent opens), the book the reply comes from,
// and the sounds once it is played.
struct ReplyCase {
    const char* name;
    chess::Colour player;
    std::vector<Square> presses;
    std::vector<std::string_view> book;
    std::vector<MoveSound> sounds;
    // How many frames of the pause each of the loop's sleeps lets go by: 0 paces it frame by
    // frame, as a clock that cannot sleep; a few, as when the sound device's time cuts the
    // sleeps short; MAX_PAUSE, one sleep through it all.
    int pause_frames_pass;
};

class ReplyTest : public ShellTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTest, ComesFromTheBookInTheFrameItsPauseSays) {
    const ReplyCase& c = GetParam();
    // The pause is the next number the random source gives from MIN_PAUSE to MAX_PAUSE, counted
    // from the frame in which it is drawn.
    Random expected_random = random;
    clock.pause_frames_pass = c.pause_frames_pass;
    click_button(c.player == chess::White ? WHITE_BUTTON_AT : BLACK_BUTTON_AT);
    ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
    mouse.point = OFF_BOARD;
    auto drawn_in = app.frame;
    for (const Square s : c.presses) {
        drawn_in = app.frame;
        click(s);
    }
    ASSERT_TRUE(app.gen_next_move_flag);
    const auto due = app.gen_next_move_timer;
    EXPECT_EQ(due, drawn_in + uniform_int(expected_random, MIN_PAUSE, MAX_PAUSE));

    const std::size_t before = BOARD.move_history().size();
    const int sleeps = clock.sleeps;
    int passes = 0;
    const auto counted_from = app.frame;
    while (app.frame < due) {
        run_pass();
        ++passes;
        ASSERT_EQ(BOARD.move_history().size(), before) << "early, in frame " << app.frame - 1;
        ASSERT_TRUE(thinking_box_shown()) << "frame " << app.frame - 1;
        ASSERT_EQ(clock.sleeps, sleeps) << "the pending move keeps the loop from its long sleep";
    }
    ASSERT_EQ(app.frame, due) << "no sleep counts past the due frame";
    if (c.pause_frames_pass == 0) {
        EXPECT_EQ(passes, due - counted_from) << "one pass a frame";
    } else {
        EXPECT_GT(clock.pause_sleeps, 0) << "the pause sleeps";
        EXPECT_LE(passes, (MAX_PAUSE + c.pause_frames_pass - 1) / c.pause_frames_pass + 1);
    }
    run_pass();
    ASSERT_EQ(BOARD.move_history().size(), before + 1) << "played in the frame numbered as due";
    EXPECT_EQ(clock.sleeps, sleeps + 1) << "the reply shown in its frame, the loop sleeps";
    EXPECT_FALSE(app.gen_next_move_flag);
    EXPECT_NE(std::find(c.book.begin(), c.book.end(), last_san()), c.book.end()) << last_san();
    EXPECT_EQ(sounds.played, c.sounds);
    EXPECT_FALSE(thinking_box_shown());
}

INSTANTIATE_TEST_SUITE_P(Colours, ReplyTest,
                         ::testing::Values(ReplyCase{"AsWhite",
                                                     chess::White,
                                                     {chess::E2, chess::E4},
                                                     {black_openings.begin(), black_openings.end()},
                                                     {MoveSound::self, MoveSound::opponent},
                                                     MAX_PAUSE},
                                           ReplyCase{"AsBlack",
                                                     chess::Black,
                                                     {},
                                                     {white_openings.begin(), white_openings.end()},
                                                     {MoveSound::self},
                                                     7},
                                           ReplyCase{"AsWhiteFrameByFrame",
                                                     chess::White,
                                                     {chess::E2, chess::E4},
                                                     {black_openings.begin(), black_openings.end()},
                                                     {MoveSound::self, MoveSound::opponent},
                                                     0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brackwell::test
