/*
 * Plays a movie against the clock on a decode thread of its own. Play, Restart and a seek while
 * playing start Execute, which advances the movie, waits until the picture is due, then notifies
 * the listener and updates the window; Stop, Pause and Close join it. A listener runs on that
 * thread and can't join it, so its calls leave selfStop_ or listenerRestart_ for the loop to find.
 * Locks are taken in the order threadControl_, sharable mutex, lock_. Sound goes through
 * streamBuffer_, filled by decoding and emptied into the platform player.
 */
#include "common/movenagl/movie/mgl_mxi_media_player.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <new>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/movie/mgl_mxi_media_input_stream.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/s_file_interface.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

// Written out rather than by the usual macro: the procedure part has a class record but no
// run-time class of its own, so it is answered by hand.
const BSLClassRecord MGLMXIMediaPlayer::kClassRecord{
    "MovenaGL::MGLMXIMediaPlayer", BSLRuntimeClassDetail::PrimaryRecord<MGLMediaPlayerInterface>(), nullptr};
const BSLClassRecord *MGLMXIMediaPlayer::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLMXIMediaPlayer::GetClassName() const { return kClassRecord.name; }
bool MGLMXIMediaPlayer::IsKindOf(const BSLClassRecord *cls) const {
  if (BSLRuntimeClassDetail::KindOf<MGLMXIMediaPlayer, MGLMediaPlayerInterface, OLBIN::MGLMovieFilePlayer>(this, cls)) {
    return true;
  }
  return cls != nullptr && cls == &SSystem::SProcedure::kClassRecord;
}
void *MGLMXIMediaPlayer::DynamicCast(const BSLClassRecord *cls) {
  if (void *part = BSLRuntimeClassDetail::Cast<MGLMXIMediaPlayer, MGLMediaPlayerInterface, OLBIN::MGLMovieFilePlayer>(this, cls)) {
    return part;
  }
  // The cast moves the pointer to the procedure part, which lies at another address than the
  // object's start; returning this unchanged would hand out the wrong part.
  if (cls != nullptr && cls == &SSystem::SProcedure::kClassRecord) return static_cast<SSystem::SProcedure *>(this);
  return nullptr;
}
const BSLClassRecord MGLMXIMediaPlayer::SoundStreamBuffer::kClassRecord{
    "MovenaGL::MGLMXIMediaPlayer::SoundStreamBuffer", &BSLObject::kClassRecord, nullptr};
const BSLClassRecord *MGLMXIMediaPlayer::SoundStreamBuffer::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLMXIMediaPlayer::SoundStreamBuffer::GetClassName() const { return kClassRecord.name; }
bool MGLMXIMediaPlayer::SoundStreamBuffer::IsKindOf(const BSLClassRecord *cls) const {
  if (BSLRuntimeClassDetail::KindOf<SoundStreamBuffer, BSLObject>(this, cls)) return true;
  return cls != nullptr && cls == &MGLSoundPlayerListener::kClassRecord;
}
void *MGLMXIMediaPlayer::SoundStreamBuffer::DynamicCast(const BSLClassRecord *cls) {
  if (void *part = BSLRuntimeClassDetail::Cast<SoundStreamBuffer, BSLObject>(this, cls)) return part;
  if (cls != nullptr && cls == &MGLSoundPlayerListener::kClassRecord) return static_cast<MGLSoundPlayerListener *>(this);
  return nullptr;
}

// --- Sound stream buffer ---------------------------------------------------------------

void MGLMXIMediaPlayer::SoundStreamBuffer::OnStreamRequest(MGLSoundPlayerInterface *player) { Pump(player); }

