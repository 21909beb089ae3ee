// The UCI console: reads commands line by line and answers on an output stream. The command
// table is open: the engine adds its own commands, `go` modes and lines of `d` to it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "chess/position.h"
#include "components/shared.h"

namespace brackwell {

// What the console keeps between commands.
struct UciSession {
    chess::Position position;  // the current game, set by `position`
    bool quit = false;         // set by `quit`; the console stops after that line
    Random random;             // the engine's choices among equal moves and in the book
    // Raised by `stop` and `quit` while a `go` runs; a long `go` (perft) ends early on it.
    std::atomic<bool> stop{false};
};

// A command gets the rest of its line (without the command word) and writes its answer.
// Throwing std::exception reports "error: <what>" and the console goes on.
using UciHandler = std::function<void(UciSession&, std::string_view args, std::ostream& out)>;

// One line of `d`, written without its line end.
using UciDisplayLine = std::function<std::string(const UciSession&)>;

// `isready`, `d` and `go` are built in: `isready` answers "readyok", `d` writes every display
// line, `go` hands the rest of its line to the mode named by its first word. When no mode has
// that name, the mode "" (a bare `go`) takes the whole rest, so a search such as
// `go wtime 1000 btime 1000` reaches it.
//
// In run_uci a `go` runs on a thread of its own while the console reads on: `isready` is
// answered at once, `stop` and `quit` raise the session's stop flag and wait for the `go` to
// end, and every other line waits for it before it is answered, so those answers keep the order
// of the lines. The `go` and the console write to the output stream a whole line at a time, so
// their lines never mix. Words end at spaces, tabs and carriage returns, so CRLF line ends read
// like LF ones.
struct UciCommands {
    std::map<std::string, UciHandler, std::less<>> commands;  // by command word
    std::map<std::string, UciHandler, std::less<>> go_modes;  // by the word after `go`; "" bare
    std::vector<UciDisplayLine> display_lines;                // the lines of `d`, in order
};

// The rules layer's commands: position, go perft, d (fen and legal lines), pgn, stop, quit.
// `position` refuses clocks that no game reaches (UCI_MAX_HALFMOVE_CLOCK,
// UCI_MAX_FULLMOVE_NUMBER), so that every position it takes can be played on.
UciCommands standard_uci_commands();

// Adds the engine's commands: uci, ucinewgame, a bare `go` (search arguments are ignored),
// scores, and the result and captured lines of `d`.
void add_engine_commands(UciCommands& table);

// Every command of brackwell-uci: the rules layer's and the engine's.
UciCommands full_uci_commands();

// Answers one input line; empty lines are ignored.
void handle_uci_line(const UciCommands& table, UciSession& session, std::string_view line,
                     std::ostream& out);

// The 75-move rule ends every game whose halfmove clock reaches 150.
inline constexpr int UCI_MAX_HALFMOVE_CLOCK = 150;
// Above the longest game: at most 126 moves reset the halfmove clock (30 captures, 96 pawn
// steps), with fewer than 150 halfmoves before each and after the last, 19,176 halfmoves in all.
inline constexpr int UCI_MAX_FULLMOVE_NUMBER = 10000;

// The longest input line the console takes; a longer one is refused with one error line, and
// no more than this much of it is ever held.
inline constexpr std::size_t UCI_MAX_LINE = std::size_t{1} << 20;

// What the end of input does to a `go` that still runs. A GUI that ends (or crashes) closes the
// console's input: brackwell-uci then stops the `go` as `quit` would, so that it never outlives
// its input (a perft prints "perft stopped", a search its bestmove). Input read whole from a
// string, as a test gives it, lets the last `go` finish instead.
enum class AtEndOfInput { StopTheGo, FinishTheGo };

// Reads commands until end of input or `quit`. The session's random source starts from `seed`;
// without one it starts from a fixed seed, so a run can be repeated. Without `at_end`, a running
// `go` is finished at the end of input.
void run_uci(std::istream& in, std::ostream& out, const UciCommands& table,
             Random::result_type seed, AtEndOfInput at_end);
void run_uci(std::istream& in, std::ostream& out, const UciCommands& table,
             Random::result_type seed);
void run_uci(std::istream& in, std::ostream& out, const UciCommands& table);
void run_uci(std::istream& in, std::ostream& out);

}  // namespace brackwell
