// The interface of every movie player (the audio player interface plus the video
// operations), the listener a player tells about frames and the end of the movie, and the
// record of a sound's or movie's description tags that the audio input streams hand out.
#pragma once

#include <cstdint>

#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLAbstractWindow;
class MGLPaintContextInterface;
class MGLVideoInputStream;
class MGLMediaPlayerInterface;

class MGLMediaPlayerFrameNotification {
 public:
  virtual ~MGLMediaPlayerFrameNotification() = default;
  // After every frame the player shows.
  virtual void OnFrameNotify(MGLMediaPlayerInterface *player) = 0;
  // When the movie has reached its end, whether it then stops or loops.
  virtual void OnPlayEnd(MGLMediaPlayerInterface *player) = 0;
};

class MGLMediaPlayerInterface : public MGLAudioPlayerInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLMediaPlayerInterface)

 public:
  // 0, or 1 when there is no picture.
  virtual MGLError GetVideoSize(uint32_t &width, uint32_t &height) = 0;
  virtual MGLError SetVideoView(MGLAbstractWindow *window, const MGLRect &destination, uint64_t viewFlags) = 0;
  // The drawing's result, or 1 when there is no picture.
  virtual MGLError DrawVideo(MGLPaintContextInterface *context, const MGLRect &destination, uint64_t paintFlags,
                             uint64_t parameter) = 0;
  // The previous listener.
  virtual MGLMediaPlayerFrameNotification *SetNotificationListener(MGLMediaPlayerFrameNotification *listener) = 0;
  virtual MGLVideoInputStream *GetVideoStream() = 0;
  virtual void ReleaseVideoStream(MGLVideoInputStream *stream) = 0;
};

class MGLMediaOptionalInfo : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLMediaOptionalInfo)

 public:
  static constexpr uint64_t flagLoopStart = 0x01;
  static constexpr uint64_t flagLoopEnd = 0x02;
  static constexpr uint64_t flagTitle = 0x04;
  static constexpr uint64_t flagVocalPlayer = 0x08;
  static constexpr uint64_t flagComposer = 0x10;
  static constexpr uint64_t flagArranger = 0x20;

  uint64_t m_nFlags = 0;
  int64_t m_nLoopStart = 0;
  int64_t m_nLoopEnd = 0;
  SSystem::SString m_strTitle;
  SSystem::SString m_strPlayer;
  SSystem::SString m_strComposer;
  SSystem::SString m_strArranger;
};

}  // namespace MovenaGL
