// The board probes of the engine: legal moves, piece lists, the safety test, hanging values,
// wanted stalemate, the centre, repeated placements and the opponent's ending replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "components/game/engine.h"
#include "support/chess.h"

namespace brackwell {
namespace {

using test::PrintTo;

using chess::Square;
using test::fen;
using test::play;
using test::uci;

TEST(GetLegalMoves, ListsTwentyAtTheStartAndNoneWhenMatedOrStalemated) {
    EXPECT_EQ(get_legal_moves(chess::Position()).size(), 20u);
    EXPECT_TRUE(get_legal_moves(play({"f3", "e5", "g4", "Qh4"})).empty());
    EXPECT_TRUE(get_legal_moves(fen("7k/5K2/6B1/8/8/8/8/8 b - - 0 1")).empty());
}

TEST(GetPieces, ListsEachPieceOnceInEveryMode) {
    const chess::Position start;
    auto types = std::get<std::vector<chess::PieceType>>(get_pieces(start, chess::Black, "type"));
    ASSERT_EQ(types.size(), 16u);
    EXPECT_EQ(std::count(types.begin(), types.end(), chess::Pawn), 8);
    EXPECT_EQ(std::count(types.begin(), types.end(), chess::Knight), 2);
    EXPECT_EQ(std::count(types.begin(), types.end(), chess::Bishop), 2);
    EXPECT_EQ(std::count(types.begin(), types.end(), chess::Rook), 2);
    EXPECT_EQ(std::count(types.begin(), types.end(), chess::Queen), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), chess::King), 1);

    auto pieces = std::get<std::vector<chess::Piece>>(get_pieces(start, chess::White));
    auto squares = std::get<std::vector<Square>>(get_pieces(start, chess::White, "square"));
    ASSERT_EQ(pieces.size(), 16u);
    ASSERT_EQ(squares.size(), 16u);
    for (std::size_t i = 0; i < squares.size(); ++i) {
        EXPECT_LT(squares[i], chess::A3);
        EXPECT_EQ(start.piece_at(squares[i]), pieces[i]);  // one order of squares for all modes
    }
}

TEST(GetPieces, RejectsAnyOtherMode) {
    for (const char* mode : {"types", "", "Square"}) {
        try {
            get_pieces(chess::Position(), chess::White, mode);
            ADD_FAILURE() << "mode " << mode << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid mode for get_pieces");
        }
    }
}

struct DefenceCase {
    std::string name;
    std::string fen;
    Square square;
    chess::Colour colour;
    bool defended;
};

class AdequateDefenceTest : public ::testing::TestWithParam<DefenceCase> {};

TEST_P(AdequateDefenceTest, WeighsAttackersAgainstDefenders) {
    const DefenceCase& c = GetParam();
    EXPECT_EQ(is_piece_adequately_defended(fen(c.fen), c.square, c.colour), c.defended);
}

// A white knight on d4 in each case but the rook, the pawn and the empty square.
INSTANTIATE_TEST_SUITE_P(
    Probes, AdequateDefenceTest,
    ::testing::Values(
        DefenceCase{"empty_square", "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", chess::E4, chess::White,
                    false},
        DefenceCase{"alone_and_unattacked", "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", chess::D4,
                    chess::White, true},
        DefenceCase{"bishop_against_pawn", "4k3/8/5b2/8/3N4/2P5/8/4K3 w - - 0 1", chess::D4,
                    chess::White, true},
        DefenceCase{"rook_and_queen_unguarded", "3rk3/8/8/8/q2N4/8/8/4K3 w - - 0 1", chess::D4,
                    chess::White, false},
        DefenceCase{"queen_against_rook", "4k3/8/8/8/q2N4/8/8/3RK3 w - - 0 1", chess::D4,
                    chess::White, true},
        DefenceCase{"rook_against_queen", "3rk3/8/8/8/3N2Q1/8/8/4K3 w - - 0 1", chess::D4,
                    chess::White, false},
        DefenceCase{"equal_weights", "4k3/8/4n3/8/3N4/8/1B6/4K3 w - - 0 1", chess::D4, chess::White,
                    true},
        // The queen's weight 1 outweighs the guarding king's 0.
        DefenceCase{"king_guard_weighs_nothing", "4k3/8/8/8/q2N4/4K3/8/8 w - - 0 1", chess::D4,
                    chess::White, false},
        DefenceCase{"rook_attacked_by_pawn", "4k3/8/8/4p3/3R4/2P1P3/8/3QK3 w - - 0 1", chess::D4,
                    chess::White, false},
        DefenceCase{"pawn_attacked_by_king", "8/8/8/4k3/4P3/3P1P2/8/4K3 w - - 0 1", chess::E4,
                    chess::White, false},
        // A pinned bishop still attacks: attacks are the pattern, not the legal captures.
        DefenceCase{"pinned_attacker_counts", "5k2/8/5b2/8/3N4/8/8/4KR2 w - - 0 1", chess::D4,
                    chess::White, false},
        // Black's knight, judged for Black: attacked by a white bishop, guarded by a pawn.
        DefenceCase{"black_piece", "4k3/2p5/3n4/8/1B6/8/8/4K3 b - - 0 1", chess::D6, chess::Black,
                    true}),
    [](const ::testing::TestParamInfo<DefenceCase>& info) { return info.param.name; });

