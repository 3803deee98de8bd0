// Fills the runtime's factory rows for the media objects ("AudioPlayer", "MovieSprite",
// "SpeachVoiceGenerator", "SpeachVoicePlayer"); called once when the engine starts.
#pragma once

namespace BVSMediaObjects {

void InstallMediaObjects();

}  // namespace BVSMediaObjects
