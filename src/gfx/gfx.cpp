// The drawing layer: SDL object handles, loaders, fills, shapes, scaling and the blend.
#include "gfx/gfx.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace gfx {

namespace {

constexpr std::uint32_t alpha_mask = 0xFF000000u;

// From this size on, a layer's pixels are left to the system's zero pages (make_layer).
constexpr std::size_t LAZY_LAYER_BYTES = 256 * 1024;

// The full path to name in an error message: relative paths are made absolute.
std::string full_path(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

// Throws an Error that names what failed, the file and SDL's reason.
[[noreturn]] void fail(const std::string& what, const std::string& path, const char* reason) {
    throw Error("cannot load " + what + " " + full_path(path) + ": " + reason);
}

// Whether the surface stores 32-bit pixels with red, green and blue where ARGB8888 has them.
bool is_xrgb_layout(const SDL_PixelFormat& f) {
    return f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000u && f.Gmask == 0x0000FF00u &&
           f.Bmask == 0x000000FFu && (f.Amask == 0 || f.Amask == alpha_mask);
}

// Whether the surface is a layer in our own pixel format.
bool is_layer_format(const SDL_PixelFormat& f) {
    return is_xrgb_layout(f) && f.Amask == alpha_mask;
}

// Locks a surface for direct pixel access while in scope, where SDL requires it.
class PixelLock {
  public:
    explicit PixelLock(const SDL_Surface& s) : surface_(const_cast<SDL_Surface*>(&s)) {
        // Locking changes only bookkeeping (and RLE decoding), never the picture.
        locked_ = SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) == 0;
    }
    ~PixelLock() {
        if (locked_) SDL_UnlockSurface(surface_);
    }
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;

  private:
    SDL_Surface* surface_;
    bool locked_ = false;
};

// The first pixel of row y of a 32-bit surface.
inline std::uint32_t* row32(const SDL_Surface& s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * s.pitch);
}

// Reads the raw pixel value at (x, y) for any pixel size.
std::uint32_t read_raw(const SDL_Surface& s, int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(s.pixels) +
                    static_cast<std::ptrdiff_t>(y) * s.pitch + x * s.format->BytesPerPixel;
    std::uint32_t v = 0;
    switch (s.format->BytesPerPixel) {
        case 1:
            v = *p;
            break;
        case 2:
            std::memcpy(&v, p, 2);
            v &= 0xFFFFu;
            break;
        case 3:
            v = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (p[0] | p[1] << 8 | p[2] << 16)
                                                : (p[2] | p[1] << 8 | p[0] << 16);
            break;
        default:
            std::memcpy(&v, p, 4);
            break;
    }
    return v;
}

// Writes the raw pixel value at (x, y) for any pixel size.
void write_raw(SDL_Surface& s, int x, int y, std::uint32_t v) {
    auto* p = static_cast<std::uint8_t*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch +
              x * s.format->BytesPerPixel;
    switch (s.format->BytesPerPixel) {
        case 1:
            *p = static_cast<std::uint8_t>(v);
            break;
        case 2: {
            auto v16 = static_cast<std::uint16_t>(v);
            std::memcpy(p, &v16, 2);
            break;
        }
        case 3:
            for (int i = 0; i < 3; ++i) {
                int shift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * i : 8 * (2 - i);
                p[i] = static_cast<std::uint8_t>(v >> shift);
            }
            break;
        default:
            std::memcpy(p, &v, 4);
            break;
    }
}

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
constexpr std::uint32_t div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

constexpr std::uint32_t channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

