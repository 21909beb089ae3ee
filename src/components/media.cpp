#include "components/media.h"

#include <utility>

#include "components/shared.h"

namespace brackwell {

PieceImages PIECE_IMAGES;
std::map<std::string, gfx::Surface> LAYERS;

namespace {

constexpr int PIECE_SIZE = 48;

// One scaled image and the source it was made from. The entry holds a reference on the source
// (SDL surfaces are reference counted), so its address cannot be reused by a newer image while
// the entry lives: comparing addresses then tells for certain whether the source changed.
struct ScaledPiece {
    SDL_Surface* source = nullptr;
    gfx::Surface scaled;

    ScaledPiece() = default;
    ScaledPiece(const ScaledPiece&) = delete;
    ScaledPiece& operator=(const ScaledPiece&) = delete;
    ~ScaledPiece() { release(); }

    // Drops the reference on the source.
    void release() {
        SDL_FreeSurface(source);
        source = nullptr;
    }

    // Makes the scaled copy of `image` unless it is already the one kept.
    const SDL_Surface& of(SDL_Surface& image) {
        if (source != &image || !scaled) {
            scaled = gfx::scale_nearest(image, PIECE_SIZE, PIECE_SIZE);
            release();
            ++image.refcount;
            source = &image;
        }
        return *scaled;
    }
};

std::array<std::array<ScaledPiece, 2>, chess::PIECE_TYPE_COUNT> scaled_pieces;

}  // namespace

std::string piece_image_path(chess::PieceType type, chess::Colour colour) {
    const char* prefix = colour == chess::White ? "w_" : "b_";
    return "assets/pieces/" + std::string(prefix) + std::string(chess::piece_type_name(type)) +
           ".png";
}

// PIECE_IMAGES is changed only once every image has loaded.
void load_piece_images() {
    PieceImages loaded;
    for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
        for (chess::Colour c : {chess::White, chess::Black}) {
            const auto type = static_cast<chess::PieceType>(t);
            loaded[t][c] = gfx::load_image(resource_path(piece_image_path(type, c)));
        }
    }
    PIECE_IMAGES = std::move(loaded);
}

// The kept copy follows PIECE_IMAGES when an image there is replaced.
const SDL_Surface& piece_image_48(chess::PieceType type, chess::Colour colour) {
    SDL_Surface* image = PIECE_IMAGES.at(type).at(colour).get();
    if (image == nullptr) {
        throw gfx::Error("piece image " + piece_image_path(type, colour) + " is not loaded");
    }
    return scaled_pieces[type][colour].of(*image);
}

}  // namespace brackwell
