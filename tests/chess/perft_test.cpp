// Perft counts of the move generator against published values.
#include "chess/perft.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "support/chess.h"

namespace {

using brackwell::test::PrintTo;

struct PerftCase {
    std::string name;
    std::string fen;
    std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

const std::vector<PerftCase> CASES = {
    {"start",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     {20, 400, 8902, 197281, 4865609}},
    {"kiwipete",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     {48, 2039, 97862, 4085603}},
    {"rook_endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"promotions",
     "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     {6, 264, 9467, 422333}},
    {"discovered",
     "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
     {44, 1486, 62379, 2103487}},
    {"symmetric",
     "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     {46, 2079, 89890, 3894594}},
};

class Perft : public testing::TestWithParam<PerftCase> {};

TEST_P(Perft, MatchesPublishedCounts) {
    const PerftCase& c = GetParam();
    const chess::Position pos = chess::Position::from_fen(c.fen);
    for (std::size_t d = 1; d <= c.counts.size(); ++d)
        EXPECT_EQ(chess::perft(pos, int(d)), c.counts[d - 1]) << c.name << " depth " << d;
}

INSTANTIATE_TEST_SUITE_P(Published, Perft, testing::ValuesIn(CASES),
                         [](const auto& info) { return info.param.name; });

// The divide of the start position sums to the perft count and lists moves in order.
TEST(PerftDivide, SumsToPerftInLegalMoveOrder) {
    const chess::Position pos;
    const auto divide = chess::perft_divide(pos, 3);
    const auto legal = pos.legal_moves();
    ASSERT_EQ(divide.size(), legal.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < divide.size(); ++i) {
        EXPECT_EQ(divide[i].first, legal[i]);
        total += divide[i].second;
    }
    EXPECT_EQ(total, 8902u);
}

// A stoppable divide hands on the same counts as it finishes them; once the stop flag is up it
// hands on nothing more and says that it did not count every move.
TEST(PerftDivide, StopsWhenAsked) {
    const chess::Position pos = chess::Position::from_fen(CASES[1].fen);
    const auto whole = chess::perft_divide(pos, 3);
    std::atomic<bool> stop{false};
    std::vector<std::pair<chess::Move, std::uint64_t>> handed;
    const auto collect = [&](const chess::Move& m, std::uint64_t n) { handed.emplace_back(m, n); };
    EXPECT_TRUE(chess::perft_divide(pos, 3, stop, collect));
    EXPECT_EQ(handed, whole);

    // Raised after the third move, as another thread would: the fourth is not counted.
    handed.clear();
    EXPECT_FALSE(chess::perft_divide(pos, 5, stop, [&](const chess::Move& m, std::uint64_t n) {
        collect(m, n);
        if (handed.size() == 3) stop = true;
    }));
    ASSERT_EQ(handed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        chess::Position child = pos;
        child.push(whole[i].first);
        EXPECT_EQ(handed[i], std::make_pair(whole[i].first, chess::perft(child, 4)));
    }

    // Raised before the start: a perft that would take hours ends at once with nothing.
    handed.clear();
    EXPECT_FALSE(chess::perft_divide(pos, 12, stop, collect));
    EXPECT_TRUE(handed.empty());
}

}  // namespace
