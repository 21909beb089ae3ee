// What a test reads back: the text a stream was given, and the text of a file.
#pragma once

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

namespace brackwell::test {

// Everything written to `stream` (std::cout unless named) while it lives.
class CapturedOutput {
  public:
    explicit CapturedOutput(std::ostream& stream = std::cout);
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::string str() const { return text_.str(); }

  private:
    std::ostringstream text_;
    std::ostream& stream_;
    std::streambuf* old_;
};

// The whole text of a file, byte for byte; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace brackwell::test
