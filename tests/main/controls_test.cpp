// The two game buttons, "takeback" and "back to menu", and the archive of an ended game that the
// latter makes.
#include "main/screens/controls.h"

#include <fstream>

#include "main/input/press.h"
#include "main/screens/menu.h"
#include "main/screens/redraw.h"
#include "support/pictures.h"
#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

const std::vector<std::string> FOOLS_MATE{"f3", "e5", "g4", "Qh4#"};

// A takeback case: the player's colour, the moves before the press, whether the opponent's
// move is then pending, what the console shows, and the moves left when the takeback is allowed.
struct TakebackCase {
    const char* name;
    chess::Colour player;
    std::vector<std::string> moves;
    bool pending;
    const char* output;
    std::vector<std::string> left;
};

const char* const ALLOWED = "takeback clicked\n";

class TakebackTest : public ShellTest, public ::testing::WithParamInterface<TakebackCase> {};

TEST_P(TakebackTest, ThroughTheButton) {
    const TakebackCase& c = GetParam();
    c.player == chess::White ? game_as_white({}) : game_as_black({});
    play_san(c.moves);
    app.gen_next_move_flag = c.pending;
    app.gen_next_move_timer = app.frame + 1000;
    const auto due = app.gen_next_move_timer;
    const std::string fen_before = BOARD.fen();

    CapturedOutput out;
    click_button(TAKEBACK_AT);
    EXPECT_EQ(out.str(), c.output);
    EXPECT_FALSE(press_held());
    EXPECT_FALSE(board_press_waiting());
    EXPECT_TRUE(sounds.played.empty()) << "a takeback is silent";
    if (c.output == std::string(ALLOWED)) {
        EXPECT_EQ(BOARD.move_history(), play(c.left).move_history());
        EXPECT_EQ(BOARD.fen(), play(c.left).fen());
        EXPECT_FALSE(app.gen_next_move_flag);
        EXPECT_EQ(app.gen_next_move_timer, 0);
    } else {
        EXPECT_EQ(BOARD.fen(), fen_before);
        EXPECT_EQ(app.gen_next_move_flag, c.pending);
        EXPECT_EQ(app.gen_next_move_timer, due) << "the refused press leaves the reply due";
    }
    run_pass();  // held down still, or released: no second firing
    EXPECT_EQ(out.str(), c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakebackTest,
    ::testing::Values(
        TakebackCase{"WhiteAfterOneMovePair", chess::White, {"e4", "e5"}, false, ALLOWED, {}},
        TakebackCase{"WhiteBeforeAnyMove",
                     chess::White,
                     {},
                     false,
                     "takeback clicked\ntakeback not allowed\nplayer: True\nturn: True\n",
                     {}},
        TakebackCase{"WhiteDuringThePause",
                     chess::White,
                     {"e4"},
                     true,
                     "takeback clicked\ntakeback not allowed\nplayer: True\nturn: False\n",
                     {}},
        TakebackCase{"BlackAfterTheFirstMove",
                     chess::Black,
                     {"e4"},
                     false,
                     "takeback clicked\ntakeback not allowed\nplayer: False\nturn: False\n",
                     {}},
        TakebackCase{"BlackAfterTheSecondMoveOfWhite",
                     chess::Black,
                     {"e4", "e5", "Nf3"},
                     false,
                     ALLOWED,
                     {"e4"}}),
    [](const auto& info) { return std::string(info.param.name); });

using GoMenuTest = ShellTest;

// How "back to menu" is pressed: held down over several passes, or tapped (the press and its
// release both arrive before the next pass).
struct MenuPressCase {
    const char* name;
    bool tapped;
};

class EndedGameMenuTest : public ShellTest, public ::testing::WithParamInterface<MenuPressCase> {};

TEST_P(EndedGameMenuTest, ArchivesTheGameOnceAndResetsTheBoard) {
    TemporaryWorkingDirectory dir;
    game_as_white({});
    play_san(FOOLS_MATE);
    const std::string pgn = chess::to_pgn(BOARD);
    run_pass();
    ASSERT_TRUE(app.game_over);
    passes(2);
    EXPECT_FALSE(fs::exists("games")) << "not before \"back to menu\"";
    const auto shown = [] { return copy_of(*SDL_GetWindowSurface(shell().window.get())); };
    const gfx::Surface ended = shown();
    GetParam().tapped ? press(MENU_AT) : hold(MENU_AT);
    run_pass();
    // The pass that goes to the menu shows the ended game still, or the menu: never the board
    // already reset for the next game on the game screen.
    const gfx::Surface firing = shown();
    passes(3);  // still held, or let go: nothing fires again
    EXPECT_TRUE(same_pixels(*firing, *ended) || same_pixels(*firing, *shown()))
        << "the pass that went to the menu showed another picture";
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_EQ(entries("games"), std::vector<std::string>{"2024-05-17_21-05-03.pgn"});
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), pgn + "\n");
    EXPECT_TRUE(BOARD.move_history().empty());
    EXPECT_EQ(BOARD.fen(), chess::Position().fen());
    EXPECT_FALSE(app.game_over);

    if (!GetParam().tapped) release();
    hold(BLACK_BUTTON_AT);
    run_pass();
    EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
    EXPECT_TRUE(BOARD.move_history().empty()) << "the next game starts from the start";
}

