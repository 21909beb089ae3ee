// The UCI console through string streams: its commands, its errors, and extension by a caller.
#include "uci.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace std::string_literals;

std::string run(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    brackwell::run_uci(in, out);
    return out.str();
}

TEST(UciConsole, ShowsThePositionAfterMoves) {
    EXPECT_EQ(run("position startpos moves e2e4 e7e5 g1f3\nd\n"),
              "fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2\n"
              "legal: a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6 "
              "b8a6 b8c6 d8h4 d8g5 d8f6 d8e7 e8e7 f8a3 f8b4 f8c5 f8d6 f8e7 g8f6 g8h6 g8e7\n");
    EXPECT_EQ(run("position fen 7k/4P3/8/8/8/8/8/K7 w - - 0 1\nd\n"),
              "fen: 7k/4P3/8/8/8/8/8/K7 w - - 0 1\n"
              "legal: a1b1 a1a2 a1b2 e7e8q e7e8r e7e8b e7e8n\n");
}

TEST(UciConsole, PerftDividesInLegalMoveOrder) {
    const std::string out =
        run("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
            "go perft 2\n");
    EXPECT_EQ(out.substr(0, 36), "a1b1: 43\na1c1: 43\na1d1: 43\ne1c1: 43\n");
    EXPECT_NE(out.find("\n\nNodes searched: 2039\n"), std::string::npos);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(run("go perft 0\n"), "\nNodes searched: 1\n");
}

TEST(UciConsole, WritesThePgnRecord) {
    EXPECT_EQ(run("position startpos moves f2f3 e7e5 g2g4 d8h4\npgn\n"),
              "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
              "[White \"?\"]\n[Black \"?\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n");
}

TEST(UciConsole, ReportsErrorsAndGoesOn) {
    const char* bad[] = {"foo", "go", "go fast", "go perft", "go perft -1", "go perft -0",
                         "go perft +1", "go perft 2x", "go perft 99", "position",
                         "position startpos extra", "position startpos moves e2e5",
                         "position startpos moves e2e4 e2e4", "position fen",
                         "position fen 8/8/8/8 w - - 0 1",
                         "position fen QQQQQQrk/Q4Qpp/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ w - - 0 1",
                         "position fen 7k/8/8/8/8/8/8/K7 w - - 2147483648 1",
                         "position fen 7k/8/8/8/8/8/8/K7 w - - 2147483646 1 moves a1a2 h8h7",
                         "position fen 7k/8/8/8/8/8/8/K7 b - - 0 2147483647 moves h8h7",
                         // Clocks that no game reaches, in the FEN or after its moves.
                         "position fen 4k3/8/8/8/8/8/8/R3K3 w Q - 2147483647 1",
                         "position fen 7k/8/8/8/8/8/8/K7 w - - 151 1",
                         "position fen 7k/8/8/8/8/8/8/K7 w - - 0 10001",
                         "position fen 7k/8/8/8/8/8/8/K7 w - - 150 90 moves a1a2",
                         "position fen 7k/8/8/8/8/8/8/K7 b - - 0 10000 moves h8h7",
                         "position fen 7k/8/8/8/8/8/8/K7 w - - 1048576 1048576 moves a1a2 h8h7",
                         "position fen 7k/8/8/8/8/8/8/K7 b - - 2147483647 2147483647",
                         "position fen 7k/8/8/8/8/8/P7/K7 w - - 2147483647 2147483647 moves a2a3",
                         "position sideways"};
    for (const char* line : bad) {
        const std::string out = run(std::string(line) + "\nd\n");
        EXPECT_EQ(out.substr(0, 7), "error: ") << line;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << line << "\n" << out;
        // A refused position leaves the previous one (here the start) in place.
        EXPECT_NE(out.find("fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
                  std::string::npos)
            << line;
    }
}

// Whatever FEN `d` shows, `position fen` reads back to the same `d`, up to the largest clocks
// that a game reaches.
TEST(UciConsole, ReadsBackEveryFenItShows) {
    struct Case {
        const char* setup;
        const char* fen;
    };
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5 g1f3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {"position fen 7k/8/8/8/8/8/8/K7 w - - 149 90 moves a1a2",
         "7k/8/8/8/8/8/K7/8 b - - 150 90"},
        {"position fen 7k/8/8/8/8/8/8/K7 w - - 148 9999 moves a1a2 h8h7",
         "8/7k/8/8/8/8/K7/8 w - - 150 10000"},
        {"position fen 7k/8/8/8/8/8/8/K7 b - - 150 10000", "7k/8/8/8/8/8/8/K7 b - - 150 10000"},
        {"position fen 7k/8/8/8/8/8/P7/K7 w - - 150 10000 moves a2a3",
         "7k/8/8/8/8/P7/8/K7 b - - 0 10000"},
    };
    for (const Case& c : cases) {
        const std::string shown = run(std::string(c.setup) + "\nd\n");
        ASSERT_EQ(shown.substr(0, shown.find('\n')), "fen: "s + c.fen) << c.setup;
        EXPECT_EQ(run("position fen "s + c.fen + "\nd\n"), shown) << c.setup;
    }
}

