// The push button: a labelled rounded rectangle drawn onto a surface, lit when the point it is
// ticked with lies on it, and running its action when that point is a press's. Which point a
// tick gets, and so which press fires which button, is the caller's rule (the game's is in
// main/input/press.h).
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>

#include "components/mouse.h"
#include "gfx/gfx.h"

namespace brackwell {

// The button colours, named once; a lit button is white with black text.
inline constexpr gfx::Rgb BUTTON_BLACK{0, 0, 0};
inline constexpr gfx::Rgb BUTTON_GREY{100, 100, 100};
inline constexpr gfx::Rgb BUTTON_WHITE{255, 255, 255};
extern const std::map<std::string, gfx::Rgb> colours;  // the same by name: "black", "grey", "white"

class Button {
  public:
    using Action = std::function<void(const std::any&)>;

    Button(std::string text, SDL_Surface& canvas, TTF_Font& buttonfont, int x = 0, int y = 0,
           int width = 100, int height = 20, gfx::Rgb textcolour = BUTTON_BLACK,
           gfx::Rgb buttoncolour = BUTTON_GREY, Action function = {}, std::any args = {});

    // Draws the button onto its canvas in its current colours, its label in the player's language.
    void render();
    // Lights the button when `mousepos` lies on it, else gives it its default colours; and when
    // `clicking` (the point is a press's) and it lies on the button, fires the action. Whether
    // it fired (a failing action counts: it ran).
    bool tick(Point mousepos, bool clicking = false);
    // Runs the action once; a failure is reported on the console and goes no further.
    void click();

    std::string text;  // in English, as the console names it; drawn translated (i18n::tr)
    int x, y, width, height;
    SDL_Surface* canvas;  // the picture the button is drawn on
    TTF_Font* buttonfont;
    gfx::Rgb textcolour;
    gfx::Rgb defaulttextcolour;
    gfx::Rgb buttoncolour;
    gfx::Rgb defaultbuttoncolour;
    Action function;
    std::any args;
    SDL_Rect buttonrect;
};

}  // namespace brackwell
