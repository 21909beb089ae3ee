// brackwell-uci: the UCI console on standard input and output.
#include <iostream>

#include "uci.h"

int main() {
    std::ios::sync_with_stdio(false);
    brackwell::run_uci(std::cin, std::cout);
    return 0;
}
