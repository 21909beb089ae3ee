/*
 * Collects a stream's text by swapping its buffer for one in memory, and reads files whole.
 */
#include "support/output.h"

#include <fstream>
#include <iterator>

namespace brackwell::test {

CapturedOutput::CapturedOutput(std::ostream& stream)
    : stream_(stream), old_(stream.rdbuf(text_.rdbuf())) {}

CapturedOutput::~CapturedOutput() { stream_.rdbuf(old_); }

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace brackwell::test
