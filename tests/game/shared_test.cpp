// The shared helpers: uniform draws and the resource root.
#include "components/shared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/chess.h"

namespace brackwell {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

TEST(UniformInt, StaysInRangeReachesBothEndsAndRepeatsForASeed) {
    Random a(7), b(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int x = uniform_int(a, 60, 300);
        ASSERT_GE(x, 60);
        ASSERT_LE(x, 300);
        ASSERT_EQ(x, uniform_int(b, 60, 300));
        seen.insert(x);
    }
    EXPECT_TRUE(seen.contains(60));
    EXPECT_TRUE(seen.contains(300));
    EXPECT_EQ(uniform_int(a, 4, 4), 4);
}

// Where the game looks for its assets: the directories made (each with assets/ in it, under a
// scratch tree), the executable's directory ("" when it is unknown), the root found, and the
// folder of the catalogues found (the executable's directory always holds a locale/, which
// counts only where it is the resource root: the build tree).
struct RootCase {
    const char* name;
    std::vector<const char*> made;
    const char* exe_dir;
    const char* root;
    const char* catalogues;
};

class ResourceRootTest : public ::testing::TestWithParam<RootCase> {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        root_ = fs::temp_directory_path() / ("brackwell-root-" + name);
        fs::remove_all(root_);
        fs::create_directories(root_ / "cwd");
        fs::create_directories(root_ / "prefix" / "bin");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_P(ResourceRootTest, FindsTheFirstPlaceThatHoldsAssets) {
    const RootCase& c = GetParam();
    for (const char* dir : c.made) fs::create_directories(root_ / dir / "assets");
    // A share/brackwell without assets/ does not count.
    fs::create_directories(root_ / "prefix" / "share" / "brackwell");
    const fs::path exe_dir = *c.exe_dir ? root_ / c.exe_dir : fs::path();
    if (!exe_dir.empty()) fs::create_directories(exe_dir / "locale");
    EXPECT_EQ(find_resource_root(exe_dir, root_ / "cwd"), root_ / c.root);
    EXPECT_EQ(find_catalogue_root(exe_dir, root_ / "cwd"), root_ / c.catalogues);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ResourceRootTest,
    ::testing::Values(RootCase{"BesideTheExecutableFirst",
                               {"prefix/bin", "prefix/share/brackwell"},
                               "prefix/bin",
                               "prefix/bin",
                               "prefix/bin/locale"},
                      RootCase{"Installed",
                               {"prefix/share/brackwell"},
                               "prefix/bin",
                               "prefix/share/brackwell",
                               "prefix/share/locale"},
                      // <prefix>/games with <prefix>/share/games/brackwell, as the Debian package
                      // has it; it comes before a plain share/brackwell beside it.
                      RootCase{"InstalledInTheGamesLayout",
                               {"prefix/share/games/brackwell", "prefix/share/brackwell"},
                               "prefix/games",
                               "prefix/share/games/brackwell",
                               "prefix/share/locale"},
                      RootCase{"NoAssetsFallBackToTheWorkingDirectory",
                               {},
                               "prefix/bin",
                               "cwd",
                               "prefix/share/locale"},
                      RootCase{"NoKnownExecutableFallsBackToTheWorkingDirectory",
                               {"prefix/share/brackwell"},
                               "",
                               "cwd",
                               "cwd/locale"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResourcePath, JoinsTheRootAndIsAbsolute) {
    const fs::path root = resource_root();
    EXPECT_TRUE(root.is_absolute());
    EXPECT_EQ(resource_path("assets/title.png"), (root / "assets" / "title.png").string());
}

}  // namespace
}  // namespace brackwell
