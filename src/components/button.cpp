/*
 * Draws buttons, lights them under the pointer and runs their actions. tick only sets the current
 * colours, which show at the next render. When a press lands on a button that has an action, tick
 * goes through click, which catches what the action throws and hands its type and message to
 * report_failure.
 */
#include "components/button.h"

#include <exception>
#include <iostream>
#include <typeinfo>
#include <utility>

#include "components/diagnostics.h"
#include "i18n/tr.h"

namespace brackwell {

const std::map<std::string, gfx::Rgb> colours{
    {"black", BUTTON_BLACK},
    {"grey", BUTTON_GREY},
    {"white", BUTTON_WHITE},
};

namespace {

constexpr int CORNER_RADIUS = 10;

// The console report of a failed action: the line on standard output, then the trace.
void report_failure(const std::string& text, const std::string& kind, const std::string& message) {
    // std::endl flushes standard output before the trace goes to standard error, so the two keep
    // their order on a shared console.
    std::cout << "error when button " << text << " was clicked: " << message << std::endl;
    std::cerr << "trace of the failure in the action of button \"" << text << "\":\n"
              << kind << ": " << message << "\n"
              << "raised inside the action, which was called from (innermost first; for a frame"
                 " without a name, addr2line -C -f -e <file> <+offset> tells the function):\n";
    // The handler in click() is already running, so the frames lead from here outwards and do not
    // include the place of the throw.
    write_call_stack(std::cerr);
    std::cerr.flush();
}

}  // namespace

// The canvas and the font are kept as pointers, so both must outlive the button. The bounds are
// held twice: tick tests buttonrect, while the label is centred by x, y, width and height, so
// moving a button means changing both.
Button::Button(std::string text, SDL_Surface& canvas, TTF_Font& buttonfont, int x, int y, int width,
               int height, gfx::Rgb textcolour, gfx::Rgb buttoncolour, Action function,
               std::any args)
    : text(std::move(text)),
      x(x),
      y(y),
      width(width),
      height(height),
      canvas(&canvas),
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
    gfx::fill_rounded_rect(*canvas, buttonrect, CORNER_RADIUS,
                           gfx::Rgba{buttoncolour.r, buttoncolour.g, buttoncolour.b, 255});
    const gfx::Surface label = gfx::render_text(*buttonfont, i18n::tr(text.c_str()), textcolour);
    // A label 120 wide on a button at x 0 and 100 wide starts at 0 + 50 - 60 = -10.
    gfx::blend(*label, *canvas, x + width / 2 - label->w / 2, y + height / 2 - label->h / 2);
}

bool Button::tick(Point mousepos, bool clicking) {
    // The right and lower edges are excluded: a button at x 0 and 100 wide takes 0 to 99, so a
    // neighbour starting at 100 never shares a point with it.
    const bool inside = buttonrect.x <= mousepos.x && mousepos.x < buttonrect.x + buttonrect.w &&
                        buttonrect.y <= mousepos.y && mousepos.y < buttonrect.y + buttonrect.h;
    if (!inside) {
        buttoncolour = defaultbuttoncolour;
        textcolour = defaulttextcolour;
        return false;
    }
    buttoncolour = BUTTON_WHITE;
    textcolour = BUTTON_BLACK;
    // A button without an action still lights up. click() makes no such test, and calling an empty
    // std::function throws std::bad_function_call.
    if (!clicking || !function) return false;
    click();
    return true;
}

// Runs the action; a failure is reported and stops here.
void Button::click() {
    try {
        function(args);
    } catch (const std::exception& e) {
        // typeid on the reference gives the type actually thrown, not std::exception.
        report_failure(text, demangle(typeid(e).name()), e.what());
    } catch (...) {
        report_failure(text, current_exception_type(), "an exception that carries no message");
    }
}

}  // namespace brackwell
