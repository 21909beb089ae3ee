// The game archive on its own: the stamp, the file one save writes, the names of several saves
// in one second, and what a save leaves when the file system fails it.
#include "main/archive/archive.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/shell_fixture.h"

namespace brackwell::test {
namespace {

// The answers that the file-system calls below give instead of doing their work: an errno value,
// or 0 to do the work.
struct InjectedFailures {
    int close = 0;      // once, on a file: it is closed all the same, as Linux does on EIO
    int renameat2 = 0;  // on every call
    int link = 0;       // on every call
    int rename = 0;     // on every call
    // On `fsync_on`, named as in `calls`: on every call, or on the first `fsync_times` calls
    // when that is not 0.
    int fsync = 0;
    const char* fsync_on = "";
    int fsync_times = 0;
};

InjectedFailures injected;
int links = 0;                   // link calls made
std::vector<std::string> calls;  // the calls below, in order, as "fsync games" and so on

// What `fd` is open on, for `calls`: "file" for a plain file, else the directory's path
// relative to the working directory ("." or "games").
std::string opened(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return "file";
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
    return path.lexically_relative(std::filesystem::current_path()).string();
}

}  // namespace
}  // namespace brackwell::test

// main_test is linked with --wrap for close, renameat2, link, rename and fsync
// (tests/main/CMakeLists.txt), so the calls of the archive come here; the real calls are
// __real_close and so on.
extern "C" {
int __real_close(int fd);
int __real_renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                     unsigned int flags);
int __real_link(const char* oldpath, const char* newpath);
int __real_rename(const char* oldpath, const char* newpath);
int __real_fsync(int fd);

int __wrap_close(int fd) {
    using brackwell::test::injected;
    const bool file = injected.close != 0 && brackwell::test::opened(fd) == "file";
    const int result = __real_close(fd);
    if (const int error = file ? std::exchange(injected.close, 0) : 0) {
        errno = error;
        return -1;
    }
    return result;
}

int __wrap_renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                     unsigned int flags) {
    brackwell::test::calls.push_back(std::string("renameat2 ") + newpath);
    if (const int error = brackwell::test::injected.renameat2) {
        errno = error;
        return -1;
    }
    return __real_renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
}

int __wrap_link(const char* oldpath, const char* newpath) {
    ++brackwell::test::links;
    brackwell::test::calls.push_back(std::string("link ") + newpath);
    if (const int error = brackwell::test::injected.link) {
        errno = error;
        return -1;
    }
    return __real_link(oldpath, newpath);
}

// A rename onto the empty file that claims the name is "rename <name> onto its claim".
int __wrap_rename(const char* oldpath, const char* newpath) {
    struct stat target {};
    const bool claim =
        ::lstat(newpath, &target) == 0 && S_ISREG(target.st_mode) && target.st_size == 0;
    brackwell::test::calls.push_back(std::string("rename ") + newpath +
                                     (claim ? " onto its claim" : ""));
    if (const int error = brackwell::test::injected.rename) {
        errno = error;
        return -1;
    }
    return __real_rename(oldpath, newpath);
}

int __wrap_fsync(int fd) {
    using brackwell::test::injected;
    const std::string on = brackwell::test::opened(fd);
    brackwell::test::calls.push_back("fsync " + on);
    if (injected.fsync != 0 && on == injected.fsync_on) {
        errno = injected.fsync;
        if (injected.fsync_times > 0 && --injected.fsync_times == 0) injected.fsync = 0;
        return -1;
    }
    return __real_fsync(fd);
}
}

namespace brackwell::test {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

const std::vector<std::string> FOOLS_MATE{"f3", "e5", "g4", "Qh4#"};
const std::vector<std::string> SCHOLARS_MATE{"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"};

TEST(ArchiveStampTest, IsTheLocalDateAndTimeOnThe24HourClock) {
    EXPECT_EQ(archive_stamp(local_time(2024, 5, 17, 21, 5, 3)), "2024-05-17_21-05-03");
    EXPECT_EQ(archive_stamp(local_time(2025, 2, 3, 8, 7, 9)), "2025-02-03_08-07-09");
    EXPECT_EQ(archive_stamp(local_time(2025, 12, 31, 0, 0, 0)), "2025-12-31_00-00-00");
}

class ArchiveTest : public StateTest {
  protected:
    void TearDown() override {
        injected = {};
        links = 0;
        calls.clear();
        StateTest::TearDown();
    }

