// The words of the game's events, from the positions they happen in: moves of every kind,
// the cursor and the selection, takebacks and their refusals, and the whole position.
#include "speech/words.h"

#include <gtest/gtest.h>

#include "chess/notation.h"
#include "support/chess.h"

namespace brackwell::speech {
namespace {

using test::fen;
using test::play;
using test::PrintTo;

struct MoveCase {
    const char* name;
    chess::Position before;
    const char* move;  // UCI
    const char* words;
};

class MoveWordsTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveWordsTest, SaysThePieceFromToWhatItTookAndCheck) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(move_words(c.before, test::uci(c.before, c.move)), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveWordsTest,
    ::testing::Values(
        MoveCase{"PawnStep", play({}), "e2e4", "white pawn e2 to e4"},
        MoveCase{"Knight", play({"e4"}), "g8f6", "black knight g8 to f6"},
        MoveCase{"CaptureNamesWhatWasTaken", play({"e4", "d5"}), "e4d5",
                 "white pawn e4 takes pawn d5"},
        MoveCase{"Check", play({"e4", "f5"}), "d1h5", "white queen d1 to h5, check"},
        MoveCase{"CaptureWithCheck", play({"e4", "e5", "Bc4", "Nc6", "Nf3", "Nd4"}), "c4f7",
                 "white bishop c4 takes pawn f7, check"},
        MoveCase{"Checkmate", play({"f3", "e5", "g4"}), "d8h4", "black queen d8 to h4, checkmate"},
        MoveCase{"CastlesKingside", fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), "e1g1",
                 "white castles kingside"},
        MoveCase{"CastlesQueenside", fen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"), "e8c8",
                 "black castles queenside"},
        MoveCase{"EnPassant", play({"e4", "a6", "e5", "d5"}), "e5d6",
                 "white pawn e5 takes pawn d6 en passant"},
        MoveCase{"Promotion", fen("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1"), "e7e8q",
                 "white pawn e7 to e8, promotes to queen"},
        MoveCase{"PromotionByCaptureWithCheck", fen("4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1"), "b2a1q",
                 "black pawn b2 takes rook a1, promotes to queen, check"}));

// A knight selected on g1 of the start: its targets are f3 and h3.
const chess::Position START;
std::vector<chess::Move> moves_from(const chess::Position& position, chess::Square from) {
    std::vector<chess::Move> moves;
    for (const chess::Move& m : position.legal_moves()) {
        if (m.from_square == from) moves.push_back(m);
    }
    return moves;
}

TEST(CursorWordsTest, SaysTheSquareWhatStandsThereAndWhetherTheSelectionGoesThere) {
    const auto knight = moves_from(START, chess::G1);
    struct Case {
        chess::Square square;
        std::optional<chess::Square> selected;
        const char* words;
    };
    for (const Case& c : {
             Case{chess::E2, std::nullopt, "e2, white pawn"},
             Case{chess::E4, std::nullopt, "e4, empty"},
             Case{chess::D8, std::nullopt, "d8, black queen"},
             Case{chess::F3, chess::G1, "f3, empty, a move"},
             Case{chess::G1, chess::G1, "g1, white knight, selected"},
             Case{chess::E4, chess::G1, "e4, empty"},
         }) {
        EXPECT_EQ(cursor_words(START, c.square, c.selected, knight), c.words);
    }
}

TEST(SelectionWordsTest, NamesThePieceAndEveryTargetOnce) {
    EXPECT_EQ(selection_words(START, chess::G1, moves_from(START, chess::G1)),
              "white knight g1, to f3 or h3");
    EXPECT_EQ(selection_words(START, chess::A1, moves_from(START, chess::A1)),
              "white rook a1, no moves");
    const chess::Position queen = play({"e4", "e5"});
    EXPECT_EQ(selection_words(queen, chess::D1, moves_from(queen, chess::D1)),
              "white queen d1, to e2, f3, g4 or h5");
    const chess::Position black = play({"e4"});
    EXPECT_EQ(selection_words(black, chess::E7, moves_from(black, chess::E7)),
              "black pawn e7, to e6 or e5");
    // Four promotions to one square name it once.
    const chess::Position pawn = fen("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(selection_words(pawn, chess::E7, moves_from(pawn, chess::E7)),
              "white pawn e7, to e8");
}

TEST(TakebackWordsTest, SaysTheMovesTakenBackInTheOrderTheyWerePlayed) {
    EXPECT_EQ(takeback_words(play({"e4", "e5", "Nf3", "Nc6"})),
              "taken back: white knight g1 to f3, black knight b8 to c6");
    EXPECT_EQ(takeback_words(play({"e4", "d5", "exd5", "Qxd5"})),
              "taken back: white pawn e4 takes pawn d5, black queen d8 takes pawn d5");
}

TEST(TakebackWordsTest, ARefusalSaysWhy) {
    EXPECT_EQ(takeback_refused_words(chess::White, play({"e4"})),
              "takeback not allowed, black to move");
    EXPECT_EQ(takeback_refused_words(chess::White, START),
              "takeback not allowed, no move pair to take back");
    EXPECT_EQ(takeback_refused_words(chess::Black, play({"e4"})),
              "takeback not allowed, no move pair to take back");
}

TEST(PositionWordsTest, ReadsEachSidesPiecesBySquareThenTheSideToMove) {
    EXPECT_EQ(position_words(START),
              "white: king e1, queen d1, rooks a1 and h1, bishops c1 and f1, knights b1 and g1, "
              "pawns a2, b2, c2, d2, e2, f2, g2 and h2. "
              "black: king e8, queen d8, rooks a8 and h8, bishops c8 and f8, knights b8 and g8, "
              "pawns a7, b7, c7, d7, e7, f7, g7 and h7. white to move");
    EXPECT_EQ(position_words(play({"e4", "c5"})),
              "white: king e1, queen d1, rooks a1 and h1, bishops c1 and f1, knights b1 and g1, "
              "pawns a2, b2, c2, d2, e4, f2, g2 and h2. "
              "black: king e8, queen d8, rooks a8 and h8, bishops c8 and f8, knights b8 and g8, "
              "pawns a7, b7, c5, d7, e7, f7, g7 and h7. white to move");
    EXPECT_EQ(position_words(fen("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1")),
              "white: king e1. black: king e8, queen d2. white to move, in check");
}

TEST(ScreenWordsTest, TheBoardTurnedAndANewGame) {
    EXPECT_EQ(orientation_words(true), "black at the bottom");
    EXPECT_EQ(orientation_words(false), "white at the bottom");
    EXPECT_EQ(game_start_words(chess::Black), "new game, you play black");
    EXPECT_EQ(saved_words("games/2024-05-01_14-03-07.pgn"),
              "game saved as games/2024-05-01_14-03-07.pgn");
}

}  // namespace
}  // namespace brackwell::speech
