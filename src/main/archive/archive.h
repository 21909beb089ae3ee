// The game archive: one PGN file per finished game, in the directory "games" under the working
// directory, named after the local date and time of the save.
#pragma once

#include <ctime>
#include <string>
#include <system_error>

#include "chess/position.h"

namespace brackwell {

// The directory of the archive, relative to the working directory.
inline constexpr const char* ARCHIVE_DIRECTORY = "games";

// The directory of the archive as an absolute path: ARCHIVE_DIRECTORY under the working
// directory (ARCHIVE_DIRECTORY alone when the working directory has no path any more).
std::string archive_folder();

// A save that failed: the system's reason (code()), the folder it tried (folder(), absolute),
// and what() "cannot write <folder>/<file>: <reason>", the file being the one the user would
// have looked for.
class ArchiveError : public std::system_error {
  public:
    ArchiveError(int error, std::string folder, const std::string& file);
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
};

// The real wall clock (seams.h): the local time now, to the second.
std::tm local_time_now();

// The stamp of a save at `local`: "YYYY-MM-DD_HH-MM-SS" on the 24-hour clock.
std::string archive_stamp(const std::tm& local);

// Writes the game of `board` with one line end after its PGN text to games/<stamp>.pgn, or to
// games/<stamp>-2.pgn, -3, ... when that name is taken: an archived game is never overwritten.
// The text goes to a temporary file that is moved into place only once it is written whole and
// flushed to the disk, and the directory is flushed after, so a failed save leaves no partial
// file and a saved game survives a power cut; a failed flush is a failed save. Creates "games"
// when no entry of that name exists, and flushes the working directory then.
// Gives the file's path, relative to the working directory ("games/<stamp>.pgn"). Throws
// ArchiveError on failure.
std::string save_PGN(const chess::Position& board);

// The local time that a save made now is named after.
std::tm archive_time();

// As save_PGN(board), the file named after `local` instead of the time now.
std::string save_PGN(const chess::Position& board, const std::tm& local);

}  // namespace brackwell
