// brackwell-uci: the UCI console on standard input and output, with the engine's commands.
#include <iostream>
#include <random>
#include <span>

#include "main/arguments.h"
#include "uci.h"

namespace {

const brackwell::CommandLine UCI_COMMAND_LINE{
    "brackwell-uci",
    "Usage: brackwell-uci [--help | --version]\n"
    "The UCI console of brackwell's opponent: without arguments it reads commands on standard\n"
    "input, one per line (uci, isready, ucinewgame, position, go, go perft, scores, d, pgn,\n"
    "quit), and answers on standard output, so a chess program that speaks UCI can play it.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
    std::span<char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    if (auto status = brackwell::answer_arguments(UCI_COMMAND_LINE, args, std::cout, std::cerr))
        return *status;
    std::ios::sync_with_stdio(false);
    brackwell::run_uci(std::cin, std::cout, brackwell::full_uci_commands(), std::random_device{}());
    return 0;
}
