// The move score: the worked examples and edge cases term by term, and the engine's scoring
// checked move by move against the plain reference on positions of seeded random games.
#include <gtest/gtest.h>

#include <string>

#include "components/game/engine.h"
#include "reference_engine.h"
#include "support/chess.h"

namespace brackwell {
namespace {

using test::PrintTo;

using test::fen;
using test::play;
using test::random_game;
using test::reference_move_goodness;
using test::uci;

struct ScoreCase {
    std::string name;
    std::string fen;
    std::string move;  // UCI
    int score;
};

class MoveGoodnessTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(MoveGoodnessTest, GivesTheScoreOfItsTerms) {
    const ScoreCase& c = GetParam();
    chess::Position board = fen(c.fen);
    chess::Move move = uci(board, c.move);
    EXPECT_EQ(get_move_goodness(board, move, board.side_to_move()), c.score);
    EXPECT_EQ(reference_move_goodness(board, move, board.side_to_move()), c.score);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, MoveGoodnessTest,
    ::testing::Values(
        ScoreCase{"rook_takes_guarded_knight", "6k1/8/4p3/3n4/8/8/8/3R2K1 w - - 0 1", "d1d5", -16},
        ScoreCase{"rook_eyes_guarded_knight", "6k1/8/4p3/3n4/8/8/8/3R2K1 w - - 0 1", "d1d4", 3},
        ScoreCase{"queen_takes_guarded_pawn", "6k1/8/4p3/3p4/8/8/8/3Q2K1 w - - 0 1", "d1d5", -17},
        ScoreCase{"rook_takes_free_pawn", "6k1/8/8/3p4/8/8/8/3R2K1 w - - 0 1", "d1d5", -3},
        ScoreCase{"rook_eyes_free_pawn", "6k1/8/8/3p4/8/8/8/3R2K1 w - - 0 1", "d1d4", 3},
        ScoreCase{"rook_mates", "7k/8/6K1/8/8/8/8/1R6 w - - 0 1", "b1b8", 5011},
        ScoreCase{"wanted_stalemate", "7k/5K2/8/8/4N3/8/8/8 w - - 0 1", "e4f6", 2503},
        ScoreCase{"unwanted_stalemate", "7k/5K2/8/8/4N3/8/P7/8 w - - 0 1", "e4f6", -2497},
        ScoreCase{"queen_promotion_unsafe", "7k/1P1n4/8/8/8/8/8/6K1 w - - 0 1", "b7b8q", -56},
        ScoreCase{"knight_promotion_unsafe", "7k/1P1n4/8/8/8/8/8/6K1 w - - 0 1", "b7b8n", -9}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, MoveGoodnessTest,
    ::testing::Values(
        // The king next to the mating queen makes it unsafe: 5000 - 10 - 15 - 15.
        ScoreCase{"mate_by_unsafe_queen", "7k/Q7/6K1/8/8/8/8/8 w - - 0 2", "a7g7", 4960},
        ScoreCase{"castling", "k7/8/8/8/8/8/8/4K2R w K - 0 2", "e1g1", 3},
        ScoreCase{"king_step", "k7/8/8/8/8/8/8/4K2R w K - 0 2", "e1e2", -9},
        // +3 for the pawn taken beside the empty destination, +1 safe, +2 from e5.
        ScoreCase{"en_passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", 6},
        ScoreCase{"safe_queen_promotion", "8/P6k/8/8/8/8/8/K7 w - - 0 2", "a7a8q", 16},
        // Qa1+ answers (-5); the queen left under the knight hangs 15, halved to 7.
        ScoreCase{"opponent_queen_hangs", "4k3/8/8/8/q7/8/8/3NK3 w - - 0 2", "d1c3", 3},
        // Ra1 then mates: the knight cannot come back to the first rank.
        ScoreCase{"allows_mate", "r6k/8/8/4N3/8/8/5PPP/6K1 w - - 0 2", "e5c6", -4997},
        // Ra1+ is only check: the knight can block on c1 or e1.
        ScoreCase{"allows_check", "r6k/8/8/4N3/8/8/5PPP/6K1 w - - 0 2", "e5d3", -2},
        // Kc1 stalemates the lone white king: wanted.
        ScoreCase{"allows_wanted_stalemate", "8/8/8/3q4/8/8/K1k5/8 w - - 0 2", "a2a1", 2491},
        // The same with a blocked white pawn: unwanted.
        ScoreCase{"allows_unwanted_stalemate", "8/8/8/3q3p/7P/8/K1k5/8 w - - 0 2", "a2a1", -2509}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return info.param.name; });

TEST(MoveGoodness, ARepeatedPlacementCostsExactlyTwo) {
    chess::Position fresh;
    chess::Position shuffled = play({"Nf3", "Nf6", "Ng1", "Ng8"});
    for (const chess::Move& move : get_legal_moves(fresh)) {
        int repeat = chess::to_san(fresh, move) == "Nf3" ? 2 : 0;
        EXPECT_EQ(get_move_goodness(shuffled, move, chess::White),
                  get_move_goodness(fresh, move, chess::White) - repeat)
            << chess::to_uci(move);
    }
}

// Which kinds of term the random positions reached, so that the cross-check is known to
// exercise the shared work where it matters.
struct TermsSeen {
    bool repeat = false, reply_mate = false, reply_check = false, reply_stalemate = false;
    bool mate = false, stalemate = false;
};

// Notes which of the rarer terms `move` brings.
void note_terms(const chess::Position& board, const chess::Move& move, TermsSeen& seen) {
    chess::Position after = board;
    after.push(move);
    ReplyEnding ending = can_opponent_end_game(after);
    seen.repeat |= position_is_repeat(board, move);
    seen.reply_mate |= ending.checkmate;
    seen.reply_check |= ending.check && !ending.checkmate;
    seen.reply_stalemate |= ending.stalemate;
    seen.mate |= after.is_checkmate();
    seen.stalemate |= after.is_stalemate();
}

// rank_moves scores every legal move exactly as the reference does and ranks them highest
// first with ties in the order of the legal moves.
void expect_ranked_like_reference(const chess::Position& board, TermsSeen& seen) {
    const std::string fen_before = board.fen();
    std::vector<ScoredMove> ranked = rank_moves(board);

    chess::MoveList moves = get_legal_moves(board);
    ASSERT_EQ(ranked.size(), moves.size()) << fen_before;
    auto index_of = [&](const chess::Move& m) {
        return std::find(moves.begin(), moves.end(), m) - moves.begin();
    };
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const auto& [move, score] = ranked[i];
        ASSERT_EQ(score, reference_move_goodness(board, move, board.side_to_move()))
            << fen_before << " " << chess::to_uci(move) << " after " << board.move_history().size()
            << " moves";
        if (i > 0) {
            ASSERT_GE(ranked[i - 1].second, score);
            if (ranked[i - 1].second == score) {
                ASSERT_LT(index_of(ranked[i - 1].first), index_of(move));
            }
        }
        note_terms(board, move, seen);
    }
}

TEST(MoveScoring, MatchesTheReferenceOnRandomGamesFromTheStart) {
    TermsSeen seen;
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        std::vector<chess::Position> game = random_game(seed, 240);
        for (std::size_t ply = seed % 7; ply < game.size(); ply += 7) {
            expect_ranked_like_reference(game[ply], seen);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_TRUE(seen.repeat);
    EXPECT_TRUE(seen.reply_check);
}

TEST(MoveScoring, MatchesTheReferenceInEndgames) {
    // Few pieces: mates, stalemates and stalemating replies come often.
    const char* starts[] = {
        "8/8/8/4k3/8/8/3QK3/8 w - - 0 30",        "8/8/8/4k3/8/8/3RK3/8 w - - 0 30",
        "8/8/3k4/8/8/3BN3/4K3/8 w - - 0 30",      "8/3p4/3k4/8/8/3P4/3K4/8 w - - 0 30",
        "6k1/5p2/8/8/4n3/8/1P6/1K6 b - - 0 30",   "8/8/8/8/2q5/8/k7/2K5 w - - 0 30",
        "7k/5P2/6K1/8/8/8/8/8 w - - 0 30",        "4k3/8/8/8/8/8/p7/4K2R w K - 0 30",
        "k7/2Q5/8/8/8/8/8/4K3 w - - 0 30",        "8/8/8/8/8/1p6/1P6/k1K5 w - - 0 30",
        "r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 30", "1q4k1/5ppp/8/8/8/8/5PPP/1Q4K1 w - - 0 30"};
    TermsSeen seen;
    std::uint32_t seed = 100;
    for (const char* start : starts) {
        for (int game_index = 0; game_index < 8; ++game_index) {
            for (const chess::Position& board : random_game(++seed, 60, fen(start))) {
                expect_ranked_like_reference(board, seen);
                if (HasFatalFailure()) return;
            }
        }
    }
    EXPECT_TRUE(seen.reply_mate);
    EXPECT_TRUE(seen.reply_stalemate);
    EXPECT_TRUE(seen.mate);
    EXPECT_TRUE(seen.stalemate);
}

}  // namespace
}  // namespace brackwell
