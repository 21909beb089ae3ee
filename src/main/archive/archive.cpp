#include "main/archive/archive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "chess/notation.h"
#include "main/platform/seams.h"

namespace brackwell {

namespace fs = std::filesystem;

namespace {

// The failure of a file-system call for the archive's file `path` (a path under
// ARCHIVE_DIRECTORY), with the reason errno gives.
[[noreturn]] void fail(const std::string& path) {
    const int reason = errno;
    throw ArchiveError(reason, archive_folder(), fs::path(path).filename().string());
}

// Flushes the open file `fd` to the disk. A signal can interrupt the flush on a network or
// FUSE file system; the flush is then made again.
bool flush(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Flushes the directory `path` to the disk, so that the names it holds survive a power cut. A
// file system that cannot flush a directory says EINVAL; its names are as safe as it makes them.
bool flush_directory(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = flush(fd) || errno == EINVAL;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return flushed;
}

// Creates the archive directory when no entry of its name exists (a dangling link counts),
// and flushes the working directory that now names it. A failure names `target`. When the flush
// fails the new directory is removed again: a save that finds the archive flushes only its own
// names, so the save tried again must make the directory and its flush anew.
void make_archive_directory(const std::string& target) {
    struct stat entry {};
    if (::lstat(ARCHIVE_DIRECTORY, &entry) == 0) return;
    if (errno != ENOENT || ::mkdir(ARCHIVE_DIRECTORY, 0777) != 0) fail(target);
    if (!flush_directory(".")) {
        const int reason = errno;
        ::rmdir(ARCHIVE_DIRECTORY);
        errno = reason;
        fail(target);
    }
}

// Writes all of `text` to `fd`.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a new temporary file in the archive holding `text`, and returns its path. The file is
// created with the default permissions (0666 less the umask), like any file the game writes.
// A failure names `target`, the file the user will look for.
std::string write_temporary(const std::string& stamp, const std::string& text,
                            const std::string& target) {
    for (int attempt = 0;; ++attempt) {
        const std::string path = std::string(ARCHIVE_DIRECTORY) + "/." + stamp + "." +
                                 std::to_string(::getpid()) + "." + std::to_string(attempt) +
                                 ".tmp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST && attempt < 1000) continue;
        if (fd < 0) fail(target);
        // On the disk before it takes its name: a power cut never leaves a named empty file.
        const bool written = write_all(fd, text) && flush(fd);
        int reason = errno;
        // An interrupted close has still freed the descriptor on Linux, so it is not closed
        // again; and once the flush went through, the interruption has lost nothing.
        const bool closed = ::close(fd) == 0 || (written && errno == EINTR);
        if (written && !closed) reason = errno;
        if (!written || !closed) {
            ::unlink(path.c_str());
            errno = reason;
            fail(target);
        }
        return path;
    }
}

// Whether `error`, from a rename that never replaces or from a link, says that the file system
// cannot make that call at all (rather than that this call failed).
bool cannot_make(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Claims the name `to` with an empty file of its own, unless an entry of that name exists (false),
// then moves `from` onto it. The rename replaces only the claim: no one else's file. A failure
// takes the claim back. Serves where the file system can neither rename without replacing nor
// link (exFAT through FUSE, sshfs), but can create a file.
bool move_onto_claim(const std::string& from, const std::string& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        fail(to);
    }
    ::close(fd);  // nothing was written: a failed close loses nothing
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int reason = errno;
        ::unlink(to.c_str());
        errno = reason;
        fail(to);
    }
    return true;
}

// Moves `from` to `to` unless an entry named `to` exists; false when it does. The first way that
// the file system offers: a rename that never replaces, a hard link (which never replaces
// either), or a claim of the name that the file then takes.
bool move_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) return false;
    if (!cannot_make(errno)) fail(to);
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        // Linux says EPERM where the file system has no hard links.
        if (errno != EPERM && !cannot_make(errno)) fail(to);
        return move_onto_claim(from, to);
    }
    ::unlink(from.c_str());
    return true;
}

// Gives the temporary file `from` the name `to` unless that is taken (false), and flushes the
// archive so that the name survives a power cut. When the flush fails the save has failed: the
// file is removed again, so that the save tried again does not leave the game twice.
bool name_file(const std::string& from, const std::string& to) {
    if (!move_without_replacing(from, to)) return false;
    if (!flush_directory(ARCHIVE_DIRECTORY)) {
        const int reason = errno;
        ::unlink(to.c_str());
        errno = reason;
        fail(to);
    }
    return true;
}

// The archive name for the n-th save of one stamp: <stamp>.pgn, then <stamp>-2.pgn, ...
std::string archive_name(const std::string& stamp, int n) {
    std::string name = ARCHIVE_DIRECTORY;
    name.append("/").append(stamp);
    if (n > 1) name.append("-").append(std::to_string(n));
    return name.append(".pgn");
}

}  // namespace

std::string archive_folder() {
    std::error_code error;
    const fs::path working = fs::current_path(error);
    return error ? ARCHIVE_DIRECTORY : (working / ARCHIVE_DIRECTORY).string();
}

ArchiveError::ArchiveError(int error, std::string folder, const std::string& file)
    : std::system_error(error, std::generic_category(), "cannot write " + folder + "/" + file),
      folder_(std::move(folder)) {}

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string archive_stamp(const std::tm& local) {
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string(text, n);
}

// The wall clock is the seam's, or the real one when no start-up has set the seam.
std::tm archive_time() { return seams.local_time ? seams.local_time() : local_time_now(); }

std::string save_PGN(const chess::Position& board) { return save_PGN(board, archive_time()); }

std::string save_PGN(const chess::Position& board, const std::tm& local) {
    const std::string text = chess::to_pgn(board) + "\n";
    const std::string stamp = archive_stamp(local);
    make_archive_directory(archive_name(stamp, 1));
    const std::string temporary = write_temporary(stamp, text, archive_name(stamp, 1));
    for (int n = 1;; ++n) {
        try {
            if (name_file(temporary, archive_name(stamp, n))) return archive_name(stamp, n);
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
    }
}

}  // namespace brackwell
