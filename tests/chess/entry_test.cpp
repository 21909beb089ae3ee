// Typed moves: one table of entries against positions. Each accepted form is played as the move
// a press on its piece and one on its target would play (a typed promotion as the piece typed);
// each refused form says why, with what it is about.
#include "chess/entry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "support/chess.h"

namespace {

using brackwell::test::PrintTo;

using namespace chess;

// The positions the cases share. The table below keeps only pointers to these literals, which live
// as long as the program, so cases can be copied freely. Each position is built to settle one
// question, so moving a piece here changes the answer of every case that uses it.
const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Knights on b1 and f3 both reach d2, so "Nd2" needs a file. Only the f3 knight reaches e5, which
// makes "Nbe5" name the wrong one.
const char* const KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
// Back ranks are empty between kings and rooks, and all four rights are held, so both sides may
// castle either way.
const char* const CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// The black king on h8 shares the last rank with e8, so a rook promoted there gives check, as
// "e8=R+" claims.
const char* const PROMOTION = "7k/4P3/8/8/8/8/8/K7 w - - 0 1";
// The pawn on e7 can either push to e8 or take the rook on d8, and both are promotions.
const char* const TAKE_PROMOTION = "3r3k/4P3/8/8/8/8/8/K7 w - - 0 1";
// Black's pawn on b2 promotes by pushing to b1 or by taking on a1. Typed "bxa1=n" also has to read
// its b as the file.
const char* const BLACK_PROMOTION = "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1";
const char* const PAWN_TAKES = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2";
// The black pawn to be taken stands on f5 while the target f6 is empty, so "exf6" must count as a
// capture although nothing stands on f6.
const char* const EN_PASSANT = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
// Black's queen goes from d8 to h4 along the diagonal the e-pawn has opened, and mates. The entry
// is accepted with "#", with "+" or with no mark.
const char* const MATE_IN_ONE = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2";
// A b-pawn and a bishop can both take the knight on c3.
const char* const PAWN_OR_BISHOP = "4k3/8/8/4B3/8/2n5/1P6/K7 w - - 0 1";
// Without a pawn on b2, a lower-case "bxc3" can only be the bishop, and is read as it.
const char* const ONLY_BISHOP = "4k3/8/8/4B3/8/2n5/8/K7 w - - 0 1";
const char* const ONLY_PAWN = "4k3/8/8/8/8/2n5/1P6/K7 w - - 0 1";
// The knight on e2 is all that stands between the rook on e7 and the king on e1, so any knight
// move exposes the king.
const char* const PINNED_KNIGHT = "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1";
// The rook on a1 checks along the first rank. A knight move to f3 leaves that rank open, so it is
// refused for the check and not for a pin.
const char* const RANK_CHECK = "4k3/8/8/8/8/8/3N4/r3K3 w - - 0 1";
// The rook on f2 gives no check but covers e2 and f1. It has no defender, so the king may take it,
// and d1 is free as well.
const char* const ROOK_BESIDE_KING = "4k3/8/8/8/8/8/5r2/4K3 w - - 0 1";
// The rook on f8 looks down the open file to f1, the square the king crosses when castling short.
// Its destination g1 is not attacked.
const char* const F1_ATTACKED = "r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1";
// Here the rook on g8 attacks g1, where the king would land, while f1 is free. That is refused as
// moving into check, not through it.
const char* const G1_ATTACKED = "r3k1r1/8/8/8/8/8/8/R3K2R w KQq - 0 1";
// The rook on e4 checks the king on e1, so castling is refused on both sides, whether typed as O-O
// or as squares.
const char* const E1_IN_CHECK = "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1";
// King and rooks stand at home with nothing between them, so the missing rights alone forbid
// castling. There is no queen either, which "Qd4" relies on.
const char* const NO_RIGHTS = "4k3/8/8/8/8/8/8/R3K2R w - - 0 1";

using R = EntryRefusal;

// An entry and what it reads as: the move of two presses, or a refusal and what it is about.
struct EntryCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* fen;
    const char* text;
    const char* plays = nullptr;         // accepted: the squares of the two presses, "g1f3"
    std::optional<PieceType> promotion;  // typed; none: as the presses promote
    // This and the fields below are compared only when plays is null. For not_a_move the
    // comparison stops at the refusal itself.
    R refusal = R::not_a_move;
    PieceType piece = Pawn;
    const char* from = "";  // "": none
    const char* to = "";
    std::vector<const char*> candidates = {};  // UCI
};

