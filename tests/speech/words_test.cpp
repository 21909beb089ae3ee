// The words of the game's events, from the positions they happen in, in the C locale's English:
// moves of every kind, the cursor and the selection with what they take, takebacks and their
// refusals, the whole position, a rank, a file, the last moves, the material, the attackers of a
// square, the swap of sides, the archive and the screens.
#include "speech/words.h"

#include <gtest/gtest.h>

#include <ctime>
#include <utility>
#include <vector>

#include "chess/entry.h"
#include "chess/notation.h"
#include "support/chess.h"

namespace brackwell::speech {
namespace {

using test::fen;
using test::play;
using test::PrintTo;

struct MoveCase {
    const char* name;
    // The position the move is played from, not the one it leads to, so a taken piece still stands
    // on its square when the words are made.
    chess::Position before;
    const char* move;  // UCI
    const char* words;
};

class MoveWordsTest : public ::testing::TestWithParam<MoveCase> {};

// The UCI text is resolved against the same position that the words are made from; a move read in
// another position could name the wrong piece or capture.
TEST_P(MoveWordsTest, SaysThePieceFromToWhatItTookAndCheck) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(move_words(c.before, test::uci(c.before, c.move)), c.words);
}

// googletest evaluates these values when it registers the parameterised tests, after static
// initialisation, so `play` and `fen` may generate moves here. En passant names two squares: e5d6
// lands on d6 but the pawn taken stands on d5. The two promotions on e8 start from one position
// and differ in the check: a knight on e8 attacks the king on g7, a queen there does not. A
// capture that promotes with check gives its parts in that order: what it took, the new piece, the
// check.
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
                 "white pawn e5 takes pawn d5 en passant, to d6"},
        MoveCase{"EnPassantByBlack", play({"a3", "d5", "a4", "d4", "e4"}), "d4e3",
                 "black pawn d4 takes pawn e4 en passant, to e3"},
        MoveCase{"Promotion", fen("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1"), "e7e8q",
                 "white pawn e7 to e8, promotes to queen"},
        MoveCase{"PromotionByCaptureWithCheck", fen("4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1"), "b2a1q",
                 "black pawn b2 takes rook a1, promotes to queen, check"},
        MoveCase{"UnderPromotion", fen("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1"), "e7e8n",
                 "white pawn e7 to e8, promotes to knight, check"}));

// The colour passed in fills the closing words, and the position passed is the one before the
// move. In both cases the side the player now plays is the side whose piece was just moved.
TEST(MoveWordsTest, ASwapOfSidesSaysTheMoveAndTheSideThePlayerNowPlays) {
    const chess::Position after_e4 = play({"e4"});
    EXPECT_EQ(swap_words(chess::Black, after_e4, test::uci(after_e4, "e7e5")),
              "you moved black pawn e7 to e5; you now play black");
    const chess::Position start;
    EXPECT_EQ(swap_words(chess::White, start, test::uci(start, "g1f3")),
              "you moved white knight g1 to f3; you now play white");
}

