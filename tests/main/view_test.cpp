// The picture in windows of other sizes: scaling, margins, the pointer mapped back, a window
// surface that SDL replaces, and passes that draw nothing when nothing changed.
#include "main/platform/view.h"

#include "main/screens/controls.h"
#include "main/screens/menu.h"
#include "main/screens/redraw.h"
#include "support/pictures.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

struct RectCase {
    const char* name;
    int width, height;
    SDL_Rect expected;
};

class PictureRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(PictureRectTest, KeepsTheAspectRatioAndCentres) {
    const SDL_Rect r = picture_rect(GetParam().width, GetParam().height);
    const SDL_Rect& e = GetParam().expected;
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({e.x, e.y, e.w, e.h}));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PictureRectTest,
    ::testing::Values(RectCase{"Exact", 800, 600, {0, 0, 800, 600}},
                      RectCase{"Double", 1600, 1200, {0, 0, 1600, 1200}},
                      RectCase{"WiderThanTall", 1000, 600, {100, 0, 800, 600}},
                      RectCase{"FractionByHeight", 1000, 700, {33, 0, 933, 700}},
                      RectCase{"FractionByWidth", 900, 1000, {0, 162, 900, 675}},
                      RectCase{"JustShortOfDouble", 1599, 1199, {0, 0, 1598, 1199}},
                      RectCase{"WholeFactorWithMargins", 2000, 1300, {200, 50, 1600, 1200}},
                      RectCase{"FourK", 3840, 2160, {720, 180, 2400, 1800}},
                      RectCase{"Smaller", 400, 300, {0, 0, 400, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartSizeTest, WholeMultiplesThatLeaveTheDesktopRoomElseTheLargestThatFits) {
    const struct {
        SDL_Rect usable;
        SDL_Point expected;
    } cases[] = {
        {{0, 0, 3840, 2160}, {1600, 1200}}, {{0, 0, 3840, 2112}, {1600, 1200}},  // less a panel
        {{0, 0, 7680, 4320}, {4000, 3000}}, {{0, 0, 1920, 1080}, {800, 600}},
        {{0, 0, 1024, 768}, {800, 600}},   // fits, though not in three quarters
        {{0, 0, 800, 600}, {800, 600}},    // exactly
        {{0, 0, 640, 480}, {640, 480}},    // smaller than the picture: scaled down to fit
        {{0, 24, 1024, 576}, {768, 576}},  // a netbook's screen less its panel
        {{0, 0, 1280, 500}, {666, 500}},
    };
    for (const auto& c : cases) {
        const SDL_Point size = start_size(c.usable);
        EXPECT_EQ(std::vector<int>({size.x, size.y}),
                  std::vector<int>({c.expected.x, c.expected.y}))
            << c.usable.w << " x " << c.usable.h;
    }
}

TEST(ToPictureTest, MapsWindowPointsIntoThePictureAndMarginsOutOfIt) {
    const SDL_Rect doubled{0, 0, 1600, 1200};
    EXPECT_EQ(to_picture({650, 850}, doubled), (Point{325, 425}));
    EXPECT_EQ(to_picture({1, 1}, doubled), (Point{0, 0}));
    EXPECT_EQ(to_picture({1599, 1199}, doubled), (Point{799, 599}));
    const SDL_Rect centred{100, 0, 800, 600};  // a 1000 x 600 window
    EXPECT_EQ(to_picture({100, 0}, centred), (Point{0, 0}));
    EXPECT_EQ(to_picture({99, 10}, centred), (Point{-1, 10})) << "left margin: outside";
    EXPECT_EQ(to_picture({900, 10}, centred), (Point{800, 10})) << "right margin: outside";
    EXPECT_EQ(to_picture({40, 300}, {33, 0, 933, 700}), (Point{6, 257}));
    EXPECT_EQ(to_picture({112, 500}, {0, 162, 900, 675}).x, 100)
        << "shows the a-file's first column";
    EXPECT_EQ(to_picture({266, 350}, {33, 0, 933, 700}).x, 200) << "shows the white button's edge";
}

// The shell in a window that a test resizes, as a window manager does; the picture shown
// through the window's surface (X11) or through SDL's renderer (Wayland). The renderer is SDL's
// software one here: it draws into the offscreen window's surface, which follows every resize
// and shows the test what the window shows.
enum class Presenting { window_surface, renderer };
const char* name_of(Presenting p) {
    return p == Presenting::renderer ? "Renderer" : "WindowSurface";
}
void PrintTo(Presenting p, std::ostream* out) { *out << name_of(p); }

class ScaledWindowTest : public ShellTest, public ::testing::WithParamInterface<Presenting> {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (GetParam() == Presenting::renderer) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
            present_through_renderer();
            ASSERT_TRUE(shell().renderer);
        }
    }
    void resize(int width, int height) {
        SDL_SetWindowSize(shell().window.get(), width, height);
        run_pass();
    }
    // A pixel of what the window shows, in window pixels.
    static gfx::Rgba shown(int x, int y) {
        return gfx::get_pixel(*SDL_GetWindowSurface(shell().window.get()), x, y);
    }
    // A tap at a point in window pixels, and one pass to handle it.
    void tap(Point at) {
        press(at);
        run_pass();
    }
};