void MGLMXIMediaPlayer::SoundStreamBuffer::Append(const void *data, uint64_t bytes) {
  // Empty data, and data too long for the 32-bit block length, is dropped without a report.
  if (data == nullptr || bytes == 0 || bytes > UINT32_MAX) return;
  auto block = std::make_unique<SSystem::SByteBuffer>();
  if (!block->SetLength(static_cast<uint32_t>(bytes))) return;
  std::memcpy(block->GetData(), data, bytes);
  block->Seek(0, 0);
  // The block is filled before the lock is taken, so the copying does not hold up a Pump on
  // another thread.
  std::lock_guard<std::mutex> guard(lock_);
  blocks_.push_back(std::move(block));
}

void MGLMXIMediaPlayer::SoundStreamBuffer::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  blocks_.clear();
}

uint64_t MGLMXIMediaPlayer::SoundStreamBuffer::GetQueuedBytes() {
  std::lock_guard<std::mutex> guard(lock_);
  uint64_t bytes = 0;
  // Only the unread part counts: a block of 4096 bytes read up to 1000 adds 3096.
  for (const auto &block : blocks_) bytes += block->GetLength() - block->GetPosition();
  return bytes;
}

void MGLMXIMediaPlayer::SoundStreamBuffer::Pump(MGLSoundPlayerInterface *player) {
  // This lock_ is the buffer's own mutex, not the player's critical section. It keeps a stream
  // request and a WriteSoundData from sending the same bytes twice.
  std::lock_guard<std::mutex> guard(lock_);
  PumpLocked(player);
}

// The caller holds lock_. Blocks go out in order until the player takes less than it was offered;
// the rest waits for the next call.
void MGLMXIMediaPlayer::SoundStreamBuffer::PumpLocked(MGLSoundPlayerInterface *player) {
  if (player == nullptr) return;
  while (!blocks_.empty()) {
    SSystem::SByteBuffer &block = *blocks_.front();
    const uint64_t position = block.GetPosition();
    if (position < block.GetLength()) {
      // The count is capped at what was offered, so neither the read position nor written_ can run
      // ahead of the data.
      const uint64_t taken =
          std::min(player->Write(block.GetData() + position, block.GetLength() - position), block.GetLength() - position);
      written_.fetch_add(taken, std::memory_order_relaxed);
      block.Seek(static_cast<int64_t>(position + taken), 0);
      // If the player takes 600 of 1000 bytes, the block stays in front at position 600 and the
      // next pump offers the remaining 400.
      if (block.GetPosition() < block.GetLength()) return;
    }
    blocks_.erase(blocks_.begin());
  }
}

// --- Player --------------------------------------------------------------------------

MGLMXIMediaPlayer::MGLMXIMediaPlayer() : mutex_(SSystem::SystemLock) {
  stopEvent_.Initialize();
  stopEvent_.ResetSignal();
}

MGLMXIMediaPlayer::~MGLMXIMediaPlayer() {
  // The thread uses nearly every member, so it is ended before anything is taken down. Close then
  // runs while this class's sound hooks still answer.
  StopDecodeThread();
  Close();
  inputStream_.reset();
  streamBuffer_.Clear();
  // streamBuffer_ is a member, so the sound player must not keep a pointer to it past this point.
  soundPlayer_.SetListener(nullptr);
}

// The position argument is not used. The opened file is passed on as owned, so the reader takes
// charge of it.
MGLError MGLMXIMediaPlayer::Open(const wchar_t *path, int64_t, SSystem::SEnvironmentInterface *environment) {
  if (path == nullptr) return 1;
  SSystem::SFileInterface *file =
      environment != nullptr ? environment->OpenFile(path, kOpenFileMode) : SSystem::OpenFile(path, kOpenFileMode);
  if (file == nullptr) return 1;
  return OpenFile(file, true);
}

MGLError MGLMXIMediaPlayer::Create(SSystem::SFileInterface *file, bool ownsFile, int64_t) {
  if (file == nullptr) return 1;
  return OpenFile(file, ownsFile);
}

