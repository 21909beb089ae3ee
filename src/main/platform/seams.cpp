/*
 * Holds the program's one set of seams and the move sounds' names.
 */
#include "main/platform/seams.h"

#include <array>

namespace brackwell {

Seams seams;

std::string_view sound_name(MoveSound sound) {
    // Indexed by enum value, so it must keep MoveSound's order: capture, 3, gives "capture_sound".
    static constexpr std::array<std::string_view, MOVE_SOUND_COUNT> names{
        "check_sound", "move_opponent_sound", "move_self_sound", "capture_sound", "castle_sound"};
    return names[static_cast<std::size_t>(sound)];
}

}  // namespace brackwell
