// The frame loop's input handling and the menu screen, driven through the real loop.
#include "main/menu.h"

#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using MenuTest = ShellTest;

TEST_F(MenuTest, BOnTheMenuTurnsTheBoardAndPrintsIt) {
    CapturedOutput out;
    push_key(SDLK_b);
    run_pass();
    push_key(SDLK_b, KMOD_LSHIFT | KMOD_CTRL);  // modifiers do not matter
    run_pass();
    EXPECT_EQ(out.str(), "True\nFalse\n");
    EXPECT_FALSE(app.FLIP_BOARD);
    EXPECT_EQ(app.SCREEN_MODE, "menu");
}

TEST_F(MenuTest, PlayAsBlackStartsAGameWithTheOpponentsFirstMoveDue) {
    passes(3);  // menu passes are not counted
    ASSERT_EQ(app.frame, 0);
    hold(BLACK_BUTTON_AT);
    run_pass();
    EXPECT_EQ(app.SCREEN_MODE, "game");
    EXPECT_EQ(app.PLAYER, chess::Black);
    EXPECT_TRUE(app.FLIP_BOARD);
    EXPECT_TRUE(app.gen_next_move_flag);
    EXPECT_GE(app.gen_next_move_timer, 60);
    EXPECT_LE(app.gen_next_move_timer, 300);
    EXPECT_FALSE(app.clicking);
    EXPECT_FALSE(app.clicked);

    const auto due = app.gen_next_move_timer;
    release();
    while (app.frame < due) run_pass();
    EXPECT_TRUE(BOARD.move_history().empty()) << "nothing is played before the due frame";
    run_pass();  // the game frame whose number is the due frame
    EXPECT_EQ(BOARD.move_history().size(), 1u);
    EXPECT_FALSE(app.gen_next_move_flag);
    EXPECT_EQ(sounds.played, std::vector<MoveSound>{MoveSound::self});
}

TEST_F(MenuTest, OnePressStartsOneGame) {
    push_key(SDLK_b);  // the colour chosen next sets the orientation whatever it was
    hold(WHITE_BUTTON_AT);
    {
        CapturedOutput out;
        run_pass();
        EXPECT_EQ(out.str(), "True\n");
    }
    ASSERT_EQ(app.SCREEN_MODE, "game");
    EXPECT_EQ(app.PLAYER, chess::White);
    EXPECT_FALSE(app.FLIP_BOARD);
    EXPECT_FALSE(app.clicking) << "the action clears the held flag before BLACK_BUTTON ticks";
    EXPECT_FALSE(app.gen_next_move_flag);

    // Still held: back on the menu the button under the pointer must not start another game.
    app.SCREEN_MODE = "menu";
    passes(3);
    EXPECT_EQ(app.SCREEN_MODE, "menu");
    EXPECT_EQ(app.frame, 0);
}

TEST_F(MenuTest, APressOutsideBothButtonsStartsNothing) {
    hold({400, 420});  // between the two buttons
    passes(2);
    EXPECT_EQ(app.SCREEN_MODE, "menu");
    EXPECT_FALSE(app.PLAYER.has_value());
    EXPECT_TRUE(app.clicked) << "the press stays unconsumed on the menu";
    EXPECT_TRUE(app.clicking);
}

// Only a press that begins on a button fires it: one dragged there from elsewhere lights the
// button up and starts nothing.
TEST_F(MenuTest, APressDraggedOntoAStartButtonLightsItButStartsNothing) {
    hold({100, 100});
    run_pass();
    mouse.point = BLACK_BUTTON_AT;
    passes(2);
    EXPECT_EQ(app.SCREEN_MODE, "menu");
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
    EXPECT_EQ(app.SCREEN_MODE, "menu");
    EXPECT_FALSE(app.clicking);
    EXPECT_FALSE(app.clicked);
    EXPECT_EQ(out.str(), "");
}

TEST_F(MenuTest, APressWhileTheButtonIsStillHeldIsNotCounted) {
    hold({10, 10});
    run_pass();
    app.clicked = false;                         // as if a game frame had consumed it
    push_button(SDL_MOUSEBUTTONDOWN, {10, 10});  // no release seen in between
    run_pass();
    EXPECT_FALSE(app.clicked);
    EXPECT_TRUE(app.clicking);
}

TEST_F(MenuTest, EscapeEndsTheLoopAndDropsTheRestOfTheTake) {
    CapturedOutput out;
    push_key(SDLK_ESCAPE);
    push_key(SDLK_b);
    hold(WHITE_BUTTON_AT);
    run_loop();  // returns after this one pass
    EXPECT_FALSE(app.running);
    EXPECT_FALSE(app.FLIP_BOARD);
    EXPECT_FALSE(app.clicked);
    EXPECT_EQ(app.SCREEN_MODE, "menu");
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
    ASSERT_EQ(app.SCREEN_MODE, "menu");
    release();
    run_pass();
    game_as_white({});
    run_pass();
    EXPECT_EQ(app.frame, 6);
}

}  // namespace
}  // namespace brackwell::test
