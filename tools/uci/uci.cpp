// The rules layer's UCI commands and the line loop.
#include "uci.h"

#include <charconv>
#include <mutex>
#include <stdexcept>
#include <streambuf>
#include <thread>

#include "chess/notation.h"
#include "chess/perft.h"

namespace brackwell {

namespace {

// What separates words; the carriage return of a CRLF line end is one of them.
constexpr std::string_view BLANKS = " \t\r";

// Splits off the first blank-separated word of `text`, leaving the rest in `text`.
std::string_view next_word(std::string_view& text) {
    const auto start = text.find_first_not_of(BLANKS);
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const auto end = std::min(text.find_first_of(BLANKS), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// The start of the word "moves" in `args`, or npos.
std::size_t find_moves_word(std::string_view args) {
    std::string_view rest = args;
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest))
        if (word == "moves") return std::size_t(word.data() - args.data());
    return std::string_view::npos;
}

// Refuses a position whose clocks no game reaches: a move from it could otherwise take a clock
// past what it can hold, and `go` would have no move to answer.
void check_clocks(const chess::Position& pos) {
    if (pos.halfmove_clock() > UCI_MAX_HALFMOVE_CLOCK)
        throw std::invalid_argument("halfmove clock " + std::to_string(pos.halfmove_clock()) +
                                    " past " + std::to_string(UCI_MAX_HALFMOVE_CLOCK) +
                                    ", where the 75-move rule ends every game");
    if (pos.fullmove_number() > UCI_MAX_FULLMOVE_NUMBER)
        throw std::invalid_argument("full-move number " + std::to_string(pos.fullmove_number()) +
                                    " past " + std::to_string(UCI_MAX_FULLMOVE_NUMBER) +
                                    ", beyond the longest game");
}

// `position startpos|fen <FEN> [moves m1 m2 ...]`: the session's position changes only when
// the whole line is good, its clocks after the moves included.
void position_command(UciSession& s, std::string_view args, std::ostream&) {
    const std::string_view kind = next_word(args);
    const auto moves_at = find_moves_word(args);
    std::string_view setup = args.substr(0, moves_at);
    setup.remove_prefix(std::min(setup.find_first_not_of(BLANKS), setup.size()));
    std::string_view moves = moves_at == std::string_view::npos ? "" : args.substr(moves_at + 5);
    chess::Position pos;
    if (kind == "fen") {
        pos = chess::Position::from_fen(setup);
    } else if (kind != "startpos" || !next_word(setup).empty()) {
        throw std::invalid_argument("expected \"position startpos\" or \"position fen <FEN>\"");
    }
    for (std::string_view m = next_word(moves); !m.empty(); m = next_word(moves))
        pos.push(chess::parse_uci(pos, m));
    check_clocks(pos);
    s.position = std::move(pos);
}

// A whole number from 0 to `high`, in digits only.
int read_depth(std::string_view text, int high) {
    int value = -1;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!digits || ec != std::errc{} || end != text.data() + text.size() || value > high)
        throw std::invalid_argument("depth must be a whole number from 0 to " +
                                    std::to_string(high));
    return value;
}

// `go perft <depth>`: the count below each legal move as it is finished, then the total; after
// a `stop`, the number of moves counted instead of the total.
void go_perft(UciSession& s, std::string_view args, std::ostream& out) {
    const int depth = read_depth(next_word(args), 12);
    if (!next_word(args).empty()) throw std::invalid_argument("unexpected text after the depth");
    if (depth == 0) {
        out << "\nNodes searched: 1\n";
        return;
    }
    std::uint64_t total = 0;
    std::size_t counted = 0;
    const bool finished = chess::perft_divide(
        s.position, depth, s.stop, [&](const chess::Move& move, std::uint64_t count) {
            out << chess::to_uci(move) << ": " << count << std::endl;
            total += count;
            ++counted;
        });
    if (finished)
        out << "\nNodes searched: " << total << '\n';
    else
        out << "\nperft stopped: " << counted << " of " << s.position.legal_moves().size()
            << " moves counted\n";
}

// The `legal:` line of `d`.
std::string legal_line(const UciSession& s) {
    std::string line = "legal:";
    for (const chess::Move& m : s.position.legal_moves()) line += ' ' + chess::to_uci(m);
    return line;
}

// `go`: the mode named by the first word gets the rest; a search with no such mode (a bare
// `go`, or `go` with search arguments) goes to the mode "" with all of its arguments.
void run_go(const UciCommands& table, UciSession& session, std::string_view args,
            std::ostream& out) {
    std::string_view rest = args;
    const std::string_view mode = next_word(rest);
    if (const auto it = table.go_modes.find(mode); it != table.go_modes.end())
        return it->second(session, rest, out);
    if (const auto bare = table.go_modes.find(""); bare != table.go_modes.end())
        return bare->second(session, args, out);
    throw std::invalid_argument(mode.empty() ? "go needs a mode, such as \"perft <depth>\""
                                             : "unknown go mode " + chess::quote_input(mode));
}

// What reading one input line found.
enum class LineRead { Line, TooLong, End };

// Reads the next line, without its line end, into `line`. A line longer than UCI_MAX_LINE is
// read to its end but only its first UCI_MAX_LINE bytes are kept, and it comes back as TooLong.
LineRead read_line(std::istream& in, std::string& line) {
    using Traits = std::istream::traits_type;
    line.clear();
    std::streambuf* const buffer = in.rdbuf();
    bool too_long = false, any = false;
    for (;;) {
        const Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            if (!any) return LineRead::End;
            break;
        }
        any = true;
        if (Traits::to_char_type(c) == '\n') break;
        if (line.size() < UCI_MAX_LINE)
            line += Traits::to_char_type(c);
        else
            too_long = true;
    }
    return too_long ? LineRead::TooLong : LineRead::Line;
}

