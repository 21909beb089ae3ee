// The drawing layer: owning handles for SDL objects, and the few drawing operations the game
// needs. Layers are 32-bit ARGB surfaces with straight (not premultiplied) alpha.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gfx {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend constexpr bool operator==(Rgba, Rgba) = default;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct FontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};

using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using Font = std::unique_ptr<TTF_Font, FontDeleter>;
using Sound = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// A failure to load a file or to make an SDL object; the message names the file and the reason.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A new layer of the given size (either may be 0), fully transparent.
Surface make_layer(int width, int height);

// A copy of any surface as a layer (ARGB8888, straight alpha); throws Error if SDL cannot.
Surface to_layer(const SDL_Surface& source);

// Starts SDL_image's PNG decoder; false when it cannot (a PNG then fails to load, with the
// reason). SDL_image keeps its state without a lock, and every load may set it again: start it
// before a second thread loads an image, and use it on one thread at a time.
bool start_images();
// Shuts SDL_image down, once no thread uses it.
void stop_images();

// Loaders; each throws Error naming the full path and SDL's reason. Images come back as layers.
Surface load_image(const std::string& path);
Font load_font(const std::string& path, int size);
Sound load_sound(const std::string& path);
// The contents of the file at `path`, read whole, for a loader below; the Error names `what`
// ("sound", "font").
std::string read_asset(const std::string& what, const std::string& path);
// The sound in `bytes`, the contents of the file at `path`; needs the mixer's device open.
Sound decode_sound(const std::string& path, const std::string& bytes);

// Sets every pixel of `target` (or of `rect` within it) to `colour`, without blending. Fills
// and shapes change only pixels inside the target's clip rectangle.
void fill(SDL_Surface& target, Rgba colour);
void fill_rect(SDL_Surface& target, const SDL_Rect& rect, Rgba colour);
// Sets every pixel to fully transparent.
void clear(SDL_Surface& target);
// Sets every pixel of `rect` (clipped to the target's clip rectangle) to fully transparent.
void clear_rect(SDL_Surface& target, const SDL_Rect& rect);

// Sets the pixels of a rectangle with corners rounded to `radius`, without blending.
void fill_rounded_rect(SDL_Surface& target, const SDL_Rect& rect, int radius, Rgba colour);
// Sets the pixels of a disc, without blending.
void fill_circle(SDL_Surface& target, int cx, int cy, int radius, Rgba colour);

void set_pixel(SDL_Surface& target, int x, int y, Rgba colour);
Rgba get_pixel(const SDL_Surface& surface, int x, int y);

// A copy of `source` scaled to width x height, each target pixel taking one source pixel.
Surface scale_nearest(const SDL_Surface& source, int width, int height);

// The source pixel that target pixel `i` shows when `source_size` pixels are scaled onto
// `target_size`: the one under its centre. Rounded toward minus infinity, so a target pixel
// before the first (i < 0) lies before the source (< 0) and one past the last lies past it.
constexpr int pixel_under_centre(int i, int source_size, int target_size) {
    const long a = (2L * i + 1) * source_size, b = 2L * target_size;
    return static_cast<int>(a / b - (a % b != 0 && a < 0 ? 1 : 0));
}

// Copies `source` into the rectangle `to` of `target` (clipped to the target), scaled without
// smoothing: each target pixel takes the source pixel under its centre (pixel_under_centre).
// Nothing is blended.
void copy_scaled(const SDL_Surface& source, SDL_Surface& target, const SDL_Rect& to);
// The same for only the target pixels in `only`: each of them as the whole copy sets it, the
// rest untouched.
void copy_scaled(const SDL_Surface& source, SDL_Surface& target, const SDL_Rect& to,
                 const SDL_Rect& only);

// Draws `source` onto `target` with its top-left corner at (x, y), clipped to the target's clip
// rectangle (the whole target unless narrowed with SDL_SetClipRect), by
// straight-alpha source-over: out_a = a + b(1 - a), out_rgb = (src * a + dst * b(1 - a)) / out_a.
// A target without an alpha channel (the window) counts as opaque.
void blend(const SDL_Surface& source, SDL_Surface& target, int x, int y);
// Draws only `part` of `source` (clipped to it), the part's top-left corner at (x, y).
void blend(const SDL_Surface& source, const SDL_Rect& part, SDL_Surface& target, int x, int y);

// `text` rendered antialiased in `colour` on a transparent background (an empty text gives a
// layer of no width); a text of several lines, broken at line feeds, has them centred.
Surface render_text(TTF_Font& font, std::string_view text, Rgb colour);

}  // namespace gfx
