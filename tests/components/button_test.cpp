// The push button: hover colours and the exact edges of its rectangle, level-triggered firing,
// the report of a failing action, and how it draws itself onto the window.
#include "components/button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "fixture.h"

namespace brackwell {
namespace {

using gfx::get_pixel;
using gfx::Rgb;
using gfx::Rgba;

const Rgb BLACK{0, 0, 0};
const Rgb GREY{100, 100, 100};
const Rgb WHITE{255, 255, 255};
const Rgb BLUE{0, 0, 200};
constexpr Rgba BACKGROUND{0, 0, 255, 255};
const Rgb BACKGROUND_RGB{0, 0, 255};

// An 800 x 600 surface in the window surface's own format (32-bit RGB, no alpha), cleared to
// BACKGROUND. A stand-in rather than a real window: the offscreen driver's framebuffer pulls in
// a GL driver whose own allocations the leak checker would report.
class ButtonTest : public testing::Test {
  protected:
    void SetUp() override {
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_RGB888));
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        window = surface.get();
        gfx::fill(*window, BACKGROUND);
    }

    Rgb colour_at(int x, int y) const {
        const Rgba p = get_pixel(*window, x, y);
        return Rgb{p.r, p.g, p.b};
    }

    gfx::Surface surface;
    SDL_Surface* window = nullptr;
};

// Inside is x <= px < x + width and y <= py < y + height; inside gives the hover pair, outside
// the button's own colours.
TEST_F(ButtonTest, HoverPairInsideTheRectangleOnly) {
    Button button("go", *window, test::font(), 300, 200, 200, 50, WHITE, BLUE);
    struct Case {
        Point pointer;
        bool inside;
    };
    const Case cases[] = {
        {{300, 200}, true},  {{499, 249}, true},  {{400, 225}, true},
        {{500, 200}, false}, {{300, 250}, false}, {{299, 220}, false},
        {{400, 199}, false}, {{500, 250}, false}, {{0, 0}, false},
    };
    for (const Case& c : cases) {
        button.tick(c.pointer);
        EXPECT_EQ(button.buttoncolour, c.inside ? WHITE : BLUE)
            << c.pointer.x << ", " << c.pointer.y;
        EXPECT_EQ(button.textcolour, c.inside ? BLACK : WHITE)
            << c.pointer.x << ", " << c.pointer.y;
    }
    EXPECT_EQ(button.defaultbuttoncolour, BLUE);
    EXPECT_EQ(button.defaulttextcolour, WHITE);
}

// Render draws the colours of the last tick: hover colours stay until a tick outside.
TEST_F(ButtonTest, RenderShowsTheColoursOfTheLastTick) {
    Button button("go", *window, test::font(), 300, 200, 200, 50, WHITE, BLUE);
    button.tick({310, 210});
    button.render();
    EXPECT_EQ(colour_at(320, 205), WHITE);
    button.render();
    EXPECT_EQ(colour_at(320, 205), WHITE);
    button.tick({10, 10});
    button.render();
    EXPECT_EQ(colour_at(320, 205), BLUE);
}

// Each tick with the pointer inside and the button held fires once; the colours are already
// the hover pair when the action runs, and it gets the button's argument.
TEST_F(ButtonTest, FiresOnEveryTickWhileHeldInside) {
    std::vector<int> seen_args;
    std::vector<Rgb> seen_fill;
    Button* self = nullptr;
    Button button(
        "act", *window, test::font(), 10, 10, 100, 20, BLACK, GREY,
        [&](const std::any& a) {
            seen_args.push_back(std::any_cast<int>(a));
            seen_fill.push_back(self->buttoncolour);
        },
        std::any(7));
    self = &button;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(button.tick({20, 20}, true)) << "it says that it fired";
    }
    EXPECT_EQ(seen_args, (std::vector{7, 7, 7}));
    EXPECT_EQ(seen_fill, (std::vector{WHITE, WHITE, WHITE}));
    EXPECT_FALSE(button.tick({20, 20}, false));
    EXPECT_FALSE(button.tick({20, 20}));
    EXPECT_FALSE(button.tick({200, 20}, true));
    EXPECT_EQ(seen_args.size(), 3u);
    // A press that began elsewhere fires as soon as the pointer reaches the button.
    button.tick({109, 29}, true);
    EXPECT_EQ(seen_args.size(), 4u);
}