TEST(UciConsole, StopsAtQuitAndSkipsBlankLines) {
    EXPECT_EQ(run("\n   \r\nquit\nd\n"), "");
    EXPECT_EQ(run("position startpos moves e2e4\r\nd\r\n").substr(0, 65),
              "fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n");
}

// Lines that end in CRLF are read as the same lines ending in LF.
TEST(UciConsole, ReadsCrlfLinesAsLfLines) {
    const char* lines[] = {
        "position startpos moves",
        "position startpos moves e2e4 e7e5",
        "position startpos moves e2e4 \t e7e5 ",
        "position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
        "position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1 moves",
        "position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1 moves e1c1",
        "position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - moves e1g1 e8d7",
        "go perft 2",
        "pgn",
    };
    for (const char* line : lines) {
        const std::string lf = run(std::string(line) + "\nd\n");
        EXPECT_EQ(lf.find("error"), std::string::npos) << line << "\n" << lf;
        EXPECT_EQ(run(std::string(line) + "\r\nd\r\n"), lf) << line;
    }
}

// An error line quotes at most 80 bytes of what it refuses, then an ellipsis, and shows control
// bytes escaped, whichever part of the console or the rules layer refuses it.
TEST(UciConsole, QuotesRefusedInputShortAndPrintable) {
    const std::string long_word(300, 'x');
    const std::string quoted_80 = std::string("\"").append(80, 'x').append("\u2026\"");
    struct Case {
        std::string line;
        std::string error;
    };
    const Case cases[] = {
        {long_word, "error: unknown command " + quoted_80},
        {"go " + long_word, "error: unknown go mode " + quoted_80},
        {"position startpos moves " + long_word,
         "error: bad UCI move " + quoted_80 + ": expected 4 or 5 characters"},
        {"position fen " + long_word,
         "error: bad FEN " + quoted_80 + ": expected 6 fields, found 1"},
        {"fo\0o\x1b[2J"s, "error: unknown command \"fo\\x00o\\x1b[2J\""},
        {"position fen 8/8/8/8/8/8/8/\0 w - - 0 1"s,
         "error: bad FEN \"8/8/8/8/8/8/8/\\x00 w - - 0 1\": unknown piece letter \"\\x00\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.line + "\n"), c.error + "\n") << c.line.substr(0, 40);
}

// A line of up to 1 MB is read; a longer one, however long, gets one error line and the
// console reads on from the next line.
TEST(UciConsole, RefusesALineOverOneMegabyte) {
    const std::string at_limit = std::string("d").append(brackwell::UCI_MAX_LINE - 1, ' ');
    EXPECT_EQ(run(at_limit + "\n").substr(0, 5), "fen: ");
    const std::string refused =
        "error: line longer than " + std::to_string(brackwell::UCI_MAX_LINE) + " bytes refused\n";
    EXPECT_EQ(run(at_limit + " \nquit\n"), refused);
    EXPECT_EQ(run("position startpos moves " + std::string(3 * brackwell::UCI_MAX_LINE, ' ') +
                  "e2e4\ngo perft 1\n")
                  .substr(0, refused.size() + 8),
              refused + "b1a3: 1\n");
}

// Input that arrives while the console runs, as on a terminal: reading blocks until the test
// feeds more or closes it.
class FedInput : public std::streambuf {
  public:
    void feed(const std::string& text) {
        const std::lock_guard lock(mutex_);
        pending_ += text;
        ready_.notify_all();
    }
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }

  protected:
    int_type underflow() override {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !pending_.empty() || closed_; });
        if (pending_.empty()) return traits_type::eof();
        current_ = std::move(pending_);
        pending_.clear();
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_[0]);
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::string pending_, current_;
    bool closed_ = false;
};

