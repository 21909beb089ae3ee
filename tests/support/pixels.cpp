/*
 * Supplies expected colours and one-colour layers, compares and copies surfaces pixel for pixel,
 * and prints colours as numbers.
 */
#include "support/pixels.h"

namespace brackwell::test {

gfx::Rgba square_colour(chess::Square s) {
    constexpr gfx::Rgba light{222, 206, 237, 255}, dark{94, 91, 140, 255};
    // An even sum is dark: a1 gives 0 + 0, while h1 gives 7 + 0 and is light.
    return (chess::file_of(s) + chess::rank_of(s)) % 2 == 0 ? dark : light;
}

gfx::Surface layer_of(int width, int height, gfx::Rgba colour) {
    gfx::Surface layer = gfx::make_layer(width, height);
    gfx::fill(*layer, colour);
    return layer;
}

bool same_pixels(const SDL_Surface& a, const SDL_Surface& b) {
    // Sizes are compared first, so the loops read only pixels that both surfaces have.
    if (a.w != b.w || a.h != b.h) {
        return false;
    }
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            if (gfx::get_pixel(a, x, y) != gfx::get_pixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

gfx::Surface copy_of(const SDL_Surface& s) {
    return gfx::Surface(SDL_DuplicateSurface(const_cast<SDL_Surface*>(&s)));
}

}  // namespace brackwell::test

namespace gfx {

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    // Without the casts, eight-bit channels would print as characters.
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ')';
}

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

}  // namespace gfx
