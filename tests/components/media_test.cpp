// The piece images: their file names, loading them, and the kept 48 x 48 copies.
#include "components/media.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "fixture.h"

namespace brackwell {
namespace {

TEST(PieceImagePath, NamesEveryImageByColourAndType) {
    struct Case {
        chess::PieceType type;
        chess::Colour colour;
        const char* path;
    };
    const Case cases[] = {
        {chess::Pawn, chess::White, "assets/pieces/w_pawn.png"},
        {chess::Knight, chess::Black, "assets/pieces/b_knight.png"},
        {chess::Bishop, chess::White, "assets/pieces/w_bishop.png"},
        {chess::Rook, chess::Black, "assets/pieces/b_rook.png"},
        {chess::Queen, chess::White, "assets/pieces/w_queen.png"},
        {chess::King, chess::Black, "assets/pieces/b_king.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(piece_image_path(c.type, c.colour), c.path);
    }
}

// The kept copy has exactly the pixels of a fresh scaling, and a replaced image is not
// answered with the copy of the image it replaced.
TEST(PieceImage48, SameAsScalingAfreshAndFollowsReplacement) {
    test::use_test_piece_images();
    for (int round = 0; round < 2; ++round) {
        for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
            for (chess::Colour c : {chess::White, chess::Black}) {
                const auto type = static_cast<chess::PieceType>(t);
                const SDL_Surface& kept = piece_image_48(type, c);
                const gfx::Surface fresh = gfx::scale_nearest(*PIECE_IMAGES[t][c], 48, 48);
                ASSERT_TRUE(test::same_pixels(kept, *fresh)) << t << " " << int(c);
            }
        }
        // A new image of another size and pattern in place of the white queen.
        gfx::Surface other = test::layer_of(5, 7, gfx::Rgba{1, 2, 3, 255});
        gfx::set_pixel(*other, 4, 6, gfx::Rgba{9, 9, 9, 128});
        PIECE_IMAGES[chess::Queen][chess::White] = std::move(other);
    }
    EXPECT_EQ(gfx::get_pixel(piece_image_48(chess::Queen, chess::White), 0, 0),
              (gfx::Rgba{1, 2, 3, 255}));
    EXPECT_EQ(gfx::get_pixel(piece_image_48(chess::Queen, chess::White), 47, 47),
              (gfx::Rgba{9, 9, 9, 128}));
}

namespace fs = std::filesystem;

// Runs a test from another working directory (the resource root falls back to it) and goes
// back afterwards.
class InDirectory {
  public:
    explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~InDirectory() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    fs::path previous_;
};

// A fresh directory with assets/pieces/ holding the twelve test images as PNG files.
class PieceFiles : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("brackwell-media-" + std::to_string(SDL_GetPerformanceCounter()));
        fs::create_directories(root / "assets" / "pieces");
        test::use_test_piece_images();
        for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
            for (chess::Colour c : {chess::White, chess::Black}) {
                const auto type = static_cast<chess::PieceType>(t);
                const fs::path file = root / piece_image_path(type, c);
                ASSERT_EQ(IMG_SavePNG(PIECE_IMAGES[t][c].get(), file.c_str()), 0) << IMG_GetError();
            }
        }
        for (auto& row : PIECE_IMAGES) {
            for (auto& image : row) {
                image.reset();
            }
        }
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

// Each image comes from its own file under the resource root, as loaded.
TEST_F(PieceFiles, LoadsTheTwelveImagesFromTheResourceRoot) {
    const InDirectory here(root);
    load_piece_images();
    for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
        for (chess::Colour c : {chess::White, chess::Black}) {
            const auto type = static_cast<chess::PieceType>(t);
            const SDL_Surface* image = PIECE_IMAGES[t][c].get();
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->w, 16);
            EXPECT_EQ(gfx::get_pixel(*image, 5, 5), test::test_piece_colour(type, c));
            EXPECT_EQ(gfx::get_pixel(*image, 0, 15).a, 0);
        }
    }
}

// A missing image stops the loading with an error that names the file's full path.
TEST_F(PieceFiles, MissingImageNamesItsFullPath) {
    const fs::path missing = root / "assets" / "pieces" / "b_rook.png";
    fs::remove(missing);
    const InDirectory here(root);
    try {
        load_piece_images();
        FAIL() << "no error for a missing image";
    } catch (const gfx::Error& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
}

// The game's own images, committed, load from the source tree.
TEST(PieceImages, ProjectImagesLoad) {
    const fs::path source = BRACKWELL_SOURCE_DIR;
    const InDirectory here(source);
    load_piece_images();
    for (const auto& row : PIECE_IMAGES) {
        for (const auto& image : row) {
            ASSERT_NE(image, nullptr);
            EXPECT_GT(image->w, 0);
        }
    }
}

}  // namespace
}  // namespace brackwell
