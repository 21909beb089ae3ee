// What a failure report needs to name what failed and where: readable type and function
// names, and the call stack.
#pragma once

#include <ostream>
#include <string>

namespace brackwell {

// A symbol or type name as a reader would write it ("std::runtime_error"), or the name
// unchanged when it is not mangled.
std::string demangle(const char* name);

// The readable name of the type of the exception being handled; callable only inside a
// catch block. "unknown exception" when the runtime cannot tell.
std::string current_exception_type();

// The call stack of the caller, innermost first, one frame a line ("  #3 name  [frame]").
// Function names show only for symbols the program exports (it links with -rdynamic).
void write_call_stack(std::ostream& out);

}  // namespace brackwell
