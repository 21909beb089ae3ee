// The end of the program: a finished game still on the screen is archived as the program ends,
// whichever way it is ended; a running game and the menu leave nothing. The whole program runs
// (run_program), driven by a frame clock that plays a script between its passes, and each ending
// comes when the loop has nothing left to do and would sleep. The ways out
// that need a real window (SIGHUP, the window destroyed, the X server gone, no display) are in
// tests/window/ways_out.sh.
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "main/screens/menu.h"
#include "main/voice/channel_speaker.h"
#include "speech/ssip.h"
#include "support/program.h"
#include "support/ssip_server.h"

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

struct RunOutcome : ProgramRun {
    std::string pgn;  // the game's PGN text as it was when the program was asked to end
};

class QuitTest : public StateTest {
  protected:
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
                play_san(stage == Stage::finished_game ? FOOLS_MATE
                                                       : std::vector<std::string>{"e4", "e5"});
            } else if (pass == 3) {
                EXPECT_TRUE(script.asleep()) << "the ending reaches a loop asleep";
                EXPECT_EQ(app.game_over, stage == Stage::finished_game);
                outcome.pgn = chess::to_pgn(BOARD);
                end_program(ending);
            } else if (pass == 50) {
                give_up();
            }
        });
        static_cast<ProgramRun&>(outcome) = run_whole_program(script);
        return outcome;
    }

    // Ends a program that should have ended by now.
    static void give_up() {
        ADD_FAILURE() << "the program did not end";
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }

    inline static const std::vector<std::string> FOOLS_MATE{"f3", "e5", "g4", "Qh4#"};
    ProgramDirectory dir_;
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

// A finished game that cannot be saved as the program ends: the reason and the game's text go
// to standard error, and the status says it was not saved. So also when "back to menu" failed
// first and kept the game on the screen.
TEST_F(QuitTest, AFailedSaveWritesTheReasonAndTheGameToStandardErrorAndFails) {
    for (const bool back_to_menu_first : {false, true}) {
        SCOPED_TRACE(back_to_menu_first ? "after a failed \"back to menu\"" : "at once");
        std::ofstream("games") << "a plain file\n";
        std::string pgn;
        int quit_pass = 0;
        ScriptedClock script([&](int pass) {
            if (pass == 1) {
                game_as_white({});
                play_san(FOOLS_MATE);
                pgn = chess::to_pgn(BOARD);
            } else if (pass == 2 && back_to_menu_first) {
                mouse.point = MENU_AT;
                push_button(SDL_MOUSEBUTTONDOWN, MENU_AT);
                push_button(SDL_MOUSEBUTTONUP, MENU_AT);
            } else if (pass == 3) {
                EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
                EXPECT_EQ(app.save_failure, back_to_menu_first
                                                ? "game not saved: Not a directory\nin " +
                                                      (fs::current_path() / "games").string()
                                                : "");
                quit_pass = pass;
                push_key(SDLK_ESCAPE);
            } else if (pass > 3) {
                EXPECT_EQ(pass, quit_pass + 1) << "the program ends in the pass that takes Escape";
                if (pass == 50) give_up();
            }
        });
        const ProgramRun run = run_whole_program(script);
        EXPECT_EQ(run.status, 1);
        const std::string report = "brackwell: could not save the game: cannot write " +
                                   (fs::current_path() / "games/2024-05-17_21-05-03.pgn").string() +
                                   ": Not a directory\n" + pgn + "\n";
        if (back_to_menu_first) {
            EXPECT_TRUE(run.err.ends_with(report)) << run.err;  // after the button's report
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, report);
        }
        EXPECT_NE(pgn.find("0-1"), std::string::npos) << pgn;
        EXPECT_EQ(read_file("games"), "a plain file\n");
        reset_app_state();
    }
}