TEST_P(ScaledWindowTest, ADoubledWindowShowsEachPixelAsATwoByTwoBlockAndTakesScaledPresses) {
    resize(1600, 1200);
    SDL_Surface* surface = SDL_GetWindowSurface(shell().window.get());
    ASSERT_EQ(surface->w, 1600);
    ASSERT_EQ(surface->h, 1200);
    for (const Point p : {Point{0, 0}, Point{400, 100}, Point{300, 375}, Point{799, 599}}) {
        for (const Point d : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}}) {
            EXPECT_EQ(shown(2 * p.x + d.x, 2 * p.y + d.y), pixel(p.x, p.y)) << p.x << ", " << p.y;
        }
    }
    tap({800, 750});  // the middle of "play game as white", doubled
    ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
    run_pass();
    EXPECT_EQ(shown(2 * 90, 2 * 300), (gfx::Rgba{0, 0, 0, 255})) << "the board's frame";
    EXPECT_EQ(shown(2 * 110 + 1, 2 * 490 + 1), pixel(110, 490)) << "a1";
    EXPECT_EQ(shown(2 * 590, 2 * 500), pixel(590, 500)) << "the takeback button";

    mouse.point = {650, 850};  // the scaled centre of e2
    tap(mouse.point);
    EXPECT_EQ(app.sel_square, chess::E2);
    ASSERT_EQ(app.piece_moves.size(), 2u);
    mouse.point = {650, 650};  // e4
    tap(mouse.point);
    EXPECT_EQ(BOARD.move_history().size(), 1u);
}

TEST_P(ScaledWindowTest, AWideWindowHasBackgroundMarginsThatTakeNoPress) {
    resize(1000, 600);
    EXPECT_EQ(shown(0, 0), BACKGROUND_PIXEL);
    EXPECT_EQ(shown(99, 599), BACKGROUND_PIXEL);
    EXPECT_EQ(shown(900, 300), BACKGROUND_PIXEL);
    EXPECT_EQ(shown(100 + 400, 375), pixel(400, 375)) << "the white button, shifted right";

    mouse.point = {150, 375};  // beside "play game as white": picture x 50
    tap(mouse.point);
    mouse.point = {950, 375};  // the right margin
    tap(mouse.point);
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);

    tap({500, 375});
    ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
    mouse.point = {100 + 325, 425};  // e2
    tap(mouse.point);
    ASSERT_EQ(app.sel_square, chess::E2);
    CapturedOutput out;
    mouse.point = {950, 575};  // right of "back to menu", which ends at the picture's edge
    tap(mouse.point);
    mouse.point = {50, 425};  // left margin, level with e2
    tap(mouse.point);
    EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
    EXPECT_FALSE(app.sel_square) << "a press in a margin is off the board";
    EXPECT_EQ(out.str(), "");
}

// SDL hands out a new window surface after a resize and refuses updates of the old one; the
// picture must keep coming.
TEST_P(ScaledWindowTest, TheWindowKeepsShowingThePictureAfterItWasResizedAndBack) {
    resize(900, 700);
    resize(800, 600);
    tap(WHITE_BUTTON_AT);
    run_pass();
    EXPECT_EQ(pixel(90, 300), (gfx::Rgba{0, 0, 0, 255})) << "canvas";
    EXPECT_EQ(shown(90, 300), (gfx::Rgba{0, 0, 0, 255})) << "the game screen is shown";
    mouse.point = centre(chess::E2);
    tap(mouse.point);
    EXPECT_EQ(shown(325, 325), pixel(325, 325));
    EXPECT_NE(shown(310, 310), shown(310, 410)) << "the marker on e4 is shown";
}

