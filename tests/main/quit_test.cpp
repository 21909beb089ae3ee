// The end of the program: a finished game still on the screen is archived as the program ends,
// whichever way it is ended; a running game and the menu leave nothing. The whole program runs
// (run_program), driven by a frame clock that plays a script between its passes.
#include <csignal>
#include <fstream>

#include "main/menu.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

// The ways to end the program.
enum class Ending { escape, window_closed, terminated, interrupted };

// Asks the program to end the way `ending` says. A signal goes through SDL's handler, which
// turns it into a quit request; without that handler it would end the test program itself.
void end_program(Ending ending) {
    if (ending == Ending::terminated || ending == Ending::interrupted) {
        const int signal = ending == Ending::terminated ? SIGTERM : SIGINT;
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) {
            std::raise(signal);
            return;
        }
        ADD_FAILURE() << "SDL catches no signal " << signal << "; a quit request instead";
    }
    if (ending == Ending::escape) return push_key(SDLK_ESCAPE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
}

// Where the program is when it is asked to end.
enum class Stage { menu, running_game, finished_game };

struct RunOutcome {
    int status = -1;
    std::string out;
    std::string err;
    std::string pgn;  // the game's PGN text as it was when the program was asked to end
};

class QuitTest : public StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // The program finds its assets under the working directory, as when started there.
        fs::create_directory_symlink(build_ / "assets", "assets");
    }

    // Runs the whole program: a press on "play game as white" unless `stage` is the menu,
    // the game's moves (Fool's mate for a finished game), one game frame, then `ending`.
    RunOutcome run(Stage stage, Ending ending) {
        RunOutcome outcome;
        ScriptedClock script([&](int pass) {
            if (pass == 1 && stage != Stage::menu) {
                mouse.point = WHITE_BUTTON_AT;
                push_button(SDL_MOUSEBUTTONDOWN, WHITE_BUTTON_AT);
            } else if (pass == 2 && stage != Stage::menu) {
                EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
                push_button(SDL_MOUSEBUTTONUP, WHITE_BUTTON_AT);
                mouse.point = OFF_BOARD;
                play_san(stage == Stage::finished_game
                             ? std::vector<std::string>{"f3", "e5", "g4", "Qh4#"}
                             : std::vector<std::string>{"e4", "e5"});
            } else if (pass == 3) {
                EXPECT_EQ(app.game_over, stage == Stage::finished_game);
                outcome.pgn = chess::to_pgn(BOARD);
                end_program(ending);
            } else if (pass == 50) {
                ADD_FAILURE() << "the program did not end";
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
        });
        seams.clock = &script;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // see ShellTest
        CapturedOutput out;
        ::testing::internal::CaptureStderr();
        outcome.status = run_program();
        outcome.err = ::testing::internal::GetCapturedStderr();
        outcome.out = out.str();
        seams.clock = &clock;
        return outcome;
    }

    const fs::path build_ = fs::current_path();
    TemporaryWorkingDirectory dir_;
};

struct FinishedCase {
    const char* name;
    Ending ending;
};

class QuitFinishedGameTest : public QuitTest, public ::testing::WithParamInterface<FinishedCase> {};

TEST_P(QuitFinishedGameTest, ArchivesTheGameOnce) {
    const RunOutcome run = QuitTest::run(Stage::finished_game, GetParam().ending);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(entries("games"), std::vector<std::string>{"2024-05-17_21-05-03.pgn"});
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), run.pgn + "\n");
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, QuitFinishedGameTest,
                         ::testing::Values(FinishedCase{"Escape", Ending::escape},
                                           FinishedCase{"WindowClosed", Ending::window_closed},
                                           FinishedCase{"Sigterm", Ending::terminated},
                                           FinishedCase{"Sigint", Ending::interrupted}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuitTest, NothingIsWrittenFromARunningGameOrTheMenu) {
    for (const Stage stage : {Stage::running_game, Stage::menu}) {
        SCOPED_TRACE(stage == Stage::menu ? "menu" : "running game");
        const RunOutcome run = QuitTest::run(stage, Ending::escape);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(entries("."), std::vector<std::string>{"assets"}) << "not even the directory";
        reset_app_state();
    }
}

TEST_F(QuitTest, AFailedSaveWritesTheReasonAndTheGameToStandardErrorAndFails) {
    std::ofstream("games") << "a plain file\n";
    const RunOutcome run = QuitTest::run(Stage::finished_game, Ending::window_closed);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "brackwell: could not save the game: cannot write " +
                           (fs::current_path() / "games/2024-05-17_21-05-03.pgn").string() +
                           ": Not a directory\n" + run.pgn + "\n");
    EXPECT_NE(run.pgn.find("0-1"), std::string::npos) << run.pgn;
    EXPECT_EQ(read_file("games"), "a plain file\n");
}

}  // namespace
}  // namespace brackwell::test
