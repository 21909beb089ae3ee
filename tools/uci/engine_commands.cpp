// The engine's UCI commands: the handshake, the move it would play, its ranking of every legal
// move, and what `d` says about the game's result and the pieces lost.
#include <ostream>
#include <string>

#include "chess/notation.h"
#include "components/game/captures.h"
#include "components/game/ends.h"
#include "components/game/engine.h"
#include "uci.h"

namespace brackwell {

namespace {

// `uci`: who the engine is; it has no options to list.
void uci_command(UciSession&, std::string_view, std::ostream& out) {
    out << "id name brackwell\n"
        << "id author the brackwell developers\n"
        << "uciok\n";
}

// `go` with any search arguments: the move the engine chooses, which is not played.
void go_search(UciSession& s, std::string_view, std::ostream& out) {
    const auto choice = do_move(s.position, s.random);
    out << "bestmove " << (choice ? chess::to_uci(choice->move) : "0000") << '\n';
}

// `scores`: every legal move with its score, best first. The ranking is asked for directly, so
// the first full move, where the engine plays from the book, shows its scores as well.
void scores_command(UciSession& s, std::string_view, std::ostream& out) {
    const auto ranked = rank_moves(s.position);
    if (ranked.empty()) out << "no legal move to score\n";
    for (const auto& [move, score] : ranked) out << chess::to_uci(move) << ' ' << score << '\n';
}

// The `result:` line of `d`.
std::string result_line(const UciSession& s) {
    const GameResult result = get_game_result(s.position);
    return "result: " + (result.over ? result.text : std::string("running"));
}

// The `captured <colour>:` line of `d`, such as "captured black: pawn 1 knight 1".
std::string captured_line(const UciSession& s, chess::Colour colour) {
    std::string line = colour == chess::White ? "captured white:" : "captured black:";
    const CapturedPieces captured = get_captured_pieces(s.position);
    for (const auto& [type, count] : captured.of(colour))
        line += ' ' + std::string(chess::piece_type_name(type)) + ' ' + std::to_string(count);
    return line;
}

}  // namespace

void add_engine_commands(UciCommands& table) {
    table.commands["uci"] = uci_command;
    table.commands["ucinewgame"] = [](UciSession& s, std::string_view, std::ostream&) {
        s.position.reset();
    };
    table.commands["scores"] = scores_command;
    table.go_modes[""] = go_search;
    table.display_lines.push_back(result_line);
    table.display_lines.push_back(
        [](const UciSession& s) { return captured_line(s, chess::White); });
    table.display_lines.push_back(
        [](const UciSession& s) { return captured_line(s, chess::Black); });
}

UciCommands full_uci_commands() {
    UciCommands table = standard_uci_commands();
    add_engine_commands(table);
    return table;
}

}  // namespace brackwell