// Source-over of a translucent source pixel onto an opaque target pixel. Red and blue are
// mixed together in the two 16-bit halves of one word; no half can carry into the other.
inline std::uint32_t over_opaque(std::uint32_t s, std::uint32_t d) {
    constexpr std::uint32_t low = 0x00FF00FFu;
    std::uint32_t a = s >> 24, na = 255 - a;
    std::uint32_t rb = (s & low) * a + (d & low) * na + 0x00800080u;
    rb = ((rb + ((rb >> 8) & low)) >> 8) & low;
    std::uint32_t g = div255(((s >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * na);
    return alpha_mask | rb | g << 8;
}

// Source-over in general: both pixels translucent, colour divided by the result alpha.
inline std::uint32_t over_general(std::uint32_t s, std::uint32_t d) {
    std::uint32_t a = s >> 24, b = d >> 24;
    std::uint32_t sw = a * 255, dw = b * (255 - a);  // weights, in 1/65025ths
    std::uint32_t total = sw + dw;
    // One division per pixel instead of three. Exact quotients that end in one half must
    // round up as in integers; the small bias does that, and it is far below the distance
    // 1 / (2 * total) from any other quotient to the nearest half.
    double inverse = 1.0 / total;
    std::uint32_t out = div255(total) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        double c = (channel(s, shift) * sw + channel(d, shift) * dw) * inverse;
        out |= static_cast<std::uint32_t>(c + (0.5 + 1e-9)) << shift;
    }
    return out;
}

// The end of the run from `i` of pixels whose alpha bits, masked, all equal `want`; tests
// eight pixels at a time first, which the compiler turns into a few vector instructions.
inline int run_end(const std::uint32_t* src, int i, int n, std::uint32_t want) {
    for (; i + 8 <= n; i += 8) {
        std::uint32_t any = 0, all = alpha_mask;
        for (int k = 0; k < 8; ++k) {
            any |= src[i + k] & alpha_mask;
            all &= src[i + k];
        }
        if ((want == 0 ? any : ~all & alpha_mask) != 0) break;
    }
    while (i < n && (src[i] & alpha_mask) == want) ++i;
    return i;
}

// Blends one row of ARGB source pixels onto a target row of the same layout; skips
// transparent runs and copies opaque runs whole. A target without alpha counts as opaque.
void blend_row(const std::uint32_t* src, std::uint32_t* dst, int n, bool opaque_target) {
    int i = 0;
    while (i < n) {
        std::uint32_t a = src[i] >> 24;
        if (a == 0) {
            i = run_end(src, i + 1, n, 0);
        } else if (a == 255) {
            int j = run_end(src, i + 1, n, alpha_mask);
            std::memcpy(dst + i, src + i, static_cast<std::size_t>(j - i) * 4);
            i = j;
        } else {
            std::uint32_t d = dst[i];
            std::uint32_t b = opaque_target ? 255 : d >> 24;
            dst[i] = b == 0 ? src[i] : b == 255 ? over_opaque(src[i], d) : over_general(src[i], d);
            ++i;
        }
    }
}

// Blends one source pixel onto a target pixel of any format, through SDL's colour mapping.
void blend_pixel_any(std::uint32_t s, SDL_Surface& target, int x, int y) {
    std::uint8_t r, g, b, a;
    SDL_GetRGBA(read_raw(target, x, y), target.format, &r, &g, &b, &a);
    std::uint32_t d = std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    std::uint32_t out = a == 0 ? s : a == 255 ? over_opaque(s, d) : over_general(s, d);
    write_raw(target, x, y,
              SDL_MapRGBA(target.format, channel(out, 16), channel(out, 8), channel(out, 0),
                          channel(out, 24)));
}

// The part of a w x h source placed at (x, y) that falls inside the target.
struct Clip {
    int sx, sy, dx, dy, w, h;
};

Clip clip_to(int w, int h, const SDL_Surface& target, int x, int y) {
    const SDL_Rect& k = target.clip_rect;  // the whole target unless a caller narrowed it
    Clip c{0, 0, x, y, w, h};
    if (c.dx < k.x) {
        c.sx = k.x - c.dx;
        c.w -= c.sx;
        c.dx = k.x;
    }
    if (c.dy < k.y) {
        c.sy = k.y - c.dy;
        c.h -= c.sy;
        c.dy = k.y;
    }
    c.w = std::min(c.w, k.x + k.w - c.dx);
    c.h = std::min(c.h, k.y + k.h - c.dy);
    return c;
}

// Blends `part` of a source in our layer format onto the target; the part lies in the source.
void blend_layer(const SDL_Surface& source, const SDL_Rect& part, SDL_Surface& target, int x,
                 int y) {
    Clip c = clip_to(part.w, part.h, target, x, y);
    if (c.w <= 0 || c.h <= 0) return;
    c.sx += part.x;
    c.sy += part.y;
    PixelLock source_lock(source), target_lock(target);
    if (is_xrgb_layout(*target.format)) {
        bool opaque = target.format->Amask == 0;
        for (int row = 0; row < c.h; ++row)
            blend_row(row32(source, c.sy + row) + c.sx, row32(target, c.dy + row) + c.dx, c.w,
                      opaque);
        return;
    }
    for (int row = 0; row < c.h; ++row) {
        const std::uint32_t* src = row32(source, c.sy + row) + c.sx;
        for (int col = 0; col < c.w; ++col) {
            std::uint32_t s = src[col];
            if ((s & alpha_mask) != 0) blend_pixel_any(s, target, c.dx + col, c.dy + row);
        }
    }
}

// Whether a pixel centre (x + 1/2, y + 1/2) lies within `radius` of (cx, cy), in half pixels.
constexpr bool centre_inside(long dx2, long dy2, long radius) {
    return dx2 * dx2 + dy2 * dy2 <= 4 * radius * radius;
}

}  // namespace