// Fills the first five fields by position and leaves the rest at their defaults, so the order of
// EntryCase's fields matters here and in refuses.
EntryCase plays(const char* name, const char* fen, const char* text, const char* squares,
                std::optional<PieceType> promotion = std::nullopt) {
    return {name, fen, text, squares, promotion};
}

// The null it stores for the squares is what sends the test down its refusal branch.
EntryCase refuses(const char* name, const char* fen, const char* text, R why, PieceType piece,
                  const char* from, const char* to, std::vector<const char*> candidates = {}) {
    return {name, fen, text, nullptr, std::nullopt, why, piece, from, to, std::move(candidates)};
}

// The move that a press on `from` and then one on `to` plays: the first legal move between
// them, which for a pawn on its last step is the queen's promotion.
Move pressed(const Position& pos, std::string_view squares) {
    // Squares must be exactly four characters naming two squares, such as "g1f3": the first two
    // are the origin, the rest the target. Both results are dereferenced unchecked.
    const Square from = *parse_square(squares.substr(0, 2)), to = *parse_square(squares.substr(2));
    for (const Move& m : pos.legal_moves())
        if (m.from_square == from && m.to_square == to) return m;
    // Reports a mistake in the table itself, such as squares that are no legal move. The failure
    // is not fatal, so an empty move is returned and the caller carries on.
    ADD_FAILURE() << "no move " << squares << " in " << pos.fen();
    return {};
}

std::optional<Square> square_or_none(const char* name) {
    return *name ? parse_square(name) : std::nullopt;
}

