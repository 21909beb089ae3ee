#include "main/platform/shell.h"

#include <cstdlib>
#include <iostream>

#include "components/media.h"

namespace brackwell {

namespace {

Shell* current_shell = nullptr;

}  // namespace

Shell::Shell() { current_shell = this; }

// Gives back the layers and the seams this shell made; the members then go in reverse order.
Shell::~Shell() {
    LAYERS.clear();
    if (seams.MOUSE == own_mouse.get()) seams.MOUSE = nullptr;
    if (seams.clock == own_clock.get()) seams.clock = nullptr;
    if (seams.random == own_random.get()) seams.random = nullptr;
    if (seams.sounds == own_sounds.get()) seams.sounds = nullptr;
    if (seams.window_pointer == own_window_pointer.get()) seams.window_pointer = nullptr;
    // A test may have put its own wall clock in place since start-up; that one stays.
    const auto* clock = seams.local_time.target<std::tm (*)()>();
    if (own_local_time && clock && *clock == own_local_time) seams.local_time = nullptr;
    if (current_shell == this) current_shell = nullptr;
}

// Asked for before start-up or after its end, it stops the program with the reason rather than
// read through a null pointer.
Shell& shell() {
    if (!current_shell) {
        std::cerr << "brackwell: the shell was used before start-up or after its end" << std::endl;
        std::abort();
    }
    return *current_shell;
}

bool has_shell() { return current_shell != nullptr; }

}  // namespace brackwell