Surface make_layer(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const std::size_t bytes =
        std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bytes < LAZY_LAYER_BYTES) {
        Surface layer(
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!layer) throw Error(std::string("cannot make a layer: ") + SDL_GetError());
        return layer;
    }
    // A large layer's pixels come from calloc, which takes fresh zero pages from the system
    // untouched: a page costs its fault only once it is drawn on, and most of a layer seldom is.
    // SDL frees them as its own (SDL_calloc's, without SDL_PREALLOC).
    void* pixels = SDL_calloc(bytes, 1);
    if (!pixels) throw Error("cannot make a layer: out of memory");
    Surface layer(SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, 4 * width,
                                                     SDL_PIXELFORMAT_ARGB8888));
    if (!layer) {
        SDL_free(pixels);
        throw Error(std::string("cannot make a layer: ") + SDL_GetError());
    }
    layer->flags &= ~static_cast<Uint32>(SDL_PREALLOC);
    return layer;
}

Surface to_layer(const SDL_Surface& source) {
    Surface layer(
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(&source), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!layer) throw Error(std::string("cannot convert a surface: ") + SDL_GetError());
    return layer;
}

namespace {

// SDL_image keeps the decoders it has started in flags that IMG_Init sets and every load sets
// again, with no lock. Each call into it here also counts in this plain variable, so that
// ThreadSanitizer, which cannot see inside the library, reports two threads using it at once.
int image_library_calls = 0;

}  // namespace

bool start_images() {
    ++image_library_calls;
    return (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
}

void stop_images() {
    ++image_library_calls;
    IMG_Quit();
}

Surface load_image(const std::string& path) {
    ++image_library_calls;
    Surface loaded(IMG_Load(path.c_str()));
    if (!loaded) fail("image", path, IMG_GetError());
    if (is_layer_format(*loaded->format)) return loaded;
    return to_layer(*loaded);
}

Font load_font(const std::string& path, int size) {
    Font font(TTF_OpenFont(path.c_str(), size));
    if (!font) fail("font", path, TTF_GetError());
    return font;
}

// Read whole first, as start-up does, so that a missing file reports why it failed.
Sound load_sound(const std::string& path) { return decode_sound(path, read_asset("sound", path)); }

std::string read_asset(const std::string& what, const std::string& path) {
    // Opened here rather than by SDL_LoadFile, whose own message for a missing file would be
    // "Parameter 'src' is invalid", not why it could not be opened.
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) fail(what, path, SDL_GetError());
    std::size_t size = 0;
    void* data = SDL_LoadFile_RW(file, &size, 1);
    if (!data) fail(what, path, SDL_GetError());
    std::string bytes(static_cast<const char*>(data), size);
    SDL_free(data);
    return bytes;
}

Sound decode_sound(const std::string& path, const std::string& bytes) {
    SDL_RWops* memory = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!memory) fail("sound", path, SDL_GetError());
    Sound sound(Mix_LoadWAV_RW(memory, 1));
    if (!sound) fail("sound", path, Mix_GetError());
    return sound;
}

void fill(SDL_Surface& target, Rgba colour) {
    SDL_FillRect(&target, nullptr,
                 SDL_MapRGBA(target.format, colour.r, colour.g, colour.b, colour.a));
}

void fill_rect(SDL_Surface& target, const SDL_Rect& rect, Rgba colour) {
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&rect, &target.clip_rect, &clipped)) return;
    const std::uint32_t value = SDL_MapRGBA(target.format, colour.r, colour.g, colour.b, colour.a);
    if (target.format->BytesPerPixel != 4) {
        SDL_FillRect(&target, &clipped, value);
        return;
    }
    // Shapes are filled a row at a time, and SDL_FillRect's cost per call dwarfs a short row.
    PixelLock lock(target);
    for (int y = clipped.y; y < clipped.y + clipped.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target.pixels) +
                                                     y * target.pitch);
        std::fill_n(row + clipped.x, clipped.w, value);
    }
}

