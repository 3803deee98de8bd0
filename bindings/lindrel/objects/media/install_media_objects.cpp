/*
 * Registers one creation function per media type name, so that the runtime can build these objects
 * when a script asks for them by name. The motion objects are installed by the same call.
 */
#include "bindings/lindrel/objects/media/install_media_objects.h"

#include <new>

#include "bindings/lindrel/objects/media/bvs_audio_player.h"
#include "bindings/lindrel/objects/media/bvs_movie_sprite.h"
#include "bindings/lindrel/objects/media/bvs_speach_voice_generator.h"
#include "bindings/lindrel/objects/media/bvs_speach_voice_player.h"
#include "bindings/lindrel/objects/motion/install_motion_objects.h"
#include "lindrel/runtime/setup/script_runtime.h"

namespace BVSMediaObjects {

namespace {
// The creators ignore the context and use the non-throwing new, so running out of memory gives
// null instead of an exception.
BVSObject *CreateAudioPlayer(BVSContextServices *) { return new (std::nothrow) BVSAudioPlayer(); }
BVSObject *CreateMovieSprite(BVSContextServices *) { return new (std::nothrow) BVSMovieSprite(); }
BVSObject *CreateSpeachVoiceGenerator(BVSContextServices *) { return new (std::nothrow) BVSSpeachVoiceGenerator(); }
BVSObject *CreateSpeachVoicePlayer(BVSContextServices *) { return new (std::nothrow) BVSSpeachVoicePlayer(); }
}  // namespace

// Each name must be spelled as scripts write it, including "Speach", which the objects' own type
// checks also use.
void InstallMediaObjects() {
  BVSRuntime::InstallPlatformObjectFactory(L"AudioPlayer", &CreateAudioPlayer);
  BVSRuntime::InstallPlatformObjectFactory(L"MovieSprite", &CreateMovieSprite);
  BVSRuntime::InstallPlatformObjectFactory(L"SpeachVoiceGenerator", &CreateSpeachVoiceGenerator);
  BVSRuntime::InstallPlatformObjectFactory(L"SpeachVoicePlayer", &CreateSpeachVoicePlayer);
  BVSMotionObjects::InstallMotionObjects();
}

}  // namespace BVSMediaObjects
