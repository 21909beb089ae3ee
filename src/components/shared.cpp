#include "components/shared.h"

#include <system_error>

namespace brackwell {

chess::Position BOARD;

// A uniform whole number from lo to hi inclusive, drawn from `random`.
int uniform_int(Random& random, int lo, int hi) {
    std::uniform_int_distribution<int> distribution(lo, hi);
    return distribution(random);
}

namespace {

// Whether `dir` holds an assets/ folder; a failed look-up counts as no.
bool holds_assets(const std::filesystem::path& dir) {
    std::error_code error;
    return std::filesystem::is_directory(dir / "assets", error);
}

// The directory of the running executable, or an empty path when /proc cannot tell it.
std::filesystem::path executable_dir() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return exe.parent_path();
}

}  // namespace

// The resource root for an executable in `exe_dir` started from `cwd` (both absolute).
std::filesystem::path find_resource_root(const std::filesystem::path& exe_dir,
                                         const std::filesystem::path& cwd) {
    if (exe_dir.empty()) return cwd;
    if (holds_assets(exe_dir)) return exe_dir;
    // Installed: the games layout (<prefix>/games, <prefix>/share/games/brackwell) that the
    // package uses, then the plain one (<prefix>/bin, <prefix>/share/brackwell). Both are found
    // from the executable's own place, so an installed tree works wherever it is unpacked.
    for (const char* data_dir : {"share/games/brackwell", "share/brackwell"}) {
        std::filesystem::path installed = (exe_dir / ".." / data_dir).lexically_normal();
        if (holds_assets(installed)) return installed;
    }
    return cwd;
}

// The directory that holds assets/, looked up afresh on every call.
std::filesystem::path resource_root() {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    return find_resource_root(executable_dir(), cwd);
}

// The folder of the catalogues for an executable in `exe_dir` started from `cwd`.
std::filesystem::path find_catalogue_root(const std::filesystem::path& exe_dir,
                                          const std::filesystem::path& cwd) {
    const std::filesystem::path beside_assets = find_resource_root(exe_dir, cwd) / "locale";
    std::error_code error;
    if (exe_dir.empty() || std::filesystem::is_directory(beside_assets, error)) {
        return beside_assets;
    }
    return (exe_dir / ".." / "share" / "locale").lexically_normal();
}

// The folder of the catalogues, looked up afresh on every call.
std::filesystem::path catalogue_root() {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    return find_catalogue_root(executable_dir(), cwd);
}

// The path to open for a relative asset path.
std::string resource_path(std::string_view relative) {
    return (resource_root() / std::filesystem::path(relative)).string();
}

}  // namespace brackwell
