// The captured-piece tally: counts against the starting set, promotions included.
#include "components/game/captures.h"

#include <gtest/gtest.h>

#include <string>

#include "support/chess.h"

namespace brackwell {
namespace {

using test::PrintTo;

using chess::Bishop;
using chess::Knight;
using chess::Pawn;
using chess::Queen;
using chess::Rook;
using test::fen;
using test::play;

// One position with the losses expected from it. Both lists run pawn, knight, bishop, rook, queen,
// and a type with nothing lost has no entry, so the start position expects two empty lists.
struct TallyCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    std::string name;
    chess::Position board;
    // What White has lost, not what it has taken: after e4 d5 exd5 this is empty and `black` holds
    // one pawn.
    LostPieces white;
    LostPieces black;
};

class CapturedPiecesTest : public ::testing::TestWithParam<TallyCase> {};

TEST_P(CapturedPiecesTest, ListsLossesInPieceTypeOrder) {
    const TallyCase& c = GetParam();
    CapturedPieces tally = get_captured_pieces(c.board);
    EXPECT_EQ(tally.white, c.white);
    EXPECT_EQ(tally.black, c.black);
    // The lookup by colour must pick the same side as the fields: the loser's colour, not the
    // capturer's.
    EXPECT_EQ(tally.of(chess::White), c.white);
    EXPECT_EQ(tally.of(chess::Black), c.black);
}

// White, short of its a-pawn's square only, promotes a7 on a8 where Black's rook is missing.
constexpr const char* PROMOTING = "1nbqkbnr/Pppppppp/8/8/8/8/1PPPPPPP/";

// A promotion costs a pawn and can make up a lost piece of its own type only. In
// "knight_back_after_both_lost" White has 7 pawns and one knight after a8=N, hence one pawn and
// one knight lost. A second queen gives no negative entry and does not offset a missing rook.
INSTANTIATE_TEST_SUITE_P(
    Tally, CapturedPiecesTest,
    ::testing::Values(
        TallyCase{"start", chess::Position(), {}, {}},
        TallyCase{"pawn_taken", play({"e4", "d5", "exd5"}), {}, {{Pawn, 1}}},
        TallyCase{"en_passant", play({"e4", "a6", "e5", "d5", "exd6"}), {}, {{Pawn, 1}}},
        TallyCase{"second_queen",
                  play({"a8=Q"}, fen(std::string(PROMOTING) + "RNBQKBNR w KQk - 0 1")),
                  {{Pawn, 1}},
                  {{Pawn, 1}, {Rook, 1}}},
        TallyCase{"knight_back_after_both_lost",
                  play({"a8=N"}, fen(std::string(PROMOTING) + "R1BQKB1R w KQk - 0 1")),
                  {{Pawn, 1}, {Knight, 1}},
                  {{Pawn, 1}, {Rook, 1}}},
        TallyCase{"queen_lost_then_promoted",
                  play({"a8=Q"}, fen(std::string(PROMOTING) + "RNB1KBNR w KQk - 0 1")),
                  {{Pawn, 1}},
                  {{Pawn, 1}, {Rook, 1}}},
        TallyCase{"surplus_queen_hides_no_rook",
                  play({"a8=Q"}, fen(std::string(PROMOTING) + "1NBQKBNR w Kk - 0 1")),
                  {{Pawn, 1}, {Rook, 1}},
                  {{Pawn, 1}, {Rook, 1}}},
        TallyCase{"order_of_types_not_of_losses",
                  fen("rnbqkb2/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQq - 0 1"),
                  {},
                  {{Pawn, 1}, {Knight, 1}, {Rook, 1}}},
        TallyCase{"bare_kings",
                  fen("k7/8/8/8/8/8/8/7K w - - 0 1"),
                  {{Pawn, 8}, {Knight, 2}, {Bishop, 2}, {Rook, 2}, {Queen, 1}},
                  {{Pawn, 8}, {Knight, 2}, {Bishop, 2}, {Rook, 2}, {Queen, 1}}}),
    [](const ::testing::TestParamInfo<TallyCase>& info) { return info.param.name; });

TEST(CapturedPieces, DependsOnThePlacementAlone) {
    chess::Position played = play({"e4", "d5", "exd5", "Nf6", "Nf3", "Nxd5"});
    // The FEN carries the placement but not the six moves, so a tally that relied on move history
    // would differ here.
    chess::Position read = fen(played.fen());
    CapturedPieces a = get_captured_pieces(played);
    CapturedPieces b = get_captured_pieces(read);
    EXPECT_EQ(a.white, b.white);
    EXPECT_EQ(a.black, b.black);
    // Pins the actual loss, White's pawn taken on d5, since two equally wrong tallies would still
    // match each other.
    EXPECT_EQ(a.white, (LostPieces{{Pawn, 1}}));
}

}  // namespace
}  // namespace brackwell