// Long enough for any machine, however loaded, so that only a console that hangs reaches it: a
// wait that a fault would make endless fails the test there instead.
constexpr auto HANG_LIMIT = std::chrono::seconds(30);

// Output that the test reads while the console writes it from its threads. It takes each write
// a byte at a time, as a pipe may take a long write in parts, so that two writes which the
// console does not keep apart get mixed here.
class WatchedOutput : public std::streambuf {
  public:
    // Waits until `text` has been written `times` times; false when HANG_LIMIT passes first.
    bool wait_for(std::string_view text, int times = 1) {
        std::unique_lock lock(mutex_);
        std::size_t from = 0;  // where the next match may start
        int found = 0;
        return written_.wait_for(lock, HANG_LIMIT, [&] {
            for (auto at = text_.find(text, from); at != std::string::npos;
                 at = text_.find(text, from)) {
                from = at + text.size();
                if (++found == times) return true;
            }
            from = std::max(from, text_.size() + 1 - std::min(text_.size() + 1, text.size()));
            return false;
        });
    }

    std::string text() {
        const std::lock_guard lock(mutex_);
        return text_;
    }

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            append(std::string(1, traits_type::to_char_type(c)));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        append(std::string_view(text, std::size_t(size)));
        return size;
    }

  private:
    void append(std::string_view piece) {
        for (const char c : piece) {
            const std::lock_guard lock(mutex_);
            text_ += c;
        }
        written_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable written_;
    std::string text_;
};

// A console on a thread of its own, fed as the test goes, whose output the test watches. Each
// `go` mode of its table first tells the test that it has begun, and on which session, so that
// the test can wait for a running `go`, and stop one itself when it fails with it running.
class RunningConsole {
  public:
    explicit RunningConsole(brackwell::UciCommands table = brackwell::standard_uci_commands(),
                            brackwell::AtEndOfInput at_end = brackwell::AtEndOfInput::FinishTheGo)
        : table_(std::move(table)) {
        for (auto& [name, mode] : table_.go_modes)
            mode = [this, run = mode](brackwell::UciSession& s, std::string_view args,
                                      std::ostream& out) {
                going(&s);
                run(s, args, out);
                going(nullptr);
            };
        thread_ = std::thread([this, at_end] {
            brackwell::run_uci(in_, out_, table_, brackwell::Random::default_seed, at_end);
        });
    }
    RunningConsole(const RunningConsole&) = delete;
    RunningConsole& operator=(const RunningConsole&) = delete;
    ~RunningConsole() {
        stop_go();
        finish();
    }

    void feed(const std::string& text) { input_.feed(text); }
    bool wait_for(std::string_view text, int times = 1) { return output_.wait_for(text, times); }
    std::string text() { return output_.text(); }

    // Waits until a `go` has begun; false when HANG_LIMIT passes first.
    bool wait_for_go() {
        std::unique_lock lock(mutex_);
        return began_.wait_for(lock, HANG_LIMIT, [&] { return goes_ > 0; });
    }

    // Raises the stop flag of the running `go`, if any, as `stop` would.
    void stop_go() {
        const std::lock_guard lock(mutex_);
        if (session_) session_->stop = true;
    }

    // Ends the input, waits for the console to end and returns everything it wrote.
    std::string finish() {
        input_.close();
        if (thread_.joinable()) thread_.join();
        return output_.text();
    }

  private:
    // The session of the `go` that runs now, or null when none does.
    void going(brackwell::UciSession* session) {
        const std::lock_guard lock(mutex_);
        session_ = session;
        if (session) ++goes_;
        began_.notify_all();
    }

