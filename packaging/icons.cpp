// brackwell-icons: the game's icon for the hicolor theme, drawn at build time from the 16 x 16
// pixel-art white king. Every size is a whole multiple of the source, scaled by repeating
// pixels, so the art stays sharp.
//
// Usage: brackwell-icons SOURCE.png THEME_DIR SIZE...
//   writes THEME_DIR/<SIZE>x<SIZE>/apps/brackwell.png for each SIZE.
#include <SDL_image.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "gfx/gfx.h"

namespace {

namespace fs = std::filesystem;

// Writes one size, or throws naming what is wrong.
void write_icon(const SDL_Surface& source, const fs::path& theme, int size) {
    if (size <= 0 || size % source.w != 0 || size % source.h != 0)
        throw std::runtime_error(std::to_string(size) + " is not a whole multiple of " +
                                 std::to_string(source.w) + " x " + std::to_string(source.h));
    auto icon = gfx::scale_nearest(source, size, size);
    fs::path dir = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(dir);
    fs::path path = dir / "brackwell.png";
    if (IMG_SavePNG(icon.get(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path.string() + ": " + IMG_GetError());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: brackwell-icons SOURCE.png THEME_DIR SIZE...\n";
        return 2;
    }
    try {
        auto source = gfx::load_image(argv[1]);
        for (int i = 3; i < argc; ++i) write_icon(*source, argv[2], std::stoi(argv[i]));
    } catch (const std::exception& e) {
        std::cerr << "brackwell-icons: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
