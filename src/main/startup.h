// Start-up: the shell assembled from the platform (platform/platform.h), the early assets
// (platform/early_assets.h) and the window (platform/window.h), with the layers and the four
// buttons and their actions; it hands the platform what leaving keeps of the game.
#pragma once

#include <memory>

#include "main/platform/shell.h"

namespace brackwell {

// Runs start-up to the point where the frame loop can begin, and returns the shell, which is
// then shell() until it goes away (shutting the platform down). It sets the shared state and
// the application state to their start values, starts the platform while the early assets load
// on their own thread, opens the window, puts the real seams in place of those a test has left
// empty, and makes the layers, the four buttons and the texts that never change. Every asset
// file is known to be readable before the window opens, and the early assets' thread has ended
// before start-up returns or throws.
// Throws gfx::Error, whose message names the file and the reason, when an asset cannot be
// loaded, the window cannot be opened or nothing can draw on it.
std::unique_ptr<Shell> start_up();

}  // namespace brackwell