// A failing action prints one line on standard output and a trace on the error output, then
// the button goes on working: it fires and reports again on the next tick.
TEST_F(ButtonTest, FailingActionIsReportedAndContained) {
    int calls = 0;
    Button button("takeback", *window, test::font(), 0, 0, 100, 20, BLACK, GREY,
                  [&](const std::any&) {
                      ++calls;
                      throw std::invalid_argument("nothing to take back");
                  });
    for (int frame = 1; frame <= 2; ++frame) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool fired = button.tick({5, 5}, true);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "error when button takeback was clicked: nothing to take back\n");
        EXPECT_NE(err.find("std::invalid_argument: nothing to take back"), std::string::npos)
            << err;
        EXPECT_NE(err.find("\n  #0 "), std::string::npos) << "no call stack in " << err;
        EXPECT_EQ(calls, frame);
        EXPECT_TRUE(fired) << "a failing action ran too: its press is spent";
    }
}

// A failure that is not a standard exception is reported with a message of its own.
TEST_F(ButtonTest, FailureOfAnyKindIsContained) {
    Button button("odd", *window, test::font(), 0, 0, 100, 20, BLACK, GREY,
                  [](const std::any&) { throw 42; });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    button.click();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind("error when button odd was clicked: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_NE(err.find("int"), std::string::npos) << err;
}

// Made with only its text, window and font: grey, 100 x 20 at (0, 0), black label, no action
// (held inside it fires nothing and prints nothing, yet it lights up).
TEST_F(ButtonTest, DefaultButton) {
    Button button("ok", *window, test::font());
    EXPECT_EQ(std::tuple(button.x, button.y, button.width, button.height),
              std::tuple(0, 0, 100, 20));
    EXPECT_EQ(std::tuple(button.buttonrect.x, button.buttonrect.y, button.buttonrect.w,
                         button.buttonrect.h),
              std::tuple(0, 0, 100, 20));
    EXPECT_EQ(button.buttoncolour, GREY);
    EXPECT_EQ(button.textcolour, BLACK);
    EXPECT_FALSE(button.function);

    button.render();
    EXPECT_EQ(colour_at(12, 2), GREY);
    EXPECT_EQ(colour_at(2, 12), GREY);
    EXPECT_EQ(colour_at(97, 10), GREY);
    EXPECT_EQ(colour_at(0, 0), BACKGROUND_RGB) << "rounded corner";
    EXPECT_EQ(colour_at(100, 5), BACKGROUND_RGB);
    EXPECT_EQ(colour_at(5, 20), BACKGROUND_RGB);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    button.tick({50, 10}, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(button.buttoncolour, WHITE);
}

// The leftmost and rightmost columns of `surface` whose pixels differ from `reference`.
std::pair<int, int> changed_columns(const SDL_Surface& surface, const SDL_Surface& reference) {
    int left = surface.w;
    int right = -1;
    for (int y = 0; y < surface.h; ++y) {
        for (int x = 0; x < surface.w; ++x) {
            if (get_pixel(surface, x, y) != get_pixel(reference, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// A label wider than its button is centred on it and overhangs both sides equally; it is drawn
// in the current label colour.
TEST_F(ButtonTest, WideLabelOverhangsBothSidesEqually) {
    const std::string label = "a rather wide label";
    Button plain("", *window, test::font(), 300, 300, 40, 20);
    plain.render();
    const gfx::Surface reference = test::copy_of(*window);

    Button button(label, *window, test::font(), 300, 300, 40, 20);
    button.render();
    const auto [left, right] = changed_columns(*window, *reference);

    const gfx::Surface alone = gfx::render_text(test::font(), label, BLACK);
    const gfx::Surface blank = gfx::make_layer(alone->w, alone->h);
    const auto [ink_left, ink_right] = changed_columns(*alone, *blank);
    const int image_left = left - ink_left;
    EXPECT_EQ(image_left, 300 + 40 / 2 - alone->w / 2);
    EXPECT_EQ(right - ink_right, image_left);
    const int overhang_left = 300 - image_left;
    const int overhang_right = image_left + alone->w - 340;
    EXPECT_GT(overhang_left, 0);
    EXPECT_LE(std::abs(overhang_left - overhang_right), 1);
}

// The label is drawn anew in the current colours: black on the hover fill, white by default.
TEST_F(ButtonTest, LabelTakesTheCurrentColour) {
    Button button("W", *window, test::font(), 100, 100, 200, 60, WHITE, BLUE);
    const auto extreme = [&](bool darkest) {
        int best = darkest ? 255 * 3 : 0;
        for (int y = 100; y < 160; ++y) {
            for (int x = 110; x < 290; ++x) {
                const Rgb c = colour_at(x, y);
                const int sum = c.r + c.g + c.b;
                best = darkest ? std::min(best, sum) : std::max(best, sum);
            }
        }
        return best;
    };
    button.render();
    EXPECT_EQ(extreme(false), 255 * 3);
    button.tick({150, 130});
    button.render();
    EXPECT_EQ(extreme(true), 0);
}

}  // namespace
}  // namespace brackwell
