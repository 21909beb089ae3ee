// Presses as real input sends them: a tap's press and release arrive together, and a press
// that begins elsewhere may be dragged over a button.
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

struct TapCase {
    const char* name;
    bool in_game;  // the button is on the game screen: a game as White runs first
    Point at;
};

class TapTest : public ShellTest, public ::testing::WithParamInterface<TapCase> {
  protected:
    // The button under `at`, its action wrapped so that the test counts its firings.
    Button& counted_button(Point at) {
        Shell& s = shell();
        for (auto* b : {&s.TAKEBACK_BUTTON, &s.WHITE_BUTTON, &s.BLACK_BUTTON, &s.MENU_BUTTON}) {
            const SDL_Rect& r = (*b)->buttonrect;
            if (r.x <= at.x && at.x < r.x + r.w && r.y <= at.y && at.y < r.y + r.h) {
                Button::Action action = (*b)->function;
                (*b)->function = [this, action](const std::any& args) {
                    ++fired;
                    action(args);
                };
                return **b;
            }
        }
        throw std::logic_error("no button there");
    }
    int fired = 0;
};

TEST_P(TapTest, APressReleasedBeforeThePassFiresTheButtonItBeganOnOnce) {
    if (GetParam().in_game) {
        press(WHITE_BUTTON_AT);
        run_pass();
        ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
    }
    counted_button(GetParam().at);
    CapturedOutput out;
    press(GetParam().at);
    passes(3);
    EXPECT_EQ(fired, 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, TapTest,
                         ::testing::Values(TapCase{"PlayAsWhite", false, WHITE_BUTTON_AT},
                                           TapCase{"PlayAsBlack", false, BLACK_BUTTON_AT},
                                           TapCase{"Takeback", true, TAKEBACK_AT},
                                           TapCase{"BackToMenu", true, MENU_AT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tap starts the game it was meant to, and the game's first tap selects.
TEST_F(ShellTest, TapsStartAGameAndPlayIt) {
    press(WHITE_BUTTON_AT);
    run_pass();
    ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
    click(chess::E2);
    click(chess::E4);
    EXPECT_EQ(BOARD.move_history().size(), 1u);
}

struct DragCase {
    const char* name;
    Point onto;
};

class DragTest : public ShellTest, public ::testing::WithParamInterface<DragCase> {};

// Pressing on a piece, holding, and letting go over a game button leaves the game as it was.
TEST_P(DragTest, APressFromThePieceDraggedOntoAGameButtonFiresNothing) {
    press(WHITE_BUTTON_AT);
    run_pass();
    click(chess::E2);
    click(chess::E4);
    const auto due = app.gen_next_move_timer;
    while (app.frame <= due) run_pass();  // the opponent answers
    ASSERT_EQ(BOARD.move_history().size(), 2u);
    const std::string fen = BOARD.fen();

    CapturedOutput out;
    hold(centre(chess::D2));
    run_pass();
    ASSERT_EQ(app.sel_square, chess::D2);
    mouse.point = GetParam().onto;
    passes(3);
    release();
    passes(2);
    EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
    EXPECT_EQ(BOARD.fen(), fen);
    EXPECT_EQ(out.str(), "") << "takeback did not even report a refusal";

    ASSERT_EQ(app.sel_square, chess::D2) << "still selected: the game goes on";
    click(chess::D4);
    EXPECT_EQ(BOARD.move_history().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, DragTest,
                         ::testing::Values(DragCase{"BackToMenu", MENU_AT},
                                           DragCase{"Takeback", TAKEBACK_AT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A press and then B, both before the pass: the press was made on the board as it was shown,
// and takes the square that showed where it was made, by the pointer or by the keys.
TEST_F(ShellTest, APressTakesTheSquareItWasMadeOnThoughBTurnsTheBoardInTheSameTake) {
    const auto selected = [] {
        return app.sel_square ? chess::square_name(*app.sel_square) : std::string("none");
    };
    press(WHITE_BUTTON_AT);
    run_pass();
    CapturedOutput out;
    press(centre(chess::E2));
    push_key(SDLK_b);
    run_pass();
    ASSERT_TRUE(app.FLIP_BOARD);
    EXPECT_EQ(selected(), "e2") << "not d7, which the turned board shows there";

    press(OFF_BOARD);
    run_pass();
    ASSERT_EQ(selected(), "none");
    push_key(SDLK_DOWN);  // the cursor shows on e2
    run_pass();
    push_key(SDLK_RETURN);
    push_key(SDLK_b);
    run_pass();
    ASSERT_FALSE(app.FLIP_BOARD);
    EXPECT_EQ(selected(), "e2");
}

struct CameBackCase {
    const char* name;
    bool sdl_held;    // SDL takes the left button for held as the window comes back
    bool held;        // the window system has the left button down then
    bool game_after;  // a press on "play game as white", under the pointer, is made
};

class CameBackTest : public ShellTest, public ::testing::WithParamInterface<CameBackCase> {};

// The window comes back with SDL taking the left button for held, its release lost while the
// window was away: SDL drops the next press as no change. When the button is up, that press's
// release comes alone, and stands for the whole press; when it is down, it is the click that
// brings the window back, and it acts as any press. Either acts where the window system has
// the pointer (SDL's own place is as old as its idea of the button). When SDL saw the release,
// it reports the next press itself, and a lone release is no press.
TEST_P(CameBackTest, TheClickThatBringsTheWindowBackActsWhereThePointerIs) {
    window_pointer.sdl_holds = GetParam().sdl_held;
    window_pointer.holds = GetParam().held;
    window_pointer.point = WHITE_BUTTON_AT;
    SDL_Event back{};
    back.type = SDL_WINDOWEVENT;
    back.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(back);
    run_pass();
    push_button(SDL_MOUSEBUTTONUP, OFF_BOARD);
    passes(2);
    EXPECT_EQ(app.SCREEN_MODE, GetParam().game_after ? GAME_MODE : MENU_MODE);
}

INSTANTIATE_TEST_SUITE_P(WindowSystem, CameBackTest,
                         ::testing::Values(CameBackCase{"ButtonUp", true, false, true},
                                           CameBackCase{"ButtonStillDown", true, true, true},
                                           CameBackCase{"SdlSawTheRelease", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A button held down fires once, however long it is held.
TEST_F(ShellTest, AButtonHeldDownFiresOnce) {
    press(WHITE_BUTTON_AT);
    run_pass();
    CapturedOutput out;
    hold(TAKEBACK_AT);
    passes(5);
    EXPECT_EQ(out.str(), "takeback clicked\ntakeback not allowed\nplayer: True\nturn: True\n");
}

}  // namespace
}  // namespace brackwell::test
