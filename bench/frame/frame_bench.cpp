// The cost of one pass of the game's frame loop, through the real pass function: a game frame
// that draws (an idle turn flow, the whole game screen, and the picture shown in the window at
// 800 x 600 and at 1600 x 1200) for a middlegame with a piece selected and the pointer on the
// board, a game frame in which nothing changes, and a menu pass that draws. The frame clock counts
// instead of sleeping, and the window's surface is a software one, under SDL's offscreen video
// driver unless another is set. Each benchmark is repeated; the median of the repetitions is the
// figure to read. Last, the frame that saves a finished game: it waits for the archive.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <memory>

#include "chess/notation.h"
#include "components/shared.h"
#include "main/app_state.h"
#include "main/loop.h"
#include "main/platform/layout.h"
#include "main/platform/seams.h"
#include "main/screens/menu.h"
#include "main/startup.h"
#include "support/chess.h"
#include "support/doubles.h"

namespace {

using namespace brackwell;

// The game started with seams that neither sleep nor sound, on the menu.
class Session {
  public:
    Session() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!std::filesystem::exists("assets")) std::filesystem::current_path(BRACKWELL_BUILD_DIR);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        reset_app_state();
        seams = Seams{&mouse, &clock, &random, &sounds, {}};
        program = start_up();
    }
    ~Session() {
        program.reset();
        seams = Seams{};
    }

    // A left press at `at`, handled by the next pass.
    void press(Point at) {
        mouse.point = at;
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = at.x;
            e.button.y = at.y;
            SDL_PushEvent(&e);
        }
    }

    FixedMouse mouse;
    CountingFrameClock clock;
    Random random{1};
    RecordingSoundPlayer sounds;
    std::unique_ptr<Shell> program;
};

// The window at `scale` times the picture; the pointer is given in picture pixels.
void scale_window(Session& session, int scale) {
    SDL_SetWindowSize(session.program->window.get(), 800 * scale, 600 * scale);
    run_pass();
}

// A middlegame with the queen on d1 selected, the window at `scale` times the picture.
void middlegame(Session& session, int scale) {
    scale_window(session, scale);
    game_as_white({});
    BOARD = test::play(test::MIDDLEGAME, BOARD);
    session.press({275 * scale, 475 * scale});  // the queen on d1
    run_pass();
}

// A game frame that draws: the pointer moves between d4 and e4, so that the hovered square,
// and with it the picture, changes every frame, which is made anew and shown scaled in the
// window. (A pointer that moved only within one square changed nothing the picture shows, and
// such a frame draws nothing.)
void BM_GameFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Session session;
    middlegame(session, scale);
    if (app.piece_moves.empty()) state.SkipWithError("no piece with moves selected");
    int step = 0;
    for (auto _ : state) {
        session.mouse.point = {((++step & 1) != 0 ? 275 : 325) * scale, 325 * scale};
        run_pass();
    }
    if (!app.sel_square || app.SCREEN_MODE != GAME_MODE) state.SkipWithError("the frame changed");
}

// A game frame in which the pointer crosses into the next square, d4 and d5 in turn: the hover
// light and the square's name change, and only the window's rectangles that show them are sent.
void BM_HoverFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Session session;
    middlegame(session, scale);
    int step = 0;
    for (auto _ : state) {
        session.mouse.point = {275 * scale, ((++step & 1) ? 325 : 275) * scale};
        run_pass();
    }
    if (!app.sel_square || app.SCREEN_MODE != GAME_MODE) state.SkipWithError("the frame changed");
}

// A game frame in which nothing changes: the pointer still, nobody thinking. It draws nothing.
void BM_IdleGameFrame(benchmark::State& state) {
    Session session;
    middlegame(session, 1);
    session.mouse.point = {275, 325};
    for (auto _ : state) run_pass();
    if (!app.sel_square || app.SCREEN_MODE != GAME_MODE) state.SkipWithError("the frame changed");
}

// A menu pass that draws: the pointer moves by a pixel over "play game as white".
void BM_MenuPass(benchmark::State& state) {
    Session session;
    const Point over = centre_of(WHITE_BUTTON_RECT);  // over "play game as white", not pressed
    int step = 0;
    for (auto _ : state) {
        session.mouse.point = {over.x + (++step & 1), over.y};
        run_pass();
    }
    if (app.SCREEN_MODE != MENU_MODE) state.SkipWithError("the menu was left");
}

// The frame in which "back to menu" is pressed under a finished game (the fool's mate): it waits
// until the archive has written the game and flushed it and its name to the disk. The games go
// to a scratch directory of the build tree, on its file system (not a memory one), each save
// stamped a second later than the one before, so that every save takes the first name it tries.
void BM_SavingFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    Session session;
    const fs::path home = fs::current_path();
    const fs::path scratch = home / "bench-saves";
    fs::remove_all(scratch);
    fs::create_directory(scratch);
    fs::current_path(scratch);
    std::time_t second = 1'700'000'000;
    seams.local_time = [&second] {
        std::tm t{};
        ::gmtime_r(&second, &t);
        ++second;
        return t;
    };
    for (auto _ : state) {
        state.PauseTiming();
        game_as_white({});
        for (const char* san : {"f3", "e5", "g4", "Qh4#"}) {
            BOARD.push(chess::parse_san(BOARD, san));
        }
        run_pass();
        session.press(centre_of(MENU_BUTTON_RECT));
        state.ResumeTiming();
        run_pass();
        if (app.SCREEN_MODE != MENU_MODE) {
            state.SkipWithError("the game was not saved");
            break;
        }
    }
    seams.local_time = {};
    fs::current_path(home);
    fs::remove_all(scratch);
}

BENCHMARK(BM_GameFrame)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();
BENCHMARK(BM_HoverFrame)
    ->Arg(1)
    ->Arg(3)
    ->ArgName("scale")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_IdleGameFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_MenuPass)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_SavingFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
