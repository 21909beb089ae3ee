// Tests of the drawing layer that need SDL's services: loaders and their errors, text, the
// window surface as a drawing target, and the committed asset files.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gfx/gfx.h"
#include "support/pixels.h"

namespace {

using brackwell::test::BACKGROUND_PIXEL;

using gfx::Rgba;

// The build defines this macro as the source tree's path, so the asset paths built from it do not
// depend on the working directory.
const std::string source_dir = BRACKWELL_SOURCE_DIR;

// Starts video, sound and fonts once for the whole suite, as the game does; a failure to start
// fails every test instead of skipping it.
class GfxMedia : public ::testing::Test {
  protected:
    // A failed start is stored in startup_error instead of asserted here, and SetUp then reports
    // it for each test.
    static void SetUpTestSuite() {
        // Headless drivers unless the environment names others.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_DEFAULT);
        // A software window surface: an accelerated one loads a GL driver that leaks.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // SDL_Init picks the drivers, so the hints above must be set before it. The else-if chain
        // stops at the first step that fails, so the stored message names that step and carries
        // its own library's error text.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0)
            startup_error = std::string("SDL_Init: ") + SDL_GetError();
        else if (TTF_Init() != 0)
            startup_error = std::string("TTF_Init: ") + TTF_GetError();
        else if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0)
            startup_error = std::string("Mix_OpenAudio: ") + Mix_GetError();
    }
    // Runs after the last test, when the surfaces, fonts and sounds held by the tests' locals are
    // already freed. The order is the reverse of the start: the mixer plays through SDL's audio,
    // so it closes before SDL_Quit.
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        TTF_Quit();
        SDL_Quit();
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no test calls into a library
    // that did not start.
    void SetUp() override { ASSERT_EQ(startup_error, "") << "SDL did not start"; }

    // Empty means that all three libraries started.
    static inline std::string startup_error;
    static std::string font_path() { return source_dir + "/assets/font/semibold.otf"; }
    // A file name in the system's temporary directory, unique to this test.
    static std::string temp_file(const std::string& name) {
        // The test info is null outside a running test, so call this from a test body. For name
        // "alpha.png" in ImagesLoadAsLayersWithTheirAlpha the file is
        // brackwell-ImagesLoadAsLayersWithTheirAlpha-alpha.png.
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return (std::filesystem::temp_directory_path() /
                (std::string("brackwell-") + info->name() + "-" + name))
            .string();
    }
};

// Asserts that calling `load` throws gfx::Error whose message holds every one of `parts`.
template <typename Load>
void expect_error_naming(Load load, std::initializer_list<std::string> parts) {
    try {
        load();
        ADD_FAILURE() << "no error";
    } catch (const gfx::Error& e) {
        // The checks are non-fatal, so one run reports all the parts that the message lacks.
        for (const auto& part : parts)
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                << "'" << e.what() << "' lacks '" << part << "'";
    }
}

TEST_F(GfxMedia, MissingFilesNameTheFullPathAndTheReason) {
    const std::string missing = "/nonexistent-brackwell/assets/pieces/w_pawn.png";
    expect_error_naming([&] { gfx::load_image(missing); }, {missing, "Couldn't open"});
    expect_error_naming([&] { gfx::load_font(missing + ".otf", 30); },
                        {missing + ".otf", "Couldn't open"});
    expect_error_naming([&] { gfx::load_sound(missing + ".mp3"); },
                        {missing + ".mp3", "Couldn't open"});

    // The loader gets a relative path, but its message must hold the absolute one, resolved
    // against the current directory.
    const std::string relative = "no-such-dir/title.png";
    expect_error_naming([&] { gfx::load_image(relative); },
                        {(std::filesystem::current_path() / relative).string()});
}