MGLError MGLMXIMediaPlayer::OpenFile(SSystem::SFileInterface *file, bool ownsFile) {
  // Ends any earlier playback and leaves the state closed, which is also what a failed open below
  // leaves behind.
  Close();
  // Made before the file is handed to the reader, while no other thread uses it.
  std::unique_ptr<SSystem::SFileInterface> source(file->Duplicate());
  if (OLBIN::MGLMovieFilePlayer::Open(file, ownsFile, 1) != 0) {
    OLBIN::MGLMovieFilePlayer::Close();
    return 1;
  }
  {
    // DuplicateSource reads these two members under the same lock, so it sees both set or neither.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    fileReference_ = file;
    duplicateSource_.swap(source);
  }
  // Set last: until then Play and SeekPosition refuse the player as closed.
  state_.store(stateStopped);
  return 0;
}

// Copies are made from the spare duplicate and not from the file being played, so the decode
// thread's reading position is left alone. Gives null when nothing is open.
SSystem::SFileInterface *MGLMXIMediaPlayer::DuplicateSource() {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  return duplicateSource_ != nullptr && fileReference_.Get() != nullptr ? duplicateSource_->Duplicate() : nullptr;
}

// A player is returned in any case: without a source, or if its open fails, the clone is simply
// closed. It shares this player's mutex but not its state, position or listener.
MGLAudioPlayerInterface *MGLMXIMediaPlayer::ClonePlayer() {
  auto *clone = new MGLMXIMediaPlayer;
  SSystem::SFileInterface *duplicate = DuplicateSource();
  if (duplicate != nullptr) {
    duplicate->Seek(0, 0);
    clone->Create(duplicate, true, 0);
  }
  clone->SetSharableMutex(mutex_.load());
  return clone;
}

MGLError MGLMXIMediaPlayer::Close() {
  const int32_t state = state_.load();
  if (state == statePlaying || state == statePaused) Stop();
  // A thread its listener stopped may still be on its way out: it is joined before the movie
  // goes from under it.
  StopDecodeThread();
  if (state_.load() > stateClosed) {
    OLBIN::MGLMovieFilePlayer::Close();
    state_.store(stateClosed);
  }
  // Declared outside the locked block so that the duplicate is destroyed after ReferenceLock has
  // been let go.
  std::unique_ptr<SSystem::SFileInterface> source;
  {
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    fileReference_ = nullptr;
    source.swap(duplicateSource_);
  }
  return 0;
}

// The argument is not used: playing starts at the displayed frame.
MGLError MGLMXIMediaPlayer::Play(uint64_t) {
  if (OnDecodeThread()) {
    // A listener replaying its player after a stop in the same notification: the loop it runs
    // on goes on from the displayed frame, unless another thread is stopping it.
    if (state_.load() != stateStopped || stopEvent_.GetState() > 0) return 1;
    state_.store(statePlaying);
    // Taking back selfStop_ lets the loop go on, and the restart flag makes TakeListenerRestart
    // set up sound and clock afresh.
    selfStop_.store(false);
    listenerRestart_.store(true);
    return 0;
  }
  std::lock_guard<std::mutex> control(threadControl_);
  if (state_.load() != stateStopped) return 1;
  // Set before the thread starts, because a listener may call Stop or Pause at once. Those need to
  // find the playing state, and setting it later would overwrite theirs.
  state_.store(statePlaying);
  // Once the thread runs, a listener may delete this player: its end waits for the control
  // lock, and nothing here touches the player after that.
  if (StartDecodeThreadLocked()) return 0;
  // No decode thread: nothing would play, so say so instead of pretending.
  state_.store(stateStopped);
  return 1;
}

// Does not rewind: a later Play goes on from the frame still displayed.
MGLError MGLMXIMediaPlayer::Stop() {
  if (OnDecodeThread()) {
    // The loop ends when the listener has returned; the next start or the end joins it.
    const int32_t state = state_.load();
    if (state != statePlaying && state != statePaused) return 1;
    selfStop_.store(true);
    // Drops a replay or seek asked for earlier in the same notification, so the last call wins.
    listenerRestart_.store(false);
    state_.store(stateStopped);
    return 0;
  }
  std::lock_guard<std::mutex> control(threadControl_);
  const int32_t state = state_.load();
  if (state != statePlaying && state != statePaused) return 1;
  // Joined before the state changes, so stateStopped set from here means that the loop has ended.
  StopDecodeThreadLocked();
  state_.store(stateStopped);
  return 0;
}

