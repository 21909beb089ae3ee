// The game result: which end test names the result when several hold, and the words.
#include "components/game/ends.h"

#include <gtest/gtest.h>

#include <string>

#include "support/chess.h"

namespace brackwell {
namespace {

using test::PrintTo;

using test::fen;
using test::play;

// K+K shuffles that return to the first placement four times: five occurrences in all.
chess::Position king_shuffle_fivefold() {
    chess::Position pos = fen("k7/8/8/8/8/8/8/7K w - - 0 1");
    for (int i = 0; i < 4; ++i) pos = play({"Kg1", "Kb8", "Kh1", "Ka8"}, pos);
    return pos;
}

// The start position reached five times by knight moves.
chess::Position knight_shuffle_fivefold() {
    chess::Position pos;
    for (int i = 0; i < 4; ++i) pos = play({"Nf3", "Nf6", "Ng1", "Ng8"}, pos);
    return pos;
}

struct ResultCase {
    std::string name;
    chess::Position board;
    GameResult expected;
};

class GameResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(GameResultTest, NamesTheFirstEndThatHolds) {
    const ResultCase& c = GetParam();
    EXPECT_EQ(get_game_result(c.board), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, GameResultTest,
    ::testing::Values(
        ResultCase{"start", chess::Position(), {false, ""}},
        ResultCase{
            "fools_mate", play({"f3", "e5", "g4", "Qh4"}), {true, "black wins by checkmate"}},
        ResultCase{"scholars_mate",
                   play({"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7"}),
                   {true, "white wins by checkmate"}},
        // Also insufficient material: stalemate is named first.
        ResultCase{"stalemate_before_material",
                   fen("7k/5K2/6B1/8/8/8/8/8 b - - 0 1"),
                   {true, "draw by stalemate"}},
        // The mate is also the 150th quiet half-move: mate is named first.
        ResultCase{"mate_on_seventyfifth_move",
                   play({"Rb8"}, fen("7k/8/6K1/8/8/8/8/1R6 w - - 149 100")),
                   {true, "white wins by checkmate"}},
        ResultCase{"seventyfive_moves",
                   play({"Ra3"}, fen("7k/8/8/8/8/8/R7/K7 w - - 149 120")),
                   {true, "draw by 75-move rule"}},
        ResultCase{"fivefold_with_bare_kings",
                   king_shuffle_fivefold(),
                   {true, "draw by insufficient material"}},
        ResultCase{"fivefold", knight_shuffle_fivefold(), {true, "draw by fivefold repetition"}},
        // Four occurrences end nothing: no draw that a player could only claim ends the game.
        ResultCase{"fourfold_goes_on",
                   play({"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6",
                         "Ng1", "Ng8"}),
                   {false, ""}}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell
