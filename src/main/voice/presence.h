// The game on the desktop's accessibility bus (a11y/presence.h), so that the screen reader
// itself, and a braille display through it, reads the game: on while a screen reader runs (the
// watch of speech/screen_reader.h), never with speech turned off. Its focused object follows the
// keys' place as the picture follows the state (a focused button, the board's cursor, the move
// line), and the voice's news goes to it instead of the speech line while a screen reader reads
// it (announce.h): heard once.
#pragma once

#include <string_view>

namespace brackwell {

// Once a pass, with whether a screen reader runs: starts the presence as one does and ends it
// when none does; tells it the window's focus and place and the keys' place as they change.
// A presence that ended by itself (its bus gone, or not answering) is started again only after
// the screen reader has gone and come back. Never waits.
void presence_pass(bool reader_runs);

// After a pass's events: tells the presence, if there is one, what changed (the window's focus
// and place, the keys' place); ends it when it has ended by itself. Never waits.
void follow_presence();

// Whether the screen reader reads the game through the presence: a screen reader runs and the
// presence is on the bus. Never waits.
bool presence_reads();

// News for the screen reader to present, in the words the voice would say.
void presence_news(std::string_view words);

// Leaves the bus; nothing waits on it.
void end_presence();

}  // namespace brackwell
