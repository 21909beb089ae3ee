// The cost of one pass of the game's frame loop, through the real pass function: a game frame
// (an idle turn flow and the whole game screen) for a middlegame with a piece selected and the
// pointer on the board, and a menu pass. The frame clock counts instead of sleeping, and the
// window's surface is a software one, under SDL's offscreen video driver unless another is
// set. Each benchmark is repeated; the median of the repetitions is the figure to read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "components/shared.h"
#include "main/app_state.h"
#include "main/loop.h"
#include "main/menu.h"
#include "main/seams.h"
#include "main/startup.h"
#include "support/chess.h"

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

void BM_GameFrame(benchmark::State& state) {
    Session session;
    game_as_white({});
    BOARD = test::play(test::MIDDLEGAME, BOARD);
    session.press({275, 475});  // the queen on d1
    run_pass();
    if (app.piece_moves.empty()) state.SkipWithError("no piece with moves selected");
    session.mouse.point = {275, 325};  // on d4, one of the queen's targets
    for (auto _ : state) run_pass();
    if (!app.sel_square || app.SCREEN_MODE != GAME_MODE) state.SkipWithError("the frame changed");
}

void BM_MenuPass(benchmark::State& state) {
    Session session;
    session.mouse.point = {400, 375};  // over "play game as white", not pressed
    for (auto _ : state) run_pass();
    if (app.SCREEN_MODE != MENU_MODE) state.SkipWithError("the menu was left");
}

BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_MenuPass)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