    TemporaryWorkingDirectory dir;
};

TEST_F(ArchiveTest, TheFileIsThePgnTextAndOneLineEnd) {
    play_san(FOOLS_MATE);
    const std::string before = BOARD.fen();
    save_PGN(BOARD);
    const std::string text = read_file("games/2024-05-17_21-05-03.pgn");
    EXPECT_EQ(text, chess::to_pgn(BOARD) + "\n");
    ASSERT_GE(text.size(), 2u);
    EXPECT_NE(text[text.size() - 2], '\n');
    EXPECT_EQ(BOARD.fen(), before);
    EXPECT_EQ(fs::status("games/2024-05-17_21-05-03.pgn").permissions() & fs::perms::owner_read,
              fs::perms::owner_read);
}

TEST_F(ArchiveTest, ASecondGameInTheSameSecondGetsTheNextFreeName) {
    play_san(FOOLS_MATE);
    save_PGN(BOARD);
    const std::string first = read_file("games/2024-05-17_21-05-03.pgn");
    BOARD.reset();
    play_san(SCHOLARS_MATE);
    save_PGN(BOARD);
    save_PGN(BOARD);
    EXPECT_EQ(entries("games"),
              (std::vector<std::string>{"2024-05-17_21-05-03-2.pgn", "2024-05-17_21-05-03-3.pgn",
                                        "2024-05-17_21-05-03.pgn"}))
        << "nothing else, no temporary file either";
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), first);
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03-2.pgn"), chess::to_pgn(BOARD) + "\n");
}

// A power cut at any moment leaves the game whole under its name or no file of it: the file is on
// the disk before it takes its name, and the name is on the disk before the save returns; so is
// the archive's own name in the working directory when the save made it.
TEST_F(ArchiveTest, FlushesTheFileBeforeItTakesItsNameAndTheFolderAfter) {
    play_san(FOOLS_MATE);
    save_PGN(BOARD);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"fsync .", "fsync file",
                                        "renameat2 games/2024-05-17_21-05-03.pgn", "fsync games"}));
    calls.clear();
    save_PGN(BOARD);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "fsync file", "renameat2 games/2024-05-17_21-05-03.pgn",
                         "renameat2 games/2024-05-17_21-05-03-2.pgn", "fsync games"}))
        << "the archive is there: only its own names are flushed";
}

// A file system that cannot flush a directory (EINVAL) keeps its names as well as it can; the
// save is no failure there.
TEST_F(ArchiveTest, AFolderThatCannotBeFlushedStillTakesTheGame) {
    injected = {.fsync = EINVAL, .fsync_on = "games"};
    play_san(FOOLS_MATE);
    save_PGN(BOARD);
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), chess::to_pgn(BOARD) + "\n");
}

// A file system that cannot rename without replacing (renameat2 answers EINVAL, or ENOSYS on a
// kernel without it): the save makes a hard link instead, which never replaces either, and a
// name already taken (link answers EEXIST) moves it on to the next name.
struct NoReplaceCase {
    const char* name;
    int renameat2_answer;
};

class LinkFallbackTest : public ArchiveTest, public ::testing::WithParamInterface<NoReplaceCase> {};

