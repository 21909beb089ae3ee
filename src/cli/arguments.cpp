#include "cli/arguments.h"

#include <algorithm>

#include "version.h"

namespace brackwell {

const CommandLine GAME_COMMAND_LINE{
    "brackwell",
    "Usage: brackwell [--help | --version]\n"
    "Play chess against a small built-in opponent. Without arguments the game opens its\n"
    "window on the menu, where you choose to play White or Black.\n"
    "\n"
    "In the game:\n"
    "  left mouse button  select a piece of the side to move, then press a marked\n"
    "                     square to move it\n"
    "  arrow keys         show the cursor on the board, then move it (wrapping at the edges)\n"
    "  Space, Enter       press the square under the cursor, or the focused button\n"
    "  Tab, Shift+Tab     focus the next or the previous button (on the menu also Down, Up)\n"
    "  B                  turn the board\n"
    "  F11                switch between a window and full screen\n"
    "  Escape             quit\n"
    "\n"
    "Every finished game is saved as a PGN file in games/ under the working directory.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"};

// The version comes from the build, so the program and its package never disagree.
std::string_view project_version() { return PROJECT_VERSION; }

// Every argument is checked before one is acted on, so "--help extra" is refused as a whole.
std::optional<int> answer_arguments(const CommandLine& command, std::span<char* const> args,
                                    std::ostream& out, std::ostream& err) {
    if (args.empty()) return std::nullopt;
    auto known = [](std::string_view arg) { return arg == "--help" || arg == "--version"; };
    auto unknown = std::find_if_not(args.begin(), args.end(), known);
    if (unknown != args.end()) {
        err << command.program << ": unknown argument '" << *unknown << "'\n" << command.usage;
        return 2;
    }
    if (std::string_view(args.front()) == "--help")
        out << command.usage;
    else
        out << command.program << ' ' << project_version() << '\n';
    return 0;
}

}  // namespace brackwell
