// Play from the keyboard: the keys move a focus over the buttons and a cursor over the board,
// shown by the same lights as the pointer's, and Space or Enter presses where they are.
#include "main/input/keys.h"

#include "main/screens/redraw.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

class KeysTest : public ShellTest {
  protected:
    // A key press and one pass to handle it.
    static void key(SDL_Keycode k, Uint16 modifiers = KMOD_NONE) {
        push_key(k, modifiers);
        run_pass();
    }
    // The pointer moves to `at` (in window pixels, here the picture's), as SDL reports it.
    void move_pointer(Point at) {
        mouse.point = at;
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = at.x;
        e.motion.y = at.y;
        push(e);
        run_pass();
    }
    void start_as(chess::Colour colour) {
        press(colour == chess::White ? WHITE_BUTTON_AT : BLACK_BUTTON_AT);
        run_pass();
        ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
        mouse.point = OFF_BOARD;
        run_pass();
    }
    // The picture now, as a copy of the canvas.
    static gfx::Surface picture() {
        return gfx::Surface(SDL_DuplicateSurface(shell().canvas.get()));
    }
};

// What the keys point at, and where the pointer would be to show the same.
struct LightCase {
    const char* name;
    bool in_game;
    bool flip;                                         // the board turned with B first
    std::vector<std::pair<SDL_Keycode, Uint16>> keys;  // each key with its modifiers
    Point pointer;
};

class LightTest : public KeysTest, public ::testing::WithParamInterface<LightCase> {};

// The cursor, the lit buttons and the square's name are exactly what the pointer shows there.
TEST_P(LightTest, TheKeysLightsAreThePointersPixelForPixel) {
    const LightCase& c = GetParam();
    CapturedOutput out;
    mouse.point = {5, 595};
    if (c.in_game) start_as(chess::White);
    if (c.flip) key(SDLK_b);
    run_pass();
    const gfx::Surface unlit = picture();
    for (const auto& [k, modifiers] : c.keys) key(k, modifiers);
    passes(2);  // a game button is drawn before it is ticked: its light shows a pass later
    const gfx::Surface by_keys = picture();
    move_pointer(c.pointer);
    ASSERT_FALSE(app.keys_lead);
    passes(2);
    const gfx::Surface by_pointer = picture();
    EXPECT_TRUE(same_pixels(*by_keys, *by_pointer));
    EXPECT_FALSE(same_pixels(*by_keys, *unlit)) << "the keys light something";
}

INSTANTIATE_TEST_SUITE_P(
    Places, LightTest,
    ::testing::Values(
        LightCase{"PlayAsWhite", false, false, {{SDLK_DOWN, KMOD_NONE}}, WHITE_BUTTON_AT},
        LightCase{
            "PlayAsBlackByUpFromNothing", false, false, {{SDLK_UP, KMOD_NONE}}, BLACK_BUTTON_AT},
        LightCase{"PlayAsBlackByTabTwice",
                  false,
                  false,
                  {{SDLK_TAB, KMOD_NONE}, {SDLK_TAB, KMOD_NONE}},
                  BLACK_BUTTON_AT},
        LightCase{"CursorOnE2", true, false, {{SDLK_LEFT, KMOD_NONE}}, {325, 425}},
        LightCase{"CursorMovedToF4",
                  true,
                  false,
                  {{SDLK_UP, KMOD_NONE},
                   {SDLK_UP, KMOD_NONE},
                   {SDLK_UP, KMOD_NONE},
                   {SDLK_RIGHT, KMOD_NONE}},
                  {375, 325}},
        LightCase{"CursorOnE2Turned", true, true, {{SDLK_RIGHT, KMOD_NONE}}, {275, 175}},
        LightCase{"Takeback", true, false, {{SDLK_TAB, KMOD_NONE}}, TAKEBACK_AT},
        LightCase{
            "BackToMenu", true, false, {{SDLK_TAB, KMOD_NONE}, {SDLK_TAB, KMOD_NONE}}, MENU_AT},
        LightCase{"BackToMenuByShiftTab", true, false, {{SDLK_TAB, KMOD_LSHIFT}}, MENU_AT}),
    [](const auto& info) { return std::string(info.param.name); });

struct WrapCase {
    const char* name;
    bool flip;
    chess::Square from;
    SDL_Keycode key;
    chess::Square to;
};

class WrapTest : public KeysTest, public ::testing::WithParamInterface<WrapCase> {};