// In a scaled window the hover light lies on the square the pointer shows, and F11 keeps the
// picture and the pointer right, whatever size full screen gives the window.
TEST_P(ScaledWindowTest, TheHoverLightAndFullScreenInAScaledWindow) {
    tap(WHITE_BUTTON_AT);
    ASSERT_EQ(app.SCREEN_MODE, GAME_MODE);
    resize(1000, 700);
    const auto light_on = [](chess::Square square) {
        const SDL_Rect r = square_rect(square);
        return colour_near("", "", pixel(BOARD_ORIGIN.x + r.x + 10, BOARD_ORIGIN.y + r.y + 10),
                           tinted(square_colour(square), HOVER_LIGHT));
    };
    const auto window_point = [](chess::Square square) {  // its centre, as the window shows it
        const SDL_Rect shown = picture_rect(SDL_GetWindowSurface(shell().window.get())->w,
                                            SDL_GetWindowSurface(shell().window.get())->h);
        const SDL_Rect r = square_rect(square);
        return Point{shown.x + (BOARD_ORIGIN.x + r.x + 25) * shown.w / WINDOW_WIDTH,
                     shown.y + (BOARD_ORIGIN.y + r.y + 25) * shown.h / WINDOW_HEIGHT};
    };
    mouse.point = window_point(chess::C3);
    passes(2);
    EXPECT_TRUE(light_on(chess::C3));
    const Point c3 = window_point(chess::C3);
    EXPECT_EQ(shown(c3.x, c3.y), pixel(225, 375)) << "the window shows the light";

    push_key(SDLK_F11);
    run_pass();
    int width = 0, height = 0;
    SDL_GetWindowSize(shell().window.get(), &width, &height);
    SDL_Surface& surface = *SDL_GetWindowSurface(shell().window.get());
    ASSERT_EQ(surface.w, width);
    mouse.point = window_point(chess::F6);
    passes(2);
    EXPECT_TRUE(light_on(chess::F6)) << width << " x " << height;
    EXPECT_FALSE(light_on(chess::C3));
    const SDL_Rect shown_now = picture_rect(width, height);
    EXPECT_EQ(shown(shown_now.x + shown_now.w / 2, shown_now.y + shown_now.h - 1),
              pixel(WINDOW_WIDTH / 2, WINDOW_HEIGHT - 1))
        << "the whole picture is shown in the new size";
    push_key(SDLK_F11);
    run_pass();
    tap(window_point(chess::E2));
    EXPECT_EQ(app.sel_square, chess::E2) << "the pointer still maps right";
}

// The pixel a person sees is the pixel a press acts on: at every window pixel of windows of
// fractional and whole scales, the point the pointer maps to is the picture pixel the window
// shows there, and a pixel in a margin maps outside the picture. The canvas holds the
// coordinate picture, so what the window shows names its source.
TEST_P(ScaledWindowTest, EveryWindowPixelMapsToThePicturePixelItShows) {
    gfx::copy_scaled(coordinate_picture(), *shell().canvas, {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT});
    for (const SDL_Point size : {SDL_Point{900, 1000}, SDL_Point{1000, 700}, SDL_Point{1599, 1199},
                                 SDL_Point{801, 601}, SDL_Point{333, 250}, SDL_Point{1600, 1200}}) {
        SDL_SetWindowSize(shell().window.get(), size.x, size.y);
        present_window();
        SDL_Surface& window = *SDL_GetWindowSurface(shell().window.get());
        ASSERT_EQ(window.w, size.x);
        const SDL_Rect shown = picture_rect(size.x, size.y);
        int wrong = 0;
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                const Point mapped = window_to_picture({x, y});
                const bool inside =
                    x >= shown.x && x < shown.x + shown.w && y >= shown.y && y < shown.y + shown.h;
                const bool maps_inside = mapped.x >= 0 && mapped.x < WINDOW_WIDTH &&
                                         mapped.y >= 0 && mapped.y < WINDOW_HEIGHT;
                const bool right =
                    inside ? mapped == coordinates_in(gfx::get_pixel(window, x, y)) : !maps_inside;
                if (!right && ++wrong <= 3) {
                    ADD_FAILURE() << size.x << " x " << size.y << ": window (" << x << ", " << y
                                  << ") maps to (" << mapped.x << ", " << mapped.y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0) << size.x << " x " << size.y;
    }
}

// Every pixel of `surface`, its colour only (in its format, whatever its unused byte holds).
std::vector<Uint32> pixels_of(const SDL_Surface& surface) {
    const Uint32 colour = surface.format->Rmask | surface.format->Gmask | surface.format->Bmask;
    std::vector<Uint32> pixels;
    for (int y = 0; y < surface.h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * surface.pitch);
        for (int x = 0; x < surface.w; ++x) pixels.push_back(row[x] & colour);
    }
    return pixels;
}

