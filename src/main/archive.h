// The game archive: one PGN file per finished game, in the directory "games" under the working
// directory, named after the local date and time of the save.
#pragma once

#include <ctime>
#include <string>

#include "chess/position.h"

namespace brackwell {

// The directory of the archive, relative to the working directory.
inline constexpr const char* ARCHIVE_DIRECTORY = "games";

// The stamp of a save at `local`: "YYYY-MM-DD_HH-MM-SS" on the 24-hour clock.
std::string archive_stamp(const std::tm& local);

// Writes the game of `board` with one line end after its PGN text to games/<stamp>.pgn, or to
// games/<stamp>-2.pgn, -3, ... when that name is taken: an archived game is never overwritten.
// The text goes to a temporary file that is moved into place only once it is written whole,
// so a failed save leaves no partial file. Creates "games" when no entry of that name exists.
// Gives the file's path, relative to the working directory ("games/<stamp>.pgn"). Throws
// std::system_error (or std::filesystem::filesystem_error) naming the path on failure.
std::string save_PGN(const chess::Position& board);

}  // namespace brackwell
