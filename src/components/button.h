// The push button: a labelled rounded rectangle drawn onto the window that lights up under the
// pointer and runs its action while the left button is held over it.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>

#include "components/mouse.h"
#include "gfx/gfx.h"

namespace brackwell {

extern const std::map<std::string, gfx::Rgb> colours;  // "black", "grey", "white"

class Button {
  public:
    using Action = std::function<void(const std::any&)>;

    Button(std::string text, SDL_Surface& window, TTF_Font& buttonfont, int x = 0, int y = 0,
           int width = 100, int height = 20, gfx::Rgb textcolour = colours.at("black"),
           gfx::Rgb buttoncolour = colours.at("grey"), Action function = {}, std::any args = {});

    // Draws the button onto the window in its current colours.
    void render();
    // Sets the hover or default colours and fires the action while `clicking` over the button.
    void tick(Point mousepos, bool clicking = false);
    // Runs the action once; a failure is reported on the console and goes no further.
    void click();

    std::string text;
    int x, y, width, height;
    SDL_Surface* window;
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
