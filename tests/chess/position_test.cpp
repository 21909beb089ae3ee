// Position: the move generator checked against itself at every node, push and pop, attackers,
// end tests with their near misses, and FEN reading.
#include "chess/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "chess/notation.h"
#include "chess/perft.h"
#include "support/chess.h"

namespace {

using brackwell::test::PrintTo;

using namespace chess;

using brackwell::test::play;
using brackwell::test::uci;

// Whether `a` comes strictly before `b` in the documented legal-move order.
bool listed_before(const Move& a, const Move& b) {
    // Squares are compared first, origin before destination; the promotion piece only breaks ties
    // between moves that share both.
    if (a.from_square != b.from_square) return a.from_square < b.from_square;
    if (a.to_square != b.to_square) return a.to_square < b.to_square;
    // Indexed by `PieceType`, so the table relies on the enumerators running pawn, knight, bishop,
    // rook, queen, king from 0. The nines fill the slots of pawn and king, which are not promotion
    // pieces.
    constexpr int RANK[] = {9, 3, 2, 1, 0, 9};  // queen, rook, bishop, knight
    // Both moves must carry a promotion here, since the optionals are read unchecked. Distinct
    // legal moves with the same two squares differ only in that piece. Equal moves give false, so
    // a promotion listed twice breaks the strict order.
    return RANK[*a.promotion] < RANK[*b.promotion];
}

// Walks the move tree and checks, at every node, that the queries agree with each other.
void cross_check(Position& pos, int depth) {
    // The ASSERT macros return from the function they stand in, which is why this helper is void.
    // The checks before the depth test also run at the leaves.
    const MoveList moves = pos.legal_moves();
    ASSERT_EQ(pos.has_legal_move(), !moves.empty()) << pos.fen();
    ASSERT_EQ(perft(pos, 1), moves.size()) << pos.fen();  // the counting path agrees
    ASSERT_EQ(Position::from_fen(pos.fen()).fen(), pos.fen());
    // A key reached by pushing moves must equal the key of the same position read afresh, so it
    // may not depend on how the position came about.
    ASSERT_EQ(Position::from_fen(pos.fen()).repetition_key(), pos.repetition_key()) << pos.fen();
    if (depth == 0) return;
    // Taken once before the loop, because each child must lead back to exactly this state after
    // its pop.
    const std::string fen = pos.fen();
    const auto key = pos.repetition_key();
    const int pieces_before = std::popcount(pos.occupied());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move m = moves[i];
        if (i > 0) {
            ASSERT_TRUE(listed_before(moves[i - 1], m)) << fen << " " << to_uci(m);
        }
        ASSERT_TRUE(pos.is_legal(m));
        // Both questions are about a move not yet played, so they are asked before the push. The
        // answers are then compared with what the board shows afterwards.
        const bool gives_check = pos.gives_check(m), capture = pos.is_capture(m);
        pos.push(m);
        // After the push the opponent is to move, so `is_check` now tells whether the move gave
        // check.
        ASSERT_EQ(gives_check, pos.is_check()) << fen << " " << to_uci(m);
        // A capture, en passant included, lowers the number of occupied squares by one. Castling
        // and plain promotions leave it unchanged.
        ASSERT_EQ(capture, std::popcount(pos.occupied()) < pieces_before)
            << fen << " " << to_uci(m);
        cross_check(pos, depth - 1);
        ASSERT_EQ(pos.pop(), m);
        ASSERT_EQ(pos.fen(), fen);
        ASSERT_EQ(pos.repetition_key(), key);
    }
}

// Depths are chosen per position to bound the work, since each node runs all the queries. The rook
// endgame at depth 4 visits 1 + 14 + 191 + 2812 + 43238 = 46256 nodes.
TEST(PositionCrossCheck, QueriesAgreeAtEveryNode) {
    const std::pair<const char*, int> cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
    };
    for (const auto& [fen, depth] : cases) {
        Position pos = Position::from_fen(fen);
        cross_check(pos, depth);
    }
}

