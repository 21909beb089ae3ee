// The words of a start-up that failed, said before the program ends, for a player who wanted
// speech and has no window to see.
#pragma once

#include <string_view>

namespace brackwell {

// Says `words` as a message on a line of its own to the speech server, and waits until they
// are handed over, at most a couple of seconds (the channel's goodbye). A speaker a test has put
// in the seam hears them instead, and nothing waits.
void say_start_failure(std::string_view words);

}  // namespace brackwell
