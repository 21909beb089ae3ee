// brackwell: a small desktop chess game against a one-move-deep opponent.
#include <iostream>
#include <span>

#include "cli/arguments.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/loop.h"
#include "main/platform/platform.h"

int main(int argc, char** argv) {
    // The player's language first: --help and the refusal of an argument speak it too.
    brackwell::i18n::start(brackwell::catalogue_root());
    // --help and --version are answered before SDL is touched, so they open no window.
    std::span<char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    if (auto status =
            brackwell::answer_arguments(brackwell::GAME_COMMAND_LINE, args, std::cout, std::cerr))
        return *status;
    brackwell::name_the_window_for_the_desktop();
    brackwell::keep_off_a_silent_session_bus();
    return brackwell::run_program({}, brackwell::speech_choice(args));
}
