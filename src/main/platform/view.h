// How the game's picture, always 800 x 600, is shown in a window of any size: scaled with its
// aspect ratio kept, centred, the margins in the background colour; and how pointer positions
// in the window map back into the picture.
#pragma once

#include <SDL.h>

#include <vector>

#include "components/button.h"
#include "components/mouse.h"

namespace brackwell {

// Where the picture lies in a window of `width` x `height`: scaled by the largest whole factor
// when the window holds at least twice the picture (pixel art stays crisp), otherwise by the
// fraction that fits; centred.
SDL_Rect picture_rect(int width, int height);

// The window's size at start on a display whose usable area is `usable`: the largest whole
// multiple of the picture that fits into three quarters of it (800 x 600 on a 1080p screen,
// 1600 x 1200 on a 4K one); the picture itself where no multiple fits so but it fits the area;
// on a smaller area, the largest size of the picture's shape that fits.
SDL_Point start_size(const SDL_Rect& usable);

// A point in window pixels as the point of the picture shown at `shown` that the window pixel
// shows (gfx::pixel_under_centre, as the picture is drawn). A point in a margin lies outside
// the picture, so it is on no button and off the board.
Point to_picture(Point window_point, const SDL_Rect& shown);

// A point in window pixels as a point of the picture as the window shows it now.
Point window_to_picture(Point window_point);

// The pointer in picture pixels: the mouse seam's position, in window pixels, mapped.
class PictureMouse final : public Mouse {
  public:
    Point position() const override;
};
extern const PictureMouse POINTER;

// The window needs the picture shown again (it was resized, uncovered or changed mode).
void window_changed();

// Chooses, once, how the picture reaches the window: through the window's own surface where
// the platform gives one (X11: the window system's shared memory, light without a GPU), else
// through SDL's renderer (present_through_renderer). Throws gfx::Error "cannot draw on the
// window: <reason>" when neither can.
void choose_presenting();

// From now on the picture reaches the window through SDL's renderer (OpenGL, in software where
// there is no GPU), with exactly the pixels the window's surface would show. Throws gfx::Error
// "cannot draw on the window: <reason>" when SDL has no renderer for the window.
void present_through_renderer();

// Shows the picture on the window: scaled into the window's surface, or the renderer's texture,
// at the window's size now (a new one when the size changed), the margins filled. A failure
// leaves the window to be shown again next pass.
void present_window();

// Shows only what changed: the window's rectangles that show the picture's rectangles
// `changed` (drawn_changes, redraw.h) are scaled and sent, with exactly the pixels a whole
// present would give them; the rest of the window keeps what it shows. Nothing when `changed`
// is empty. The whole picture, as present_window, when the window needs it (window_changed), or
// the window's surface or texture is not the one last shown whole (a resize), or its pixels are
// in another format than the canvas.
void present_changes(const std::vector<SDL_Rect>& changed);

// The window rectangles that the last present sent (the whole window for a whole present).
const std::vector<SDL_Rect>& last_sent();

// Shows the picture again only when the window needs it.
void refresh_window();

// Switches between a window and the desktop's full screen, where the desktop can grant it. A
// window that was maximised comes back maximised.
void toggle_fullscreen();

}  // namespace brackwell
