// Move choice: the opening book, the draw among the best moves, and a legal move whenever there
// is one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "components/game/engine.h"
#include "support/chess.h"

namespace brackwell {
namespace {

using test::fen;
using test::play;
using test::random_game;
using test::uci;

// The book moves of `list` as legal moves of `board`.
template <class List>
std::vector<chess::Move> book_moves(const chess::Position& board, const List& list) {
    std::vector<chess::Move> moves;
    for (std::string_view san : list) moves.push_back(chess::parse_san(board, san));
    return moves;
}

// How often each move is chosen in `draws` calls from one seeded source.
std::map<std::string, int> choice_counts(const chess::Position& board, int draws,
                                         std::uint32_t seed) {
    Random random(seed);
    std::map<std::string, int> counts;
    for (int i = 0; i < draws; ++i) ++counts[chess::to_uci(do_move(board, random)->move)];
    return counts;
}

TEST(Book, WhiteOpensWithEachBookMoveAboutEquallyOften) {
    const chess::Position start;
    std::vector<chess::Move> book = book_moves(start, white_openings);
    Random random(11);
    std::map<std::string, int> counts;
    for (int i = 0; i < 600; ++i) {
        auto choice = do_move(start, random);
        ASSERT_TRUE(choice);
        ASSERT_NE(std::find(book.begin(), book.end(), choice->move), book.end());
        ASSERT_EQ(choice->scored_moves, (std::vector<ScoredMove>{{choice->move, 0}}));
        ++counts[chess::to_uci(choice->move)];
    }
    ASSERT_EQ(counts.size(), white_openings.size());
    for (const auto& [move, count] : counts) {
        EXPECT_GT(count, 50) << move;
        EXPECT_LT(count, 150) << move;
    }
}

TEST(Book, BlackAnswersEveryFirstMoveFromTheBook) {
    for (const chess::Move& first : get_legal_moves(chess::Position())) {
        chess::Position board;
        board.push(first);
        std::vector<chess::Move> book = book_moves(board, black_openings);  // each entry legal
        Random random(first.to_square);
        for (int i = 0; i < 20; ++i) {
            auto choice = do_move(board, random);
            ASSERT_TRUE(choice);
            EXPECT_NE(std::find(book.begin(), book.end(), choice->move), book.end());
            EXPECT_EQ(choice->scored_moves.size(), 1u);
        }
    }
}

TEST(Book, ServesAgainAfterATakebackToTheStart) {
    chess::Position board = play({"e4", "e5"});
    board.pop();
    board.pop();
    Random random(3);
    std::vector<chess::Move> book = book_moves(board, white_openings);
    EXPECT_NE(std::find(book.begin(), book.end(), do_move(board, random)->move), book.end());
}

TEST(Book, FallsBackToScoringWhenTheBookMoveIsNotLegal) {
    // Full move 1 of a game that did not begin at the start: "e4" and the rest are not legal.
    chess::Position board = fen("6k1/8/8/3p4/8/8/8/3R2K1 w - - 0 1");
    Random random(1);
    auto choice = do_move(board, random);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->scored_moves.size(), get_legal_moves(board).size());
}

// The book is for games that began at the standard start, read from FEN or not; a set-up
// position in its first full move is scored, so a mate in one is never missed for a book move.
TEST(Book, OnlyInGamesFromTheStandardStart) {
    const chess::Position start_by_fen =
        fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const std::vector<chess::Move> book = book_moves(start_by_fen, white_openings);
    Random random(4);
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(std::find(book.begin(), book.end(), do_move(start_by_fen, random)->move),
                  book.end());
    // Most book moves are legal here, and b1b8 mates.
    EXPECT_EQ(choice_counts(fen("6k1/5ppp/8/8/8/8/P1PPPPPP/1R4K1 w - - 0 1"), 40, 6),
              (std::map<std::string, int>{{"b1b8", 40}}));
    // The position after 1. e4, set up: every black book move is legal, none is played.
    const chess::Position after_e4 =
        fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    Random again(7);
    EXPECT_EQ(do_move(after_e4, again)->scored_moves.size(), get_legal_moves(after_e4).size());
}

TEST(DoMove, DrawsExactlyOnceWhetherFromTheBookOrAmongTheBest) {
    struct Case {
        chess::Position board;
        int choices;  // how many moves the one draw is among
    };
    const Case cases[] = {
        {chess::Position(), int(white_openings.size())},
        // The worked position where rook d1 to d4 is the one best move.
        {fen("6k1/8/4p3/3n4/8/8/8/3R2K1 w - - 0 2"), 1},
        // A set-up position in its first full move: the mate b1b8 is the one best move.
        {fen("6k1/5ppp/8/8/8/8/P1PPPPPP/1R4K1 w - - 0 1"), 1},
    };
    for (const Case& c : cases) {
        Random used(21), expected(21);
        auto choice = do_move(c.board, used);
        ASSERT_TRUE(choice);
        uniform_int(expected, 0, c.choices - 1);
        EXPECT_EQ(used(), expected()) << c.board.fen();
    }
}

TEST(DoMove, PlaysTheOneBestMove) {
    chess::Position board = fen("6k1/8/4p3/3n4/8/8/8/3R2K1 w - - 0 2");
    EXPECT_EQ(choice_counts(board, 20, 5), (std::map<std::string, int>{{"d1d4", 20}}));
}

TEST(DoMove, ChoosesEvenlyAmongEqualMovesAndKeepsTheirListedOrder) {
    // Three king moves, each -9.
    chess::Position board = fen("k7/8/8/8/8/8/8/K7 w - - 0 10");
    Random random(8);
    auto choice = do_move(board, random);
    ASSERT_TRUE(choice);
    chess::MoveList legal = get_legal_moves(board);
    ASSERT_EQ(choice->scored_moves.size(), legal.size());
    for (std::size_t i = 0; i < legal.size(); ++i) {
        EXPECT_EQ(choice->scored_moves[i], (ScoredMove{legal[i], -9}));
    }
    auto counts = choice_counts(board, 300, 9);
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [move, count] : counts) {
        EXPECT_GT(count, 60) << move;
        EXPECT_LT(count, 140) << move;
    }
}