    FedInput input_;
    std::istream in_{&input_};
    WatchedOutput output_;
    std::ostream out_{&output_};
    brackwell::UciCommands table_;
    std::mutex mutex_;
    std::condition_variable began_;
    brackwell::UciSession* session_ = nullptr;
    int goes_ = 0;
    std::thread thread_;
};

// `stop` and `quit` end a running perft (perft 7 counts for seconds), whether they arrive once
// it has begun or with it; the next line is answered after it, and `stop` leaves the console
// ready for the next `go`.
TEST(UciConsole, StopAndQuitEndARunningPerft) {
    for (const std::string ender : {"stop", "quit"}) {
        for (const bool once_begun : {true, false}) {
            RunningConsole console;
            const std::string after = ender + "\ngo perft 1\nd\n";
            console.feed("position startpos\ngo perft 7\n" + (once_begun ? "" : after));
            if (once_begun) {
                ASSERT_TRUE(console.wait_for_go()) << "the perft did not begin";
                console.feed(after);
            }
            const std::string text = console.finish();
            const auto stopped = text.find("\nperft stopped: ");
            ASSERT_NE(stopped, std::string::npos) << ender << "\n" << text;
            EXPECT_NE(text.find(" of 20 moves counted\n", stopped), std::string::npos) << text;
            if (ender == "stop") {
                EXPECT_NE(text.find("\nNodes searched: 20\nfen: ", stopped), std::string::npos)
                    << text;
                EXPECT_GT(text.find("Nodes searched"), stopped) << text;  // none for perft 7
            } else {
                EXPECT_EQ(text.find("Nodes searched"), std::string::npos) << text;
                EXPECT_EQ(text.find("fen: "), std::string::npos) << text;
            }
        }
    }
}

// The end of input stops a running perft as `quit` does, where the console is told to (as
// brackwell-uci is), and the console ends; told otherwise, the perft is counted to its end.
TEST(UciConsole, TheEndOfInputStopsARunningPerftWhereTold) {
    RunningConsole console(brackwell::standard_uci_commands(), brackwell::AtEndOfInput::StopTheGo);
    console.feed("position startpos\ngo perft 7\n");
    ASSERT_TRUE(console.wait_for_go()) << "the perft did not begin";
    const std::string text = console.finish();  // perft 7 alone would count for seconds
    EXPECT_NE(text.find("\nperft stopped: "), std::string::npos) << text;
    EXPECT_EQ(text.find("Nodes searched"), std::string::npos) << text;

    RunningConsole finishing;
    finishing.feed("position startpos\ngo perft 3\n");
    ASSERT_TRUE(finishing.wait_for_go()) << "the perft did not begin";
    EXPECT_NE(finishing.finish().find("\nNodes searched: 8902\n"), std::string::npos);
}

// While a perft counts, `isready` is answered at once, on a line of its own; once `stop` has
// ended the perft, the lines after it are answered in turn.
TEST(UciConsole, AnswersIsreadyWhileAPerftCounts) {
    RunningConsole console;
    console.feed("position startpos\ngo perft 7\nisready\n");
    ASSERT_TRUE(console.wait_for("readyok\n")) << "no readyok while the perft counted";
    EXPECT_EQ(console.text().find("Nodes searched"), std::string::npos)
        << "the readyok waited for the perft";
    console.feed("stop\nisready\nd\n");
    const std::string text = console.finish();
    const auto ready = text.find("readyok\n");
    EXPECT_TRUE(ready == 0 || text[ready - 1] == '\n') << text;
    const auto stopped = text.find("\n\nperft stopped: ");
    ASSERT_NE(stopped, std::string::npos) << text;
    EXPECT_LT(ready, stopped) << text;
    EXPECT_NE(text.find(" of 20 moves counted\nreadyok\nfen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/"
                        "RNBQKBNR w KQkq - 0 1\n",
                        stopped),
              std::string::npos)
        << text;
}

