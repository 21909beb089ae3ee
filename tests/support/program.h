// The whole program (run_program) run by a test: start-up, the frame loop and the end, with the
// exit status and everything written to standard output and error. The test drives it from a
// frame clock of its own (ScriptedClock of shell_fixture.h), whose wait ends every pass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "main/loop.h"
#include "main/platform/seams.h"
#include "support/output.h"
#include "support/shell_fixture.h"

namespace brackwell::test {

// How a run of the program ended.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the whole program with `clock` as its frame clock, the other seams as they are, and
// `prepare` between start-up and the loop; the clock in place before is put back after.
// `speech` as the command line gives it (run_program).
inline ProgramRun run_whole_program(FrameClock& clock, const std::function<void()>& prepare = {},
                                    std::optional<bool> speech = false) {
    FrameClock* const before = seams.clock;
    seams.clock = &clock;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // see ShellTest
    ProgramRun run;
    {
        CapturedOutput out;
        ::testing::internal::CaptureStderr();
        run.status = run_program(prepare, speech);
        run.err = ::testing::internal::GetCapturedStderr();
        run.out = out.str();
    }
    seams.clock = before;
    return run;
}

// A fresh working directory in which the program finds its assets, as when it is started in
// the build tree (the tests' working directory): assets/ links to the build tree's.
class ProgramDirectory {
  public:
    ProgramDirectory() { std::filesystem::create_directory_symlink(build_ / "assets", "assets"); }
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    const std::filesystem::path build_ = std::filesystem::current_path();  // read before dir_
    TemporaryWorkingDirectory dir_;
};

}  // namespace brackwell::test
