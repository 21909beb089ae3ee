// The game's speaker (seams.h): a line to the desktop's speech server (speech/channel.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/platform/seams.h"
#include "speech/channel.h"

namespace brackwell {

// Hands each call to the speech channel it owns, whose worker thread talks to the server;
// destruction waits for that worker, at most the options' goodbye.
class ChannelSpeaker final : public Speaker {
  public:
    explicit ChannelSpeaker(speech::ChannelOptions options = {}) : channel(std::move(options)) {}
    void say(speech::Priority priority, std::string_view words) override {
        // Copied because the queued message outlives the caller's view.
        channel.say(priority, std::string(words));
    }
    // Also drops messages still queued, not yet handed over.
    void silence() override { channel.cancel(); }
    void step_aside(std::vector<std::string> news) override { channel.step_aside(std::move(news)); }
    void come_back() override { channel.come_back(); }
    speech::Channel channel;
};

}  // namespace brackwell