TEST_P(LinkFallbackTest, SavesUnderTheNextFreeNameAndLeavesNoTemporaryFile) {
    injected.renameat2 = GetParam().renameat2_answer;
    play_san(FOOLS_MATE);
    save_PGN(BOARD);
    const std::string first = chess::to_pgn(BOARD) + "\n";
    BOARD.reset();
    play_san(SCHOLARS_MATE);
    save_PGN(BOARD);
    EXPECT_EQ(links, 3) << "one for the first game; for the second, one refused, one made";
    EXPECT_EQ(std::vector<std::string>(calls.end() - 6, calls.end()),
              (std::vector<std::string>{"fsync file", "renameat2 games/2024-05-17_21-05-03.pgn",
                                        "link games/2024-05-17_21-05-03.pgn",
                                        "renameat2 games/2024-05-17_21-05-03-2.pgn",
                                        "link games/2024-05-17_21-05-03-2.pgn", "fsync games"}))
        << "the file flushed before its link, the folder after";
    EXPECT_EQ(entries("games"),
              (std::vector<std::string>{"2024-05-17_21-05-03-2.pgn", "2024-05-17_21-05-03.pgn"}))
        << "nothing else, no temporary file either";
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), first);
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03-2.pgn"), chess::to_pgn(BOARD) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, LinkFallbackTest,
                         ::testing::Values(NoReplaceCase{"Einval", EINVAL},
                                           NoReplaceCase{"Enosys", ENOSYS}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file system that can neither rename without replacing nor link, but can create a file (exFAT
// through FUSE, sshfs): the save claims the name with an empty file of its own and moves the game
// onto it; a name already taken (the claim answers EEXIST) moves it on to the next name, and the
// file already there keeps its text.
TEST_F(ArchiveTest, WithoutRenameOrLinkTheGameTakesAClaimedName) {
    injected = {.renameat2 = EINVAL, .link = EPERM};
    play_san(FOOLS_MATE);
    save_PGN(BOARD);
    const std::string first = chess::to_pgn(BOARD) + "\n";
    BOARD.reset();
    play_san(SCHOLARS_MATE);
    calls.clear();
    EXPECT_EQ(save_PGN(BOARD), "games/2024-05-17_21-05-03-2.pgn");
    EXPECT_EQ(calls,
              (std::vector<std::string>{
                  "fsync file", "renameat2 games/2024-05-17_21-05-03.pgn",
                  "link games/2024-05-17_21-05-03.pgn", "renameat2 games/2024-05-17_21-05-03-2.pgn",
                  "link games/2024-05-17_21-05-03-2.pgn",
                  "rename games/2024-05-17_21-05-03-2.pgn onto its claim", "fsync games"}))
        << "the file flushed before it takes the claimed name, the folder after; the name taken "
           "is not renamed onto";
    EXPECT_EQ(entries("games"),
              (std::vector<std::string>{"2024-05-17_21-05-03-2.pgn", "2024-05-17_21-05-03.pgn"}))
        << "nothing else, no temporary file or claim either";
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), first);
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03-2.pgn"), chess::to_pgn(BOARD) + "\n");
}

// A limit on the size of the files this process writes, while it lives. A write beyond it fails
// with EFBIG instead of ending the process with SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &old_action_);
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        const rlimit limit{bytes, old_limit_.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0) << std::strerror(errno);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_limit_);
        ::sigaction(SIGXFSZ, &old_action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct sigaction old_action_ {};
    rlimit old_limit_{};
};

// A way in which the file system fails a save: a limit on
// the file size that the PGN text overruns (0: none), the answers of the calls, and the reason.
struct SaveFailure {
    const char* name;
    rlim_t file_size_limit;
    InjectedFailures answers;
    std::errc reason;
};

class SaveFailureTest : public ArchiveTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailureTest, NamesTheGamesFileAndLeavesNoFileBehind) {
    const SaveFailure& c = GetParam();
    play_san(FOOLS_MATE);
    ASSERT_GT(chess::to_pgn(BOARD).size(), 2 * c.file_size_limit) << "the text overruns it";
    injected = c.answers;
    std::optional<ArchiveError> failure;
    {
        std::optional<FileSizeLimit> limit;
        if (c.file_size_limit > 0) limit.emplace(c.file_size_limit);
        try {
            save_PGN(BOARD);
        } catch (const ArchiveError& e) {
            failure = e;
        }
    }
    injected = {};
    ASSERT_TRUE(failure) << "the save went through";
    EXPECT_EQ(failure->code(), std::make_error_code(c.reason)) << failure->what();
    const std::string folder = fs::current_path() / "games";
    EXPECT_EQ(std::string(failure->what())
                  .rfind("cannot write " + folder + "/2024-05-17_21-05-03.pgn:", 0),
              0u)
        << failure->what();
    EXPECT_EQ(failure->folder(), folder);
    // An archive made by the failed save is taken back with it when its name is not on the disk.
    EXPECT_TRUE(!fs::exists("games") || entries("games").empty())
        << "no partial file, no temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, SaveFailureTest,
    ::testing::Values(
        // The first write is cut short at the limit; the next one fails.
        SaveFailure{"WriteFails", 16, {}, std::errc::file_too_large},
        SaveFailure{"FileFlushFails", 0, {.fsync = EIO, .fsync_on = "file"}, std::errc::io_error},
        SaveFailure{"CloseFails", 0, {.close = EIO}, std::errc::io_error},
        SaveFailure{"RenameFails", 0, {.renameat2 = EIO}, std::errc::io_error},
        SaveFailure{"LinkFails", 0, {.renameat2 = EINVAL, .link = EIO}, std::errc::io_error},
        // Neither a rename that never replaces nor a link: the claim is taken back.
        SaveFailure{"RenameOntoTheClaimFails",
                    0,
                    {.renameat2 = EINVAL, .link = EPERM, .rename = EACCES},
                    std::errc::permission_denied},
        // The game had its name; it is taken back, as a retry saves anew.
        SaveFailure{
            "FolderFlushFails", 0, {.fsync = EIO, .fsync_on = "games"}, std::errc::io_error},
        // The archive was made, but its name is not yet safe on the disk.
        SaveFailure{
            "WorkingDirectoryFlushFails", 0, {.fsync = EIO, .fsync_on = "."}, std::errc::io_error}),
    [](const auto& info) { return std::string(info.param.name); });