INSTANTIATE_TEST_SUITE_P(Presses, EndedGameMenuTest,
                         ::testing::Values(MenuPressCase{"HeldDown", false},
                                           MenuPressCase{"Tapped", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A button's action changes the state after the picture of its pass is drawn; the next pass
// follows at once to show it, unless the opponent's pause runs, whose frames keep their pace.
struct AtOnceCase {
    const char* name;
    std::function<void()> set_up;
    Point press;  // held down for one pass
    bool at_once;
};

class AtOnceTest : public ShellTest, public ::testing::WithParamInterface<AtOnceCase> {};

TEST_P(AtOnceTest, AButtonsActionShowsInThePassThatFollowsAtOnce) {
    const AtOnceCase& c = GetParam();
    c.set_up();
    passes(2);
    const int went_on = clock.went_on;
    click_button(c.press);
    ASSERT_FALSE(is_drawn(picture_inputs(app.SCREEN_MODE))) << "the action changed the picture";
    EXPECT_EQ(clock.went_on, went_on + (c.at_once ? 1 : 0));
    run_pass();
    EXPECT_TRUE(is_drawn(picture_inputs(app.SCREEN_MODE))) << "shown in the next pass";
    EXPECT_EQ(clock.went_on, went_on + (c.at_once ? 1 : 0)) << "once";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, AtOnceTest,
    ::testing::Values(AtOnceCase{"TakebackShown",
                                 [] {
                                     game_as_white({});
                                     play_san({"e4", "e5"});
                                 },
                                 TAKEBACK_AT, true},
                      AtOnceCase{"TheMenuShown", [] { game_as_white({}); }, MENU_AT, true},
                      AtOnceCase{"TheGameShown", [] {}, WHITE_BUTTON_AT, true},
                      // The takeback is refused: only the button's lighting changes.
                      AtOnceCase{"TheLightingInThePauseKeepsItsPace",
                                 [] {
                                     game_as_white({});
                                     play_san({"e4"});
                                     app.gen_next_move_flag = true;
                                     app.gen_next_move_timer = app.frame + 1000;
                                 },
                                 TAKEBACK_AT, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoMenuTest, AGameThatRunsIsNotArchived) {
    TemporaryWorkingDirectory dir;
    game_as_white({});
    play_san({"e4", "e5"});
    app.gen_next_move_flag = true;
    app.gen_next_move_timer = 1000;
    app.sel_square = chess::G1;
    app.piece_moves = {chess::parse_san(BOARD, "Nf3")};
    click_button(MENU_AT);
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_TRUE(entries(dir.path()).empty()) << "no file, not even the directory";
    EXPECT_TRUE(BOARD.move_history().empty());
    EXPECT_FALSE(app.gen_next_move_flag) << "a pending move is cancelled";
    EXPECT_FALSE(app.sel_square);
}

TEST_F(GoMenuTest, AMoveDueInTheSameFrameIsNotPlayedOnTheFreshBoard) {
    TemporaryWorkingDirectory dir;
    game_as_white({});
    play_san(FOOLS_MATE);
    run_pass();
    app.gen_next_move_flag = true;  // left by a player's ending move, due in the next frame
    app.gen_next_move_timer = app.frame;
    hold(MENU_AT);
    run_pass();
    EXPECT_TRUE(BOARD.move_history().empty());
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_FALSE(app.gen_next_move_flag);
}

// One way in which the archive cannot be written, made in the working directory, and its
// removal.
struct SaveFault {
    const char* name;
    void (*make)();
    void (*remove)();
    const char* reason;  // the system's words for it
};

// Permissions do not bind the superuser, but no one can make a file in /proc/self/fdinfo.
void make_unwritable_directory() {
    if (::geteuid() == 0) {
        fs::create_directory_symlink("/proc/self/fdinfo", "games");
    } else {
        fs::create_directory("games");
        fs::permissions("games", fs::perms::owner_read | fs::perms::owner_exec);
    }
}
void make_writable() {
    if (::geteuid() == 0) {
        fs::remove("games");
    } else {
        fs::permissions("games", fs::perms::owner_all);
    }
}

const SaveFault SAVE_FAULTS[] = {
    {"PlainFile", [] { std::ofstream("games") << "x"; }, [] { fs::remove("games"); },
     "Not a directory"},
    {"DanglingLink", [] { fs::create_directory_symlink("elsewhere", "games"); },
     [] { fs::create_directory("elsewhere"); }, "No such file or directory"},
    {"LinkToAFile",
     [] {
         std::ofstream("notes") << "x";
         fs::create_symlink("notes", "games");
     },
     [] { fs::remove("games"); }, "Not a directory"},
    {"LinkLoop", [] { fs::create_directory_symlink("games", "games"); },
     [] { fs::remove("games"); }, "Too many levels of symbolic links"},
    {"UnwritableDirectory", make_unwritable_directory, make_writable,
     ::geteuid() == 0 ? "No such file or directory" : "Permission denied"},
};

// Every path under the working directory, links not followed, with the text of each plain file.
std::vector<std::string> working_tree() {
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(".")) {
        std::string line = e.path().string();
        if (!e.is_symlink() && e.is_regular_file()) line += ": " + read_file(e.path());
        paths.push_back(line);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class FailedSaveTest : public ShellTest, public ::testing::WithParamInterface<SaveFault> {
  protected:
    // The box of the failure line under the result box, as the game screen places it.
    SDL_Rect failure_box() const {
        const gfx::Surface text = gfx::render_text(*shell().font, app.save_failure, WHITE_TEXT);
        return box_rect(*text, save_failure_centre(*shell().result_surface, *text));
    }
    // Whether the window shows a failure box at `r`: black padding and white text inside it.
    static bool failure_box_shown(const SDL_Rect& r) {
        if (pixel(r.x + 4, r.y + r.h / 2) != gfx::Rgba{0, 0, 0, 255}) return false;
        if (pixel(r.x + r.w / 2, r.y + 4) != gfx::Rgba{0, 0, 0, 255}) return false;
        for (int y = r.y + 10; y < r.y + r.h - 10; ++y) {
            for (int x = r.x + 10; x < r.x + r.w - 10; ++x) {
                if (pixel(x, y) == gfx::Rgba{255, 255, 255, 255}) return true;
            }
        }
        return false;
    }
    // A press on "back to menu" held for one pass and released; what the console got.
    std::string press_menu_button() {
        CapturedOutput out;
        ::testing::internal::CaptureStderr();
        hold(MENU_AT);
        run_pass();
        passes(2);  // still held: nothing fires again
        release();
        run_pass();
        trace = ::testing::internal::GetCapturedStderr();
        return out.str();
    }
    std::string trace;
};

TEST_P(FailedSaveTest, KeepsTheEndedGameOnScreenWithTheReasonUntilARetrySucceeds) {
    TemporaryWorkingDirectory dir;
    GetParam().make();
    click_button(BLACK_BUTTON_AT);
    mouse.point = OFF_BOARD;
    play_san(FOOLS_MATE);
    run_pass();
    ASSERT_TRUE(app.game_over);
    const std::string fen = BOARD.fen();
    const std::string pgn = chess::to_pgn(BOARD);
    // The folder tried, its middle cut where the box has no room, and the reason.
    const std::string folder = (fs::current_path() / "games").string();
    const std::string line_start =
        std::string("game not saved: ") + GetParam().reason + "\nin " + folder.substr(0, 4);
    const std::string line_end = "games";
    const std::vector<std::string> tree = working_tree();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string console = press_menu_button();
        EXPECT_EQ(console.rfind("error when button back to menu was clicked: ", 0), 0u) << console;
        EXPECT_NE(console.find("games/2024-05-17_21-05-03.pgn"), std::string::npos) << console;
        EXPECT_NE(console.find(GetParam().reason), std::string::npos) << console;
        EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << "one press, one report";
        EXPECT_NE(trace.find(GetParam().reason), std::string::npos) << trace;
        EXPECT_EQ(app.SCREEN_MODE, GAME_MODE);
        EXPECT_EQ(BOARD.fen(), fen);
        EXPECT_EQ(BOARD.move_history().size(), FOOLS_MATE.size());
        EXPECT_TRUE(app.FLIP_BOARD);
        EXPECT_TRUE(app.game_over);
        EXPECT_TRUE(app.save_failure.starts_with(line_start) &&
                    app.save_failure.ends_with(line_end))
            << app.save_failure;
        EXPECT_EQ(pixel(RESULT_BOX_AT.x - shell().result_surface->w / 2 - 5, RESULT_BOX_AT.y),
                  BLACK_PIXEL)
            << "the result stays";
        EXPECT_TRUE(failure_box_shown(failure_box()));
        std::error_code unreachable;  // a loop of links cannot even be looked into
        EXPECT_FALSE(fs::exists("games/2024-05-17_21-05-03.pgn", unreachable));
        EXPECT_EQ(working_tree(), tree) << "nothing written, nothing left behind";
    }
    const SDL_Rect box = failure_box();
    EXPECT_GE(box.x, 0) << "the line fits in the window";
    EXPECT_LE(box.x + box.w, 800);

    GetParam().remove();
    EXPECT_EQ(press_menu_button(), "");
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_EQ(app.save_failure, "");
    EXPECT_EQ(entries("games"), std::vector<std::string>{"2024-05-17_21-05-03.pgn"});
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), pgn + "\n");

    click_button(WHITE_BUTTON_AT);
    mouse.point = OFF_BOARD;
    run_pass();
    EXPECT_EQ(BOARD.fen(), chess::Position().fen()) << "the next game starts from the start";
    EXPECT_FALSE(app.game_over);
    EXPECT_FALSE(failure_box_shown(box));
}

// Started deep down a tree, the game names where it tried all the same: the start and the end of
// the folder, "…" between, in a box that fits the window.
TEST_F(FailedSaveTest, ALongFolderIsShortenedInItsMiddleAndItsBoxFits) {
    TemporaryWorkingDirectory dir;
    const std::string part = "a-folder-name-long-enough-to-need-a-few-of-them";
    fs::create_directories(fs::path(part) / part / part / part / part / part);
    fs::current_path(fs::path(part) / part / part / part / part / part);
    std::ofstream("games") << "x";
    const std::string folder = (fs::current_path() / "games").string();
    game_as_white({});
    mouse.point = OFF_BOARD;
    play_san(FOOLS_MATE);
    run_pass();
    const std::string console = press_menu_button();
    EXPECT_NE(console.find("cannot write " + folder + "/2024-05-17_21-05-03.pgn: Not a directory"),
              std::string::npos)
        << "the console has room for all of it: " << console;
    const std::string& line = app.save_failure;
    EXPECT_TRUE(line.starts_with("game not saved: Not a directory\nin " + folder.substr(0, 20)))
        << line;
    EXPECT_TRUE(line.ends_with("-of-them/games")) << line;
    EXPECT_NE(line.find("\u2026"), std::string::npos) << line;
    const SDL_Rect box = failure_box();
    EXPECT_TRUE(failure_box_shown(box));
    EXPECT_GE(box.x, BOX_PADDING) << line;
    EXPECT_LE(box.x + box.w, 800 - BOX_PADDING) << line;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FailedSaveTest, ::testing::ValuesIn(SAVE_FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brackwell::test
