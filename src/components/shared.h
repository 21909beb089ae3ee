// The process-wide values that several modules share: the one game, the version, the value
// tables of the pieces, the random source and the resource root. Nothing here draws.
#pragma once

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "chess/position.h"
#include "version.h"  // VERSION, the version the screens show

namespace brackwell {

// What a piece is worth, keyed by PieceType: what taking it wins, what leaving it hanging loses.
inline constexpr std::array<int, chess::PIECE_TYPE_COUNT> PIECES_VALUES{1, 3, 3, 10, 15, 0};
// The weight a piece adds when it attacks or guards a square: the cheaper, the heavier.
inline constexpr std::array<int, chess::PIECE_TYPE_COUNT> PIECES_VALUES_INVERSE{9, 4, 4, 2, 1, 0};

// The one game of the application; it always begins at the standard start.
extern chess::Position BOARD;

// The random source: every random draw of the program goes through it, so tests can seed it.
using Random = std::mt19937;
// A uniform whole number from lo to hi inclusive.
int uniform_int(Random& random, int lo, int hi);

// The directory that holds assets/: the one beside the executable when it holds assets/ (the
// build tree), else for an installed game <prefix>/share/games/brackwell (beside
// <prefix>/games) or <prefix>/share/brackwell (beside <prefix>/bin), else the working directory.
std::filesystem::path resource_root();
// The same choice for an executable in `exe_dir` started from `cwd`, both absolute; an empty
// `exe_dir` (unknown) falls back to `cwd`.
std::filesystem::path find_resource_root(const std::filesystem::path& exe_dir,
                                         const std::filesystem::path& cwd);
// The folder of the translations' catalogues (<lang>/LC_MESSAGES/brackwell.mo): locale/ beside
// assets/ where the resource root holds one (the build tree), else <prefix>/share/locale for
// an installed game (<prefix>/games or <prefix>/bin).
std::filesystem::path catalogue_root();
// The same choice for an executable in `exe_dir` started from `cwd`, both absolute.
std::filesystem::path find_catalogue_root(const std::filesystem::path& exe_dir,
                                          const std::filesystem::path& cwd);
// The path to open for a relative asset path such as "assets/title.png".
std::string resource_path(std::string_view relative);

}  // namespace brackwell
