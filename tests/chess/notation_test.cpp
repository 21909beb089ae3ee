// SAN both ways on one table, SAN and UCI refusals, and PGN records.
#include "chess/notation.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/chess.h"

namespace {

using brackwell::test::PrintTo;

using namespace chess;

// One row is a position, a move in UCI and the exact SAN for it. The same row drives writing and
// reading, so `san` must be the one spelling `to_san` produces. `name` becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct SanCase {
    const char* name;
    const char* fen;
    const char* uci;
    const char* san;
};

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Both knights reach d2, and only the one on f3 reaches e5, so the rows need a file letter for d2
// and none for e5.
const char* const KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
// The rooks share the a-file, so a file letter cannot tell them apart on a3 and the rank digit has
// to.
const char* const ROOKS = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";
// All three queens reach b2. The one on a1 shares its file with a3 and its rank with c1, so it
// needs the full square; a3 is told apart by rank and c1 by file.
const char* const QUEENS = "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1";
// From e8 a queen or rook checks the king on h8 along the empty rank, while a knight does not.
// That is why only some promotion rows end in a plus.
const char* const PROMOTION = "7k/4P3/8/8/8/8/8/K7 w - - 0 1";
const char* const CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

const SanCase SAN_CASES[] = {
    {"knight_move", START, "g1f3", "Nf3"},
    {"pawn_push", START, "e2e4", "e4"},
    {"pawn_capture", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5",
     "exd5"},
    {"en_passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", "exf6"},
    {"knights_by_file_b", KNIGHTS, "b1d2", "Nbd2"},
    {"knights_by_file_f", KNIGHTS, "f3d2", "Nfd2"},
    {"knight_without_rival", KNIGHTS, "f3e5", "Ne5"},
    {"rooks_by_rank_1", ROOKS, "a1a3", "R1a3"},
    {"rooks_by_rank_5", ROOKS, "a5a3", "R5a3"},
    {"rook_check", ROOKS, "a5a8", "Ra8+"},
    {"queens_by_square", QUEENS, "a1b2", "Qa1b2"},
    {"queens_by_rank", QUEENS, "a3b2", "Q3b2"},
    {"queens_by_file", QUEENS, "c1b2", "Qcb2"},
    {"promotion_queen_check", PROMOTION, "e7e8q", "e8=Q+"},
    {"promotion_rook_check", PROMOTION, "e7e8r", "e8=R+"},
    {"promotion_knight", PROMOTION, "e7e8n", "e8=N"},
    {"capture_promotion_check", "3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8q", "exd8=Q+"},
    {"castle_kingside", CASTLING, "e1g1", "O-O"},
    {"castle_queenside", CASTLING, "e1c1", "O-O-O"},
    {"black_castles_queenside", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
    {"king_captures", "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "e1e2", "Kxe2"},
    {"queen_mates", "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4",
     "Qh4#"},
};

class SanBothWays : public testing::TestWithParam<SanCase> {};

// The move comes from `parse_uci`, so a UCI fault shows up here too. Reading must give back an
// equal `Move`, promotion piece included.
TEST_P(SanBothWays, WritesAndReadsTheSameMove) {
    const SanCase& c = GetParam();
    const Position pos = Position::from_fen(c.fen);
    const Move m = parse_uci(pos, c.uci);
    EXPECT_EQ(to_san(pos, m), c.san);
    EXPECT_EQ(parse_san(pos, c.san), m);
}

INSTANTIATE_TEST_SUITE_P(Table, SanBothWays, testing::ValuesIn(SAN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(San, ReadsLooserSpellings) {
    // Paired by index with `fens` below, so both arrays must keep the same length and order. The
    // rows cover a missing check mark, more origin squares than needed, a promotion without the
    // equals sign, and zeros for castling. The last row carries a plus although castling gives no
    // check there.
    const std::pair<const char*, const char*> cases[] = {
        {"Qh4", "d8h4"},  // check marks are optional
        {"Ra8", "a5a8"}, {"Nb1d2", "b1d2"}, {"e8Q", "e7e8q"}, {"0-0", "e1g1"}, {"0-0-0+", "e1c1"},
    };
    const char* fens[] = {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2",
                          ROOKS,
                          KNIGHTS,
                          PROMOTION,
                          CASTLING,
                          CASTLING};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Position pos = Position::from_fen(fens[i]);
        EXPECT_EQ(to_uci(parse_san(pos, cases[i].first)), cases[i].second) << cases[i].first;
    }
}

TEST(San, RefusesIllegalAmbiguousAndMalformedText) {
    // Some rows are close to good text: "Nxf3" marks a capture on an empty square, "Nf3 " has a
    // trailing space, "Nd2" and "Ra3" fit two pieces, "e8" lacks its promotion piece, and "Kg1"
    // spells castling as a king move.
    const std::pair<const char*, const char*> cases[] = {
        {START, ""},       {START, "+"},        {START, "Xe4"},      {START, "e9"},
        {START, "Nf4"},    {START, "exd5"},     {START, "O-O"},      {START, "Nxf3"},
        {START, "Pe4"},    {START, "Nf3 "},     {START, "e4e5"},     {START, "N"},
        {START, "Kke2"},   {START, "O-O-O-O"},  {KNIGHTS, "Nd2"},    {PROMOTION, "e8=K"},
        {PROMOTION, "e8"}, {PROMOTION, "e8=P"}, {PROMOTION, "e8=q"}, {ROOKS, "Ra3"},
        {CASTLING, "Kg1"},
    };
    for (const auto& [fen, text] : cases) {
        const Position pos = Position::from_fen(fen);
        EXPECT_THROW(parse_san(pos, text), NotationError) << fen << " : " << text;
    }
}

TEST(Uci, ReadsLegalMovesAndRefusesTheRest) {
    const Position start;
    EXPECT_EQ(parse_uci(start, "e2e4"), (Move{E2, E4, std::nullopt}));
    EXPECT_EQ(parse_uci(Position::from_fen(PROMOTION), "e7e8n"), (Move{E7, E8, Knight}));
    // The start position has pieces between king and rook, so "e1g1" is refused as illegal and not
    // as malformed. "e2e4q" has a promotion letter on a move that does not promote.
    for (const char* text : {"", "e2", "e2e5", "e2e4q", "a1a1", "zzzz", "e1g1", "e2e4e", "0000"})
        EXPECT_THROW(parse_uci(start, text), NotationError) << text;
    // A pawn reaching the last rank must name its piece, in lower case, and king and pawn are not
    // choices.
    for (const char* text : {"e7e8k", "e7e8p", "e7e8x", "e7e8", "e7e8Q"})
        EXPECT_THROW(parse_uci(Position::from_fen(PROMOTION), text), NotationError) << text;
    // Writing is as strict as reading: a move that is not legal in the position has no SAN.
    EXPECT_THROW(to_san(start, Move{E2, E5, std::nullopt}), NotationError);
}

// Random text given to the readers either names a legal move or throws NotationError.
TEST(San, SurvivesRandomText) {
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    const std::string alphabet = "NBRQKPabcdefgh12345678x=+#O-0 ";
    const Position pos =
        Position::from_fen("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1");
    for (int i = 0; i < 20000; ++i) {
        std::string text(rng() % 8, ' ');
        // Two rounds in three draw from characters found in notation, to get past the first checks
        // of the readers. The third uses arbitrary bytes, zero included. Lengths run from 0 to 7.
        for (char& c : text) c = i % 3 ? alphabet[rng() % alphabet.size()] : char(rng() % 256);
        for (auto* reader : {&parse_san, &parse_uci}) {
            try {
                // Only `NotationError` is caught, so another exception type escapes and fails the
                // test.
                EXPECT_TRUE(pos.is_legal(reader(pos, text)));
            } catch (const NotationError&) {
            }
        }
    }
}

// --- PGN ---------------------------------------------------------------------------------------

const std::string ROSTER_HEAD =
    "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
    "[Black \"?\"]\n";

Position played(const std::vector<std::string>& sans, const char* fen = START) {
    return brackwell::test::play(sans, Position::from_fen(fen));
}

TEST(Pgn, ShortMate) {
    const Position pos = played({"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"});
    EXPECT_EQ(result_token(pos), "1-0");
    EXPECT_EQ(to_pgn(pos), ROSTER_HEAD +
                               "[Result \"1-0\"]\n\n"
                               "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0");
}

TEST(Pgn, DrawnGameWrapsAtEightyCharacters) {
    std::vector<std::string> sans;
    // Four rounds of this cycle bring the start position up for the fifth time, counting the
    // beginning, which makes the game a draw.
    for (int i = 0; i < 4; ++i) sans.insert(sans.end(), {"Nf3", "Nf6", "Ng1", "Ng8"});
    const Position pos = played(sans);
    EXPECT_EQ(result_token(pos), "1/2-1/2");
    // The first line ends at 76 characters. A lone " 8." would still fit at 79, but " 8. Ng1"
    // would reach 83, so the break comes before the number and not between it and its move.
    EXPECT_EQ(to_pgn(pos),
              ROSTER_HEAD +
                  "[Result \"1/2-1/2\"]\n\n"
                  "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. "
                  "Nf3 Nf6\n8. Ng1 Ng8 1/2-1/2");
}

TEST(Pgn, UnfinishedGameAndFenStart) {
    EXPECT_EQ(to_pgn(Position()), ROSTER_HEAD + "[Result \"*\"]\n\n*");
    const char* fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 3 12";
    // Black moves first at move 12, so the movetext opens with "12..." and White's reply is
    // numbered 13. The FEN tag holds the starting position, not the final one.
    const Position pos = played({"Kd7", "e4"}, fen);
    EXPECT_EQ(to_pgn(pos), ROSTER_HEAD + "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"" + fen +
                               "\"]\n\n12... Kd7 13. e4 *");
}

// A long random game: every line fits, and the movetext reads back to the same moves.
TEST(Pgn, LongGameReadsBack) {
    std::mt19937 rng(3);
    Position pos;
    // The cap bounds the run if no ending turns up. While the game is not over the move list is
    // not empty, so the modulo below never divides by zero.
    while (!pos.is_game_over() && pos.move_history().size() < 400) {
        const MoveList moves = pos.legal_moves();
        pos.push(moves[rng() % moves.size()]);
    }
    const std::string pgn = to_pgn(pos);
    ASSERT_NE(pgn.back(), '\n');
    // The first blank line separates the tags from the movetext.
    std::istringstream lines(pgn.substr(pgn.find("\n\n") + 2));
    std::string line, word;
    std::vector<std::string> words;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
        std::istringstream in(line);
        while (in >> word) words.push_back(word);
    }
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back(), result_token(pos));
    Position replay;
    // The last word is the result token and is left out. Words ending in a dot are move numbers.
    // Each SAN is read against the replayed position, because its meaning depends on the board at
    // that point.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i].back() != '.') replay.push(parse_san(replay, words[i]));
    EXPECT_EQ(replay.move_history(), pos.move_history());
}

}  // namespace