void clear(SDL_Surface& target) { SDL_FillRect(&target, nullptr, 0); }

void clear_rect(SDL_Surface& target, const SDL_Rect& rect) {
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&rect, &target.clip_rect, &clipped)) return;
    if (target.format->BytesPerPixel != 4) {
        SDL_FillRect(&target, &clipped, 0);
        return;
    }
    // A layer's pixels are plain 32-bit words, and zero is transparent: row by row this is far
    // quicker than a call into SDL for every small rectangle.
    PixelLock lock(target);
    auto* row = static_cast<std::uint8_t*>(target.pixels) +
                static_cast<std::ptrdiff_t>(clipped.y) * target.pitch + clipped.x * 4;
    for (int y = 0; y < clipped.h; ++y, row += target.pitch) {
        std::memset(row, 0, static_cast<std::size_t>(clipped.w) * 4);
    }
}

void fill_rounded_rect(SDL_Surface& target, const SDL_Rect& rect, int radius, Rgba colour) {
    if (rect.w <= 0 || rect.h <= 0) return;
    long r = std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
    // Corner circles are centred r pixels in from the edges; work in half pixels so that
    // pixel centres are whole numbers.
    long top = 2L * rect.y + 2 * r, bottom = 2L * (rect.y + rect.h) - 2 * r;
    // Only the rows inside the clip rectangle can change.
    const int first = std::max(rect.y, target.clip_rect.y);
    const int end = std::min(rect.y + rect.h, target.clip_rect.y + target.clip_rect.h);
    for (int y = first; y < end; ++y) {
        long cy = 2L * y + 1;
        long dy = cy < top ? top - cy : cy > bottom ? cy - bottom : 0;
        int inset = 0;
        if (dy > 0) {
            // Smallest inset whose pixel centre lies within the corner circle.
            while (inset < r && !centre_inside(2L * (r - inset) - 1, dy, r)) ++inset;
            if (inset == r && !centre_inside(0, dy, r)) continue;
        }
        fill_rect(target, SDL_Rect{rect.x + inset, y, rect.w - 2 * inset, 1}, colour);
    }
}

void fill_circle(SDL_Surface& target, int cx, int cy, int radius, Rgba colour) {
    if (radius <= 0) return;
    for (int y = cy - radius; y < cy + radius; ++y) {
        long dy = 2L * y + 1 - 2L * cy;
        // Half-width of the row in pixels: count columns whose centres lie inside.
        int half = 0;
        while (half < radius && centre_inside(2L * half + 1, dy, radius)) ++half;
        if (half > 0) fill_rect(target, SDL_Rect{cx - half, y, 2 * half, 1}, colour);
    }
}

void set_pixel(SDL_Surface& target, int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= target.w || y >= target.h) return;
    PixelLock lock(target);
    write_raw(target, x, y, SDL_MapRGBA(target.format, colour.r, colour.g, colour.b, colour.a));
}