// While a `go` writes its lines piece by piece, each readyok lands between two of its lines,
// never inside one, and no line of the `go` is lost. The `go` writes from before the first
// `isready` until `stop` (up to a cap that keeps its output small).
TEST(UciConsole, AnswersIsreadyBetweenTheLinesOfAGo) {
    brackwell::UciCommands table = brackwell::standard_uci_commands();
    table.go_modes["lines"] = [](brackwell::UciSession& s, std::string_view, std::ostream& out) {
        for (int i = 0; i < 100000 && !s.stop; ++i)
            out << "line " << i << " of"
                << " the go\n";
        while (!s.stop) std::this_thread::yield();
    };
    RunningConsole console(std::move(table));
    console.feed("go lines\n");
    ASSERT_TRUE(console.wait_for("line 0 of the go\n")) << "the go wrote nothing";
    constexpr int READIES = 200;
    std::string readies;
    for (int i = 0; i < READIES; ++i) readies += "isready\n";
    console.feed(readies);
    ASSERT_TRUE(console.wait_for("readyok\n", READIES)) << "the readyoks waited for the go";
    console.feed("stop\n");
    std::istringstream text(console.finish());
    int ready_lines = 0, go_lines = 0;
    for (std::string line; std::getline(text, line);) {
        if (line == "readyok")
            ++ready_lines;
        else
            ASSERT_EQ(line, "line " + std::to_string(go_lines++) + " of the go");
    }
    EXPECT_EQ(ready_lines, READIES);
}

TEST(UciConsole, TakesAddedCommandsModesAndDisplayLines) {
    brackwell::UciCommands table = brackwell::standard_uci_commands();
    table.commands["uci"] = [](brackwell::UciSession&, std::string_view, std::ostream& out) {
        out << "uciok\n";
    };
    table.go_modes[""] = [](brackwell::UciSession& s, std::string_view, std::ostream& out) {
        out << "bestmove " << chess::to_uci(s.position.legal_moves()[0]) << '\n';
    };
    table.display_lines.push_back([](const brackwell::UciSession& s) {
        return "moves: " + std::to_string(s.position.move_history().size());
    });
    std::istringstream in("uci\ngo\nposition startpos moves e2e4\nd\n");
    std::ostringstream out;
    brackwell::run_uci(in, out, table);
    const std::string text = out.str();
    EXPECT_EQ(text.substr(0, 20), "uciok\nbestmove b1a3\n");
    EXPECT_NE(text.find("\nmoves: 1\n"), std::string::npos);
}

// A `go` whose first word names no mode goes to the bare mode with all of its arguments; a
// named mode still gets only the words after its name.
TEST(UciConsole, HandsUnnamedSearchesToTheBareGo) {
    brackwell::UciCommands table = brackwell::standard_uci_commands();
    table.go_modes[""] = [](brackwell::UciSession&, std::string_view args, std::ostream& out) {
        out << "bare [" << args << "]\n";
    };
    std::istringstream in("go\ngo wtime 100 btime 200\ngo perft 1 x\ngo perft 0\n");
    std::ostringstream out;
    brackwell::run_uci(in, out, table);
    EXPECT_EQ(out.str(),
              "bare []\nbare [ wtime 100 btime 200]\nerror: unexpected text after the depth\n"
              "\nNodes searched: 1\n");
}

// Random lines never stop the console: each gets an answer or an error, and `d` still works.
TEST(UciConsole, SurvivesRandomInput) {
    std::mt19937 rng(13);
    const char* words[] = {"position", "startpos", "fen",  "moves", "go", "perft", "d",
                           "pgn",      "e2e4",     "e7e5", "g1f3",  "1",  "2",     "-",
                           "w",        "b",        "8/8",  "KQkq",  "\t"};
    std::string input;
    for (int line = 0; line < 3000; ++line) {
        const int n = int(rng() % 6);
        for (int i = 0; i < n; ++i) {
            if (rng() % 10 == 0) input += char(rng() % 256);
            input += words[rng() % std::size(words)];
            input += ' ';
        }
        input += '\n';
    }
    const std::string out = run(input + "position startpos\nd\n");
    EXPECT_NE(out.find("fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"),
              std::string::npos);
}

}  // namespace
