// Start-up: the window, and the program's end when an asset is missing.
#include <sys/wait.h>

#include <fstream>
#include <optional>

#include "components/media.h"
#include "main/platform/sound_players.h"
#include "support/shell_fixture.h"
#include "support/ssip_server.h"

namespace brackwell::test {
namespace {

namespace fs = std::filesystem;

using StartupTest = ShellTest;

TEST_F(StartupTest, OpensTheTitledWindowOnTheMenu) {
    int w = 0, h = 0;
    SDL_GetWindowSize(shell().window.get(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_STREQ(SDL_GetWindowTitle(shell().window.get()), "brackwell");
    EXPECT_EQ(shell().icon_32->w, 32);
    EXPECT_EQ(shell().icon_32->h, 32);
    EXPECT_EQ(LAYERS.size(), 5u);
    EXPECT_EQ(app.SCREEN_MODE, MENU_MODE);
    EXPECT_TRUE(app.running);
    EXPECT_EQ(BOARD.fen(), chess::Position().fen());
    EXPECT_FALSE(SDL_IsTextInputActive()) << "an input method would take the game's keys";
}

// The shell gives back only the seams it filled: one a test put in place after start-up stays.
TEST_F(StartupTest, KeepsTheSeamsATestSetAfterStartUp) {
    program.reset();
    seams.MOUSE = nullptr;
    seams.local_time = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // SDL_Quit cleared it
    program = start_up();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own start-up events
    ASSERT_TRUE(seams.MOUSE && seams.local_time) << "start-up fills the empty seams";
    seams.MOUSE = &mouse;
    seams.local_time = [] { return std::tm{}; };
    program.reset();
    EXPECT_EQ(seams.MOUSE, &mouse);
    EXPECT_TRUE(seams.local_time) << "the test's wall clock";
}

// A machine without a sound device: the game starts, says so once, and plays silently.
TEST_F(StartupTest, WithoutASoundDeviceTheGameStartsAndPlaysSilently) {
    program.reset();
    seams.sounds = nullptr;  // the game's own player
    const std::string driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-sound-driver", 1);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // SDL_Quit cleared it
    {
        CapturedOutput errors(std::cerr);
        program = start_up();
        ::setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        const std::string text = errors.str();
        EXPECT_EQ(text.rfind("brackwell: no sound: ", 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_NE(dynamic_cast<SilentSoundPlayer*>(seams.sounds), nullptr);
    EXPECT_NE(shell().check_sound, nullptr) << "the sounds are loaded all the same";

    CapturedOutput errors(std::cerr), out;
    press(WHITE_BUTTON_AT);
    run_pass();
    click(chess::E2);
    click(chess::E4);
    const auto due = app.gen_next_move_timer;
    while (app.frame <= due) run_pass();
    EXPECT_EQ(BOARD.move_history().size(), 2u);
    EXPECT_EQ(errors.str() + out.str(), "");
}

// The files of the build tree's assets, relative to it.
std::vector<fs::path> asset_files() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(fs::current_path() / "assets")) {
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), fs::current_path()));
    }
    return files;
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

struct BrokenAsset {
    std::string file;
    bool garbled;  // false: the file is missing; true: it holds text that is no such file
};

void PrintTo(const BrokenAsset& b, std::ostream* out) {
    *out << b.file << (b.garbled ? " garbled" : " missing");
}

// Runs a copy of the game that stands beside a copy of the assets with `broken` broken, if any,
// as `env <environment> ./brackwell <arguments>`, without a sound device.
RunResult run_with(const fs::path& dir, const std::optional<BrokenAsset>& broken,
                   const std::string& environment = "SDL_VIDEODRIVER=offscreen",
                   const std::string& arguments = "") {
    const fs::path build = fs::current_path();
    fs::copy_file(BRACKWELL_PROGRAM, dir / "brackwell");
    for (const fs::path& file : asset_files()) {
        fs::create_directories(dir / file.parent_path());
        if (!broken || file.generic_string() != broken->file) {
            fs::copy_file(build / file, dir / file);
        } else if (broken->garbled) {
            std::ofstream(dir / file) << "not what the name says\n";
        }
    }
    const std::string command = "cd '" + dir.string() + "' && env " + environment +
                                " SDL_AUDIODRIVER=dummy timeout 60 ./brackwell " + arguments +
                                " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(dir / "out.txt");
    result.err = read_file(dir / "err.txt");
    return result;
}

class BrokenAssetTest : public ::testing::TestWithParam<BrokenAsset> {};

TEST_P(BrokenAssetTest, EndsTheProgramWithOneLineNamingTheFile) {
    ASSERT_TRUE(fs::exists(GetParam().file)) << "the build tree lacks " << GetParam().file;
    TemporaryDirectory dir;  // the copy finds its assets beside itself
    const RunResult run = run_with(dir.path(), GetParam());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find((dir.path() / GetParam().file).string()), std::string::npos)
        << "the full path: " << run.err;
    if (!GetParam().garbled) {
        const bool says_missing = run.err.find("Couldn't open") != std::string::npos ||
                                  run.err.find("No such file") != std::string::npos;
        EXPECT_TRUE(says_missing) << "the reason: " << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BrokenAssetTest,
                         ::testing::Values(BrokenAsset{"assets/pieces/b_queen.png", false},
                                           BrokenAsset{"assets/pieces/w_king.png", false},
                                           BrokenAsset{"assets/sound/castle.mp3", false},
                                           BrokenAsset{"assets/title.png", false},
                                           BrokenAsset{"assets/font/semibold.otf", false},
                                           BrokenAsset{"assets/title.png", true},
                                           BrokenAsset{"assets/pieces/b_queen.png", true},
                                           BrokenAsset{"assets/sound/move-self.mp3", true}));

struct FailedStartCase {
    const char* name;
    std::string environment;  // as for env(1)
    std::optional<BrokenAsset> broken;
};

void PrintTo(const FailedStartCase& c, std::ostream* out) { *out << c.name; }

class SpokenStartFailureTest : public ::testing::TestWithParam<FailedStartCase> {};

// With speech on and a start-up that fails, no window is shown, so the menu is never said: the
// one thing said is why the program ends, in the words of its one line on standard error.
TEST_P(SpokenStartFailureTest, SaysTheFailureAndNothingBefore) {
    SsipServer server;  // the copy finds it through SPEECHD_ADDRESS
    TemporaryDirectory dir;
    // A runtime directory of the test's own, so that no display library finds one to complain of.
    const std::string environment =
        GetParam().environment + " XDG_RUNTIME_DIR='" + dir.path().string() + "'";
    const RunResult run = run_with(dir.path(), GetParam().broken, environment, "--speech");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string prefix = "brackwell: ";
    ASSERT_TRUE(run.err.starts_with(prefix) && run.err.ends_with("\n")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    const std::string line = run.err.substr(prefix.size(), run.err.size() - prefix.size() - 1);
    EXPECT_EQ(server.await(1), std::vector<std::string>{line});
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, SpokenStartFailureTest,
    ::testing::Values(
        FailedStartCase{"NoDisplay", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", {}},
        FailedStartCase{"MissingAsset", "SDL_VIDEODRIVER=offscreen",
                        BrokenAsset{"assets/pieces/b_queen.png", false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brackwell::test
