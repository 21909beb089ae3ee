#include "components/button.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <typeinfo>
#include <utility>

namespace brackwell {

const std::map<std::string, gfx::Rgb> colours{
    {"black", {0, 0, 0}},
    {"grey", {100, 100, 100}},
    {"white", {255, 255, 255}},
};

namespace {

constexpr int CORNER_RADIUS = 10;
constexpr int MAX_TRACE_FRAMES = 64;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A symbol name as a reader would write it, or the name unchanged if it is not mangled.
std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, FreeDeleter> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status));
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

// One frame as backtrace_symbols writes it ("file(symbol+0x1f) [0x...]"), its symbol readable.
std::string readable_frame(const std::string& frame) {
    const auto open = frame.find('(');
    const auto plus = frame.find('+', open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) {
        return frame;
    }
    const std::string symbol = frame.substr(open + 1, plus - open - 1);
    return demangle(symbol.c_str()) + "  [" + frame + "]";
}

// The call stack of the caller, innermost first, one frame a line.
void write_call_stack(std::ostream& out) {
    void* frames[MAX_TRACE_FRAMES];
    const int count = backtrace(frames, MAX_TRACE_FRAMES);
    std::unique_ptr<char*, FreeDeleter> symbols(backtrace_symbols(frames, count));
    if (!symbols) {
        out << "  (the call stack is not available)\n";
        return;
    }
    for (int i = 0; i < count; ++i) {
        out << "  #" << i << ' ' << readable_frame(symbols.get()[i]) << '\n';
    }
}

// The console report of a failed action: the line on standard output, then the trace.
void report_failure(const std::string& text, const std::string& kind, const std::string& message) {
    std::cout << "error when button " << text << " was clicked: " << message << std::endl;
    std::cerr << "trace of the failure in the action of button \"" << text << "\":\n"
              << kind << ": " << message << "\n"
              << "raised inside the action, which was called from (innermost first; for a frame"
                 " without a name, addr2line -C -f -e <file> <+offset> tells the function):\n";
    write_call_stack(std::cerr);
    std::cerr.flush();
}

}  // namespace

Button::Button(std::string text, SDL_Surface& window, TTF_Font& buttonfont, int x, int y, int width,
               int height, gfx::Rgb textcolour, gfx::Rgb buttoncolour, Action function,
               std::any args)
    : text(std::move(text)),
      x(x),
      y(y),
      width(width),
      height(height),
      window(&window),
      buttonfont(&buttonfont),
      textcolour(textcolour),
      defaulttextcolour(textcolour),
      buttoncolour(buttoncolour),
      defaultbuttoncolour(buttoncolour),
      function(std::move(function)),
      args(std::move(args)),
      buttonrect{x, y, width, height} {}

// Fills the rounded rectangle and centres a freshly rendered label on it; the label may overhang.
void Button::render() {
    gfx::fill_rounded_rect(*window, buttonrect, CORNER_RADIUS,
                           gfx::Rgba{buttoncolour.r, buttoncolour.g, buttoncolour.b, 255});
    const gfx::Surface label = gfx::render_text(*buttonfont, text, textcolour);
    gfx::blend(*label, *window, x + width / 2 - label->w / 2, y + height / 2 - label->h / 2);
}

// Lights the button under the pointer and fires it on every tick the left button is held there.
void Button::tick(Point mousepos, bool clicking) {
    const bool inside = buttonrect.x <= mousepos.x && mousepos.x < buttonrect.x + buttonrect.w &&
                        buttonrect.y <= mousepos.y && mousepos.y < buttonrect.y + buttonrect.h;
    if (!inside) {
        buttoncolour = defaultbuttoncolour;
        textcolour = defaulttextcolour;
        return;
    }
    buttoncolour = colours.at("white");
    textcolour = colours.at("black");
    if (clicking && function) {
        click();
    }
}

// Runs the action; a failure is reported and stops here.
void Button::click() {
    try {
        function(args);
    } catch (const std::exception& e) {
        report_failure(text, demangle(typeid(e).name()), e.what());
    } catch (...) {
        const std::type_info* kind = abi::__cxa_current_exception_type();
        report_failure(text, kind ? demangle(kind->name()) : "unknown exception",
                       "an exception that carries no message");
    }
}

}  // namespace brackwell