// A save that goes through in the end: after an interrupted call, or tried again after a
// failure. It reports "saved" only once every flush a power cut needs has been made: the file
// before its name, the archive after, and the working directory when the save made the archive.
struct SaveThatGoesThrough {
    const char* name;
    InjectedFailures answers;
    bool first_try_fails;  // the answers fail one save, which is then tried again without them
    std::vector<std::string> calls;  // of the save that went through
};

class SaveThatGoesThroughTest : public ArchiveTest,
                                public ::testing::WithParamInterface<SaveThatGoesThrough> {};

TEST_P(SaveThatGoesThroughTest, ReportsSavedOnlyWhenEveryFlushIsMade) {
    const SaveThatGoesThrough& c = GetParam();
    play_san(FOOLS_MATE);
    injected = c.answers;
    if (c.first_try_fails) {
        EXPECT_THROW(save_PGN(BOARD), ArchiveError);
        injected = {};
        calls.clear();
    }
    EXPECT_EQ(save_PGN(BOARD), "games/2024-05-17_21-05-03.pgn");
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(entries("games"), std::vector<std::string>{"2024-05-17_21-05-03.pgn"})
        << "nothing else, no temporary file either";
    EXPECT_EQ(read_file("games/2024-05-17_21-05-03.pgn"), chess::to_pgn(BOARD) + "\n");
}

// The rename that names the file.
const std::string NAMED = "renameat2 games/2024-05-17_21-05-03.pgn";

INSTANTIATE_TEST_SUITE_P(
    Answers, SaveThatGoesThroughTest,
    ::testing::Values(
        SaveThatGoesThrough{"RetryAfterWorkingDirectoryFlushFails",
                            {.fsync = EIO, .fsync_on = "."},
                            true,
                            {"fsync .", "fsync file", NAMED, "fsync games"}},
        // A signal on a network or FUSE file system: the flush is made again.
        SaveThatGoesThrough{
            "FileFlushInterrupted",
            {.fsync = EINTR, .fsync_on = "file", .fsync_times = 2},
            false,
            {"fsync .", "fsync file", "fsync file", "fsync file", NAMED, "fsync games"}},
        SaveThatGoesThrough{"FolderFlushInterrupted",
                            {.fsync = EINTR, .fsync_on = "games", .fsync_times = 1},
                            false,
                            {"fsync .", "fsync file", NAMED, "fsync games", "fsync games"}},
        SaveThatGoesThrough{"WorkingDirectoryFlushInterrupted",
                            {.fsync = EINTR, .fsync_on = ".", .fsync_times = 1},
                            false,
                            {"fsync .", "fsync .", "fsync file", NAMED, "fsync games"}},
        // exFAT through FUSE: neither a rename that never replaces nor a link, a claimed name.
        SaveThatGoesThrough{"NoRenameNorLink",
                            {.renameat2 = EINVAL, .link = EPERM},
                            false,
                            {"fsync .", "fsync file", NAMED, "link games/2024-05-17_21-05-03.pgn",
                             "rename games/2024-05-17_21-05-03.pgn onto its claim", "fsync games"}},
        SaveThatGoesThrough{"NoRenameAndNoLinksAtAll",
                            {.renameat2 = ENOSYS, .link = EOPNOTSUPP},
                            false,
                            {"fsync .", "fsync file", NAMED, "link games/2024-05-17_21-05-03.pgn",
                             "rename games/2024-05-17_21-05-03.pgn onto its claim", "fsync games"}},
        // The file was on the disk before the close: the save stands.
        SaveThatGoesThrough{"CloseInterruptedAfterTheFlush",
                            {.close = EINTR},
                            false,
                            {"fsync .", "fsync file", NAMED, "fsync games"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brackwell::test
