#include "sdl3/drivers/pdsdl_audio_ring.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "sdl3/drivers/pdsdl.h"

namespace {

pthread_mutex_t g_ring_mutex = PTHREAD_MUTEX_INITIALIZER;
// Guards the mixer and the pending requests; a leaf: nothing is called while it is held.
pthread_mutex_t g_mixer_mutex = PTHREAD_MUTEX_INITIALIZER;
PDSDL_RingMixer g_mixer = nullptr;
void *g_mixer_user = nullptr;
bool g_empty_pending = false;
bool g_free_pending = false;
// Pulls that took the mixer and may still call it; a detach waits for them, so that the device
// outlives every call of its mixer.
int g_pulls_mixing = 0;
pthread_cond_t g_pulls_done = PTHREAD_COND_INITIALIZER;
std::uint8_t *g_ring = nullptr;
int g_fill = 0;      // frames
int g_capacity = 0;  // frames
// One writer (the puller); the diagnostics read it without a lock.
std::atomic<std::uint64_t> g_audible_frames{0};

void CountAudible(const std::int16_t *out, int frames) {
  std::uint64_t count = 0;
  for (int i = 0; i < frames; ++i) {
    const int l = out[2 * i], r = out[2 * i + 1];
    if (l > 16 || l < -16 || r > 16 || r < -16) ++count;
  }
  if (count != 0) g_audible_frames.fetch_add(count, std::memory_order_relaxed);
}

}  // namespace

void PDSDL_RingLock() { pthread_mutex_lock(&g_ring_mutex); }
void PDSDL_RingUnlock() { pthread_mutex_unlock(&g_ring_mutex); }

void PDSDL_RingSetMixer(PDSDL_RingMixer mixer, void *user) {
  pthread_mutex_lock(&g_mixer_mutex);
  g_mixer = mixer;
  g_mixer_user = user;
  pthread_mutex_unlock(&g_mixer_mutex);
}

void *PDSDL_RingMixerUser() {
  pthread_mutex_lock(&g_mixer_mutex);
  void *user = g_mixer_user;
  pthread_mutex_unlock(&g_mixer_mutex);
  return user;
}

void PDSDL_RingAttachMixer(PDSDL_RingMixer mixer, void *user) {
  pthread_mutex_lock(&g_mixer_mutex);
  g_mixer = mixer;
  g_mixer_user = user;
  g_empty_pending = true;
  pthread_mutex_unlock(&g_mixer_mutex);
}

void PDSDL_RingDetachMixer(void *user) {
  pthread_mutex_lock(&g_mixer_mutex);
  if (g_mixer_user == user) {
    g_mixer = nullptr;
    g_mixer_user = nullptr;
    g_empty_pending = true;
    while (g_pulls_mixing != 0) pthread_cond_wait(&g_pulls_done, &g_mixer_mutex);
  }
  pthread_mutex_unlock(&g_mixer_mutex);
}

void PDSDL_RingReleaseMemory() {
  pthread_mutex_lock(&g_mixer_mutex);
  g_free_pending = true;
  pthread_mutex_unlock(&g_mixer_mutex);
}

bool PDSDL_RingAppend(const void *frames, int count) {
  if (count <= 0) return true;
  const long needed = static_cast<long>(g_fill) + count;
  if (needed > g_capacity) {
    auto *grown = static_cast<std::uint8_t *>(std::realloc(g_ring, static_cast<std::size_t>(needed) * 4 + 2048));
    if (grown == nullptr) return false;
    g_ring = grown;
    g_capacity = static_cast<int>(needed + 512);
  }
  std::memcpy(g_ring + static_cast<std::size_t>(g_fill) * 4, frames, static_cast<std::size_t>(count) * 4);
  g_fill = static_cast<int>(needed);
  return true;
}

int PDSDL_RingFill() { return g_fill; }
void PDSDL_RingClear() { g_fill = 0; }

void PDSDL_RingFree() {
  std::free(g_ring);
  g_ring = nullptr;
  g_capacity = 0;
  g_fill = 0;
}

void PDSDL_PullAudio(std::int16_t *out, int frames) {
  if (out == nullptr || frames <= 0) return;
  int copied = 0;
  if (pthread_mutex_trylock(&g_ring_mutex) == 0) {
    pthread_mutex_lock(&g_mixer_mutex);
    const PDSDL_RingMixer mixer = g_mixer;
    void *const user = g_mixer_user;
    if (g_free_pending) PDSDL_RingFree();
    if (g_empty_pending) PDSDL_RingClear();
    g_free_pending = g_empty_pending = false;
    if (mixer != nullptr) ++g_pulls_mixing;
    pthread_mutex_unlock(&g_mixer_mutex);
    for (;;) {
      if (g_fill > 0) {
        const int n = g_fill < frames - copied ? g_fill : frames - copied;
        std::memcpy(out + 2 * copied, g_ring, static_cast<std::size_t>(n) * 4);
        std::memmove(g_ring, g_ring + static_cast<std::size_t>(n) * 4, static_cast<std::size_t>(g_fill - n) * 4);
        g_fill -= n;
        copied += n;
        if (copied >= frames) break;
      } else if (mixer == nullptr || !mixer(user) || g_fill == 0) {
        break;
      }
    }
    if (mixer != nullptr) {
      pthread_mutex_lock(&g_mixer_mutex);
      if (--g_pulls_mixing == 0) pthread_cond_broadcast(&g_pulls_done);
      pthread_mutex_unlock(&g_mixer_mutex);
    }
    pthread_mutex_unlock(&g_ring_mutex);
  }
  if (copied < frames) std::memset(out + 2 * copied, 0, static_cast<std::size_t>(frames - copied) * 4);
  CountAudible(out, frames);
}

std::uint64_t PDSDL_GetAudibleFrames() { return g_audible_frames.load(std::memory_order_relaxed); }
