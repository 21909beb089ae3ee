// brackwell-uci: the UCI console on standard input and output, with the engine's commands.
#include <iostream>
#include <random>
#include <span>

#include "cli/arguments.h"
#include "uci.h"

namespace {

// The help names the longest line the console takes.
static_assert(brackwell::UCI_MAX_LINE == 1048576);

// The command list and the waiting rules here are written by hand, so a change to the command
// tables or to run_uci needs one here too.
const brackwell::CommandLine UCI_COMMAND_LINE{
    "brackwell-uci",
    "Usage: brackwell-uci [--help | --version]\n"
    "The UCI console of brackwell's opponent: without arguments it reads commands on\n"
    "standard input, one per line (uci, isready, ucinewgame, position, go, go perft, scores,\n"
    "d, pgn, stop, quit), and answers on standard output, so a chess program that speaks UCI\n"
    "can play it.\n"
    "\n"
    "A go runs while the console reads on: isready is answered at once, stop, quit or the\n"
    "end of input ends a long go perft early (\"perft stopped: <n> of <m> moves counted\"),\n"
    "and every other command waits for the go. A line longer than 1048576 bytes (1 MiB) is\n"
    "refused with one error line, and the console reads on.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n",
    false};

}  // namespace

int main(int argc, char** argv) {
    std::span<char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    // The test is whether a status came back, not its value, so a status of 0 also ends the
    // program before any input is read.
    if (auto status = brackwell::answer_arguments(UCI_COMMAND_LINE, args, std::cout, std::cerr))
        return *status;
    // run_uci takes its input one byte at a time, which is cheaper once the streams may buffer
    // apart from C stdio.
    std::ios::sync_with_stdio(false);
    // A fresh seed replaces the fixed default of the shorter overloads.
    brackwell::run_uci(std::cin, std::cout, brackwell::full_uci_commands(), std::random_device{}(),
                       brackwell::AtEndOfInput::StopTheGo);
    // Bad commands only print an "error:" line, so they leave this status at 0.
    return 0;
}