// The values are stored unchecked: a start below 1 means the first frame, and a negative end means
// the end of the movie. The lock lets the loop see all three change together.
MGLError MGLMXIMediaPlayer::SetLoop(bool loop, int64_t loopStart, int64_t loopEnd) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  loop_ = loop;
  loopStart_ = loopStart;
  loopEnd_ = loopEnd;
  return 0;
}

// Works like Stop but leaves statePaused, which Restart accepts and Play refuses.
MGLError MGLMXIMediaPlayer::Pause() {
  if (OnDecodeThread()) {
    if (state_.load() != statePlaying) return 1;
    selfStop_.store(true);
    listenerRestart_.store(false);
    state_.store(statePaused);
    return 0;
  }
  std::lock_guard<std::mutex> control(threadControl_);
  if (state_.load() != statePlaying) return 1;
  StopDecodeThreadLocked();
  state_.store(statePaused);
  return 0;
}

MGLError MGLMXIMediaPlayer::Restart() {
  if (OnDecodeThread()) {
    if (state_.load() != statePaused || stopEvent_.GetState() > 0) return 1;
    state_.store(statePlaying);
    selfStop_.store(false);
    listenerRestart_.store(true);
    return 0;
  }
  std::lock_guard<std::mutex> control(threadControl_);
  if (state_.load() != statePaused) return 1;
  state_.store(statePlaying);
  if (StartDecodeThreadLocked()) return 0;
  // Back to paused, so that the caller can try Restart again.
  state_.store(statePaused);
  return 1;
}

MGLError MGLMXIMediaPlayer::GetVolume(float *volumes, uint32_t count) {
  MGLSoundPlayerInterface *platform = soundPlayer_.GetPlatformPlayer();
  // Volume belongs to the platform player, so without one, as when no sound output is open, the
  // call fails.
  return platform != nullptr ? platform->GetVolume(volumes, count) : 1;
}

MGLError MGLMXIMediaPlayer::SetVolume(const float *volumes, uint32_t count) {
  MGLSoundPlayerInterface *platform = soundPlayer_.GetPlatformPlayer();
  return platform != nullptr ? platform->SetVolume(volumes, count) : 1;
}

// A paused player counts as playing. Execute leaves state_ alone when the movie plays out, so the
// thread is asked too: a zero wait that does not succeed means it still runs.
bool MGLMXIMediaPlayer::IsPlaying() {
  const int32_t state = state_.load();
  if (state == statePaused) return true;
  return state == statePlaying && threadRunning_.load() && thread_.Wait(0) != 0;
}

int64_t MGLMXIMediaPlayer::GetPosition() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  const uint64_t count = GetFrameCount();
  if (count == 0) return 0;
  // Scales the frame number to time: frame 40 of 100 in a movie lasting 5000 ms gives 2000. A
  // count of 0 has returned above, before the division.
  return static_cast<int64_t>(GetTotalTime() * std::min<uint64_t>(GetDisplayedFrame(), UINT32_MAX) / count);
}

