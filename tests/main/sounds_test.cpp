// Which sound each move starts.
#include "main/sounds.h"

#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

// Each case builds a position from a FEN and some moves, asks for the sound of one further move,
// and compares the whole record of played sounds with the single one expected. The move itself is
// never pushed, so the sound has to be worked out from the position before it.
struct SoundCase {
    const char* name;
    const char* fen;                  // empty: the standard start
    std::vector<std::string> before;  // moves played first
    const char* move;
    MoveSound expected;
};

// WithParamInterface adds the parameter to an existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class MoveSoundTest : public StateTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(MoveSoundTest, StartsExactlyTheSoundThatFits) {
    const SoundCase& c = GetParam();
    chess::Position board = *c.fen ? chess::Position::from_fen(c.fen) : chess::Position();
    // SAN is read against the position it is played in, so each move is pushed before the next is
    // parsed: exd5 needs e4 and d5 on the board.
    for (const auto& san : c.before) board.push(chess::parse_san(board, san));
    const chess::Move move = chess::parse_san(board, c.move);
    const std::string fen = board.fen();
    // The history is compared as well, since a FEN does not list the moves that led to it.
    const auto history = board.move_history();

    // The last argument is true when White moves, so plain e4 expects self and the reply e5
    // expects opponent.
    play_move_sound(board, move, board.side_to_move() == chess::White);
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{c.expected})
        << "got " << (sounds.played.empty() ? "nothing" : sound_name(sounds.played[0]));
    EXPECT_EQ(board.fen(), fen) << "the board is not changed";
    EXPECT_EQ(board.move_history(), history);
}

// Where several sounds could fit, the cases fix the order: check wins over capture (Qxd7+) and
// castling (O-O+), and capture wins over a plain promotion (axb8=Q). A quiet promotion such as
// a8=Q sounds like an ordinary move. Names become test names, so they must be unique, with letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveSoundTest,
    ::testing::Values(
        SoundCase{"WhitePlain", "", {}, "e4", MoveSound::self},
        SoundCase{"BlackPlain", "", {"e4"}, "e5", MoveSound::opponent},
        SoundCase{"Capture", "", {"e4", "d5"}, "exd5", MoveSound::capture},
        SoundCase{"BlackCapture", "", {"e4", "d5", "Nc3"}, "dxe4", MoveSound::capture},
        SoundCase{
            "CaptureWithCheck", "4k3/3p4/8/8/8/8/8/3QK3 w - - 0 1", {}, "Qxd7+", MoveSound::check},
        SoundCase{"CaptureThatMates",
                  "r5k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
                  {},
                  "Rxa8#",
                  MoveSound::check},
        SoundCase{"PlainCheck", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {}, "Ra8+", MoveSound::check},
        SoundCase{"Mate", "", {"f3", "e5", "g4"}, "Qh4#", MoveSound::check},
        SoundCase{"CastlingKingside",
                  "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
                  {},
                  "O-O",
                  MoveSound::castle},
        SoundCase{"CastlingQueenside",
                  "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
                  {},
                  "O-O-O",
                  MoveSound::castle},
        SoundCase{"BlackCastlingQueenside",
                  "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
                  {},
                  "O-O-O",
                  MoveSound::castle},
        SoundCase{
            "CastlingWithCheck", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", {}, "O-O+", MoveSound::check},
        SoundCase{"EnPassant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {}, "exd6", MoveSound::capture},
        SoundCase{"Promotion", "8/P6k/8/8/8/8/8/K7 w - - 0 1", {}, "a8=Q", MoveSound::self},
        SoundCase{
            "BlackPromotion", "k7/8/8/8/8/8/p6K/8 b - - 0 1", {}, "a1=N", MoveSound::opponent},
        SoundCase{
            "PromotionCapture", "1n6/P7/7k/8/8/8/8/K7 w - - 0 1", {}, "axb8=Q", MoveSound::capture},
        SoundCase{
            "PromotionWithCheck", "7k/P7/8/8/8/8/8/K7 w - - 0 1", {}, "a8=Q+", MoveSound::check}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brackwell::test
