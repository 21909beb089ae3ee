// How urgent a message to the speech server is.
#pragma once

namespace brackwell::speech {

// Text: the cursor, the focus, a selection, "thinking": spoken unless a newer text comes first
// (speech-dispatcher's text priority). Message: always spoken, in order (its message
// priority). Answer: an answer to a key that can be pressed again (P's position, R's repeat,
// B's side at the bottom, a refused takeback): spoken in order at message priority, but the
// older ones are dropped when the server falls behind.
enum class Priority { text, message, answer };

}  // namespace brackwell::speech
