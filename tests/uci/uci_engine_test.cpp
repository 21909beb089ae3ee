// The engine's commands of brackwell-uci through string streams: the handshake, go, scores, the
// result and captured lines of d, and errors after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "chess/notation.h"
#include "components/game/engine.h"
#include "uci.h"

namespace {

using brackwell::Random;

std::string run(const std::string& input, Random::result_type seed = Random::default_seed) {
    std::istringstream in(input);
    std::ostringstream out;
    brackwell::run_uci(in, out, brackwell::full_uci_commands(), seed);
    return out.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The move of a single "bestmove <uci>" answer; fails the test for anything else.
std::string best_move(const std::string& out) {
    EXPECT_EQ(out.rfind("bestmove ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    return out.substr(9, out.size() - 10);
}

// The position that a `position` line sets, read the same way as the console reads it.
chess::Position position_after(const std::string& fen, const std::vector<std::string>& moves) {
    chess::Position pos = fen.empty() ? chess::Position() : chess::Position::from_fen(fen);
    for (const auto& m : moves) pos.push(chess::parse_uci(pos, m));
    return pos;
}

// `scores` as the scoring rule itself gives it: each legal move's goodness, stable-sorted.
std::string ranked_by_goodness(const chess::Position& pos) {
    std::vector<std::pair<std::string, int>> ranked;
    for (const chess::Move& m : brackwell::get_legal_moves(pos))
        ranked.emplace_back(chess::to_uci(m),
                            brackwell::get_move_goodness(pos, m, pos.side_to_move()));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (const auto& [move, score] : ranked) text += move + ' ' + std::to_string(score) + '\n';
    return text;
}

std::string as_text(const std::vector<brackwell::ScoredMove>& scored) {
    std::string text;
    for (const auto& [move, score] : scored)
        text += chess::to_uci(move) + ' ' + std::to_string(score) + '\n';
    return text;
}

TEST(UciEngine, AnswersTheHandshake) {
    EXPECT_EQ(run("uci\nisready\n"),
              "id name brackwell\nid author the brackwell developers\nuciok\nreadyok\n");
    EXPECT_EQ(run("position startpos moves e2e4 e7e5\nucinewgame\nd\n").substr(0, 62),
              "fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n");
    EXPECT_EQ(run("quit\nuci\n"), "");
    // A GUI ends `go infinite` with `stop`; the move was given at once, so nothing more is said.
    const std::string answer = run("go infinite\nstop\nisready\n");
    EXPECT_EQ(answer.substr(answer.find('\n') + 1), "readyok\n");
}

// On the first full move go answers from the book, whatever search arguments follow it; over
// many seeds every book move turns up, the same seed repeats its answer, and the position stays.
TEST(UciEngine, GoAnswersFromTheBookOnTheFirstMove) {
    const std::set<std::string> white_book{"e2e4", "d2d4", "g1f3", "c2c4", "f2f4", "b2b3"};
    const std::set<std::string> black_book{"e7e5", "c7c5", "e7e6", "c7c6", "d7d5", "g7g6", "g8f6"};
    struct Case {
        const char* setup;
        const std::set<std::string>& book;
    };
    const Case cases[] = {{"position startpos", white_book},
                          {"position startpos moves h2h4", black_book},
                          {"position startpos moves b1a3", black_book},
                          {"position startpos moves e2e4 e7e5\nucinewgame", white_book}};
    const char* searches[] = {"go", "go depth 3", "go wtime 60000 btime 60000 winc 0 binc 0",
                              "go infinite", "go movetime 100 nodes 5"};
    for (const Case& c : cases) {
        std::set<std::string> seen;
        for (Random::result_type seed = 0; seed < 80; ++seed) {
            const std::string input = std::string(c.setup) + '\n' + searches[seed % 5] + '\n';
            const std::string move = best_move(run(input, seed));
            ASSERT_TRUE(c.book.count(move)) << c.setup << " seed " << seed << ": " << move;
            EXPECT_EQ(run(input, seed), "bestmove " + move + '\n');
            seen.insert(move);
        }
        EXPECT_EQ(seen, c.book) << c.setup;
    }
    const std::string kept = run("position startpos moves e2e4\ngo\nd\n");
    EXPECT_NE(kept.find("\nfen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"),
              std::string::npos)
        << kept;
}

// From a set-up position go scores the moves even in the first full move: the mate b1b8 is
// found whatever the seed, where a book move would be legal too.
TEST(UciEngine, GoFindsTheMateInASetUpPositionNotABookMove) {
    const std::string setup = "position fen 6k1/5ppp/8/8/8/8/P1PPPPPP/1R4K1 w - - 0 1\n";
    for (Random::result_type seed = 0; seed < 16; ++seed)
        EXPECT_EQ(best_move(run(setup + "go\n", seed)), "b1b8") << "seed " << seed;
}

// A side without a legal move, mated or stalemated, gets the null move, and scores says in one
// line that there is nothing to score.
TEST(UciEngine, GoWithoutALegalMoveAnswersTheNullMove) {
    for (const char* setup : {"position startpos moves f2f3 e7e5 g2g4 d8h4",
                              "position fen 7k/5K2/6B1/8/8/8/8/8 b - - 0 1",
                              "position fen 7k/5K2/6B1/8/8/8/8/8 b - - 0 40"}) {
        EXPECT_EQ(run(std::string(setup) + "\ngo\ngo depth 2\nscores\n"),
                  "bestmove 0000\nbestmove 0000\nno legal move to score\n")
            << setup;
    }
}

// Every `go` answers a bestmove: at the largest clocks a position may have, after a position
// refused for its clocks (the one before stays), and where the 75-move rule has drawn the game.
TEST(UciEngine, GoAnswersABestmoveWhateverTheClocks) {
    for (const char* setup : {"position fen 4k3/8/8/8/8/8/8/R3K3 w Q - 150 10000",
                              "position fen 4k3/8/8/8/8/8/8/R3K3 b - - 149 10000",
                              "position fen 4k3/8/8/8/8/8/8/R3K3 w Q - 2147483647 1",
                              "position fen 4k3/8/8/8/8/8/8/R3K3 w Q - 0 2147483647"}) {
        const std::string out = run(std::string(setup) + "\ngo\n");
        const std::string answer = out.substr(out.rfind('\n', out.size() - 2) + 1);
        EXPECT_EQ(answer.rfind("bestmove ", 0), 0u) << setup << "\n" << out;
        EXPECT_NE(answer, "bestmove 0000\n") << setup << "\n" << out;
    }
}

// Later in the game go plays one of the moves that scores ranks first.
TEST(UciEngine, GoPlaysATopRankedMoveLater) {
    const std::string setup = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6\n";
    const std::vector<std::string> ranked = split_lines(run(setup + "scores\n"));
    ASSERT_FALSE(ranked.empty());
    const std::string top_score = ranked.front().substr(ranked.front().find(' '));
    std::set<std::string> best;
    for (const auto& line : ranked)
        if (line.substr(line.find(' ')) == top_score) best.insert(line.substr(0, line.find(' ')));
    for (Random::result_type seed = 0; seed < 20; ++seed) {
        const std::string move = best_move(run(setup + "go\n", seed));
        EXPECT_TRUE(best.count(move)) << "seed " << seed << ": " << move;
    }
}

// scores lists every legal move once, highest first, exactly as the scoring rule ranks them,
// also on the first full move; from the second full move on it is do_move's own ranked list.
TEST(UciEngine, ScoresRankEveryLegalMove) {
    struct Case {
        std::string fen;  // empty: the standard start
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"", {}},
        {"", {"h2h4"}},
        {"", {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}},
        {"", {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "d2d4", "c7c6"}},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", {}},
        {"7k/4P3/8/8/8/8/8/K7 w - - 0 30", {}},
        {"7k/8/8/8/8/8/1r6/K7 w - - 0 12", {}},
    };
    for (const Case& c : cases) {
        const chess::Position pos = position_after(c.fen, c.moves);
        std::string setup = c.fen.empty() ? "position startpos" : "position fen " + c.fen;
        if (!c.moves.empty()) setup += " moves";
        for (const auto& m : c.moves) setup += ' ' + m;
        const std::string out = run(setup + "\nscores\n");
        EXPECT_EQ(out, ranked_by_goodness(pos)) << setup;

        const std::vector<std::string> lines = split_lines(out);
        std::set<std::string> listed;
        int previous = INT_MAX;
        for (const auto& line : lines) {
            listed.insert(line.substr(0, line.find(' ')));
            const int score = std::stoi(line.substr(line.find(' ') + 1));
            EXPECT_LE(score, previous) << setup << ": " << line;
            previous = score;
        }
        EXPECT_EQ(lines.size(), pos.legal_moves().size()) << setup;
        EXPECT_EQ(listed.size(), lines.size()) << setup;

        if (pos.fullmove_number() > 1) {
            Random random(5);
            EXPECT_EQ(out, as_text(brackwell::do_move(pos, random)->scored_moves)) << setup;
        }
    }
}

// The last three lines of d: the game's result and each side's lost pieces in PieceType order.
TEST(UciEngine, DisplayShowsResultAndCapturedPieces) {
    struct Case {
        const char* setup;
        const char* tail;
    };
    const Case cases[] = {
        {"position startpos", "result: running\ncaptured white:\ncaptured black:\n"},
        {"position startpos moves f2f3 e7e5 g2g4 d8h4",
         "result: black wins by checkmate\ncaptured white:\ncaptured black:\n"},
        {"position startpos moves e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7",
         "result: white wins by checkmate\ncaptured white:\ncaptured black: pawn 1\n"},
        {"position startpos moves e2e4 d7d5 e4d5 d8d5 b1c3 d5a2 a1a2",
         "result: running\ncaptured white: pawn 2\ncaptured black: pawn 1 queen 1\n"},
        {"position fen rnbqkb2/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQq - 0 5",
         "result: running\ncaptured white:\ncaptured black: pawn 1 knight 1 rook 1\n"},
        {"position fen 7k/5K2/6B1/8/8/8/8/8 b - - 0 1",
         "result: draw by stalemate\ncaptured white: pawn 8 knight 2 bishop 1 rook 2 queen 1\n"
         "captured black: pawn 8 knight 2 bishop 2 rook 2 queen 1\n"},
        {"position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1",
         "result: draw by insufficient material\n"
         "captured white: pawn 8 knight 2 bishop 2 rook 2 queen 1\n"
         "captured black: pawn 8 knight 2 bishop 2 rook 2 queen 1\n"},
    };
    for (const Case& c : cases) {
        const std::string out = run(std::string(c.setup) + "\nd\n");
        const auto at = out.find("\nresult: ");
        ASSERT_NE(at, std::string::npos) << c.setup << "\n" << out;
        EXPECT_EQ(out.substr(at + 1), c.tail) << c.setup;
    }
}

// A bad line among the engine's commands gets one error and changes nothing: the handshake,
// go and d that follow answer as before.
TEST(UciEngine, ReportsErrorsAndGoesOn) {
    const char* bad[] = {"foo",
                         "ucinewgam",
                         "isreadyx",
                         "go perft",
                         "go perft 13",
                         "go perft 2 depth 3",
                         "position startpos moves e2e5",
                         "position fen 8/8 w - - 0 1",
                         "position sideways"};
    const std::set<std::string> black_book{"e7e5", "c7c5", "e7e6", "c7c6", "d7d5", "g7g6", "g8f6"};
    for (const char* line : bad) {
        const std::string out =
            run("position startpos moves e2e4\nuci\n" + std::string(line) + "\nisready\ngo\nd\n");
        const std::vector<std::string> lines = split_lines(out);
        ASSERT_EQ(lines.size(), 11u) << line << "\n" << out;
        EXPECT_EQ(lines[2], "uciok") << line;
        // A bad `go` is answered on the thread of the `go`, and `isready` does not wait for it.
        const bool ready_first = lines[3] == "readyok" && std::string_view(line).starts_with("go ");
        EXPECT_EQ(lines[ready_first ? 4 : 3].rfind("error: ", 0), 0u) << line << "\n" << out;
        EXPECT_EQ(lines[ready_first ? 3 : 4], "readyok") << line;
        EXPECT_TRUE(black_book.count(lines[5].substr(9))) << line << ": " << lines[5];
        EXPECT_EQ(lines[6], "fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1")
            << line;
        EXPECT_EQ(lines[8], "result: running") << line;
    }
}

}  // namespace