// The quit arrives in the take of the frame in which the opponent's reply is due, and that
// reply mates: the frame runs to its end, and the finished game is archived although its result
// was never on the screen.
TEST_F(QuitTest, AQuitInThePassWhereTheOpponentMatesArchivesTheGame) {
    int quit_pass = 0;
    ScriptedClock script([&](int pass) {
        if (pass == 1) {
            game_as_white({});
            play_san({"f3", "e5", "g4"});  // Black's reply is pending
            app.gen_next_move_flag = true;
            app.gen_next_move_timer = app.frame + 2;
        } else if (app.frame == app.gen_next_move_timer && quit_pass == 0) {
            quit_pass = pass;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            push(quit);
        } else if (quit_pass > 0) {
            EXPECT_EQ(pass, quit_pass + 1) << "the program ends in the pass that takes the quit";
            if (pass == 50) give_up();
        }
    });
    const ProgramRun run = run_whole_program(script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    ASSERT_EQ(entries("games"), std::vector<std::string>{"2024-05-17_21-05-03.pgn"});
    const std::string pgn = read_file("games/2024-05-17_21-05-03.pgn");
    EXPECT_NE(pgn.find("Qh4# 0-1"), std::string::npos) << pgn;
}

struct BadSpeechCase {
    const char* name;
    SsipServer::Reply::Kind kind;
    std::string bytes;
    std::string reason;
};

class QuitBadSpeechTest : public QuitTest, public ::testing::WithParamInterface<BadSpeechCase> {};

// With speech on, the speech server answers the second message (the game's start) badly: the
// game goes on to its mate, Escape keeps the game, and one line says why speech stopped.
TEST_P(QuitBadSpeechTest, AFinishedGameIsKeptAndOneLineSaysWhy) {
    const BadSpeechCase& c = GetParam();
    SsipServer server([&](const std::string& command, int message) {
        std::optional<SsipServer::Reply> reply;
        if (command == "<data>" && message == 2) reply = SsipServer::Reply{c.kind, c.bytes};
        return reply;
    });
    std::string pgn;
    ScriptedClock script([&](int pass) {
        if (pass == 1) {
            mouse.point = WHITE_BUTTON_AT;
            push_button(SDL_MOUSEBUTTONDOWN, WHITE_BUTTON_AT);
        } else if (pass == 2) {
            push_button(SDL_MOUSEBUTTONUP, WHITE_BUTTON_AT);
            mouse.point = OFF_BOARD;
        } else if (pass == 3) {
            play_san(FOOLS_MATE);
            pgn = chess::to_pgn(BOARD);
            // The line goes down within its limits; the next passes report it.
            auto* speaker = dynamic_cast<ChannelSpeaker*>(seams.speech);
            ASSERT_NE(speaker, nullptr);
            for (int i = 0; i < 1000 && !speaker->channel.settled(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else if (pass == 6) {
            EXPECT_TRUE(app.game_over);
            push_key(SDLK_ESCAPE);
        } else if (pass == 50) {
            give_up();
        }
    });
    const ProgramRun run = run_whole_program(script, {}, true);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "brackwell: no speech: " + c.reason + "\n");
    ASSERT_EQ(entries("games"), std::vector<std::string>{"2024-05-17_21-05-03.pgn"});
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), pgn + "\n");
    // The line comes back after the outage (at once, as it had spoken): what follows may be heard.
    EXPECT_GE(server.spoken().size(), 2u);
}

std::vector<BadSpeechCase> bad_speech() {
    const std::string not_ssip = "the speech server's reply is not SSIP: ";
    const std::string too_long = "the speech server's reply has a line longer than 4096 bytes";
    using Reply = SsipServer::Reply;
    std::vector<BadSpeechCase> cases;
    cases.push_back({"BlankLine", Reply::send, "\r\n", not_ssip + "\"\""});
    cases.push_back({"Words", Reply::send, "huh what?\r\n", not_ssip + "\"huh what?\""});
    cases.push_back({"CodeBelow100", Reply::send, "099 weird\r\n", not_ssip + "\"099 weird\""});
    cases.push_back({"HttpBanner", Reply::send, "HTTP/1.1 400 Bad Request\r\n\r\n",
                     not_ssip + "\"HTTP/1.1 400 Bad Request\""});
    cases.push_back({"NoAnswer", Reply::silence, "", std::string(speech::ssip::NO_ANSWER)});
    cases.push_back({"EndlessLine", Reply::endless, "", too_long});
    cases.push_back({"LineOf8MiB", Reply::send, std::string(8 << 20, 'x') + "\r\n", too_long});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, QuitBadSpeechTest, ::testing::ValuesIn(bad_speech()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brackwell::test