// Takes a frame number, while GetPosition answers in time. Negative frames count as 0.
void MGLMXIMediaPlayer::SeekPosition(int64_t frame) {
  // On the decode thread (a listener's seek) the thread is not stopped: the loop, held in the
  // listener, starts again at the new frame once the listener has returned.
  const bool listening = OnDecodeThread();
  std::unique_lock<std::mutex> control(threadControl_, std::defer_lock);
  if (!listening) control.lock();
  if (state_.load() == stateClosed) return;
  const uint64_t target = frame < 0 ? 0 : static_cast<uint64_t>(frame);
  const bool playing = state_.load() == statePlaying;
  // Joined before lock_ is taken: the loop waits for lock_ without a time limit, so joining while
  // holding it could hang both threads.
  if (playing && !listening) StopDecodeThreadLocked();
  // Read once, so the mutex unlocked below is the one locked here even if another is set
  // meanwhile.
  SSystem::SSharableMutex *mutex = mutex_.load();
  if (mutex != nullptr) mutex->Lock(-1);
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    // Needed only for a listener's seek; in the other case the ended thread has already stopped
    // the feed.
    if (listening && IsFeeding()) StopSoundFeed();
    GoToFrame(target);
  }
  if (mutex != nullptr) mutex->Unlock();
  // When stopped or paused, the jump only changes the displayed frame and no thread is started.
  if (!playing) return;
  if (listening) {
    listenerRestart_.store(true);
  } else {
    StartDecodeThreadLocked();
  }
}

// Made at the first request and then kept. Sound and video callers get the same object, owned by
// the player, so they share one reading position.
MGLMXIMediaInputStream *MGLMXIMediaPlayer::MakeInputStream() {
  if (inputStream_) return inputStream_.get();
  SSystem::SFileInterface *duplicate = DuplicateSource();
  if (duplicate == nullptr) return nullptr;
  auto stream = std::make_unique<MGLMXIMediaInputStream>();
  duplicate->Seek(0, 0);
  // A failed open leaves inputStream_ empty, so the next request tries again.
  if (stream->Open(duplicate, true) != 0) return nullptr;
  inputStream_ = std::move(stream);
  return inputStream_.get();
}

MGLAudioInputStream *MGLMXIMediaPlayer::GetAudioStream() { return MakeInputStream(); }

MGLVideoInputStream *MGLMXIMediaPlayer::GetVideoStream() { return MakeInputStream(); }

MGLError MGLMXIMediaPlayer::GetVideoSize(uint32_t &width, uint32_t &height) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  MGLImageObject *image = IsOpen() ? GetDisplayedImage() : nullptr;
  // On failure width and height are left as they were.
  if (image == nullptr) return 1;
  MGLImageBufferInfo info{};
  image->GetImageInfo(&info);
  width = info.width;
  height = info.height;
  return 0;
}

// The decode thread copies these under lock_ but uses the window after letting go, so a window
// replaced here may still be updated once and must live that long.
MGLError MGLMXIMediaPlayer::SetVideoView(MGLAbstractWindow *window, const MGLRect &destination, uint64_t viewFlags) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  viewWindow_ = window;
  viewRect_ = destination;
  viewFlags_ = viewFlags;
  return 0;
}

MGLError MGLMXIMediaPlayer::DrawVideo(MGLPaintContextInterface *context, const MGLRect &destination, uint64_t paintFlags,
                                      uint64_t parameter) {
  // Held through the drawing, so the decode thread can't replace the image halfway.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  MGLImageObject *image = IsOpen() ? GetDisplayedImage() : nullptr;
  if (image == nullptr || context == nullptr) return 1;
  MGLImageBufferInfo info{};
  image->GetImageInfo(&info);
  // The size divides below, so an empty picture is refused.
  if (info.width == 0 || info.height == 0) return 1;
  MGLAffine affine{};
  // Scales, then moves: a 320x240 picture drawn to 640x480 at (10, 20) gets factors 2 and 2 and
  // offsets 10 and 20.
  affine.a11 = static_cast<float>(destination.width) / static_cast<float>(info.width);
  affine.a22 = static_cast<float>(destination.height) / static_cast<float>(info.height);
  affine.a13 = static_cast<float>(destination.x);
  affine.a23 = static_cast<float>(destination.y);
  MGLPaintParam param{};
  param.nFlags = static_cast<uint32_t>(paintFlags);
  // The drawing parameter is the colour the apply modes of the paint flags use.
  param.rgbColorParam = static_cast<uint32_t>(parameter);
  param.pAffine = &affine;
  return context->DrawImage(&param, image, nullptr);
}

