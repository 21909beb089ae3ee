// Pixel art from text grids: the piece images and the title.
#include "pixel_art.h"

#include <fstream>
#include <stdexcept>

namespace assets {

namespace {

// The colour of one grid character for one side. White pieces are light with a dark outline,
// Black pieces dark with a light edge, so that both read on either square colour.
gfx::Rgba piece_colour(char c, char side) {
    bool white = side == 'w';
    switch (c) {
        case '#':
            return white ? gfx::Rgba{34, 30, 42, 255} : gfx::Rgba{232, 228, 240, 255};
        case 'x':
            return white ? gfx::Rgba{250, 247, 240, 255} : gfx::Rgba{52, 48, 62, 255};
        case 's':
            return white ? gfx::Rgba{200, 192, 190, 255} : gfx::Rgba{28, 26, 36, 255};
        case 'h':
            return white ? gfx::Rgba{255, 255, 255, 255} : gfx::Rgba{96, 92, 112, 255};
        case 'o':
            return white ? gfx::Rgba{34, 30, 42, 255} : gfx::Rgba{200, 196, 214, 255};
        case '.':
            return gfx::Rgba{0, 0, 0, 0};
        default:
            throw std::runtime_error(std::string("unknown pixel character '") + c + "'");
    }
}

// The grid's width, after checking that every row has it.
int grid_width(const Grid& grid) {
    if (grid.empty()) throw std::runtime_error("empty grid");
    for (const auto& row : grid)
        if (row.size() != grid.front().size())
            throw std::runtime_error("grid rows differ in length: '" + row + "'");
    return static_cast<int>(grid.front().size());
}

}  // namespace

std::map<std::string, Grid> read_grids(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::map<std::string, Grid> grids;
    Grid* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            current = nullptr;
        else if (current)
            current->push_back(line);
        else if (line.rfind("name ", 0) == 0)
            current = &grids[line.substr(5)];
    }
    return grids;
}

gfx::Surface draw_piece(const Grid& grid, char side) {
    int width = grid_width(grid), height = static_cast<int>(grid.size());
    auto image = gfx::make_layer(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            gfx::set_pixel(
                *image, x, y,
                piece_colour(grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], side));
    return image;
}

// Inks the pixels of `glyph` with its top-left corner at (left, top), each one two pixels
// wide so that the letters come out bold.
void stamp_bold(SDL_Surface& image, const Grid& glyph, int left, int top, gfx::Rgba ink) {
    for (std::size_t y = 0; y < glyph.size(); ++y)
        for (std::size_t x = 0; x < glyph[y].size(); ++x)
            if (glyph[y][x] != '.')
                gfx::fill_rect(image, {left + static_cast<int>(x), top + static_cast<int>(y), 2, 1},
                               ink);
}

gfx::Surface draw_title(const std::map<std::string, Grid>& glyphs, const std::string& text) {
    const gfx::Rgba ink{52, 28, 60, 255}, shadow{160, 112, 44, 255};
    // Each letter advances by its width, one column of boldening and one of space; the last
    // space holds the shadow.
    int width = 0, height = 0;
    for (char c : text) {
        const Grid& glyph = glyphs.at(std::string(1, c));
        width += grid_width(glyph) + 2;
        height = static_cast<int>(glyph.size()) + 1;
    }
    auto image = gfx::make_layer(width, height);
    // The shadow first, one pixel right and down, then the letters over it.
    for (int pass = 0; pass < 2; ++pass) {
        int left = pass == 0 ? 1 : 0;
        for (char c : text) {
            const Grid& glyph = glyphs.at(std::string(1, c));
            stamp_bold(*image, glyph, left, pass == 0 ? 1 : 0, pass == 0 ? shadow : ink);
            left += grid_width(glyph) + 2;
        }
    }
    return image;
}

}  // namespace assets