// The console's output stream, which the reading thread and a running `go` both write to: one
// piece of text at a time, under a lock.
class SharedOutput {
  public:
    explicit SharedOutput(std::ostream& out) : out_(out) {}

    // Writes `text`, then flushes the stream when `flush` is set.
    void write(std::string_view text, bool flush) {
        const std::lock_guard lock(mutex_);
        out_.write(text.data(), std::streamsize(text.size()));
        if (flush) out_.flush();
    }

  private:
    std::mutex mutex_;
    std::ostream& out_;
};

// A stream buffer for one thread that passes its text on to the shared output in whole lines, so
// that a line of one thread never lands inside a line of the other. A flush passes on the whole
// lines so far and flushes the shared stream; a line without its end waits for it.
class LineBuffer : public std::streambuf {
  public:
    explicit LineBuffer(SharedOutput& to) : to_(to) {}
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    // What never got its line end goes out at the end.
    ~LineBuffer() override {
        if (!pending_.empty()) to_.write(pending_, true);
    }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        pending_ += ch;
        if (ch == '\n') pass_lines(false);
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize size) override {
        const std::string_view added(text, std::size_t(size));
        pending_ += added;
        if (added.find('\n') != std::string_view::npos) pass_lines(false);
        return size;
    }

    int sync() override {
        pass_lines(true);
        return 0;
    }

  private:
    // Passes on every whole line held; `flush` flushes the shared stream even when there is none.
    void pass_lines(bool flush) {
        const std::size_t whole = pending_.rfind('\n') + 1;  // 0 when there is no line end
        if (whole == 0 && !flush) return;
        to_.write(std::string_view(pending_).substr(0, whole), flush);
        pending_.erase(0, whole);
    }

    SharedOutput& to_;
    std::string pending_;
};

// The one `go` that may run beside the reading of input, with its own way to the output.
class GoRunner {
  public:
    explicit GoRunner(SharedOutput& out) : buffer_(out), out_(&buffer_) {}
    ~GoRunner() { finish(); }

    // Answers a `go` line on a thread of its own.
    void start(const UciCommands& table, UciSession& session, std::string line) {
        finish();
        session.stop = false;
        thread_ = std::thread([this, &table, &session, line = std::move(line)] {
            handle_uci_line(table, session, line, out_);
            out_.flush();
        });
    }

    // Waits for the running `go`, if any, to end.
    void finish() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    LineBuffer buffer_;
    std::ostream out_;
    std::thread thread_;
};

}  // namespace

UciCommands standard_uci_commands() {
    UciCommands t;
    t.commands["position"] = position_command;
    // The loop itself stops a running `go` before either command is answered.
    t.commands["stop"] = [](UciSession&, std::string_view, std::ostream&) {};
    t.commands["quit"] = [](UciSession& s, std::string_view, std::ostream&) { s.quit = true; };
    t.commands["pgn"] = [](UciSession& s, std::string_view, std::ostream& out) {
        out << chess::to_pgn(s.position) << '\n';
    };
    t.go_modes["perft"] = go_perft;
    t.display_lines.push_back([](const UciSession& s) { return "fen: " + s.position.fen(); });
    t.display_lines.push_back(legal_line);
    return t;
}

void handle_uci_line(const UciCommands& table, UciSession& session, std::string_view line,
                     std::ostream& out) {
    std::string_view args = line;
    const std::string_view word = next_word(args);
    if (word.empty()) return;
    try {
        if (word == "isready") {
            out << "readyok\n";
        } else if (word == "d") {
            for (const auto& show : table.display_lines) out << show(session) << '\n';
        } else if (word == "go") {
            run_go(table, session, args, out);
        } else {
            const auto it = table.commands.find(word);
            if (it == table.commands.end())
                throw std::invalid_argument("unknown command " + chess::quote_input(word));
            it->second(session, args, out);
        }
    } catch (const std::exception& e) {
        out << "error: " << e.what() << '\n';
    }
}

void run_uci(std::istream& in, std::ostream& out, const UciCommands& table,
             Random::result_type seed, AtEndOfInput at_end) {
    UciSession session;
    session.random.seed(seed);
    // Reading must not flush `out` while a `go` writes to it.
    std::ostream* const tied = in.tie(nullptr);
    SharedOutput shared(out);
    LineBuffer answer_buffer(shared);
    std::ostream answers(&answer_buffer);
    GoRunner go(shared);
    std::string line;
    for (LineRead read; !session.quit && (read = read_line(in, line)) != LineRead::End;) {
        std::string_view rest = line;
        const std::string_view word = read == LineRead::Line ? next_word(rest) : "";
        if (word == "stop" || word == "quit") session.stop = true;
        // `isready` touches nothing that a `go` uses, so it is answered at once.
        if (word != "isready") go.finish();
        if (read == LineRead::TooLong) {
            answers << "error: line longer than " << UCI_MAX_LINE << " bytes refused" << std::endl;
        } else if (word == "go") {
            go.start(table, session, line);
        } else {
            handle_uci_line(table, session, line, answers);
            answers.flush();
        }
    }
    if (!session.quit && at_end == AtEndOfInput::StopTheGo) session.stop = true;
    go.finish();
    in.tie(tied);
}

void run_uci(std::istream& in, std::ostream& out, const UciCommands& table,
             Random::result_type seed) {
    run_uci(in, out, table, seed, AtEndOfInput::FinishTheGo);
}

void run_uci(std::istream& in, std::ostream& out, const UciCommands& table) {
    run_uci(in, out, table, Random::default_seed);
}

void run_uci(std::istream& in, std::ostream& out) { run_uci(in, out, standard_uci_commands()); }

}  // namespace brackwell
