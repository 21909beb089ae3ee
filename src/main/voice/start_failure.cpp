#include "main/voice/start_failure.h"

#include <chrono>

#include "i18n/tr.h"
#include "main/platform/seams.h"
#include "main/voice/channel_speaker.h"

namespace brackwell {

namespace {

// Time for a server started for these words (about a second) to take them, and still a short
// wait for a program that is ending anyway; the game's own goodbye (0.2 s) serves a server that
// has been running all along.
constexpr std::chrono::milliseconds START_FAILURE_GOODBYE{2000};

}  // namespace

void say_start_failure(std::string_view words) {
    if (seams.speech) return seams.speech->say(speech::Priority::message, words);
    // Its end waits for the goodbye; the line's failure, if any, goes unsaid, as the program's
    // one line on standard error is already written.
    ChannelSpeaker speaker(
        speech::ChannelOptions{.language = i18n::language(), .goodbye = START_FAILURE_GOODBYE});
    speaker.say(speech::Priority::message, words);
}

}  // namespace brackwell
