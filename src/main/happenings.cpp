/*
 * Both listeners are called for one happening before either gets the next in a list.
 */
#include "main/happenings.h"

#include "main/sounds.h"
#include "main/voice/announce.h"

namespace brackwell {

void happened(const Happening& what) {
    play_sound_for(what);
    announce(what);
}

void hear(const std::vector<Happening>& what) {
    // An empty list reaches no listener.
    for (const Happening& each : what) happened(each);
}

}  // namespace brackwell
