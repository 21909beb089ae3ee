/*
 * Decides from the command line whether a program runs or only prints something and stops.
 * answer_arguments gives an exit status when the program has to stop and nothing when it is to
 * run; speech_choice then reads the run options out of the same arguments. speech_choice passes
 * over whatever it does not know without a word, so bad arguments are refused only if
 * answer_arguments has been asked first.
 */
#include "cli/arguments.h"

#include <algorithm>

#include "i18n/tr.h"
#include "version.h"

namespace brackwell {

// The text is kept in English here and translated only when usage() prints it. The closing `true`
// is the speech flag, which makes answer_arguments accept the two speech options.
const CommandLine GAME_COMMAND_LINE{
    "brackwell",
    // TRANSLATORS: the output of "brackwell --help". Keep the option names and key names
    // (--speech, Tab, F11, ...) as they are, and each line under 80 columns.
    i18n::N_("Usage: brackwell [--speech | --no-speech | --help | --version]\n"
             "Play chess against a simple built-in opponent that looks one move ahead.\n"
             "The game opens its window on the menu, where you choose to play White or Black.\n"
             "\n"
             "In the game:\n"
             "  left mouse button  select a piece of the side to move, then press a marked\n"
             "                     square to move it\n"
             "  arrow keys         show the cursor on the board, then move it (wrapping\n"
             "                     at the edges); the keypad's arrows too, with Num Lock off\n"
             "  Space, Enter       press the square under the cursor, or the focused button\n"
             "  Tab, Shift+Tab     focus the next or the previous button (on the menu also\n"
             "                     Down, Up)\n"
             "  M                  type a move (Nf3, exd5, O-O, e8=Q, g1f3); Enter plays it,\n"
             "                     Backspace deletes, Escape closes the line without a move\n"
             "  B                  turn the board\n"
             "  F11                switch between a window and full screen\n"
             "  Escape             quit\n"
             "  Ctrl               silence the speech\n"
             "  R                  repeat the last message spoken\n"
             "  P                  speak the whole position\n"
             "  H, V               speak the cursor's rank, or its file\n"
             "  L                  speak the last move of each side\n"
             "  T                  speak whose turn it is and what each side has lost\n"
             "  A                  speak what attacks the cursor's square\n"
             "\n"
             "Speech: every change on the board, the cursor and the focused button are spoken\n"
             "through speech-dispatcher, the desktop's speech server, while the desktop's\n"
             "screen reader is on, or always with --speech.\n"
             "\n"
             "Every finished game is saved as a PGN file in games/\n"
             "under the working directory.\n"
             "\n"
             "Options:\n"
             "  --speech     speak the game through speech-dispatcher\n"
             "  --no-speech  speak nothing, even when the screen reader is on\n"
             "  --help       show this help and exit\n"
             "  --version    show the version and exit\n"),
    true};

// The version comes from the build, so the program and its package never disagree.
std::string_view project_version() { return PROJECT_VERSION; }

namespace {

// The usage text in the player's language; a usage without a translation stays as written.
std::string usage(const CommandLine& command) {
    // A string_view promises no terminating NUL, and the lookup is given a C string, so the text
    // is copied into a std::string first.
    const std::string english(command.usage);
    return i18n::tr(english.c_str());
}

}  // namespace

// Every argument is checked before one is acted on, so "--help extra" is refused as a whole.
std::optional<int> answer_arguments(const CommandLine& command, std::span<char* const> args,
                                    std::ostream& out, std::ostream& err) {
    // A shortcut: with an empty list both searches below would find nothing and give the same
    // answer.
    if (args.empty()) return std::nullopt;
    auto answered = [](std::string_view arg) { return arg == "--help" || arg == "--version"; };
    // Arguments are compared whole, so "--speech=on" is unknown. A command line without the speech
    // flag refuses --speech as it would any other unknown word.
    auto known = [&](std::string_view arg) {
        return answered(arg) || (command.speech && (arg == "--speech" || arg == "--no-speech"));
    };
    auto unknown = std::find_if_not(args.begin(), args.end(), known);
    // Only the first unknown argument is named: "--foo --help --bar" complains of --foo, and the
    // --help is not answered apart from the usage that follows the complaint.
    if (unknown != args.end()) {
        // TRANSLATORS: {program} is the program's name, {argument} what the user typed.
        err << i18n::fill(i18n::tr("{program}: unknown argument '{argument}'"),
                          {{"program", command.program}, {"argument", *unknown}})
            << '\n'
            << usage(command);
        return 2;
    }
    // Run options may stand before the answered one and are passed over: "--speech --version
    // --help" stops at --version, prints the version and returns 0.
    auto answer = std::find_if(args.begin(), args.end(), answered);
    // Only run options are left at this point, so the caller goes on to start the program.
    if (answer == args.end()) return std::nullopt;
    if (std::string_view(*answer) == "--help")
        out << usage(command);
    else
        out << command.program << ' ' << project_version() << '\n';
    return 0;
}

// Each match overwrites the one before, so "--speech --no-speech" ends as false. An empty result
// is a third answer and not the same as false: a caller has to test for a value before reading it.
std::optional<bool> speech_choice(std::span<char* const> args) {
    std::optional<bool> choice;
    for (const std::string_view arg : args) {
        if (arg == "--speech") choice = true;
        if (arg == "--no-speech") choice = false;
    }
    return choice;
}

}  // namespace brackwell
