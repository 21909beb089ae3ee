// The command line of the game and of its UCI console. The console takes no arguments to run,
// the game only --speech or --no-speech; --help and --version are answered at once, before
// anything opens a window or a sound device.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace brackwell {

// A program's name as its output shows it, and its usage text (one or more whole lines).
struct CommandLine {
    std::string_view program;
    std::string_view usage;
    bool speech = false;  // takes --speech and --no-speech
};

// The game's command line.
extern const CommandLine GAME_COMMAND_LINE;

// The project's version, as CMake's project() gives it.
std::string_view project_version();

// Answers `args` (argv without the program's own name): nothing when there are none or only
// the run options the program takes, so the program runs; with --help the usage on `out` and
// 0; with --version "<program> <version>" on `out` and 0 (the first of the two counts); with
// any other argument a line naming it and the usage on `err` and 2.
std::optional<int> answer_arguments(const CommandLine& command, std::span<char* const> args,
                                    std::ostream& out, std::ostream& err);

// The speech the game's arguments ask for: on for --speech, off for --no-speech (the last of
// them counts), none when neither is given (the desktop decides).
std::optional<bool> speech_choice(std::span<char* const> args);

}  // namespace brackwell