// A castling entry is listed by the king's own squares: "O-O" expects e1g1. For "Nbe5" on KNIGHTS
// the refusal names the knight and e5, has no origin, and offers f3e5 as the move that would work.
const EntryCase CASES[] = {
    // SAN as written and as typed.
    plays("pawn", START, "e4", "e2e4"),
    plays("pawn_upper_case", START, "E4", "e2e4"),
    plays("pawn_with_its_letter", START, "Pe4", "e2e4"),
    plays("knight", START, "Nf3", "g1f3"),
    plays("knight_lower_case", START, "nf3", "g1f3"),
    plays("knight_upper_case", START, "NF3", "g1f3"),
    plays("knight_with_spaces", START, " N f3 ", "g1f3"),
    plays("knight_annotated", START, "Nf3!?", "g1f3"),
    plays("knight_from_its_square", START, "Ng1f3", "g1f3"),
    plays("knight_long_form", START, "Ng1-f3", "g1f3"),
    plays("knights_by_file", KNIGHTS, "Nbd2", "b1d2"),
    plays("knights_by_file_lower_case", KNIGHTS, "nfd2", "f3d2"),
    plays("pawn_takes", PAWN_TAKES, "exd5", "e4d5"),
    plays("pawn_takes_without_x", PAWN_TAKES, "ed5", "e4d5"),
    plays("en_passant", EN_PASSANT, "exf6", "e5f6"),
    plays("en_passant_without_x", EN_PASSANT, "ef6", "e5f6"),
    plays("en_passant_marked", EN_PASSANT, "exf6 e.p.", "e5f6"),
    plays("mate_with_mark", MATE_IN_ONE, "Qh4#", "d8h4"),
    plays("mate_with_check_mark", MATE_IN_ONE, "Qh4+", "d8h4"),
    plays("mate_without_mark", MATE_IN_ONE, "qh4", "d8h4"),
    plays("king_takes", ROOK_BESIDE_KING, "Kxf2", "e1f2"),
    plays("king_lower_case", ROOK_BESIDE_KING, "kd1", "e1d1"),
    // The b-file and the bishop.
    plays("bishop_upper_case", PAWN_OR_BISHOP, "Bxc3", "e5c3"),
    plays("b_pawn_push", PAWN_OR_BISHOP, "b4", "b2b4"),
    plays("b_pawn_by_squares", PAWN_OR_BISHOP, "b2c3", "b2c3"),
    plays("b_pawn_as_san_has_it", PAWN_OR_BISHOP, "bxc3", "b2c3"),
    plays("b_pawn_without_x", PAWN_OR_BISHOP, "bc3", "b2c3"),
    plays("b_pawn_alone", ONLY_PAWN, "bxc3", "b2c3"),
    plays("bishop_lower_case_alone", ONLY_BISHOP, "bxc3", "e5c3"),
    // Castling.
    plays("castle_o", CASTLING, "O-O", "e1g1"),
    plays("castle_zero", CASTLING, "0-0", "e1g1"),
    plays("castle_lower_case", CASTLING, "o-o", "e1g1"),
    plays("castle_without_dash", CASTLING, "OO", "e1g1"),
    plays("castle_checking", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O+", "e1g1"),
    plays("castle_long_o", CASTLING, "O-O-O", "e1c1"),
    plays("castle_long_zero", CASTLING, "0-0-0", "e1c1"),
    plays("castle_long_lower_case", CASTLING, "o-o-o", "e1c1"),
    plays("castle_by_squares", CASTLING, "e1g1", "e1g1"),
    plays("castle_long_by_squares", CASTLING, "e1-c1", "e1c1"),
    plays("black_castles_long", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"),
    // Promotions: the piece typed, else a queen.
    plays("promotion_equals", PROMOTION, "e8=Q", "e7e8", Queen),
    plays("promotion_letter", PROMOTION, "e8Q", "e7e8", Queen),
    plays("promotion_lower_case", PROMOTION, "e8=q", "e7e8", Queen),
    plays("promotion_knight", PROMOTION, "e8=N", "e7e8", Knight),
    plays("promotion_knight_lower_case", PROMOTION, "e8n", "e7e8", Knight),
    plays("promotion_bishop_lower_case", PROMOTION, "e8b", "e7e8", Bishop),
    plays("promotion_rook_checking", PROMOTION, "e8=R+", "e7e8", Rook),
    plays("promotion_untyped", PROMOTION, "e8", "e7e8"),
    plays("promotion_by_squares", PROMOTION, "e7e8n", "e7e8", Knight),
    plays("promotion_by_squares_equals", PROMOTION, "e7-e8=R", "e7e8", Rook),
    plays("promotion_by_squares_untyped", PROMOTION, "e7e8", "e7e8"),
    plays("promotion_taking", TAKE_PROMOTION, "exd8=N", "e7d8", Knight),
    plays("promotion_taking_untyped", TAKE_PROMOTION, "exd8", "e7d8"),
    plays("black_promotion_untyped", BLACK_PROMOTION, "b1", "b2b1"),
    plays("black_promotion_taking", BLACK_PROMOTION, "bxa1=n", "b2a1", Knight),
    // Coordinates.
    plays("squares", START, "g1f3", "g1f3"),
    plays("squares_dash", START, "g1-f3", "g1f3"),
    plays("squares_upper_case", START, "G1F3", "g1f3"),
    plays("squares_spaced", START, "e2 e4", "e2e4"),
    plays("squares_taking", PAWN_TAKES, "e4xd5", "e4d5"),
    plays("squares_en_passant", EN_PASSANT, "e5f6", "e5f6"),

    // Not a move.
    refuses("empty", START, "", R::not_a_move, Pawn, "", ""),
    refuses("marks_only", START, "+!", R::not_a_move, Pawn, "", ""),
    refuses("words", START, "hello", R::not_a_move, Pawn, "", ""),
    refuses("off_the_board", START, "Nz9", R::not_a_move, Pawn, "", ""),
    refuses("unknown_letter", START, "Xe4", R::not_a_move, Pawn, "", ""),
    refuses("capture_without_its_piece", PAWN_TAKES, "xd5", R::not_a_move, Pawn, "", ""),
    refuses("promotion_off_the_last_rank", START, "e4=Q", R::not_a_move, Pawn, "", ""),
    refuses("promotion_of_a_knight", START, "Nf3=Q", R::not_a_move, Pawn, "", ""),
    refuses("promotion_to_a_king", PROMOTION, "e8=K", R::not_a_move, Pawn, "", ""),
    refuses("promotion_by_squares_to_a_king", PROMOTION, "e7e8k", R::not_a_move, Pawn, "", ""),
    refuses("promotion_by_squares_off_the_last_rank", START, "e2e4q", R::not_a_move, Pawn, "", ""),
    refuses("castling_too_long", CASTLING, "O-O-O-O", R::not_a_move, Pawn, "", ""),
    // No piece reaches the target.
    refuses("knight_cannot_reach", START, "Nf5", R::no_piece_reaches, Knight, "", "f5"),
    refuses("pawn_blocked", "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e4", R::no_piece_reaches, Pawn,
            "", "e4"),
    refuses("pawn_too_far", START, "e5", R::no_piece_reaches, Pawn, "", "e5"),
    refuses("bishop_blocked", START, "Bc4", R::no_piece_reaches, Bishop, "", "c4"),
    refuses("king_onto_own_piece", START, "Ke2", R::no_piece_reaches, King, "", "e2"),
    refuses("king_two_steps", CASTLING, "Kg1", R::no_piece_reaches, King, "", "g1"),
    refuses("piece_not_on_board", NO_RIGHTS, "Qd4", R::no_piece_reaches, Queen, "", "d4"),
    refuses("squares_cannot_reach", START, "g1g3", R::cannot_reach, Knight, "g1", "g3"),
    refuses("squares_from_empty", START, "e4e5", R::no_own_piece, Pawn, "e4", "e5"),
    refuses("squares_from_the_other_side", START, "e7e5", R::no_own_piece, Pawn, "e7", "e5"),
    refuses("other_knight", KNIGHTS, "Nbe5", R::other_piece, Knight, "", "e5", {"f3e5"}),
    // Nothing to take.
    refuses("knight_takes_nothing", START, "Nxf3", R::nothing_to_take, Knight, "", "f3"),
    refuses("pawn_takes_nothing", START, "exd3", R::nothing_to_take, Pawn, "", "d3"),
    refuses("pawn_takes_own_piece", "4k3/8/8/8/8/3N4/4P3/4K3 w - - 0 1", "exd3", R::nothing_to_take,
            Pawn, "", "d3"),
    // More than one piece fits.
    refuses("ambiguous_knights", KNIGHTS, "Nd2", R::ambiguous, Knight, "", "d2", {"b1d2", "f3d2"}),
    refuses("ambiguous_lower_case", KNIGHTS, "nd2", R::ambiguous, Knight, "", "d2",
            {"b1d2", "f3d2"}),
    // The rules on check forbid it.
    refuses("pinned_knight", PINNED_KNIGHT, "Nc3", R::pinned, Knight, "e2", "c3"),
    refuses("pinned_knight_by_squares", PINNED_KNIGHT, "e2g3", R::pinned, Knight, "e2", "g3"),
    refuses("check_unanswered", RANK_CHECK, "Nf3", R::in_check, Knight, "d2", "f3"),
    refuses("king_into_check", ROOK_BESIDE_KING, "Kf1", R::into_check, King, "e1", "f1"),
    refuses("king_into_check_by_squares", ROOK_BESIDE_KING, "e1e2", R::into_check, King, "e1",
            "e2"),
    refuses("king_takes_guarded", "4k3/8/8/8/8/6b1/5r2/4K3 w - - 0 1", "Kxf2", R::into_check, King,
            "e1", "f2"),
    refuses("castle_through_check", F1_ATTACKED, "O-O", R::castle_through, King, "e1", "g1"),
    refuses("castle_into_check", G1_ATTACKED, "0-0", R::into_check, King, "e1", "g1"),
    refuses("castle_out_of_check", E1_IN_CHECK, "O-O", R::castle_in_check, King, "e1", "g1"),
    refuses("castle_long_out_of_check", E1_IN_CHECK, "e1c1", R::castle_in_check, King, "e1", "c1"),
    refuses("castle_blocked", START, "O-O", R::cannot_castle, King, "e1", "g1"),
    refuses("castle_without_right", NO_RIGHTS, "O-O-O", R::cannot_castle, King, "e1", "c1"),
    refuses("black_castle_blocked", "rn2k3/8/8/8/8/8/8/4K3 b q - 0 1", "O-O-O", R::cannot_castle,
            King, "e8", "c8"),
};

class EntryTable : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, PlaysTheMoveOfThePressesOrSaysWhyNot) {
    const EntryCase& c = GetParam();
    const Position pos = Position::from_fen(c.fen);
    const Entry entry = read_entry(pos, c.text);
    if (c.plays) {
        Move expected = pressed(pos, c.plays);
        // Only the piece is replaced. For "e8=N" the presses give e7e8 with a queen, which becomes
        // a knight; for plain "e8" no piece is listed and the queen stays.
        if (c.promotion) expected.promotion = c.promotion;
        // Has to be fatal, because the next line dereferences the move.
        ASSERT_TRUE(entry.move) << "refused as " << int(entry.refusal);
        EXPECT_EQ(*entry.move, expected);
        return;
    }
    // The message is evaluated only when the assertion fails, and then the move is there to print.
    ASSERT_FALSE(entry.move) << "played " << to_uci(*entry.move);
    EXPECT_EQ(int(entry.refusal), int(c.refusal));
    // The other fields are left unchecked for text that is no move, since there is no piece or
    // square for it to be about.
    if (c.refusal == R::not_a_move) return;
    EXPECT_EQ(entry.piece, c.piece);
    EXPECT_EQ(entry.from, square_or_none(c.from));
    EXPECT_EQ(entry.to, square_or_none(c.to));
    std::vector<std::string> candidates;
    for (const Move& m : entry.candidates) candidates.push_back(to_uci(m));
    // Order counts: "Nd2" must offer b1d2 before f3d2. Refusals listed without candidates must
    // come back with none.
    EXPECT_EQ(candidates, std::vector<std::string>(c.candidates.begin(), c.candidates.end()));
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTable, testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The table has no column for the side, so the flag is checked here, on a position where neither
// castling is allowed.
TEST(Entry, CastlingRefusalsNameTheSide) {
    EXPECT_TRUE(read_entry(Position::from_fen(NO_RIGHTS), "O-O").kingside);
    EXPECT_FALSE(read_entry(Position::from_fen(NO_RIGHTS), "O-O-O").kingside);
}

// Every move a game can reach reads back from its own SAN and its own squares, and typed in
// lower case plays it or nothing; random text reads as a legal move or as a refusal, and never
// throws.
TEST(Entry, ReadsEveryLegalMoveAndSurvivesRandomText) {
    // A fixed seed replays the same games and texts on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int game = 0; game < 20; ++game) {
        Position pos;
        for (int ply = 0; ply < 80 && !pos.is_game_over(); ++ply) {
            const MoveList moves = pos.legal_moves();
            for (const Move& m : moves) {
                const std::string san = to_san(pos, m);
                // The move read is optional, so a refusal compares unequal to m and fails here
                // too.
                EXPECT_EQ(read_entry(pos, san).move, m) << san << " in " << pos.fen();
                EXPECT_EQ(read_entry(pos, to_uci(m)).move, m) << to_uci(m) << " in " << pos.fen();
                // In lower case it is the same move or none: never another (a bishop's "B" is
                // the b-file's "b" first, as SAN has it).
                std::string lower = san;
                // The cast keeps the argument in the range std::tolower accepts, even where char
                // is signed.
                for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
                const Entry typed = read_entry(pos, lower);
                // Bishop moves are exempt because "Bxc3" lowered becomes "bxc3", which plays the
                // pawn from b2 when it can take as well. A refusal passes for any piece, as lower
                // case may be ambiguous.
                if (typed.move && san[0] != 'B') {
                    EXPECT_EQ(*typed.move, m) << lower << " in " << pos.fen();
                }
            }
            // The loop condition has ruled out a finished game, so there is a move to pick and the
            // remainder is never taken by zero.
            pos.push(moves[rng() % moves.size()]);
        }
    }
    // Letters, files, ranks and marks that moves are written with, so that random strings often
    // come close to real entries.
    const std::string alphabet = "NBRQKPnbrqkpabcdefgh12345678x=+#Oo-0 .!?";
    // White's king on g1 is in check from the bishop on b6, so the only legal moves are Kh1 and
    // blocks on the diagonal. Text naming another move meets the rules on check.
    const Position pos =
        Position::from_fen("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1");
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 8, so empty text is tried too.
        std::string text(rng() % 9, ' ');
        // When i is a multiple of 3 the characters are arbitrary bytes, including zero and those
        // above 127. The other two thirds draw from the alphabet.
        for (char& c : text) c = i % 3 ? alphabet[rng() % alphabet.size()] : char(rng() % 256);
        const Entry entry = read_entry(pos, text);
        // A refusal needs no check of its own here: returning at all is the point, since an
        // exception would fail the test.
        if (entry.move) {
            EXPECT_TRUE(pos.is_legal(*entry.move)) << text;
        }
    }
}

}  // namespace
