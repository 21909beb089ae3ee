// The shared helpers: uniform draws and the resource root.
#include "components/shared.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace brackwell {
namespace {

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

// A scratch tree: a build directory, an installed prefix and a working directory.
class ResourceRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("brackwell-root-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "cwd");
        fs::create_directories(root_ / "prefix" / "bin");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(ResourceRootTest, PrefersAssetsBesideTheExecutable) {
    fs::create_directories(root_ / "prefix" / "bin" / "assets");
    fs::create_directories(root_ / "prefix" / "share" / "brackwell" / "assets");
    EXPECT_EQ(find_resource_root(root_ / "prefix" / "bin", root_ / "cwd"),
              root_ / "prefix" / "bin");
}

TEST_F(ResourceRootTest, FindsAnInstalledGame) {
    fs::create_directories(root_ / "prefix" / "share" / "brackwell" / "assets");
    EXPECT_EQ(find_resource_root(root_ / "prefix" / "bin", root_ / "cwd"),
              root_ / "prefix" / "share" / "brackwell");
}

TEST_F(ResourceRootTest, FindsAGameInstalledInTheGamesLayout) {
    // <prefix>/games with <prefix>/share/games/brackwell, as the Debian package has it; it
    // comes before a plain share/brackwell beside it.
    fs::create_directories(root_ / "prefix" / "share" / "games" / "brackwell" / "assets");
    fs::create_directories(root_ / "prefix" / "share" / "brackwell" / "assets");
    EXPECT_EQ(find_resource_root(root_ / "prefix" / "games", root_ / "cwd"),
              root_ / "prefix" / "share" / "games" / "brackwell");
}

TEST_F(ResourceRootTest, FallsBackToTheWorkingDirectory) {
    // A share/brackwell without assets/ does not count.
    fs::create_directories(root_ / "prefix" / "share" / "brackwell");
    EXPECT_EQ(find_resource_root(root_ / "prefix" / "bin", root_ / "cwd"), root_ / "cwd");
    EXPECT_EQ(find_resource_root(fs::path(), root_ / "cwd"), root_ / "cwd");
}

TEST_F(ResourceRootTest, ResourcePathJoinsTheRootAndIsAbsolute) {
    fs::path before = fs::current_path();
    fs::current_path(root_ / "cwd");
    fs::path root = resource_root();
    std::string path = resource_path("assets/title.png");
    fs::current_path(before);
    EXPECT_TRUE(root.is_absolute());
    EXPECT_EQ(path, (root / "assets" / "title.png").string());
    // The test runs from the build tree: either assets/ sits beside it or the working
    // directory of the call is the root.
    if (!fs::is_directory(root / "assets")) {
        EXPECT_EQ(root, root_ / "cwd");
    }
}

}  // namespace
}  // namespace brackwell