TEST_F(GfxMedia, UnreadableImageIsAnErrorWithTheReason) {
    std::string path = temp_file("broken.png");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        // Closing flushes the text to disk, so the loader meets a file that opens but does not
        // decode, unlike the missing files above.
        std::fclose(f);
    }
    try {
        gfx::load_image(path);
        ADD_FAILURE() << "no error";
    } catch (const gfx::Error& e) {
        std::string message = e.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        // The decoder's wording is not pinned: more than 20 characters beyond the path count as a
        // reason.
        EXPECT_GT(message.size(), path.size() + 20) << "no reason given: " << message;
    }
    std::filesystem::remove(path);
}

TEST_F(GfxMedia, ImagesLoadAsLayersWithTheirAlpha) {
    auto picture = gfx::make_layer(3, 2);
    // Colour and partial alpha must both survive saving and loading: a premultiplied or flattened
    // copy would change these numbers.
    gfx::set_pixel(*picture, 0, 0, {255, 255, 0, 50});
    gfx::set_pixel(*picture, 2, 1, {10, 20, 30, 255});
    std::string path = temp_file("alpha.png");
    ASSERT_EQ(IMG_SavePNG(picture.get(), path.c_str()), 0) << IMG_GetError();
    auto loaded = gfx::load_image(path);
    EXPECT_EQ(loaded->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(gfx::get_pixel(*loaded, 0, 0), (Rgba{255, 255, 0, 50}));
    EXPECT_EQ(gfx::get_pixel(*loaded, 2, 1), (Rgba{10, 20, 30, 255}));
    // This pixel was not set, so it shows that a new layer starts transparent and stays so through
    // the file.
    EXPECT_EQ(gfx::get_pixel(*loaded, 1, 0).a, 0);

    // An image without an alpha channel comes back as an opaque layer.
    gfx::Surface rgb(SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 24, SDL_PIXELFORMAT_RGB24));
    gfx::fill(*rgb, {7, 8, 9, 255});
    ASSERT_EQ(IMG_SavePNG(rgb.get(), path.c_str()), 0) << IMG_GetError();
    auto opaque = gfx::load_image(path);
    EXPECT_EQ(opaque->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(gfx::get_pixel(*opaque, 1, 1), (Rgba{7, 8, 9, 255}));
    std::filesystem::remove(path);
}

TEST_F(GfxMedia, TextIsALayerInItsColourOnTransparency) {
    auto font = gfx::load_font(font_path(), 30);
    auto text = gfx::render_text(*font, "e4", {255, 255, 255});
    ASSERT_EQ(text->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_GT(text->w, 10);
    // The height is the font's full line height, whatever letters the text has.
    EXPECT_EQ(text->h, TTF_FontHeight(font.get()));
    int solid = 0, clear = 0;
    for (int y = 0; y < text->h; ++y)
        for (int x = 0; x < text->w; ++x) {
            Rgba p = gfx::get_pixel(*text, x, y);
            // Smoothed glyph edges have partial alpha, so the exact colour is checked on fully
            // opaque pixels alone.
            if (p.a == 255) {
                ++solid;
                EXPECT_EQ(p, (Rgba{255, 255, 255, 255}));
            }
            clear += p.a == 0;
        }
    EXPECT_GT(solid, 20);
    EXPECT_GT(clear, solid);
    EXPECT_EQ(gfx::get_pixel(*text, 0, 0).a, 0);

    auto wider = gfx::render_text(*font, "play game as black", {0, 0, 0});
    // The text has 18 characters against 2, nine times as many; a factor of five leaves room for
    // narrow letters and spaces.
    EXPECT_GT(wider->w, 5 * text->w);
}

TEST_F(GfxMedia, EmptyTextIsALayerOfNoWidth) {
    auto font = gfx::load_font(font_path(), 30);
    auto text = gfx::render_text(*font, "", {0, 0, 0});
    // Empty text must still give a surface, not null, so that it can be blended like any other
    // text.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->w, 0);
    auto target = gfx::make_layer(4, 4);
    // Blending a layer of no width must leave the target as it was, transparent black.
    gfx::blend(*text, *target, 0, 0);
    EXPECT_EQ(gfx::get_pixel(*target, 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST_F(GfxMedia, WindowSurfaceIsAnOpaqueTarget) {
    SDL_Window* window = SDL_CreateWindow("gfx", 0, 0, 800, 600, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The window owns this surface and SDL_DestroyWindow frees it, so it is held as a plain
    // pointer and not used after that call.
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    ASSERT_NE(screen, nullptr) << SDL_GetError();

    gfx::fill(*screen, BACKGROUND_PIXEL);
    auto tile = gfx::make_layer(50, 50);
    gfx::fill(*tile, {255, 255, 0, 50});
    gfx::blend(*tile, *screen, 780, -10);  // overhangs the right and top edges
    gfx::fill_rounded_rect(*screen, {200, 350, 400, 50}, 10, {100, 100, 100, 255});

    // The tile is clipped to x 780 to 799 and y 0 to 39. At alpha 50 its yellow adds 255 * 50 /
    // 255 = 50 to red and green and nothing to blue; the other 175, 142 and 80 are the background
    // at 205/255. The result stays opaque.
    EXPECT_EQ(gfx::get_pixel(*screen, 790, 0), (Rgba{225, 192, 80, 255}));
    // One pixel left of the tile, so still untouched.
    EXPECT_EQ(gfx::get_pixel(*screen, 779, 0), BACKGROUND_PIXEL);
    EXPECT_EQ(gfx::get_pixel(*screen, 400, 375), (Rgba{100, 100, 100, 255}));
    // The rectangle's own corner lies outside the arc of radius 10, so the background remains
    // there.
    EXPECT_EQ(gfx::get_pixel(*screen, 200, 350), BACKGROUND_PIXEL);
    EXPECT_EQ(SDL_UpdateWindowSurface(window), 0) << SDL_GetError();
    SDL_DestroyWindow(window);
}

TEST_F(GfxMedia, CommittedPiecesAreTranslucentImages) {
    for (const char* colour : {"w", "b"})
        for (const char* type : {"pawn", "knight", "bishop", "rook", "queen", "king"}) {
            std::string path = source_dir + "/assets/pieces/" + colour + "_" + type + ".png";
            SCOPED_TRACE(path);
            auto image = gfx::load_image(path);
            int transparent = 0, opaque = 0;
            for (int y = 0; y < image->h; ++y)
                for (int x = 0; x < image->w; ++x) {
                    auto a = gfx::get_pixel(*image, x, y).a;
                    transparent += a == 0;
                    opaque += a == 255;
                }
            EXPECT_GT(transparent, 0) << "the board must show around the piece";
            EXPECT_GT(opaque, 0);
        }
    auto title = gfx::load_image(source_dir + "/assets/title.png");
    EXPECT_GT(title->w, title->h);
}

TEST_F(GfxMedia, CommittedSoundsLoadAndAreShort) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // Asks for the format the device really opened with, which may differ from the one requested;
    // loaded sounds are converted to it. A result of 0 means that audio is not open.
    ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
    // With 44100 Hz, 2 channels and 16 bits this is 44100 * 2 * 2 = 176400 bytes per second, so a
    // chunk of 52920 bytes lasts 0.3 seconds.
    const double bytes_per_second = frequency * channels * (SDL_AUDIO_BITSIZE(format) / 8.0);
    for (const char* name : {"move-check", "move-opponent", "move-self", "capture", "castle"}) {
        std::string path = source_dir + "/assets/sound/" + name + ".mp3";
        SCOPED_TRACE(path);
        auto sound = gfx::load_sound(path);
        double seconds = sound->alen / bytes_per_second;
        // The lower bound catches a clip that decodes to nothing or almost nothing.
        EXPECT_GT(seconds, 0.03);
        // The decoder adds the encoder's padding to the clip, about a frame's worth.
        EXPECT_LE(seconds, 0.3 + 0.06);
    }
}

}  // namespace
