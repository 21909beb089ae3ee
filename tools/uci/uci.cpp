// The rules layer's UCI commands and the line loop.
#include "uci.h"

#include <charconv>
#include <stdexcept>

#include "chess/notation.h"
#include "chess/perft.h"

namespace brackwell {

namespace {

// Splits off the first whitespace-separated word of `text`, leaving the rest in `text`.
std::string_view next_word(std::string_view& text) {
    const auto start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const auto end = std::min(text.find_first_of(" \t\r"), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// The start of the word "moves" in `args`, or npos.
std::size_t find_moves_word(std::string_view args) {
    for (auto at = args.find("moves"); at != std::string_view::npos;
         at = args.find("moves", at + 1)) {
        const bool starts = at == 0 || args[at - 1] == ' ' || args[at - 1] == '\t';
        const bool ends = at + 5 == args.size() || args[at + 5] == ' ' || args[at + 5] == '\t';
        if (starts && ends) return at;
    }
    return std::string_view::npos;
}

// `position startpos|fen <FEN> [moves m1 m2 ...]`: the session's position changes only when
// the whole line is good.
void position_command(UciSession& s, std::string_view args, std::ostream&) {
    const std::string_view kind = next_word(args);
    const auto moves_at = find_moves_word(args);
    std::string_view setup = args.substr(0, moves_at);
    setup.remove_prefix(std::min(setup.find_first_not_of(" \t"), setup.size()));
    std::string_view moves = moves_at == std::string_view::npos ? "" : args.substr(moves_at + 5);
    chess::Position pos;
    if (kind == "fen") {
        pos = chess::Position::from_fen(setup);
    } else if (kind != "startpos" || !next_word(setup).empty()) {
        throw std::invalid_argument("expected \"position startpos\" or \"position fen <FEN>\"");
    }
    for (std::string_view m = next_word(moves); !m.empty(); m = next_word(moves))
        pos.push(chess::parse_uci(pos, m));
    s.position = std::move(pos);
}

// A whole number from 0 to `high`.
int read_depth(std::string_view text, int high) {
    int value = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0 || value > high)
        throw std::invalid_argument("depth must be a whole number from 0 to " +
                                    std::to_string(high));
    return value;
}

// `go perft <depth>`: the count below each legal move, then the total.
void go_perft(UciSession& s, std::string_view args, std::ostream& out) {
    const int depth = read_depth(next_word(args), 12);
    if (!next_word(args).empty()) throw std::invalid_argument("unexpected text after the depth");
    std::uint64_t total = depth == 0 ? 1 : 0;
    if (depth > 0)
        for (const auto& [move, count] : chess::perft_divide(s.position, depth)) {
            out << chess::to_uci(move) << ": " << count << '\n';
            total += count;
        }
    out << "\nNodes searched: " << total << '\n';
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
                                             : "unknown go mode \"" + std::string(mode) + "\"");
}

}  // namespace

UciCommands standard_uci_commands() {
    UciCommands t;
    t.commands["position"] = position_command;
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
        if (word == "d") {
            for (const auto& show : table.display_lines) out << show(session) << '\n';
        } else if (word == "go") {
            run_go(table, session, args, out);
        } else {
            const auto it = table.commands.find(word);
            if (it == table.commands.end())
                throw std::invalid_argument("unknown command \"" + std::string(word) + "\"");
            it->second(session, args, out);
        }
    } catch (const std::exception& e) {
        out << "error: " << e.what() << '\n';
    }
}

void run_uci(std::istream& in, std::ostream& out, const UciCommands& table,
             Random::result_type seed) {
    UciSession session;
    session.random.seed(seed);
    std::string line;
    while (!session.quit && std::getline(in, line)) {
        handle_uci_line(table, session, line, out);
        out.flush();
    }
}

void run_uci(std::istream& in, std::ostream& out, const UciCommands& table) {
    run_uci(in, out, table, Random::default_seed);
}

void run_uci(std::istream& in, std::ostream& out) { run_uci(in, out, standard_uci_commands()); }

}  // namespace brackwell