// At most two moves are said, the older first. No moves, one move and two moves each have their
// own opening: "no moves yet", "last move:" and "last moves:".
TEST(MoveWordsTest, TheLastMoveOfEachSideNewestLast) {
    EXPECT_EQ(last_moves_words(chess::Position()), "no moves yet");
    EXPECT_EQ(last_moves_words(play({"e4"})), "last move: white pawn e2 to e4");
    EXPECT_EQ(last_moves_words(play({"e4", "Nf6"})),
              "last moves: white pawn e2 to e4, black knight g8 to f6");
    // Of three moves the first, e4, drops out; what remains is a black move followed by a white
    // one, so the pair need not begin with white.
    EXPECT_EQ(last_moves_words(play({"e4", "f5", "Qh5"})),
              "last moves: black pawn f7 to f5, white queen d1 to h5, check");
    // From a set-up, only the moves played since it count.
    EXPECT_EQ(last_moves_words(play({"Kd2"}, fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"))),
              "last move: white king e1 to d2");
}

// A knight selected on g1 of the start: its targets are f3 and h3.
const chess::Position START;
// Collects the legal moves that start on `from`, in the order `legal_moves` gives them. The result
// is empty for a blocked piece, an empty square or a piece of the side not to move. A pawn about
// to promote has four moves to one square, and all four are kept here.
std::vector<chess::Move> moves_from(const chess::Position& position, chess::Square from) {
    std::vector<chess::Move> moves;
    for (const chess::Move& m : position.legal_moves()) {
        if (m.from_square == from) moves.push_back(m);
    }
    return moves;
}

// The knight's moves are passed in each case, even with nothing selected. With g1 selected, f3
// gains "a move" because the knight can go there, e4 reads as it does without a selection because
// it cannot, and g1 itself is "selected".
TEST(CursorWordsTest, SaysTheSquareWhatStandsThereAndWhetherTheSelectionGoesThere) {
    const auto knight = moves_from(START, chess::G1);
    struct Case {
        chess::Square square;
        // Empty when no piece is selected.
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

// A white queen on h5 hemmed in by its own pawns that takes on g6 and h7, and a white pawn on e5
// that takes d6 en passant (made when a test runs: moves cannot be generated during static
// initialisation).
chess::Position queen_takes() { return fen("4k3/7p/6p1/6PQ/6P1/8/8/4K3 w - - 0 1"); }
// The double step d5 has to be the last move, since en passant is legal just on the reply to it.
// Black's a6 fills the turn in which the white pawn goes from e4 to e5.
chess::Position en_passant() { return play({"e4", "a6", "e5", "d5"}); }

// Each position is built once and passed both to `moves_from` and to the words, so that the moves
// belong to the board being described.
TEST(CursorWordsTest, ATargetSaysWhatTheSelectionTakesThere) {
    const chess::Position queen_board = queen_takes();
    const chess::Position pawn_board = en_passant();
    const auto queen = moves_from(queen_board, chess::H5);
    // The square's own piece comes first and "takes" after it; the piece that takes is not named,
    // as the player has already selected it.
    EXPECT_EQ(cursor_words(queen_board, chess::H7, chess::H5, queen), "h7, black pawn, takes");
    EXPECT_EQ(cursor_words(queen_board, chess::G6, chess::H5, queen), "g6, black pawn, takes");
    EXPECT_EQ(cursor_words(queen_board, chess::H6, chess::H5, queen), "h6, empty, a move");
    // A piece out of reach is only named.
    EXPECT_EQ(cursor_words(queen_board, chess::E8, chess::H5, queen), "e8, black king");
    const auto pawn = moves_from(pawn_board, chess::E5);
    // The target d6 is empty although the move captures, for the pawn taken stands on d5. An empty
    // square is therefore not enough to call a move plain: e6, also empty, is "a move".
    EXPECT_EQ(cursor_words(pawn_board, chess::D6, chess::E5, pawn), "d6, empty, takes en passant");
    EXPECT_EQ(cursor_words(pawn_board, chess::E6, chess::E5, pawn), "e6, empty, a move");
}

// The last two targets are joined by "or" and those before them by commas; a piece without moves
// says "no moves" in place of the list.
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

TEST(SelectionWordsTest, ATargetWhereThePieceTakesSaysWhat) {
    const chess::Position queen_board = queen_takes();
    const chess::Position pawn_board = en_passant();
    // The targets run from the nearest to the farthest: h4, g6 and h6 are one step from h5, h3 and
    // h7 two, h2 three and h1 four. What is taken follows its own square, so "takes pawn" after g6
    // does not reach on to h6.
    EXPECT_EQ(selection_words(queen_board, chess::H5, moves_from(queen_board, chess::H5)),
              "white queen h5, to h4, g6 takes pawn, h6, h3, h7 takes pawn, h2 or h1");
    // The en passant capture is marked on d6, where the pawn lands, and not on d5, where the taken
    // pawn stands.
    EXPECT_EQ(selection_words(pawn_board, chess::E5, moves_from(pawn_board, chess::E5)),
              "white pawn e5, to d6 takes pawn en passant or e6");
}

// The piece is named with its own colour, whichever side is to move: black's pawn at the start,
// white's knight once e4 is played. An empty square gets the plain cursor words, as there is no
// piece to refuse.
TEST(SelectionWordsTest, APieceOfTheSideNotToMoveIsNotTheirs) {
    EXPECT_EQ(not_yours_words(START, chess::E7), "black pawn e7, not yours to move");
    EXPECT_EQ(not_yours_words(play({"e4"}), chess::G1), "white knight g1, not yours to move");
    EXPECT_EQ(not_yours_words(START, chess::E4), "e4, empty");
}

// Of four moves the last two are named, the older first, each as it was said when it was played.
TEST(TakebackWordsTest, SaysTheMovesTakenBackInTheOrderTheyWerePlayed) {
    EXPECT_EQ(takeback_words(play({"e4", "e5", "Nf3", "Nc6"})),
              "taken back: white knight g1 to f3, black knight b8 to c6");
    // Both captures are on d5 and both take a pawn, the first a black one and the second the white
    // pawn that has just arrived. Each needs the board before its own move to be told correctly.
    EXPECT_EQ(takeback_words(play({"e4", "d5", "exd5", "Qxd5"})),
              "taken back: white pawn e4 takes pawn d5, black queen d8 takes pawn d5");
    // With a single move on record that one alone is named.
    EXPECT_EQ(takeback_words(play({"e4"})), "taken back: white pawn e2 to e4");
}

// The colour is the player's. White after e4 fails on both counts, for it is black's turn and
// there is just one move, and the turn is the reason given. At the start white is to move, and
// after e4 black is, so there the missing pair is the reason.
TEST(TakebackWordsTest, ARefusalSaysWhy) {
    EXPECT_EQ(takeback_refused_words(chess::White, play({"e4"})),
              "takeback not allowed, black to move");
    EXPECT_EQ(takeback_refused_words(chess::White, START),
              "takeback not allowed, no move pair to take back");
    EXPECT_EQ(takeback_refused_words(chess::Black, play({"e4"})),
              "takeback not allowed, no move pair to take back");
}

// Kinds run king, queen, rooks, bishops, knights, pawns, white's before black's. Within a kind the
// squares go by file and not by rank: the pawn on e4 stays between d2 and f2, and the one on c5
// between b7 and d7.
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
    // The check belongs to the side to move and closes the text, after the turn.
    EXPECT_EQ(position_words(fen("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1")),
              "white: king e1. black: king e8, queen d2. white to move, in check");
    // A kind the side does not have is left out, here the white queen, and a single piece is named
    // in the singular.
    EXPECT_EQ(position_words(fen("4k3/8/8/8/4P3/2N5/8/1B2K2R b - - 0 1")),
              "white: king e1, rook h1, bishop b1, knight c3, pawn e4. black: king e8. black to "
              "move");
    // More than one queen takes the plural, and three squares are joined by a comma and then
    // "and".
    EXPECT_EQ(position_words(fen("4k3/8/8/8/8/8/8/QQ1QK3 b - - 0 1")),
              "white: king e1, queens a1, b1 and d1. black: king e8. black to move");
}

struct LineCase {
    const char* name;
    chess::Position position;
    // Any square of the line will do, occupied or not: just its rank or its file is used, so a4
    // asks for rank 4 and c3 for rank 3.
    chess::Square square;
    bool rank;  // else the file
    const char* words;
};

class LineWordsTest : public ::testing::TestWithParam<LineCase> {};

// One table serves both functions; `rank` chooses which of them reads the square.
TEST_P(LineWordsTest, NamesTheOccupiedSquaresInOrderOrAllWhereFewAreEmpty) {
    const LineCase& c = GetParam();
    EXPECT_EQ(c.rank ? rank_words(c.position, c.square) : file_words(c.position, c.square),
              c.words);
}

// The number of empty squares decides the form. With two, d2 and e2, each is named in its place
// among the pieces; with three, d2 to f2, they become "the rest empty" at the end. A full line has
// no such ending, and a line without pieces is just "empty". Ranks are read from a to h and files
// from 1 to 8, even in the e file where the pieces lie at both ends.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineWordsTest,
    ::testing::Values(
        LineCase{"RankOfOne", play({"e4"}), chess::A4, true,
                 "rank 4: e4 white pawn, the rest empty"},
        LineCase{"RankEmpty", START, chess::C3, true, "rank 3: empty"},
        LineCase{"RankFull", START, chess::H8, true,
                 "rank 8: a8 black rook, b8 black knight, c8 black bishop, d8 black queen, "
                 "e8 black king, f8 black bishop, g8 black knight, h8 black rook"},
        LineCase{"TwoEmptyAreNamed", fen("4k3/8/8/8/8/8/PPP2PPP/4K3 w - - 0 1"), chess::E2, true,
                 "rank 2: a2 white pawn, b2 white pawn, c2 white pawn, d2 empty, e2 empty, "
                 "f2 white pawn, g2 white pawn, h2 white pawn"},
        LineCase{"ThreeEmptyAreTheRest", fen("4k3/8/8/8/8/8/PPP3PP/4K3 w - - 0 1"), chess::E2, true,
                 "rank 2: a2 white pawn, b2 white pawn, c2 white pawn, g2 white pawn, "
                 "h2 white pawn, the rest empty"},
        LineCase{"File", START, chess::E4, false,
                 "e file: e1 white king, e2 white pawn, e7 black pawn, e8 black king, the rest "
                 "empty"},
        LineCase{"FileEmpty", fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), chess::A5, false,
                 "a file: empty"}));

// The losses are passed in and not worked out from the position, so the counts need not agree with
// the moves played. The turn and the check do come from the position.
TEST(MaterialWordsTest, SaysWhoseTurnAndEachSidesLossesTheDearestFirst) {
    using Lost = std::vector<std::pair<chess::PieceType, int>>;
    EXPECT_EQ(turn_and_material_words(START, {}, {}),
              "white to move. white has lost nothing; black has lost nothing");
    // The pawns come first in the list but last in the words, which go by value: "a knight and 2
    // pawns". A count of one becomes "a", a larger one a figure and a plural.
    const Lost white{{chess::Pawn, 2}, {chess::Knight, 1}};
    const Lost black{{chess::Pawn, 1}, {chess::Bishop, 2}, {chess::Queen, 1}};
    EXPECT_EQ(turn_and_material_words(play({"e4"}), white, black),
              "black to move. white has lost a knight and 2 pawns; black has lost a queen, 2 "
              "bishops and a pawn");
    EXPECT_EQ(turn_and_material_words(play({"e4", "f5", "Qh5"}), {}, Lost{{chess::Rook, 1}}),
              "black to move, in check. white has lost nothing; black has lost a rook");
}

// White's attackers come first, then black's after a semicolon, and a side that has none is left
// out. The square may be empty, like f3, or hold a piece of the attacking side.
TEST(AttackersWordsTest, NamesEachSidesAttackersTheCheapestFirst) {
    EXPECT_EQ(attackers_words(START, chess::E4), "e4: attacked by nobody");
    // The two pawns come before the knight, and pieces of one kind go by square, e2 before g2.
    EXPECT_EQ(attackers_words(START, chess::F3),
              "f3: attacked by white pawn e2, white pawn g2 and white knight g1");
    const chess::Position centre = play({"e4", "d5"});
    // The queen on d8 reaches d5 because the pawn has left d7; at the start it would have stopped
    // there.
    EXPECT_EQ(attackers_words(centre, chess::D5),
              "d5: attacked by white pawn e4; by black queen d8");
    EXPECT_EQ(attackers_words(centre, chess::E4), "e4: attacked by black pawn d5");
    // Guards count: the knight on b8 guards the pawn on d7.
    EXPECT_EQ(attackers_words(START, chess::D7),
              "d7: attacked by black knight b8, black bishop c8, black queen d8 and black king "
              "e8");
}

// The colour reaches these texts as an argument and no position is needed. For the orientation,
// true means that black is at the bottom.
TEST(ScreenWordsTest, TheBoardTurnedAndANewGame) {
    EXPECT_EQ(orientation_words(true), "black at the bottom");
    EXPECT_EQ(orientation_words(false), "white at the bottom");
    EXPECT_EQ(game_start_words(chess::Black), "new game, you play black");
    EXPECT_EQ(game_start_words(chess::White), "new game, you play white");
    EXPECT_EQ(thinking_words(chess::Black), "thinking for black");
    EXPECT_EQ(thinking_words(chess::White), "thinking for white");
    EXPECT_EQ(play_button(chess::White), "play game as white");
    EXPECT_EQ(play_button(chess::Black), "play game as black");
}

TEST(ScreenWordsTest, TheFixedTexts) {
    // The same text as `menu_arrival_words` gives when no button has the focus, so a change to one
    // of them has to be made in the other too.
    EXPECT_EQ(menu_at_start(), "brackwell, menu: Down to choose a colour");
    EXPECT_EQ(menu(), "menu");
    EXPECT_EQ(menu_how_to(), "Down to choose a colour, then Enter");
    EXPECT_EQ(no_cursor(), "no square chosen; an arrow key shows the cursor");
    EXPECT_EQ(nothing_selected(), "nothing selected");
    EXPECT_EQ(thinking(), "thinking");
    EXPECT_EQ(takeback_game_over(), "no takeback: the game is over");
    EXPECT_EQ(takeback_button(), "takeback");
    EXPECT_EQ(back_to_menu_button(), "back to menu");
}

// A time of day in a std::tm: `year` as written, `month` 1 to 12.
std::tm at(int year, int month, int day, int hour, int minute) {
    // `std::tm` counts years from 1900 and months from 0, so December 2026 is stored as 126 and
    // 11. The fields not set here stay zero, the day of the week among them, so the words must not
    // rely on it.
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    return when;
}

// With one argument the text passed is said as the file's name; with a time as well it is taken as
// the folder, and the date and hour follow.
TEST(ArchiveWordsTest, ASaveSaysTheFolderAndWhenAFailureTheFolderWhyAndTheWaysOn) {
    EXPECT_EQ(saved_words("games/2024-05-01_14-03-07.pgn"),
              "game saved as games/2024-05-01_14-03-07.pgn");
    EXPECT_EQ(saved_words("games", at(2026, 12, 16, 3, 14)),
              "saved in games, 16 December 2026 at 03:14");
    // The day has no leading zero, while the hour and the minute have two digits each: 1 January,
    // 00:00.
    EXPECT_EQ(saved_words("games", at(2024, 1, 1, 0, 0)),
              "saved in games, 1 January 2024 at 00:00");
    EXPECT_EQ(saved_words("games", at(2025, 5, 31, 23, 59)),
              "saved in games, 31 May 2025 at 23:59");
    // The reason is put in as it was passed, followed by a full stop, so it should not bring one
    // of its own.
    EXPECT_EQ(not_saved_words("/home/ann/chess/games", "Not a directory"),
              "game not saved in /home/ann/chess/games: Not a directory. back to menu tries "
              "again; Escape quits and writes the game to standard error");
}

// A typed text that gives no move in `position`, with the words that say why.
struct RefusalCase {
    const char* name;
    chess::Position position;
    const char* text;
    const char* words;
};

class EntryRefusedWordsTest : public ::testing::TestWithParam<RefusalCase> {};

// The typed text is read first, and the refusal is then worded from the position, the text and the
// entry together. All three must belong to the same attempt.
TEST_P(EntryRefusedWordsTest, SaysWhyTheTypedMoveIsNotPlayed) {
    const RefusalCase& c = GetParam();
    const chess::Entry entry = chess::read_entry(c.position, c.text);
    // Ends the case if the text did give a move, since there would be no refusal to put into
    // words.
    ASSERT_FALSE(entry.move);
    EXPECT_EQ(entry_refused_words(c.position, c.text, entry), c.words);
}

// White knights on b1 and f3. Both reach d2, so "Nd2" asks which one is meant; just the one on f3
// reaches e5, so "Nbe5" offers it in place of the knight on b1.
const char* const KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";

// The reason depends on how the move was typed: "Nf5" speaks of any knight, "g1g3" of the piece on
// g1. A pinned piece is named, as the knight on e2 between its king on e1 and the rook on e7. A
// king already in check, by the rook on a1, has a reason of its own, for Nf3 leaves that check
// standing. Castling has three: pieces in the way, a rook on f8 that covers f1, which the king
// must cross, and a rook on e4 that already gives check on e1.
INSTANTIATE_TEST_SUITE_P(
    Refusals, EntryRefusedWordsTest,
    ::testing::Values(
        RefusalCase{"NotAMove", play({}), "Nz9", "Nz9: not a move"},
        RefusalCase{"NoPieceReaches", play({}), "Nf5", "no knight can reach f5"},
        RefusalCase{"NoPawnReaches", play({}), "e5", "no pawn can reach e5"},
        RefusalCase{"TheKingCannotReach", play({}), "Ke2", "the king cannot reach e2"},
        RefusalCase{"SquaresThePieceCannotGo", play({}), "g1g3", "white knight g1 cannot reach g3"},
        RefusalCase{"SquaresOfTheOtherSide", play({}), "e7e5", "no white piece on e7"},
        RefusalCase{"SquaresOfTheOtherSideForBlack", play({"e4"}), "e4e5", "no black piece on e4"},
        RefusalCase{"NothingToTake", play({}), "Nxf3", "nothing to take on f3"},
        RefusalCase{"Ambiguous", fen(KNIGHTS), "Nd2", "Nd2: the knight on b1 or the knight on f3?"},
        RefusalCase{"OnlyAnotherPiece", fen(KNIGHTS), "Nbe5", "Nbe5: the knight on f3?"},
        RefusalCase{"Pinned", fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"), "Nc3",
                    "white knight e2 is pinned"},
        RefusalCase{"PinnedBlack", fen("4k3/4n3/8/8/8/8/4R3/4K3 b - - 0 1"), "Nc6",
                    "black knight e7 is pinned"},
        RefusalCase{"CheckUnanswered", fen("4k3/8/8/8/8/8/3N4/r3K3 w - - 0 1"), "Nf3",
                    "the king is in check"},
        RefusalCase{"IntoCheck", fen("4k3/8/8/8/8/8/5r2/4K3 w - - 0 1"), "Kf1",
                    "the king would be in check on f1"},
        RefusalCase{"CastlingBlocked", play({}), "O-O", "cannot castle kingside"},
        RefusalCase{"CastlingLongBlocked", play({}), "O-O-O", "cannot castle queenside"},
        RefusalCase{"CastlingThroughCheck", fen("r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1"), "O-O",
                    "the king would pass through check"},
        RefusalCase{"CastlingOutOfCheck", fen("r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1"), "O-O",
                    "no castling out of check"}));

TEST(MoveLineWordsTest, TheLineAndEachCharacterTyped) {
    EXPECT_EQ(move_line_opened(), "move:");
    EXPECT_EQ(move_line_closed(), "move line closed");
    EXPECT_EQ(move_line_game_over(), "the game is over: no more moves");
    EXPECT_EQ(move_line_on_menu(), "no game to move in: Down to choose a colour");
    // Pairs of the character typed and the words for it. The character is a string and not a
    // `char`, because é takes two bytes in UTF-8. Capitals are announced since case matters in a
    // typed move: B is a bishop and b a file. That also keeps the letter O apart from the digit 0.
    const std::pair<const char*, const char*> typed[] = {
        {"e", "e"},    {"4", "4"},         {"x", "x"},     {"N", "capital N"},   {"B", "capital B"},
        {"b", "b"},    {"O", "capital O"}, {"0", "0"},     {"-", "dash"},        {"=", "equals"},
        {"+", "plus"}, {"#", "hash"},      {" ", "space"}, {"\u00e9", "\u00e9"},
    };
    for (const auto& [character, words] : typed)
        EXPECT_EQ(typed_character_words(character), words) << character;
}

// Where the player is on arrival: the screen, the side, the turn or the result, then the
// cursor or the focused button, or nothing after the turn when neither shows.
TEST(ArrivalWordsTest, SaysTheScreenTheSideTheTurnAndTheCursorOrFocus) {
    // For a game the arguments are the player's side, the position, the result, the cursor and the
    // focused button. An empty result means the game goes on and the turn is said; otherwise the
    // result replaces the turn and the check, as after the mate on h4. A focused button wins over
    // the cursor: with "takeback" focused, e7 is not said.
    const struct {
        const char* name;
        std::string words;
        const char* expected;
    } cases[] = {
        {"the cursor", game_arrival_words(chess::White, play({}), "", chess::E2),
         "brackwell, game: you play white, white to move, cursor e2"},
        {"a button before the cursor",
         game_arrival_words(chess::Black, play({"e4"}), "", chess::E7, "takeback"),
         "brackwell, game: you play black, black to move, takeback"},
        {"neither", game_arrival_words(chess::Black, play({"e4", "e5"}), "", std::nullopt),
         "brackwell, game: you play black, white to move"},
        {"in check", game_arrival_words(chess::White, play({"e4", "f5", "Qh5"}), "", chess::H5),
         "brackwell, game: you play white, black to move, in check, cursor h5"},
        {"an ended game",
         game_arrival_words(chess::Black, play({"f3", "e5", "g4", "Qh4"}),
                            "black wins by checkmate", chess::H4, "back to menu"),
         "brackwell, game: you play black, black wins by checkmate, back to menu"},
        {"the menu's focus", menu_arrival_words("play game as white"),
         "brackwell, menu: play game as white"},
        {"the menu without focus", menu_arrival_words(""),
         "brackwell, menu: Down to choose a colour"},
    };
    // All the words were made while the array was built; the loop compares them and goes on after
    // a failure, with the name telling which case it was.
    for (const auto& c : cases) EXPECT_EQ(c.words, c.expected) << c.name;
}

}  // namespace
}  // namespace brackwell::speech