// What the window shows.
std::vector<Uint32> window_pixels() {
    return pixels_of(*SDL_GetWindowSurface(shell().window.get()));
}

// How many pixels of two pictures of one size differ.
std::size_t differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// A window pixel that shows the picture pixel `p`, in the window as it is now.
Point in_window(Point p) {
    int w = 0, h = 0;
    SDL_GetWindowSize(shell().window.get(), &w, &h);
    const SDL_Rect shown = picture_rect(w, h);
    return {shown.x + static_cast<int>((2L * p.x + 1) * shown.w / (2L * WINDOW_WIDTH)),
            shown.y + static_cast<int>((2L * p.y + 1) * shown.h / (2L * WINDOW_HEIGHT))};
}

// A pass that changes part of the picture draws the canvas anew only there and presents only
// the window's rectangles that show it: for every kind of such change, at whole and fractional
// scales, up and down, the canvas is the picture drawn whole, and the window shows pixel for
// pixel what a whole present of it shows.
TEST_P(ScaledWindowTest, APartialPresentShowsExactlyWhatAWholeOneShows) {
    const Point e2 = square_centre(chess::E2, false), e4 = square_centre(chess::E4, false);
    const Point off = {50, 300};
    struct Change {
        const char* what;
        std::function<void()> before, after;
    };
    const Change changes[] = {
        {"the menu: a start button lit", [&] { mouse.point = in_window(off); },
         [&] { mouse.point = in_window(centre_of(WHITE_BUTTON_RECT)); }},
        {"the hover light and the square's name, square to square",
         [&] {
             game_as_white({});
             mouse.point = in_window(e2);
         },
         [&] { mouse.point = in_window(e4); }},
        {"onto the board", [&] { mouse.point = in_window(off); },
         [&] { mouse.point = in_window(square_centre(chess::H8, false)); }},
        {"off the board", [&] { mouse.point = in_window(square_centre(chess::A1, false)); },
         [&] { mouse.point = in_window(off); }},
        {"a selection's markers", [&] { mouse.point = in_window(e2); },
         [&] { press(in_window(e2)); }},
        {"the hover light onto a marker, the selection kept", [] {},
         [&] { mouse.point = in_window(e4); }},
        {"the selection given up", [] {}, [&] { press(in_window(off)); }},
        {"a game button lit", [] {},
         [&] { mouse.point = in_window(centre_of(TAKEBACK_BUTTON_RECT)); }},
        {"the thinking box",
         [&] {
             mouse.point = in_window(off);
             app.gen_next_move_flag = true;
             app.gen_next_move_timer = app.frame + 1000;
         },
         [] { app.gen_next_move_flag = false; }},
        {"the move line opened over the square's name", [&] { mouse.point = in_window(e2); },
         [] { app.move_line.open = true; }},
        {"a longer entry in the line", [] {}, [] { app.move_line.text = "Nbd2"; }},
        {"a refusal in the line's place", [] {}, [] { app.move_line.refusal = "Nd2: b1 or f3?"; }},
        {"the line closed, the square's name back", [] {}, [] { app.move_line = {}; }},
    };
    for (const SDL_Point size :
         {SDL_Point{800, 600}, SDL_Point{1600, 1200}, SDL_Point{2400, 1800}, SDL_Point{1000, 700},
          SDL_Point{1599, 1199}, SDL_Point{801, 601}, SDL_Point{333, 250}}) {
        resize(size.x, size.y);
        go_menu({});
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size.x) + " x " +
                         std::to_string(size.y));
            c.before();
            passes(3);
            c.after();
            passes(2);  // a button lights up in the pass after the one that ticks it
            const std::vector<SDL_Rect> sent = last_sent();
            ASSERT_FALSE(sent.empty()) << "the change was presented";
            long area = 0;
            for (const SDL_Rect& r : sent) area += static_cast<long>(r.w) * r.h;
            EXPECT_LT(area, static_cast<long>(size.x) * size.y / 4) << "only a part";
            const std::vector<Uint32> partial = window_pixels();
            const std::vector<Uint32> canvas = pixels_of(*shell().canvas);
            // The same picture drawn whole and presented whole.
            app.drawn.reset();
            window_changed();
            run_pass();
            ASSERT_EQ(last_sent().size(), 1u) << "a whole present";
            EXPECT_EQ(differing(canvas, pixels_of(*shell().canvas)), 0u)
                << "canvas pixels differ from the picture drawn whole";
            EXPECT_EQ(differing(partial, window_pixels()), 0u)
                << "window pixels differ from a whole present's";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Presenting, ScaledWindowTest,
                         ::testing::Values(Presenting::window_surface, Presenting::renderer),
                         [](const auto& info) { return name_of(info.param); });