TEST(DoMove, GivesTheOnlyMoveWithItsScore) {
    chess::Position board = fen("1r5k/8/8/8/8/p6P/P7/K7 w - - 0 5");
    Random random(2);
    auto choice = do_move(board, random);
    ASSERT_TRUE(choice);
    chess::Move only = uci(board, "h3h4");
    EXPECT_EQ(choice->move, only);
    EXPECT_EQ(choice->scored_moves,
              (std::vector<ScoredMove>{{only, get_move_goodness(board, only, chess::White)}}));
}

TEST(DoMove, GivesNothingWithoutALegalMove) {
    Random random(4);
    EXPECT_FALSE(do_move(play({"f3", "e5", "g4", "Qh4"}), random));
    EXPECT_FALSE(do_move(fen("7k/5K2/6B1/8/8/8/8/8 b - - 0 1"), random));  // stalemate on move 1
}

TEST(DoMove, IsRepeatableForASeed) {
    chess::Position board = random_game(77, 40).back();
    Random a(123), b(123);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(do_move(board, a)->move, do_move(board, b)->move);
}

TEST(DoMove, ChoosesALegalMoveWheneverThereIsOne) {
    Random random(31);
    for (std::uint32_t seed = 200; seed < 230; ++seed) {
        for (const chess::Position& board : random_game(seed, 200)) {
            auto choice = do_move(board, random);
            ASSERT_EQ(choice.has_value(), !get_legal_moves(board).empty()) << board.fen();
            if (choice) {
                ASSERT_TRUE(board.is_legal(choice->move));
            }
        }
    }
}

}  // namespace
}  // namespace brackwell
