// How urgent a message to the speech server is.
#pragma once

namespace brackwell::speech {

// Text: the cursor, the focus, a selection, "thinking": spoken unless a newer text comes first
// (speech-dispatcher's text priority). Message: always spoken, in order (its message
// priority). Answer: an answer to a key that can be pressed again (R's repeat, B's side at
// the bottom, a refused takeback): spoken in order at message priority, but the older ones are
// dropped when the server falls behind (also the move line's "move:" and its refusals).
// Reading: a reading on request (P's position, a rank, a file, the last moves, the material,
// the attackers of a square), and each character typed into the move line or deleted from it,
// said back: spoken in order at message priority, but a newer reading replaces an older one
// not yet spoken to its end: dropped when still queued here, stopped at the server when nothing
// but readings and texts of the game's is waiting or being spoken there (so a move's words are
// never cut). Away: news while the game's window does not have the keyboard focus (the
// opponent's move, the result), at speech-dispatcher's progress priority: behind what the
// screen reader is saying, and otherwise as a message.
enum class Priority { text, message, answer, reading, away };

}  // namespace brackwell::speech
