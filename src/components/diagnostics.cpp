/*
 * Turns mangled names and raw stack frames into readable text. write_call_stack passes each frame
 * through readable_frame, which cuts out the symbol and gives it to demangle, as
 * current_exception_type does with a type's name. Buffers that the runtime allocates with malloc
 * are owned through FreeDeleter.
 */
#include "components/diagnostics.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace brackwell {

namespace {

constexpr int MAX_TRACE_FRAMES = 64;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// One frame as backtrace_symbols writes it ("file(symbol+0x1f) [0x...]"), its symbol readable.
std::string readable_frame(const std::string& frame) {
    const auto open = frame.find('(');
    const auto plus = frame.find('+', open);
    // A frame without a symbol, such as "prog(+0x1f) [0x...]", has the plus right after the
    // bracket and is returned whole.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) {
        return frame;
    }
    const std::string symbol = frame.substr(open + 1, plus - open - 1);
    return demangle(symbol.c_str()) + "  [" + frame + "]";
}

}  // namespace

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, FreeDeleter> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status));
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

std::string current_exception_type() {
    const std::type_info* kind = abi::__cxa_current_exception_type();
    return kind ? demangle(kind->name()) : "unknown exception";
}

void write_call_stack(std::ostream& out) {
    void* frames[MAX_TRACE_FRAMES];
    const int count = backtrace(frames, MAX_TRACE_FRAMES);
    // The array and its strings are one allocation, so freeing the array is enough; the strings
    // must not be freed singly.
    std::unique_ptr<char*, FreeDeleter> symbols(backtrace_symbols(frames, count));
    if (!symbols) {
        out << "  (the call stack is not available)\n";
        return;
    }
    for (int i = 0; i < count; ++i) {
        out << "  #" << i << ' ' << readable_frame(symbols.get()[i]) << '\n';
    }
}

}  // namespace brackwell
