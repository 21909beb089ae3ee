#include "main/happenings.h"

#include "main/screens/sounds.h"
#include "main/voice/announce.h"

namespace brackwell {

void happened(const Happening& what) {
    play_sound_for(what);
    announce(what);
}

}  // namespace brackwell