TEST(ValueOfPiecesHanging, KingsAddNothing) {
    // The lone white king in check, and not in check.
    EXPECT_EQ(value_of_pieces_hanging(fen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1"), chess::White), 0);
    EXPECT_EQ(value_of_pieces_hanging(fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), chess::White), 0);
}

TEST(ValueOfPiecesHanging, SumsEveryUnsafePieceForEitherSide) {
    // White: knight d4 under a rook and unguarded (3), bishop b3 under a pawn (3), rook h1
    // safe. Black: the pawn on a4 under the bishop (1), rook d8 safe.
    chess::Position board = fen("3rk3/8/8/8/p2N4/1B6/8/4K2R w - - 0 1");
    EXPECT_EQ(value_of_pieces_hanging(board, chess::White), 6);
    EXPECT_EQ(value_of_opponent_pieces_hanging(board, chess::Black), 6);
    EXPECT_EQ(value_of_pieces_hanging(board, chess::Black), 1);
    EXPECT_EQ(value_of_opponent_pieces_hanging(board, chess::White), 1);
}

TEST(DoIWantStalemate, OnlyWithoutQueenRookAndPawn) {
    struct Case {
        const char* fen;
        bool wanted;
    };
    for (Case c : {Case{"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
                   Case{"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", true},
                   Case{"4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1", true},
                   Case{"4k3/8/8/8/8/8/P7/4KB2 w - - 0 1", false},
                   Case{"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
                   Case{"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false}}) {
        EXPECT_EQ(do_i_want_stalemate(fen(c.fen), chess::White), c.wanted) << c.fen;
        EXPECT_TRUE(do_i_want_stalemate(fen(c.fen), chess::Black)) << c.fen;
    }
}

TEST(MovesIntoCentre, CountsLeavingAsMuchAsEntering) {
    struct Case {
        Square from, to;
        bool centre;
    };
    for (Case c : {Case{chess::E2, chess::E4, true}, Case{chess::D4, chess::A7, true},
                   Case{chess::E4, chess::D5, true}, Case{chess::C3, chess::F6, false},
                   Case{chess::G1, chess::F3, false}, Case{chess::C6, chess::F6, false}}) {
        EXPECT_EQ(moves_into_centre({c.from, c.to, std::nullopt}), c.centre)
            << chess::square_name(c.from) << chess::square_name(c.to);
    }
}

struct RepeatCase {
    std::string name;
    chess::Position board;
    std::string move;
    bool repeat;
};

class PositionIsRepeatTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(PositionIsRepeatTest, ComparesPlacementsAfterEarlierMoves) {
    const RepeatCase& c = GetParam();
    EXPECT_EQ(position_is_repeat(c.board, chess::parse_san(c.board, c.move)), c.repeat);
}

// The rook goes round a3-a2-a1 in three moves while the king steps back and forth in two, so
// a placement seen with Black to move comes back with White to move.
chess::Position rook_triangle() {
    return play({"Ra3", "Kd8", "Ra2", "Ke8", "Ra1", "Kd8", "Ra3"},
                fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
}

INSTANTIATE_TEST_SUITE_P(
    Probes, PositionIsRepeatTest,
    ::testing::Values(
        RepeatCase{"start_placement_not_in_set", play({"Nf3", "Nf6", "Ng1"}), "Ng8", false},
        RepeatCase{"after_first_move", play({"Nf3", "Nf6", "Ng1", "Ng8"}), "Nf3", true},
        RepeatCase{"start_placement_once_recreated",
                   play({"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"}), "Ng8", true},
        RepeatCase{"new_placement", play({"Nf3", "Nf6", "Ng1", "Ng8"}), "Nc3", false},
        // Same placement as after 1... e5, but the castling rights are gone: still a repeat.
        RepeatCase{"castling_rights_ignored", play({"e4", "e5", "Ke2", "Ke7", "Ke1"}), "Ke8", true},
        RepeatCase{"side_to_move_ignored", rook_triangle(), "Ke8", true}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return info.param.name; });

TEST(GetPositionSet, HoldsThePlacementAfterEachMove) {
    chess::Position board = play({"e4", "e5", "Nf3"});
    auto set = get_position_set(board);
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains(board.board_fen()));
    EXPECT_FALSE(set.contains(chess::Position().board_fen()));
    EXPECT_TRUE(get_position_set(chess::Position()).empty());
}

struct EndingCase {
    std::string name;
    std::string fen;
    ReplyEnding expected;
};

class CanOpponentEndGameTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(CanOpponentEndGameTest, ReportsTheFirstReplyThatEndsOrChecks) {
    const EndingCase& c = GetParam();
    EXPECT_EQ(can_opponent_end_game(fen(c.fen)), c.expected);
}

// Black to move in each; the replies are listed by from-square, then to-square.
INSTANTIATE_TEST_SUITE_P(
    Probes, CanOpponentEndGameTest,
    ::testing::Values(
        EndingCase{"nothing", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {}},
        EndingCase{
            "no_reply_at_all", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", {}},
        EndingCase{"mate", "r6k/8/8/8/8/8/6PP/7K b - - 0 1", {.check = true, .checkmate = true}},
        // Nf2+ (knight on e4) comes before Ra1#.
        EndingCase{"check_before_mate", "r6k/8/8/8/4n3/8/6PP/7K b - - 0 1", {.check = true}},
        // Kc1 stalemates White before Qd4+ checks.
        EndingCase{
            "stalemate_before_check", "8/8/8/3q4/8/8/2k5/K7 b - - 0 1", {.stalemate = true}}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell
