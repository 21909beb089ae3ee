// brackwell-uci: the UCI console on standard input and output, with the engine's commands.
#include <iostream>
#include <random>

#include "uci.h"

int main() {
    std::ios::sync_with_stdio(false);
    brackwell::run_uci(std::cin, std::cout, brackwell::full_uci_commands(), std::random_device{}());
    return 0;
}
