// brackwell: a small desktop chess game against a one-move-deep opponent.
#include "main/loop.h"

int main() { return brackwell::run_program(); }