Rgba get_pixel(const SDL_Surface& surface, int x, int y) {
    if (x < 0 || y < 0 || x >= surface.w || y >= surface.h) return Rgba{0, 0, 0, 0};
    PixelLock lock(surface);
    Rgba c;
    SDL_GetRGBA(read_raw(surface, x, y), surface.format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

Surface scale_nearest(const SDL_Surface& source, int width, int height) {
    if (!is_layer_format(*source.format)) return scale_nearest(*to_layer(source), width, height);
    Surface scaled = make_layer(width, height);
    if (width <= 0 || height <= 0 || source.w == 0 || source.h == 0) return scaled;
    std::vector<int> column(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        column[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<long>(x) * source.w / width);
    PixelLock lock(source);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src =
            row32(source, static_cast<int>(static_cast<long>(y) * source.h / height));
        std::uint32_t* dst = row32(*scaled, y);
        for (int x = 0; x < width; ++x) dst[x] = src[column[static_cast<std::size_t>(x)]];
    }
    return scaled;
}

void copy_scaled(const SDL_Surface& source, SDL_Surface& target, const SDL_Rect& to) {
    copy_scaled(source, target, to, SDL_Rect{0, 0, target.w, target.h});
}

void copy_scaled(const SDL_Surface& source, SDL_Surface& target, const SDL_Rect& to,
                 const SDL_Rect& only) {
    if (to.w <= 0 || to.h <= 0 || source.w == 0 || source.h == 0) return;
    SDL_Rect inside;
    const SDL_Rect whole{0, 0, target.w, target.h};
    if (!SDL_IntersectRect(&to, &whole, &inside)) return;
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&inside, &only, &clipped)) return;
    if (source.format->format != target.format->format || source.format->BytesPerPixel != 4) {
        // SDL's own nearest scaling converts between formats; it is clipped by the target's
        // clip rectangle.
        SDL_Rect scaled = to, kept;
        SDL_GetClipRect(&target, &kept);
        SDL_SetClipRect(&target, &clipped);
        SDL_BlitScaled(const_cast<SDL_Surface*>(&source), nullptr, &target, &scaled);
        SDL_SetClipRect(&target, &kept);
        return;
    }
    PixelLock source_lock(source);
    PixelLock target_lock(target);
    const bool whole_factor =
        to.w % source.w == 0 && to.h % source.h == 0 && SDL_RectEquals(&clipped, &to);
    if (whole_factor) {
        // Each source pixel becomes a k x k block: one target line is written pixel by pixel,
        // the other k - 1 lines of the block are copies of it.
        const int kx = to.w / source.w, ky = to.h / source.h;
        for (int row = 0; row < source.h; ++row) {
            const std::uint32_t* src = row32(source, row);
            std::uint32_t* first = row32(target, to.y + row * ky) + to.x;
            if (kx == 1) {
                std::memcpy(first, src, static_cast<std::size_t>(source.w) * 4);
            } else {
                for (int x = 0; x < source.w; ++x) std::fill_n(first + x * kx, kx, src[x]);
            }
            for (int k = 1; k < ky; ++k) {
                std::memcpy(row32(target, to.y + row * ky + k) + to.x, first,
                            static_cast<std::size_t>(to.w) * 4);
            }
        }
        return;
    }
    std::vector<int> column(static_cast<std::size_t>(clipped.w));
    for (int x = 0; x < clipped.w; ++x)
        column[static_cast<std::size_t>(x)] =
            pixel_under_centre(clipped.x + x - to.x, source.w, to.w);
    int last_row = -1;
    for (int y = clipped.y; y < clipped.y + clipped.h; ++y) {
        const int row = pixel_under_centre(y - to.y, source.h, to.h);
        std::uint32_t* dst = row32(target, y) + clipped.x;
        if (row == last_row) {  // the same source row as the line above: copy that line
            std::memcpy(dst, row32(target, y - 1) + clipped.x,
                        static_cast<std::size_t>(clipped.w) * 4);
            continue;
        }
        const std::uint32_t* src = row32(source, row);
        for (int x = 0; x < clipped.w; ++x) dst[x] = src[column[static_cast<std::size_t>(x)]];
        last_row = row;
    }
}

void blend(const SDL_Surface& source, SDL_Surface& target, int x, int y) {
    blend(source, SDL_Rect{0, 0, source.w, source.h}, target, x, y);
}

void blend(const SDL_Surface& source, const SDL_Rect& part, SDL_Surface& target, int x, int y) {
    const SDL_Rect whole{0, 0, source.w, source.h};
    SDL_Rect inside;
    if (!SDL_IntersectRect(&part, &whole, &inside)) return;
    x += inside.x - part.x;
    y += inside.y - part.y;
    if (is_layer_format(*source.format))
        blend_layer(source, inside, target, x, y);
    else
        blend_layer(*to_layer(source), inside, target, x, y);
}

Surface render_text(TTF_Font& font, std::string_view text, Rgb colour) {
    if (text.empty()) return make_layer(0, TTF_FontHeight(&font));
    std::string owned(text);
    const SDL_Color fg{colour.r, colour.g, colour.b, 255};
    Surface rendered;
    if (owned.find('\n') == std::string::npos) {
        rendered.reset(TTF_RenderUTF8_Blended(&font, owned.c_str(), fg));
    } else {
        TTF_SetFontWrappedAlign(&font, TTF_WRAPPED_ALIGN_CENTER);
        rendered.reset(TTF_RenderUTF8_Blended_Wrapped(&font, owned.c_str(), fg, 0));
    }
    if (!rendered) throw Error(std::string("cannot render text: ") + TTF_GetError());
    if (is_layer_format(*rendered->format)) return rendered;
    return to_layer(*rendered);
}

}  // namespace gfx
