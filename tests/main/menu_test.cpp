// The frame loop's input handling and the menu screen, driven through the real loop.
#include "main/screens/menu.h"

#include <functional>

#include "main/input/press.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

using MenuTest = ShellTest;

TEST_F(MenuTest, BOnTheMenuTurnsTheBoardAndPrintsIt) {
    CapturedOutput out;
    push_key(SDLK_b);
    run_pass();
    push_key(SDLK_b, KMOD_LSHIFT | KMOD_CTRL);  // modifiers do not matter
    run_pass();
    EXPECT_EQ(out.str(), "True\nFalse\n");
    EXPECT_FALSE(app.FLIP_BOARD);
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
}

// Held down, B and F11 act once: their key repeat does nothing.
TEST_F(MenuTest, AHeldBOrF11ActsOnce) {
    const auto repeated = [](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = 1;
        e.key.keysym.sym = k;
        push(e);
    };
    CapturedOutput out;
    push_key(SDLK_b);
    repeated(SDLK_b);
    repeated(SDLK_b);
    run_pass();
    EXPECT_EQ(out.str(), "True\n");
    push_key(SDLK_F11);
    repeated(SDLK_F11);
    run_pass();
    EXPECT_TRUE(SDL_GetWindowFlags(shell().window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// A start button: where it is, the colour it gives the player, and the orientation it sets.
struct StartCase {
    const char* name;
    Point at;
    chess::Colour player;
    bool flip;
};

class StartTest : public ShellTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, OnePressStartsOneGame) {
    const StartCase& c = GetParam();
    app.FLIP_BOARD = !c.flip;  // the colour chosen sets the orientation whatever it was
    hold(c.at);
    {
        CapturedOutput out;
        run_pass();
        EXPECT_EQ(out.str(), "");
    }
    ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
    EXPECT_EQ(app.PLAYER, c.player);
    EXPECT_EQ(app.FLIP_BOARD, c.flip);
    EXPECT_FALSE(press_held()) << "the action ends the press: no other button fires on it";
    EXPECT_FALSE(board_press_waiting());
    EXPECT_EQ(app.gen_next_move_flag, c.player == chess::Black) << "the opponent opens";
    EXPECT_EQ(BOARD.fen(), chess::Position().fen());

    // Still held: back on the menu the button under the pointer must not start another game.
    app.SCREEN_MODE = MENU_MODE;
    passes(3);
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_EQ(app.frame, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, StartTest,
                         ::testing::Values(StartCase{"White", WHITE_BUTTON_AT, chess::White, false},
                                           StartCase{"Black", BLACK_BUTTON_AT, chess::Black, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, APressOutsideBothButtonsStartsNothing) {
    hold({400, 420});  // between the two buttons
    passes(2);
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_FALSE(app.PLAYER.has_value());
    EXPECT_TRUE(board_press_waiting()) << "the press stays unconsumed on the menu";
    EXPECT_TRUE(press_held());
}

// Only a press that begins on a button fires it: one dragged there from elsewhere lights the
// button up and starts nothing.
TEST_F(MenuTest, APressDraggedOntoAStartButtonLightsItButStartsNothing) {
    hold({100, 100});
    run_pass();
    mouse.point = BLACK_BUTTON_AT;
    passes(2);
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_FALSE(app.PLAYER);
    EXPECT_EQ(pixel(220, 460), (gfx::Rgba{255, 255, 255, 255})) << "lit";
}

TEST_F(MenuTest, OtherButtonsAndKeysDoNothing) {
    mouse.point = WHITE_BUTTON_AT;
    push_button(SDL_MOUSEBUTTONDOWN, WHITE_BUTTON_AT, SDL_BUTTON_RIGHT);
    push_button(SDL_MOUSEBUTTONDOWN, WHITE_BUTTON_AT, SDL_BUTTON_MIDDLE);
    push_key(SDLK_a);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    push(wheel);
    CapturedOutput out;
    run_pass();
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_FALSE(press_held());
    EXPECT_FALSE(board_press_waiting());
    EXPECT_EQ(out.str(), "");
}

TEST_F(MenuTest, APressWhileTheButtonIsStillHeldIsNotCounted) {
    hold({10, 10});
    run_pass();
    take_board_press();                          // as a game frame consumes it
    push_button(SDL_MOUSEBUTTONDOWN, {10, 10});  // no release seen in between
    run_pass();
    EXPECT_FALSE(board_press_waiting());
    EXPECT_TRUE(press_held());
}

TEST_F(MenuTest, EscapeEndsTheLoopAndDropsTheRestOfTheTake) {
    CapturedOutput out;
    push_key(SDLK_ESCAPE);
    push_key(SDLK_b);
    hold(WHITE_BUTTON_AT);
    run_loop();  // returns after this one pass
    EXPECT_FALSE(app.running);
    EXPECT_FALSE(app.FLIP_BOARD);
    EXPECT_FALSE(board_press_waiting());
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(clock.waits, 1) << "the pass in progress still runs to its end";
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "the dropped events are gone from the queue";
}

TEST_F(MenuTest, AQuitRequestEndsTheLoopInAGameToo) {
    game_as_white({});
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    run_loop();
    EXPECT_FALSE(app.running);
    EXPECT_EQ(app.frame, 1) << "the game frame in progress is completed";
}

TEST_F(MenuTest, MenuPassesArePacedButNotCounted) {
    passes(5);
    EXPECT_EQ(clock.waits, 5);
    EXPECT_EQ(app.frame, 0);
    game_as_white({});
    passes(2);
    EXPECT_EQ(clock.waits, 7);
    EXPECT_EQ(app.frame, 2);
}

// A loop with nothing left to do sleeps until the next event, which acts in the pass that
// takes it; a pass that changed the screen is followed by a ticked one that shows it.
TEST_F(MenuTest, ASettledLoopSleepsAndTheNextEventActsInThePassThatTakesIt) {
    struct Case {
        const char* what;
        std::function<void()> event;
        std::function<bool()> acted;
        bool settles_at_once;  // the pass that takes it leaves nothing to show
    };
    const Case cases[] = {
        {"a key", [] { push_key(SDLK_b); }, [] { return app.FLIP_BOARD; }, true},
        {"a press", [this] { press(WHITE_BUTTON_AT); }, [] { return app.SCREEN_MODE == GAME_MODE; },
         false},
        {"a resize", [] { SDL_SetWindowSize(shell().window.get(), 1000, 700); },
         [] {
             const SDL_Surface& window = *SDL_GetWindowSurface(shell().window.get());
             return window.w == 1000 && gfx::get_pixel(window, 1, 1) == BACKGROUND_PIXEL;
         },
         true},
    };
    CapturedOutput out;
    mouse.point = {10, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passes(2);
        const int sleeps = clock.sleeps;
        run_pass();
        ASSERT_EQ(clock.sleeps, sleeps + 1) << "nothing to do: it sleeps";
        EXPECT_EQ(clock.last_timeout, -1) << "until an event, however long";
        c.event();
        run_pass();
        EXPECT_TRUE(c.acted());
        EXPECT_EQ(clock.sleeps, sleeps + (c.settles_at_once ? 2 : 1));
    }
}

TEST_F(MenuTest, TheMenuShowsItsButtonsAndLightsTheOneUnderThePointer) {
    mouse.point = BLACK_BUTTON_AT;
    run_pass();
    EXPECT_EQ(pixel(5, 5), BACKGROUND_PIXEL);
    EXPECT_EQ(pixel(210, 355), (gfx::Rgba{100, 100, 100, 255})) << "white button, default";
    EXPECT_EQ(pixel(210, 455), (gfx::Rgba{255, 255, 255, 255})) << "black button, hovered";
    EXPECT_EQ(pixel(199, 375), BACKGROUND_PIXEL) << "left of the buttons";
    // The king is centred at (400, 100): the middle of its 64 x 64 image.
    const gfx::Rgba king = gfx::get_pixel(*shell().icon_64, 32, 40);
    ASSERT_EQ(king.a, 255) << "an opaque pixel of the king";
    EXPECT_EQ(pixel(400, 108), king);
}

TEST_F(MenuTest, FrameCountsOnAcrossGames) {
    game_as_white({});
    passes(4);
    hold(MENU_AT);
    run_pass();
    ASSERT_EQ(app.SCREEN_MODE, MENU_MODE);
    release();
    run_pass();
    game_as_white({});
    run_pass();
    EXPECT_EQ(app.frame, 6);
}

}  // namespace
}  // namespace brackwell::test