// Arrows move as seen on the screen and wrap within the rank or file, so Right, Down and Space
// alone reach every square.
TEST_P(WrapTest, ArrowsMoveOnTheScreenAndWrapAtTheEdges) {
    const WrapCase& c = GetParam();
    CapturedOutput out;
    start_as(chess::White);
    if (c.flip) key(SDLK_b);
    key(SDLK_RIGHT);
    app.cursor = c.from;
    key(c.key);
    EXPECT_EQ(app.cursor, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, WrapTest,
    ::testing::Values(WrapCase{"RightOnH3", false, chess::H3, SDLK_RIGHT, chess::A3},
                      WrapCase{"DownOnG1", false, chess::G1, SDLK_DOWN, chess::G8},
                      WrapCase{"LeftOnA5", false, chess::A5, SDLK_LEFT, chess::H5},
                      WrapCase{"UpOnC8", false, chess::C8, SDLK_UP, chess::C1},
                      WrapCase{"UpInTheMiddle", false, chess::D4, SDLK_UP, chess::D5},
                      WrapCase{"TurnedRightOnA3", true, chess::A3, SDLK_RIGHT, chess::H3},
                      WrapCase{"TurnedDownOnG8", true, chess::G8, SDLK_DOWN, chess::G1},
                      WrapCase{"TurnedUpInTheMiddle", true, chess::D4, SDLK_UP, chess::D3}),
    [](const auto& info) { return std::string(info.param.name); });

// The keypad's 8, 2, 4 and 6, pressed twice: with Num Lock off they are its arrows and act as
// the arrow keys, with Num Lock on they are digits and do nothing, like its 5.
struct KeypadCase {
    const char* name;
    bool in_game;
    SDL_Keycode key;
    Uint16 modifiers;
    std::optional<KeyFocus> focus;
    std::optional<chess::Square> cursor;
};

class KeypadTest : public KeysTest, public ::testing::WithParamInterface<KeypadCase> {};

TEST_P(KeypadTest, TheKeypadsArrowsAreArrowKeysAndItsDigitsDoNothing) {
    const KeypadCase& c = GetParam();
    if (c.in_game) start_as(chess::White);
    key(c.key, c.modifiers);
    key(c.key, c.modifiers);
    EXPECT_EQ(app.key_focus, c.focus);
    EXPECT_EQ(app.cursor, c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeypadTest,
    ::testing::Values(
        KeypadCase{"MenuDown", false, SDLK_KP_2, KMOD_NONE, KeyFocus::play_black, std::nullopt},
        KeypadCase{"MenuUp", false, SDLK_KP_8, KMOD_NONE, KeyFocus::play_white, std::nullopt},
        KeypadCase{"MenuDigit", false, SDLK_KP_2, KMOD_NUM, std::nullopt, std::nullopt},
        KeypadCase{"Up", true, SDLK_KP_8, KMOD_NONE, KeyFocus::board, chess::E3},
        KeypadCase{"Down", true, SDLK_KP_2, KMOD_NONE, KeyFocus::board, chess::E1},
        KeypadCase{"Left", true, SDLK_KP_4, KMOD_NONE, KeyFocus::board, chess::D2},
        KeypadCase{"Right", true, SDLK_KP_6, KMOD_NONE, KeyFocus::board, chess::F2},
        KeypadCase{"Digit8", true, SDLK_KP_8, KMOD_NUM, std::nullopt, std::nullopt},
        KeypadCase{"Digit6", true, SDLK_KP_6, KMOD_NUM, std::nullopt, std::nullopt},
        KeypadCase{"Five", true, SDLK_KP_5, KMOD_NONE, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeysTest, TheFirstArrowShowsTheKingsPawnAndTheBoardTurnsUnderTheCursor) {
    CapturedOutput out;
    start_as(chess::Black);
    key(SDLK_UP);
    EXPECT_EQ(app.cursor, chess::E7) << "shown, not moved";
    key(SDLK_UP);
    EXPECT_EQ(app.cursor, chess::E6) << "up the screen, toward White, for Black";
    key(SDLK_b);
    EXPECT_EQ(app.cursor, chess::E6) << "B keeps the square";
    EXPECT_EQ(hover_point(), (Point{325, 225})) << "which moves on the screen";
}

// Moving the pointer gives it the lights; the next arrow brings the cursor back where it was.
TEST_F(KeysTest, ThePointerTakesTheLightsAndTheNextArrowGivesThemBack) {
    start_as(chess::White);
    key(SDLK_UP);
    key(SDLK_UP);
    ASSERT_EQ(app.cursor, chess::E3);
    move_pointer(OFF_BOARD);
    EXPECT_TRUE(app.keys_lead) << "a motion report where the pointer already was moves nothing";
    move_pointer({125, 425});  // a2
    EXPECT_FALSE(app.keys_lead);
    EXPECT_EQ(hover_point(), (Point{125, 425}));
    key(SDLK_RIGHT);
    EXPECT_EQ(app.cursor, chess::E3) << "shown where it was, not moved";
    EXPECT_EQ(hover_point(), (Point{325, 375}));
    push_button(SDL_MOUSEBUTTONDOWN, {125, 425});
    run_pass();
    EXPECT_FALSE(app.keys_lead) << "a press gives the lights to the pointer";
}

struct ComeBackCase {
    const char* name;
    bool in_game;
    std::vector<SDL_Keycode> keys;  // the keys that focus something
    SDL_Keycode again;              // the first key after the pointer took the lights
    Point focus;                    // where the focus is, before and after
};

class ComeBackTest : public KeysTest, public ::testing::WithParamInterface<ComeBackCase> {};

// On the menu and on the game's buttons, as on the board (above), the first key after the
// pointer took the lights shows the focus where it was and moves it nowhere; the next moves it.
TEST_P(ComeBackTest, TheFirstKeyAfterThePointerShowsTheFocusWhereItWas) {
    const ComeBackCase& c = GetParam();
    CapturedOutput out;
    if (c.in_game) start_as(chess::White);
    for (const SDL_Keycode k : c.keys) key(k);
    ASSERT_EQ(hover_point(), c.focus);
    move_pointer({5, 5});
    ASSERT_EQ(hover_point(), (Point{5, 5}));
    key(c.again);
    EXPECT_EQ(hover_point(), c.focus);
    key(c.again);
    EXPECT_NE(hover_point(), c.focus);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ComeBackTest,
    ::testing::Values(ComeBackCase{"MenuDown", false, {SDLK_DOWN}, SDLK_DOWN, WHITE_BUTTON_AT},
                      ComeBackCase{"MenuTab", false, {SDLK_TAB}, SDLK_TAB, WHITE_BUTTON_AT},
                      ComeBackCase{"GameTab", true, {SDLK_TAB}, SDLK_TAB, TAKEBACK_AT},
                      ComeBackCase{"GameArrowOnAButton", true, {SDLK_TAB}, SDLK_LEFT, TAKEBACK_AT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeysTest, SpaceAndEnterPressTheCursorsSquareByTheRulesOfAClick) {
    start_as(chess::White);
    key(SDLK_SPACE);
    EXPECT_FALSE(app.sel_square) << "nothing shown, nothing pressed";
    key(SDLK_DOWN);  // shows e2
    key(SDLK_RETURN);
    EXPECT_EQ(app.sel_square, chess::E2);
    key(SDLK_UP);
    key(SDLK_UP);
    key(SDLK_KP_ENTER);
    EXPECT_EQ(BOARD.move_history().size(), 1u) << "e2e4";
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_SPACE);  // e1: the king, whose side waits for the opponent's reply
    EXPECT_FALSE(app.sel_square);
}

TEST_F(KeysTest, KeyRepeatMovesTheCursorButPressesOnce) {
    start_as(chess::White);
    key(SDLK_UP);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.repeat = 1;
    e.key.keysym.sym = SDLK_UP;
    push(e);
    push(e);
    run_pass();
    EXPECT_EQ(app.cursor, chess::E4);
    key(SDLK_DOWN);
    key(SDLK_DOWN);  // e2
    key(SDLK_SPACE);
    ASSERT_EQ(app.sel_square, chess::E2);
    e.key.keysym.sym = SDLK_SPACE;
    push(e);
    run_pass();
    EXPECT_EQ(app.sel_square, chess::E2) << "a held Space does not press again and deselect";
}

// A key press never fires a button that a pointer press began on, and the reverse.
TEST_F(KeysTest, KeyPressesAndPointerPressesFireOnlyWhatEachBeganOn) {
    CapturedOutput out;
    start_as(chess::White);
    int takebacks = 0;
    Button::Action action = shell().TAKEBACK_BUTTON->function;
    shell().TAKEBACK_BUTTON->function = [&](const std::any& args) {
        ++takebacks;
        action(args);
    };
    key(SDLK_UP);  // the cursor on e2
    hold(TAKEBACK_AT);
    run_pass();
    EXPECT_EQ(takebacks, 1);
    key(SDLK_UP);  // brings the cursor back, still held on "takeback"
    key(SDLK_SPACE);
    EXPECT_EQ(takebacks, 1) << "the key pressed e2";
    EXPECT_EQ(app.sel_square, chess::E2);
    release();
    run_pass();

    key(SDLK_TAB);
    key(SDLK_SPACE);
    EXPECT_EQ(takebacks, 2);
    press(centre(chess::E2));
    run_pass();
    EXPECT_EQ(takebacks, 2);
    EXPECT_EQ(app.sel_square, chess::E2);
}

TEST_F(KeysTest, AnIdleCursorDrawsNothing) {
    start_as(chess::White);
    key(SDLK_UP);
    // In the cursor's square's name, which a move of the cursor draws anew.
    gfx::set_pixel(*shell().canvas, 1, 1, {255, 0, 255, 255});
    passes(3);
    EXPECT_EQ(pixel(1, 1), (gfx::Rgba{255, 0, 255, 255}));
    key(SDLK_RIGHT);
    EXPECT_NE(pixel(1, 1), (gfx::Rgba{255, 0, 255, 255}));
}

}  // namespace
}  // namespace brackwell::test
