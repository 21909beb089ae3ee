// brackwell-assets: writes the game's piece images, title and move sounds from the sources in
// tools/assets (pieces.txt, title.txt and the synthesiser in synth.cpp).
//
// Regenerate the committed files, from the repository root:
//   cmake --build build --target brackwell-assets && build/tools/assets/brackwell-assets
//
// Usage: brackwell-assets [--sheet SHEET.png] [ROOT]
//   ROOT   where assets/ is written; the source tree by default.
//   SHEET  also compose a proof sheet from the written files: every piece at 48 x 48 on both
//          square colours, the starting position on a board and the title as the menu shows it.
// Needs lame on the PATH for the MP3 files.
#include <SDL_image.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <string>

#include "gfx/gfx.h"
#include "pixel_art.h"
#include "synth.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array piece_types = {"pawn", "knight", "bishop", "rook", "queen", "king"};
constexpr std::array sound_names = {"move-check", "move-opponent", "move-self", "capture",
                                    "castle"};
const std::string sources = BRACKWELL_ASSET_SOURCES;

// Saves a layer as PNG with its alpha, or throws naming the file.
void save_png(const SDL_Surface& image, const fs::path& path) {
    if (IMG_SavePNG(const_cast<SDL_Surface*>(&image), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path.string() + ": " + IMG_GetError());
    std::cout << "wrote " << path.string() << "\n";
}

// The twelve piece images, from the grids of pieces.txt.
void write_pieces(const fs::path& root) {
    auto grids = assets::read_grids(sources + "/pieces.txt");
    fs::create_directories(root / "assets/pieces");
    for (char side : {'w', 'b'})
        for (const char* type : piece_types)
            save_png(*assets::draw_piece(grids.at(type), side),
                     root / "assets/pieces" / (std::string(1, side) + "_" + type + ".png"));
}

void write_title(const fs::path& root) {
    auto glyphs = assets::read_grids(sources + "/title.txt");
    save_png(*assets::draw_title(glyphs, "brackwell"), root / "assets/title.png");
}

void write_sounds(const fs::path& root) {
    fs::create_directories(root / "assets/sound");
    for (const char* name : sound_names) {
        auto path = root / "assets/sound" / (std::string(name) + ".mp3");
        assets::write_mp3(assets::synthesise(name), path.string());
        std::cout << "wrote " << path.string() << "\n";
    }
}

// The proof sheet: pieces on light and dark squares, a board in the starting position and
// the title at menu scale, all drawn from the written files as the game draws them.
void write_sheet(const fs::path& root, const fs::path& sheet_path) {
    const gfx::Rgba light{222, 206, 237, 255}, dark{94, 91, 140, 255}, menu{218, 177, 99, 255};
    auto piece = [&](char side, const char* type) {
        auto image = gfx::load_image(
            (root / "assets/pieces" / (std::string(1, side) + "_" + type + ".png")).string());
        return gfx::scale_nearest(*image, 48, 48);
    };
    auto sheet = gfx::make_layer(600, 620);
    gfx::fill(*sheet, menu);
    for (int i = 0; i < 12; ++i) {
        char side = i < 6 ? 'w' : 'b';
        auto image = piece(side, piece_types[static_cast<std::size_t>(i % 6)]);
        for (int row = 0; row < 2; ++row) {
            gfx::fill_rect(*sheet, {50 * i, 50 * row, 50, 50}, row == 0 ? light : dark);
            gfx::blend(*image, *sheet, 50 * i + 1, 50 * row + 1);
        }
    }
    const char* back_rank[] = {"rook", "knight", "bishop", "queen",
                               "king", "bishop", "knight", "rook"};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int px = 100 + 50 * x, py = 110 + 50 * y;
            gfx::fill_rect(*sheet, {px, py, 50, 50}, (x + y) % 2 ? dark : light);
            const char* type = y == 0 || y == 7   ? back_rank[x]
                               : y == 1 || y == 6 ? "pawn"
                                                  : nullptr;
            if (type) gfx::blend(*piece(y < 2 ? 'b' : 'w', type), *sheet, px + 1, py + 1);
        }
    auto title = gfx::load_image((root / "assets/title.png").string());
    auto big = gfx::scale_nearest(*title, title->w * 4, title->h * 4);
    gfx::blend(*big, *sheet, 300 - big->w / 2, 565 - big->h / 2);
    save_png(*sheet, sheet_path);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path root = BRACKWELL_SOURCE_ROOT, sheet;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--sheet" && i + 1 < argc)
            sheet = argv[++i];
        else if (!arg.empty() && arg.front() != '-')
            root = arg;
        else {
            std::cerr << "usage: brackwell-assets [--sheet SHEET.png] [ROOT]\n";
            return 2;
        }
    }
    try {
        root = fs::weakly_canonical(root);
        write_pieces(root);
        write_title(root);
        write_sounds(root);
        if (!sheet.empty()) write_sheet(root, sheet);
    } catch (const std::exception& e) {
        std::cerr << "brackwell-assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