// Returns the one replaced so the caller can put it back. A pass of the loop that has already
// copied the old listener may still notify it once after this returns.
MGLMediaPlayerFrameNotification *MGLMXIMediaPlayer::SetNotificationListener(MGLMediaPlayerFrameNotification *listener) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  MGLMediaPlayerFrameNotification *previous = listener_;
  listener_ = listener;
  return previous;
}

// --- Sound hooks ---------------------------------------------------------------------

bool MGLMXIMediaPlayer::OpenSoundOutput(uint32_t channels, uint32_t samplesPerSecond, uint32_t bitsPerSample) {
  const MGLSoundFormat format{0, samplesPerSecond, channels, bitsPerSample};
  if (soundPlayer_.Open(format) != 0) return false;
  if (soundPlayer_.PrepareStream(0) != 0) return false;
  // Attached only once the stream is prepared, so requests reach the buffer from a stream that can
  // take data.
  soundPlayer_.SetListener(&streamBuffer_);
  return true;
}

void MGLMXIMediaPlayer::CloseSoundOutput() {
  if (soundPlayer_.GetPlatformPlayer() != nullptr) soundPlayer_.Close();
  streamBuffer_.Clear();
}

void MGLMXIMediaPlayer::WriteSoundData(const void *data, uint64_t bytes) {
  streamBuffer_.Append(data, bytes);
  // Outside a feed the data only waits in the buffer, and the next start or stop of the feed
  // clears it.
  if (feeding_) streamBuffer_.Pump(soundPlayer_.GetPlatformPlayer());
}

void MGLMXIMediaPlayer::StartSoundFeed() {
  // Sound left from before a jump must not play ahead of the new frame's.
  streamBuffer_.Clear();
  if (MGLSoundPlayerInterface *platform = soundPlayer_.GetPlatformPlayer()) platform->Play(0);
  if (soundOpen_) {
    // Set before FeedSound, because WriteSoundData passes data on to the player only while
    // feeding_ is true.
    feeding_ = true;
    FeedSound(GetDisplayedFrame());
  }
}

void MGLMXIMediaPlayer::StopSoundFeed() {
  // Cleared first, so that sound decoded from here on is no longer pushed to a player being
  // stopped.
  feeding_ = false;
  if (MGLSoundPlayerInterface *platform = soundPlayer_.GetPlatformPlayer()) platform->Stop();
  streamBuffer_.Clear();
}

// --- Decode thread -------------------------------------------------------------------

bool MGLMXIMediaPlayer::StartDecodeThreadLocked() {
  if (threadRunning_.load()) {
    // A thread with no stop pending is kept, and the call counts as a success.
    if (!StopRequested()) return true;
    // One that its listener stopped ends on its own: it is joined before the next begins.
    StopDecodeThreadLocked();
  }
  // The thread waits for the lock before it does anything: a listener it calls may delete the
  // player (its end on another thread stops and joins this thread), so the start is recorded
  // whole first.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  stopEvent_.ResetSignal();
  selfStop_.store(false);
  listenerRestart_.store(false);
  // A result other than 0 means the thread did not start; EndThread then tidies up and
  // threadRunning_ stays false.
  if (thread_.BeginThread(this) != 0) {
    thread_.EndThread();
    return false;
  }
  threadRunning_.store(true);
  return true;
}

void MGLMXIMediaPlayer::StopDecodeThreadLocked() {
  // threadRunning_ means begun and not yet joined: a thread whose Execute has returned by itself
  // still counts until it is joined here. The caller holds threadControl_ and must not hold lock_.
  if (!threadRunning_.load()) return;
  stopEvent_.SetSignal();
  thread_.EndThread();
  threadRunning_.store(false);
}