// Whether is_legal holds for exactly the listed moves: every from- and to-square, with no
// promotion and with each promotion piece (the king and the pawn included, never legal).
void is_legal_matches_list(const Position& pos) {
    // The list serves as the reference, and `is_legal` is tried on 64 * 64 * 7 = 28672 candidate
    // moves per position, including those whose two squares are the same.
    const MoveList moves = pos.legal_moves();
    const std::optional<PieceType> promotions[] = {std::nullopt, Queen, Rook, Bishop,
                                                   Knight,       King,  Pawn};
    for (int from = 0; from < 64; ++from)
        for (int to = 0; to < 64; ++to)
            for (const auto& promotion : promotions) {
                const Move m{Square(from), Square(to), promotion};
                const bool listed = std::find(moves.begin(), moves.end(), m) != moves.end();
                ASSERT_EQ(pos.is_legal(m), listed) << pos.fen() << " " << to_uci(m);
            }
}

TEST(PositionMoves, IsLegalAcceptsExactlyTheListedMoves) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1",      // en passant would uncover a rank check
        "4k3/8/8/8/1b6/8/3P4/r3K2R w K - 0 1",   // a pinned pawn, castling through attack
        "4k3/8/8/8/8/5n2/4q3/R3K2R w KQ - 0 1",  // double check
    };
    for (const char* fen : fens) {
        Position pos = Position::from_fen(fen);
        is_legal_matches_list(pos);
        // The children are tested too, which brings in the other side to move and fresh en-passant
        // squares. The pop restores the position the list was made for before its next move is
        // pushed.
        for (const Move& m : pos.legal_moves()) {
            pos.push(m);
            is_legal_matches_list(pos);
            pos.pop();
        }
    }
}