// Passes that would draw the same picture draw nothing; any change draws it anew.
class RedrawTest : public ShellTest {
  protected:
    static constexpr gfx::Rgba MARK{255, 0, 255, 255};
    // A pass draws only where its picture changed: the marks lie in every place a change of the
    // pointer draws anew (the square's name, each game button) and in the corner, which a whole
    // picture draws; they all stay only while nothing is drawn.
    static constexpr Point MARKS[] = {{1, 599},
                                      {1, 1},
                                      {TAKEBACK_BUTTON_RECT.x + 20, TAKEBACK_BUTTON_RECT.y + 25},
                                      {MENU_BUTTON_RECT.x + 20, MENU_BUTTON_RECT.y + 25}};
    static void mark() {
        for (const Point p : MARKS) gfx::set_pixel(*shell().canvas, p.x, p.y, MARK);
    }
    static bool marked() {
        return std::all_of(std::begin(MARKS), std::end(MARKS),
                           [](Point p) { return pixel(p.x, p.y) == MARK; });
    }
};

// The pointer shows only as the light and name of its square and the light of its button: a
// motion that changes neither draws nothing, on the menu and in a game.
TEST_F(RedrawTest, APointerMotionDrawsOnlyWhenItsSquareOrButtonChanges) {
    struct Case {
        const char* what;
        ScreenMode screen;
        Point from, to;
        bool draws;
    };
    const Point e2 = centre(chess::E2);
    const Case cases[] = {
        {"menu: over the background", MENU_MODE, {10, 10}, {11, 10}, false},
        {"menu: onto a button", MENU_MODE, {10, 10}, WHITE_BUTTON_AT, true},
        {"game: within a square", GAME_MODE, e2, {e2.x + 9, e2.y - 9}, false},
        {"game: into the next square", GAME_MODE, e2, centre(chess::E3), true},
        {"game: off the board", GAME_MODE, OFF_BOARD, {OFF_BOARD.x + 1, OFF_BOARD.y}, false},
        {"game: onto a button", GAME_MODE, OFF_BOARD, {590, 500}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.screen == GAME_MODE && app.SCREEN_MODE == MENU_MODE) {
            press(WHITE_BUTTON_AT);
            run_pass();
        }
        mouse.point = c.from;
        passes(3);
        mark();
        passes(3);
        ASSERT_TRUE(marked()) << "nothing changed, nothing drawn";
        mouse.point = c.to;
        passes(2);  // a button lights up in the pass after the one that ticks it
        EXPECT_EQ(!marked(), c.draws);
    }
}

TEST_F(RedrawTest, AnIdleGameDrawsNothingButEveryChangeShows) {
    press(WHITE_BUTTON_AT);
    run_pass();
    mouse.point = OFF_BOARD;
    passes(2);
    mark();
    passes(3);
    EXPECT_TRUE(marked());

    click(chess::E2);  // a press always draws
    EXPECT_FALSE(marked());
    mark();
    passes(2);
    EXPECT_TRUE(marked());
    click(chess::E4);
    EXPECT_FALSE(marked());

    mark();
    const auto due = app.gen_next_move_timer;
    while (app.frame < due) run_pass();
    EXPECT_TRUE(marked()) << "thinking, and nothing else changes";
    run_pass();  // the opponent's move
    ASSERT_EQ(BOARD.move_history().size(), 2u);
    EXPECT_FALSE(marked());

    mark();
    push_key(SDLK_b);
    {
        CapturedOutput out;
        run_pass();
    }
    EXPECT_FALSE(marked()) << "the board turned";
}

// The game screen draws its buttons before it ticks them: the light of a button that the
// pointer came to rest on must still reach the window.
TEST_F(RedrawTest, AGameButtonLightsUpUnderAPointerAtRest) {
    press(WHITE_BUTTON_AT);
    run_pass();
    mouse.point = {590, 500};  // on "takeback", clear of its label
    passes(3);
    EXPECT_EQ(pixel(590, 500), (gfx::Rgba{255, 255, 255, 255}));
    mouse.point = OFF_BOARD;
    passes(3);
    EXPECT_EQ(pixel(590, 500), (gfx::Rgba{100, 100, 100, 255}));
}

}  // namespace
}  // namespace brackwell::test