void MGLMXIMediaPlayer::StopDecodeThread() {
  // A thread can't join itself, so here it only asks the loop to end.
  if (OnDecodeThread()) {
    selfStop_.store(true);
    return;
  }
  std::lock_guard<std::mutex> control(threadControl_);
  StopDecodeThreadLocked();
}

// Called with lock_ held. The exchange uses up the request, so several seeks in one notification
// cause one restart, and a pending stop outranks it.
bool MGLMXIMediaPlayer::TakeListenerRestart(uint64_t &base, uint64_t &drops) {
  if (!listenerRestart_.exchange(false) || StopRequested()) return false;
  StopSoundFeed();
  StartSoundFeed();
  // Places the start of the clock so that the displayed frame is due now: at tick 10000 with a
  // frame time of 4000, base is 6000 and 4000 ms count as elapsed.
  base = SDL_GetTicks() - FrameTime(GetDisplayedFrame());
  drops = 0;
  return true;
}

bool MGLMXIMediaPlayer::LockMutexUnlessStopped(SSystem::SSharableMutex *mutex) {
  // A stop asked by a listener on this thread signals no event: it is seen here.
  if (StopRequested()) return false;
  if (mutex == nullptr) return true;
  // Short tries instead of one endless wait: a thread that holds this mutex may be in Stop,
  // waiting for this one to end.
  while (mutex->Lock(kMutexTryMs) != 0) {
    if (StopRequested()) return false;
  }
  return true;
}

// Says how many frames the next advance should skip to catch up, limited by pending. The advance
// itself moves one frame further, hence the minus one.
uint64_t MGLMXIMediaPlayer::CatchUpDrops(uint64_t frameCount, uint64_t totalTime, uint64_t elapsedMs, uint64_t displayed,
                                         int64_t pending) {
  if (frameCount == 0 || totalTime == 0 || pending == -1) return 0;
  const uint64_t due = frameCount * elapsedMs / totalTime;
  if (due <= displayed) return 0;
  const uint64_t behind = due - displayed;
  const auto waiting = static_cast<uint64_t>(pending < 0 ? 0 : pending);
  // With 100 frames in 5000 ms, 3000 ms elapsed makes frame 60 due. At frame 55 that is 5 behind:
  // pending 10 gives 4 skips, which lands on 60, and pending 2 gives 2.
  return behind >= waiting ? waiting : behind - 1;
}

void MGLMXIMediaPlayer::RestartLoop(uint64_t &base) {
  StopSoundFeed();
  // A start of 0 or less goes through Rewind, so only a positive one is turned into an unsigned
  // frame number.
  if (loopStart_ < 1) Rewind();
  else GoToFrame(static_cast<uint64_t>(loopStart_));
  StartSoundFeed();
  base = SDL_GetTicks() - FrameTime(GetDisplayedFrame());
}