TEST(PositionMoves, PromotionsComeQueenRookBishopKnight) {
    const Position pos = Position::from_fen("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    std::vector<std::string> texts;
    for (const Move& m : pos.legal_moves()) texts.push_back(to_uci(m));
    // Squares count from a1 along the rank, then up: b1 is 1, a2 is 8 and b2 is 9. So the king's
    // moves from a1 come before those of the pawn on e7, and the four promotions follow in their
    // own order.
    EXPECT_EQ(texts, (std::vector<std::string>{"a1b1", "a1a2", "a1b2", "e7e8q", "e7e8r", "e7e8b",
                                               "e7e8n"}));
}

TEST(PositionMoves, CastlingAndEnPassantNameTheLandingSquare) {
    Position pos = Position::from_fen("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    // Both moves are looked up while the position still stands; once castling is pushed, it is
    // Black's turn.
    const Move castle = uci(pos, "e1g1"), ep = uci(pos, "e5d6");
    EXPECT_TRUE(pos.is_castling(castle));
    EXPECT_FALSE(pos.is_capture(castle));
    EXPECT_TRUE(pos.is_en_passant(ep));
    EXPECT_TRUE(pos.is_capture(ep));
    // A king step of one square from the same origin must not be taken for castling.
    EXPECT_FALSE(pos.is_castling(uci(pos, "e1f1")));
    pos.push(castle);
    EXPECT_EQ(pos.piece_at(G1), (Piece{King, White}));
    EXPECT_EQ(pos.piece_at(F1), (Piece{Rook, White}));
    // Castling spends both of White's rights, the unused queenside one included, and leaves
    // Black's alone.
    EXPECT_EQ(pos.castling_rights(), BLACK_KINGSIDE | BLACK_QUEENSIDE);
}

TEST(PositionMoves, PinnedPiecesAndChecksLimitTheMoves) {
    // The e-file pin leaves the knight without moves; the bishop's check must be answered, and
    // castling is out while in check.
    const Position pinned = Position::from_fen("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    for (const Move& m : pinned.legal_moves()) EXPECT_NE(m.from_square, E2);
    const Position checked = Position::from_fen("4k3/8/8/8/1b6/8/2P5/4K2R w K - 0 1");
    std::vector<std::string> texts;
    for (const Move& m : checked.legal_moves()) texts.push_back(to_uci(m));
    // The bishop on b4 also covers d2, so that king step is missing. c2c3 blocks the diagonal, and
    // "e1g1" is absent although the squares between king and rook are empty.
    EXPECT_EQ(texts, (std::vector<std::string>{"e1d1", "e1f1", "e1e2", "e1f2", "c2c3"}));
    // An en-passant capture that would bare the king along the rank is not legal.
    const Position rank_pin = Position::from_fen("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
    // The capture takes both pawns off the fifth rank at once, d5 and e5, which opens the line
    // from the rook on h5 to the king on a5. Looking at the white pawn alone would miss this.
    EXPECT_FALSE(rank_pin.is_legal({E5, D6, std::nullopt}));
}

TEST(PositionHistory, PushPopAndCounters) {
    Position pos = play({"e4", "e5", "Nf3"});
    // The full-move number rises after Black's move only: 1. e4 e5 makes it 2, and 2. Nf3 leaves
    // it there. The pawn moves hold the halfmove clock at 0 and the knight raises it to 1.
    EXPECT_EQ(pos.fullmove_number(), 2);
    EXPECT_EQ(pos.halfmove_clock(), 1);
    EXPECT_EQ(pos.side_to_move(), Black);
    EXPECT_EQ(pos.en_passant_square(), std::nullopt);
    ASSERT_EQ(pos.move_history().size(), 3u);
    EXPECT_EQ(to_uci(pos.move_history()[0]), "e2e4");

    Position copy = pos;
    copy.push(parse_san(copy, "Nc6"));
    EXPECT_EQ(pos.move_history().size(), 3u);  // the copy is independent
    EXPECT_EQ(copy.fullmove_number(), 3);

    EXPECT_EQ(to_uci(pos.pop()), "g1f3");
    // Taking back Nf3 brings back the square left by e7e5. It is reported even though no white
    // pawn can capture there; the repetition key is stricter, as a later test shows.
    EXPECT_EQ(pos.en_passant_square(), E6);
    pos.reset();
    EXPECT_EQ(pos.fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_TRUE(pos.move_history().empty());
    EXPECT_THROW(pos.pop(), std::out_of_range);
    // One move breaks the pawn's rules and the other starts from an empty square. Both are refused
    // with the same exception type.
    EXPECT_THROW(pos.push({E2, E5, std::nullopt}), std::invalid_argument);
    EXPECT_THROW(pos.push({E4, E5, std::nullopt}), std::invalid_argument);
}

// The clocks go up to MAX_CLOCK and no further: a FEN may give it, a move that would raise a
// clock past it is refused and changes nothing, and a move that resets the halfmove clock or
// leaves the full-move number is played, and taken back to the same clocks.
TEST(PositionHistory, ClocksStopAtTheirLargestValue) {
    // The rows below spell this number out, so a different limit stops the build here instead of
    // failing row by row.
    static_assert(Position::MAX_CLOCK == 2147483647);
    struct Case {
        const char* fen;
        const char* move;
        const char* after;  // null: the move is refused
    };
    // The king step to b1 raises the clock to its limit in the first row and is refused in the
    // second. From the same limit a pawn move or a capture resets the clock to 0 and is played. A
    // white move leaves a full-move number at the limit alone, while a black one would raise it.
    const Case cases[] = {
        {"7k/8/8/8/8/8/P7/K7 w - - 2147483646 9", "a1b1", "7k/8/8/8/8/8/P7/1K6 b - - 2147483647 9"},
        {"7k/8/8/8/8/8/P7/K7 w - - 2147483647 9", "a1b1", nullptr},
        {"7k/8/8/8/8/8/P7/K7 w - - 2147483647 9", "a2a3", "7k/8/8/8/8/P7/8/K7 b - - 0 9"},
        {"7k/8/8/8/8/8/8/Kr6 w - - 2147483647 9", "a1b1", "7k/8/8/8/8/8/8/1K6 b - - 0 9"},
        {"7k/8/8/8/8/8/8/K7 w - - 0 2147483647", "a1a2", "7k/8/8/8/8/8/K7/8 b - - 1 2147483647"},
        {"7k/8/8/8/8/8/8/K7 b - - 0 2147483646", "h8h7", "8/7k/8/8/8/8/8/K7 w - - 1 2147483647"},
        {"7k/8/8/8/8/8/8/K7 b - - 0 2147483647", "h8h7", nullptr},
    };
    for (const Case& c : cases) {
        Position pos = Position::from_fen(c.fen);
        // Reading succeeds for the refused rows as well: the move itself is legal, and only the
        // push finds that a clock would overflow.
        const Move move = parse_uci(pos, c.move);
        if (!c.after) {
            EXPECT_THROW(pos.push(move), std::overflow_error) << c.fen << ' ' << c.move;
            // The refusal must come before the board or the history changes, or the caller would
            // be left with a half-played move.
            EXPECT_EQ(pos.fen(), c.fen);
            EXPECT_TRUE(pos.move_history().empty()) << c.fen;
            continue;
        }
        pos.push(move);
        EXPECT_EQ(pos.fen(), c.after) << c.fen << ' ' << c.move;
        EXPECT_EQ(Position::from_fen(pos.fen()).fen(), pos.fen());
        pos.pop();
        EXPECT_EQ(pos.fen(), c.fen);
    }
}

TEST(PositionAttackers, AreGeometricPinnedOrGuarding) {
    const Position pos = Position::from_fen("4k3/8/8/q7/8/2N5/3B4/RK1Q4 w - - 0 1");
    // The bishop on d2 is White's own, so this counts guards as well as captures.
    EXPECT_EQ(pos.attackers(White, D2), square_bb(D1));  // the guard of an own piece
    // The queen sees b1 through the empty c1. The king standing on b1 does not count as attacking
    // its own square.
    EXPECT_EQ(pos.attackers(White, B1), square_bb(A1) | square_bb(C3) | square_bb(D1));
    EXPECT_EQ(pos.attackers(Black, C3), square_bb(A5));
    EXPECT_EQ(pos.attackers(White, E4), square_bb(C3));
    // The knight pinned on e2 still attacks; the rook's ray stops at it.
    const Position pin = Position::from_fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    // The pin on the e-file takes away the knight's legal moves but not its attacks, so callers
    // cannot read this set as a list of possible captures.
    EXPECT_EQ(pin.attackers(White, C3), square_bb(E2));
    EXPECT_EQ(pin.attackers(Black, E2), square_bb(E7));
    EXPECT_EQ(pin.attackers(Black, E1), Bitboard{0});
}

// --- End tests ---------------------------------------------------------------------------------

struct EndCase {
    // The flags are independent answers and several can hold at once. `game_over` is expected when
    // any of checkmate, stalemate, insufficient or seventyfive holds; check alone does not end the
    // game.
    const char* name;
    const char* fen;
    bool check, checkmate, stalemate, insufficient, seventyfive, game_over;
};

// Most endings stand beside a near miss. In "check_with_escape" the pawn on g2 can block on g3,
// while in the mate it already stands on g4. Bishops on a8 and g2 share a colour and cannot mate,
// but those on f6 and g2 do not. Two knights against a bare king still count as enough material.
const EndCase END_CASES[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0, 0, 0, 0},
    {"fools_mate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1, 1, 0, 0, 0,
     1},
    {"check_with_escape", "rnb1kbnr/pppp1ppp/8/4p3/7q/5P2/PPPPP1PP/RNBQKBNR w KQkq - 1 3", 1, 0, 0,
     0, 0, 0},
    {"stalemate_with_bishop", "7k/5K2/6B1/8/8/8/8/8 b - - 0 1", 0, 0, 1, 1, 0, 1},
    {"clock_149", "k7/8/2K5/8/8/8/8/7R b - - 149 90", 0, 0, 0, 0, 0, 0},
    {"clock_150", "k7/8/2K5/8/8/8/8/7R b - - 150 90", 0, 0, 0, 0, 1, 1},
    {"bare_kings", "8/8/4k3/8/8/3K4/8/8 w - - 0 1", 0, 0, 0, 1, 0, 1},
    {"one_knight", "8/8/4k3/8/8/3K4/6N1/8 w - - 0 1", 0, 0, 0, 1, 0, 1},
    {"one_bishop", "8/8/4k3/8/8/3K4/6b1/8 w - - 0 1", 0, 0, 0, 1, 0, 1},
    {"bishops_same_colour", "b7/8/4k3/8/8/3K4/6B1/8 w - - 0 1", 0, 0, 0, 1, 0, 1},
    {"bishops_opposite_colours", "8/8/4kb2/8/8/3K4/6B1/8 w - - 0 1", 0, 0, 0, 0, 0, 0},
    {"two_knights", "8/8/4k3/8/8/3K4/5NN1/8 w - - 0 1", 0, 0, 0, 0, 0, 0},
    {"knight_and_bishop", "8/8/4k3/8/8/3K4/5BN1/8 w - - 0 1", 0, 0, 0, 0, 0, 0},
    {"lone_pawn", "8/8/4k3/8/8/3K4/6P1/8 w - - 0 1", 0, 0, 0, 0, 0, 0},
    {"lone_rook", "8/8/4k3/8/8/3K4/6r1/8 w - - 0 1", 0, 0, 0, 0, 0, 0},
};

class EndTests : public testing::TestWithParam<EndCase> {};

TEST_P(EndTests, AnswerAsExpected) {
    const EndCase& c = GetParam();
    const Position pos = Position::from_fen(c.fen);
    EXPECT_EQ(pos.is_check(), c.check);
    EXPECT_EQ(pos.is_checkmate(), c.checkmate);
    EXPECT_EQ(pos.is_stalemate(), c.stalemate);
    EXPECT_EQ(pos.is_insufficient_material(), c.insufficient);
    EXPECT_EQ(pos.is_seventyfive_moves(), c.seventyfive);
    // A position read from a FEN has no earlier moves to repeat, so this must be false for all
    // rows. Repetition is tested by play further down.
    EXPECT_FALSE(pos.is_fivefold_repetition());
    EXPECT_EQ(pos.is_game_over(), c.game_over);
}

INSTANTIATE_TEST_SUITE_P(Table, EndTests, testing::ValuesIn(END_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EndTestsByPlay, TheHundredFiftiethPlyEndsTheGame) {
    // Starting at 148 lets one move by each side cross the limit: the rook move makes it 149, and
    // Black's reply 150.
    Position pos = Position::from_fen("k7/8/2K5/8/8/8/8/7R w - - 148 90");
    pos.push(uci(pos, "h1h2"));
    EXPECT_EQ(pos.halfmove_clock(), 149);
    EXPECT_FALSE(pos.is_game_over());
    pos.push(uci(pos, "a8b8"));
    EXPECT_TRUE(pos.is_seventyfive_moves());
    EXPECT_TRUE(pos.is_game_over());
    pos.pop();
    // Another quiet reply from the same point ends the game too, so it is the clock that decides
    // and not the king's square. This also needs the pop to have put the clock back to 149.
    pos.push(uci(pos, "a8a7"));
    EXPECT_TRUE(pos.is_game_over());
    // A mate delivered on the 150th ply is a checkmate as well.
    Position mate = Position::from_fen("k7/8/1K6/8/8/8/8/7R w - - 149 90");
    mate.push(uci(mate, "h1h8"));
    EXPECT_TRUE(mate.is_checkmate());
    EXPECT_TRUE(mate.is_seventyfive_moves());
    // Both endings hold at once here, and the result must be White's win: the mate takes
    // precedence over the draw by the clock.
    EXPECT_EQ(result_token(mate), "1-0");
}

TEST(EndTestsByPlay, FifthRepetitionEndsTheGameNotTheFourth) {
    Position pos;
    const std::vector<std::string> cycle = {"Nf3", "Nf6", "Ng1", "Ng8"};
    // `play` continues from the position it is given and must carry its history along, since the
    // repetitions are counted over all rounds. Three rounds plus the beginning make four
    // occurrences.
    for (int i = 0; i < 3; ++i) pos = play(cycle, pos);
    EXPECT_FALSE(pos.is_fivefold_repetition());  // the start, four times
    pos = play(cycle, pos);
    EXPECT_TRUE(pos.is_fivefold_repetition());
    EXPECT_TRUE(pos.is_game_over());
    // Taking the last move back must also take its occurrence out of the count.
    pos.pop();
    EXPECT_FALSE(pos.is_fivefold_repetition());
}

// The same placement with and without a legal en-passant capture are different positions; with
// an en-passant square that no pawn can use, they are the same.
TEST(EndTestsByPlay, EnPassantRightCountsOnlyWhenTheCaptureIsLegal) {
    // Black moves first, because White has just played e4. Four king moves restore the placement
    // with the same side to move.
    const std::vector<std::string> shuffle = {"Kd8", "Kd1", "Ke8", "Ke1"};
    // The flag says whether the position right after e4 counts as equal to the later ones, which
    // look the same but no longer have an en-passant square.
    for (const auto& [fen, first_counts] :
         {std::pair{"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", false},    // dxe3 is legal
          std::pair{"4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1", true}}) {  // no pawn can take
        Position pos = play({"e4"}, Position::from_fen(fen));
        // The placement has now been on the board five times. With a legal dxe3 the first of them
        // is a different position, so only four count; otherwise all five do.
        for (int i = 0; i < 4; ++i) pos = play(shuffle, pos);
        EXPECT_EQ(pos.is_fivefold_repetition(), first_counts) << fen;
        // One more round gives the first game its fifth equal position and the second its sixth,
        // so the test must hold at five or more and not at exactly five.
        pos = play(shuffle, pos);
        EXPECT_TRUE(pos.is_fivefold_repetition()) << fen;
    }
    const Position legal = Position::from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    const Position without = Position::from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1");
    EXPECT_NE(legal.repetition_key(), without.repetition_key());
    // Here the capture would expose the black king on the fourth rank.
    const Position pinned = Position::from_fen("8/8/8/8/k2pP2R/8/8/4K3 b - e3 0 1");
    const Position pinned_without = Position::from_fen("8/8/8/8/k2pP2R/8/8/4K3 b - - 0 1");
    // Capturing would clear d4 and e4 together and open the rank from the rook on h4 to the king
    // on a4. The key therefore depends on full legality, not just on a pawn standing beside the
    // square.
    EXPECT_EQ(pinned.repetition_key(), pinned_without.repetition_key());
}

// --- FEN ---------------------------------------------------------------------------------------

TEST(Fen, ReadsAndWritesEveryField) {
    // The fields take values unlike their defaults, with one castling right per side, so a dropped
    // or swapped field shows in the text written back.
    const std::string fen = "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 7 42";
    const Position pos = Position::from_fen(fen);
    EXPECT_EQ(pos.fen(), fen);
    EXPECT_EQ(pos.board_fen(), "r3k2r/8/8/3pP3/8/8/8/R3K2R");
    EXPECT_EQ(pos.castling_rights(), WHITE_KINGSIDE | BLACK_QUEENSIDE);
    EXPECT_EQ(pos.en_passant_square(), D6);
    EXPECT_EQ(pos.halfmove_clock(), 7);
    EXPECT_EQ(pos.fullmove_number(), 42);
    // Surrounding and repeated spaces are skipped, and the two clocks may be left out together,
    // which gives 0 and 1. Leaving out just one is refused: the table below has such a text with
    // five fields.
    EXPECT_EQ(Position::from_fen("  8/8/4k3/8/8/3K4/8/8   b - -  ").fen(),
              "8/8/4k3/8/8/3K4/8/8 b - - 0 1");
}

// Each malformed FEN is refused with the reason that names its fault, after the text quoted.
TEST(Fen, RefusesMalformedTextWithItsReason) {
    struct Case {
        const char* fen;
        const char* reason;
    };
    // Where one fault would bring on another, the row avoids it. The rows that lack a proper king
    // also drop that side's castling rights, and the row with a pawn on h8 drops "k" and the pawn
    // on h2. A 9 is reported as an unknown letter because a rank has just eight squares, and
    // 2147483648 is one past the largest clock.
    const Case bad[] = {
        {"", "expected 6 fields, found 0"},
        {"hello", "expected 6 fields, found 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0", "expected 6 fields, found 5"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
         "expected 6 fields, found 7"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unknown piece letter \"9\""},
        {"rnbqkbn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rank 8 does not have 8 squares"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rank 7 has more than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "the placement does not cover 8 ranks of 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 8 ranks"},
        {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unknown piece letter \"x\""},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
         "side to move must be 'w' or 'b'"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", "bad castling letter \"x\""},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KK - 0 1",
         "castling letter \"K\" repeated"},
        {"rnbqkbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "castling right \"k\" without king and rook at home"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
         "en-passant square e3 does not follow a double step"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1", "bad en-passant square"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", "bad halfmove clock"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", "bad full-move number"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1", "bad halfmove clock"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 2147483648 1", "bad halfmove clock"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2147483648",
         "bad full-move number"},
        {"rnbqqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
         "Black must have exactly one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",
         "White must have exactly one king"},
        {"rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq - 0 1",
         "a pawn on the first or last rank"},
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "the side not to move is in check"},
    };
    for (const Case& c : bad) {
        try {
            Position::from_fen(c.fen);
            // Reached only when the text was read without complaint. Without it an accepted FEN
            // would pass silently.
            ADD_FAILURE() << "accepted: " << c.fen;
        } catch (const NotationError& e) {
            // The whole message is compared, so the quoting of the input is checked along with the
            // reason.
            EXPECT_EQ(e.what(), "bad FEN " + quote_input(c.fen) + ": " + c.reason);
        }
    }
}

// Piece sets that no game can reach are refused with the reason, and the most that a game can
// have (nine queens, no pawn) is still read. Such a set-up once had 263 legal moves.
TEST(Fen, RefusesPieceSetsNoGameCanReach) {
    struct Case {
        const char* fen;
        const char* reason;
    };
    // Promoted pieces are those beyond one queen and two each of rooks, bishops and knights, and
    // they may not outnumber the missing pawns. With four rooks, three bishops and six pawns,
    // Black has 2 + 1 = 3 promoted pieces but only 2 missing pawns.
    const Case bad[] = {
        {"QQQQQQrk/Q4Qpp/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ w - - 0 1", "White has more than 16 pieces"},
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "Black has more than 8 pawns"},
        {"4k3/8/8/8/8/8/PPPPPPPP/NNNNKNNN w - - 0 1",
         "White has more promoted pieces (5) than missing pawns (0)"},
        {"4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1",
         "White has more promoted pieces (1) than missing pawns (0)"},
        {"qqqqkqqq/qqq5/8/8/8/8/8/4K3 w - - 0 1",
         "Black has more promoted pieces (9) than missing pawns (8)"},
        {"rrrrkbbb/pppppp2/8/8/8/8/8/4K3 w - - 0 1",
         "Black has more promoted pieces (3) than missing pawns (2)"},
        {"4k3/8/8/8/8/8/PPPPPPP1/RRRK1NNN w - - 0 1",
         "White has more promoted pieces (2) than missing pawns (1)"},
    };
    for (const Case& c : bad) {
        try {
            Position::from_fen(c.fen);
            ADD_FAILURE() << "accepted: " << c.fen;
        } catch (const NotationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // White's nine queens mean eight promotions, matched by eight missing pawns, so the set sits
    // exactly on the limit. The list must hold all 218 moves.
    const Position most =
        Position::from_fen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    EXPECT_EQ(most.legal_moves().size(), 218u);
    // Three queens make two promoted pieces and six pawns leave two missing. Equal numbers are
    // allowed, so the comparison must be strict.
    EXPECT_NO_THROW(Position::from_fen("4k3/8/8/8/8/8/PPPPPP2/RQQQK1NN w - - 0 1"));
}

// A full move list refuses the next move and keeps what it holds.
TEST(MoveListCapacity, RefusesAMovePastItsEnd) {
    MoveList list;
    // The list stores what it is given without asking for legality, so one repeated move is enough
    // to fill it.
    for (std::size_t i = 0; i < MoveList::CAPACITY; ++i) list.push_back({A1, B1, std::nullopt});
    EXPECT_THROW(list.push_back({C1, D1, std::nullopt}), std::length_error);
    EXPECT_EQ(list.size(), MoveList::CAPACITY);
    // The refused move has another destination, d1, so an overwritten last entry would show here.
    EXPECT_EQ(list[MoveList::CAPACITY - 1].to_square, B1);
}

// Text from outside is quoted short, whole and printable.
TEST(QuoteInput, KeepsEightyBytesAndEscapesTheRest) {
    const std::string eighty(80, 'a');
    struct Case {
        std::string text;
        std::string quoted;
    };
    // The limit counts bytes of input, not characters of output. In the last row the newline is
    // the 80th byte: it is kept and written as four characters, and only the text after it gives
    // way to the ellipsis. The row with a zero byte passes its length of 6, since the literal
    // would otherwise end at that byte.
    const Case cases[] = {
        {"", "\"\""},
        {"e2e4", "\"e2e4\""},
        {eighty, "\"" + eighty + "\""},
        {eighty + "b", "\"" + eighty + "\u2026\""},
        {std::string("a\0b\r\x7f\xff", 6), "\"a\\x00b\\x0d\\x7f\\xff\""},
        {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {std::string(79, 'a') + '\n' + "zz", "\"" + std::string(79, 'a') + "\\x0a\u2026\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_input(c.text), c.quoted) << c.text;
}

// Random text and random damage to good FENs either read cleanly or throw NotationError.
TEST(Fen, SurvivesRandomText) {
    std::mt19937 rng(7);
    const std::string alphabet = "pnbrqkPNBRQK12345678/ wb-KQkqabcdefgh0123456789x";
    const std::string good = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    for (int i = 0; i < 20000; ++i) {
        std::string text = good;
        // Odd rounds build up to 79 characters from the letters a FEN uses. Even rounds overwrite
        // three places of a good FEN with arbitrary bytes, which reaches the checks on later
        // fields.
        if (i % 2) {
            text.resize(rng() % 80);
            for (char& c : text) c = alphabet[rng() % alphabet.size()];
        } else {
            for (int k = 0; k < 3; ++k) text[rng() % text.size()] = char(rng() % 256);
        }
        try {
            const Position pos = Position::from_fen(text);
            // Accepted text need not be in the form `fen` writes, for example in its spacing, so
            // the output is compared with its own rereading and not with the input.
            EXPECT_EQ(Position::from_fen(pos.fen()).fen(), pos.fen());
            (void)pos.legal_moves();
            (void)pos.is_game_over();
        } catch (const NotationError&) {
        }
    }
}

}  // namespace