void MGLMXIMediaPlayer::Execute() {
  { SSystem::SCriticalSection::ScopedLock started(&lock_); }
  StartSoundFeed();
  uint64_t base = SDL_GetTicks() - FrameTime(GetDisplayedFrame());
  uint64_t drops = 0;
  const uint64_t count = GetFrameCount();
  for (;;) {
    SSystem::SSharableMutex *mutex = mutex_.load();
    if (!LockMutexUnlessStopped(mutex)) break;
    lock_.Lock();
    const uint64_t f = GetDisplayedFrame();
    const bool more = f + drops + 1 < count;
    // h is the number of frames skipped before the one shown. Near the end it is cut to land on
    // the last frame: of 100, frame 98 gives 0 and moves to 99, while 99 gives -1 and does not
    // advance.
    const int64_t h = more ? static_cast<int64_t>(drops) : static_cast<int64_t>(count) - static_cast<int64_t>(f) - 2;
    // The loop end itself is not shown: with loopEnd_ 50, frame 49 and no skips the next would be
    // 50, so the loop restarts instead.
    const bool restart = loop_ && (!more || (loopEnd_ >= 0 && static_cast<int64_t>(f) + h + 1 >= loopEnd_));
    if (restart) {
      // Called at every turn of the loop, with the mutex and lock_ held. A listener that seeks
      // from here enters lock_ again on this thread, so lock_ has to allow that.
      if (listener_ != nullptr) listener_->OnPlayEnd(this);
      // A listener's own seek or replay wins over the loop's start.
      if (!TakeListenerRestart(base, drops)) RestartLoop(base);
    } else {
      if (h >= 0) AdvanceFrames(static_cast<uint64_t>(h));
      if (!more) {
        if (listener_ != nullptr) listener_->OnPlayEnd(this);
        // Played out, unless the listener replayed it (a seek, or a stop and a play).
        if (!TakeListenerRestart(base, drops)) {
          lock_.Unlock();
          if (mutex != nullptr) mutex->Unlock();
          break;
        }
      }
    }
    const uint64_t now = SDL_GetTicks();
    // If base lies ahead of the clock, elapsed is 0 and does not wrap to a huge time.
    const uint64_t elapsed = now >= base ? now - base : 0;
    const uint64_t shown = GetDisplayedFrame();
    const uint64_t due = FrameTime(shown);
    drops = CatchUpDrops(count, GetTotalTime(), elapsed, shown, GetPendingBidirectional());
    // Copied while lock_ is held, since the setters may change them during the wait below.
    MGLMediaPlayerFrameNotification *listener = listener_;
    MGLAbstractWindow *window = viewWindow_;
    const MGLRect rect = viewRect_;
    const uint64_t viewFlags = viewFlags_;
    // Both locks are released for the wait, so other threads can draw, seek or change settings
    // between frames.
    lock_.Unlock();
    if (mutex != nullptr) mutex->Unlock();

    // Wakes 1 ms early: due 2000 with 1960 elapsed waits 39. A late frame still waits 1 ms, which
    // keeps checking for a stop and gives others a turn at the mutex.
    const int64_t wait = due >= elapsed + 2 ? static_cast<int64_t>(due - elapsed - 1) : 1;
    if (stopEvent_.Wait(wait) == 0) break;

    if (listener != nullptr) {
      if (!LockMutexUnlessStopped(mutex)) break;
      // Called with the mutex but without lock_, unlike OnPlayEnd, so other threads can still use
      // the getters meanwhile.
      listener->OnFrameNotify(this);
      if (listenerRestart_.load()) {
        SSystem::SCriticalSection::ScopedLock hold(&lock_);
        // The result can be ignored: if a stop has been asked for, the next check for one ends the
        // loop.
        TakeListenerRestart(base, drops);
      }
      if (mutex != nullptr) mutex->Unlock();
    }
    if (window != nullptr) {
      // Flag 1 posts an update and flag 2 updates the window directly; both may be set. With
      // neither, the picture is drawn here into the window's render context.
      if ((viewFlags & 1) != 0) {
        if (!LockMutexUnlessStopped(mutex)) break;
        window->PostUpdate(nullptr);
        if (mutex != nullptr) mutex->Unlock();
      }
      if ((viewFlags & 2) != 0) window->UpdateWindow(nullptr);
      if ((viewFlags & 3) == 0) {
        if (!LockMutexUnlessStopped(mutex)) break;
        if (void *context = window->GetRenderContext(-1)) {
          // DrawVideo takes lock_ itself and draws the frame displayed at that moment, which a
          // seek may have changed since the wait.
          DrawVideo(static_cast<MGLPaintContextInterface *>(context), rect, 0, 0);
          window->ReleaseRenderContext(context);
        }
        if (mutex != nullptr) mutex->Unlock();
      }
    }
  }
  // Each way out of the loop arrives here with the mutex and lock_ released. state_ is left as it
  // is, so after playing out it still says playing.
  StopSoundFeed();
}

}  // namespace MovenaGL
