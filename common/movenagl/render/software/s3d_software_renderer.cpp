/*
 * Queues triangle lists as jobs, with positions, normals and vertex colours already moved to view
 * space, and rasterises them on the processor into the locked target and z-buffer. The thread that
 * adds a list also drains the queue as worker 0, while the other workers help by claiming bands of
 * lines from one atomic word. For each job the stage chain is chosen and what drawing needs is
 * copied to frame_ under the lock; the threads then read it without the lock until every group is
 * counted as done. 2D painting waits for idle and goes to the paint buffer base, and
 * transformations go to both base classes. Attaching a target comes first, since it creates the
 * workers and sizes their scratch arrays.
 */
#include "common/movenagl/render/software/s3d_software_renderer.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_variant_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "system/platform/processor_count.h"
#include "system/thread/s_thread.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSoftwareRenderer, "MovenaGL::S3DSoftwareRenderer", S3DRenderParameterContext,
                            MGLPaintBuffer)

namespace {

// The view's lines are dealt to the groups in bands of 1 << kBandShift, counted from its top.
constexpr int32_t kBandShift = 4;

using SoftwareLock = SSystem::SCriticalSection::ScopedLock;

// One step of a short spin before a thread sleeps on an atomic: a processor hint on x86, elsewhere
// the time slice is given up so that the thread being waited for can run.
inline void SoftwarePause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// A triangle corner during near clipping: its view-space position and its colour pair, multiplier
// first and addend second.
struct SoftwareVertex {
  float x, y, z;
  uint32_t pair[2];
};

struct SoftwareVec {
  float x, y, z;
};

SoftwareVec SoftwareSub(const SoftwareVec &a, const SoftwareVec &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
SoftwareVec SoftwareCross(const SoftwareVec &a, const SoftwareVec &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float SoftwareDot(const SoftwareVec &a, const SoftwareVec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Mixes three colour bytes with weights in 1/256 and leaves the top byte 0. Each product is cut
// down before the sum, so a mix can lose a step or two: at t = 1/3 the weights are 170 and 85, and
// two bytes of 255 give 169 + 84 = 253. With weights 256 and 0 the byte comes through exactly.
uint32_t SoftwareMixClip(uint32_t a, uint32_t b, int32_t wa, int32_t wb) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const int32_t ca = static_cast<int32_t>((a >> (8 * c)) & 0xFF), cb = static_cast<int32_t>((b >> (8 * c)) & 0xFF);
    out |= static_cast<uint32_t>(std::min(((ca * wa) >> 8) + ((cb * wb) >> 8), 255)) << (8 * c);
  }
  return out;
}

// Turns a clip parameter into a weight from 0 to 256, where 256 is the whole. The negated test
// also sends a value that is not a number to 0, so the conversion below never meets one. For t =
// 0.5 the weight is 128.
int32_t SoftwareClipWeight(float t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 256;
  return static_cast<int32_t>(std::floor(t * 256.0f));
}

}  // namespace

S3DSoftwareRenderer::S3DSoftwareRenderer() = default;

// The threads hold pointers to their Worker and to this renderer, so they must have ended before
// the workers are deleted. IdleWait comes first to unlock the images still bound.
S3DSoftwareRenderer::~S3DSoftwareRenderer() {
  IdleWait();
  StopWorkers();
  for (Worker *worker : workers_) delete worker;
  workers_.clear();
}

// Counts only the jobs still waiting: the one being drawn has already been unlinked from the head.
size_t S3DSoftwareRenderer::QueuedJobCount() {
  SoftwareLock lock(&lock_);
  size_t count = 0;
  for (Job *job = jobHead_; job != nullptr; job = job->next) ++count;
  return count;
}

namespace {

// Keeps one image locked for the jobs that sample it: another image (or null) lets the bound
// one go first. False when the image cannot be read four bytes a texel.
bool BindImage(MGLImageObject *image, MGLImageObject *&bound, MGLImageBufferInfo &info, const uint8_t *&pixels) {
  // The same image again keeps its lock, and info and pixels stay as the first call filled them,
  // so a run of jobs with one texture locks it once.
  if (image == bound && image != nullptr) return true;
  // The old image is let go and forgotten before the new one is tried. When the new one fails,
  // bound stays null, and no later call unlocks a buffer that is not held.
  if (bound != nullptr) bound->UnlockBuffer(lockRead);
  bound = nullptr;
  pixels = nullptr;
  if (image == nullptr) return true;
  image->NormalizeToTexture(bufferNonPowerOf2);
  MGLImageBufferInfo locked{};
  const auto *data = static_cast<const uint8_t *>(image->LockBuffer(&locked, lockRead, nullptr));
  if (data == nullptr) return false;
  // The samplers read four bytes a texel and mask with the size less one.
  if (locked.depth != 32 || locked.pitchPixel != 4 || locked.width == 0 || locked.height == 0 ||
      locked.width > 0x40000000u || locked.height > 0x40000000u) {
    // The lock just taken is not recorded in bound yet, so it has to be given back here.
    image->UnlockBuffer(lockRead);
    return false;
  }
  bound = image;
  info = locked;
  pixels = data;
  return true;
}

}  // namespace

// ---- Threads ---------------------------------------------------------------------------------

void S3DSoftwareRenderer::IdleWait() {
  // Lines are drawn only while a job's drawing thread is inside DrawJobs, which returns when
  // every group of every job is written: what is left is letting the texture go.
  SoftwareLock lock(&lock_);
  // A job under way still samples through these locks, so they are released only between jobs.
  // Jobs leave their images bound when they finish, and this is where the last ones are let go.
  if (currentJob_ == nullptr) {
    BindImage(nullptr, boundTexture_, textureInfo_, texturePixels_);
    BindImage(nullptr, boundAlpha_, alphaInfo_, alphaPixels_);
  }
}

void S3DSoftwareRenderer::WorkerMain(void *data) {
  Worker &worker = *static_cast<Worker *>(data);
  S3DSoftwareRenderer *renderer = worker.renderer;
  uint32_t idle = 0;
  for (;;) {
    if (renderer->stopWorkers_.load(std::memory_order_acquire)) break;
    // The claim word is read before jobActive_ and is the value slept on below. If it changes in
    // between, the wait sees a different value and returns at once, so no change is slept through.
    const uint64_t word = renderer->claim_.load(std::memory_order_acquire);
    if (renderer->DrawGroups(worker, word >> 32)) {
      idle = 0;
      continue;
    }
    if (renderer->jobActive_.load(std::memory_order_acquire)) {
      // Every group of the current job is taken: sleep until the claim word changes (the job
      // is finished or the next one published), after a short spin.
      if (++idle < 256) {
        SoftwarePause();
      } else {
        renderer->claim_.wait(word, std::memory_order_acquire);
      }
      continue;
    }
    idle = 0;
    // No job: wait for the next one; 1 ms without one ends the worker. A job published while
    // the wait timed out is still helped with (publishing holds the lock).
    if (renderer->wakeEvent_.Wait(1) != 0) {
      SoftwareLock lock(&renderer->lock_);
      if (!renderer->jobActive_.load(std::memory_order_acquire) ||
          renderer->stopWorkers_.load(std::memory_order_acquire)) {
        break;
      }
    }
  }
  // The count falls and both events are set under the lock, so StartWorkersLocked and Finish see a
  // worker either fully counted or gone.
  renderer->lock_.Lock();
  renderer->runningWorkers_.fetch_sub(1);
  renderer->workerExitEvent_.SetSignal();
  worker.running.store(false);
  worker.exitEvent.SetSignal();
  renderer->lock_.Unlock();
  // This is the thread's last access to the worker, and the renderer is not touched after the
  // unlock above. StopWorkers waits for this flag, after which either object may be deleted.
  worker.alive.store(false, std::memory_order_release);
}

// Claims groups of one job until none is left and tells whether it drew any. The claim word holds
// the generation in its high 32 bits, then 16 bits of group count and 16 bits of the next group.
// Generation 5 with 68 groups starts as 0x0000000500440000, and adding 1 takes group 0. The next
// group stops at the count, which fits in 16 bits, so the addition never carries into it.
bool S3DSoftwareRenderer::DrawGroups(Worker &worker, uint64_t generation) {
  bool drew = false;
  uint64_t word = claim_.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t groups = static_cast<uint32_t>((word >> 16) & 0xFFFF);
    const uint32_t next = static_cast<uint32_t>(word & 0xFFFF);
    if ((word >> 32) != (generation & 0xFFFFFFFFu) || next >= groups) return drew;
    // A failed exchange loads the current word, and the loop tests generation and count again with
    // it. Because the generation is part of the compared value, a thread holding a word of an
    // earlier job cannot take a group of a later one.
    if (!claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      continue;
    }
    DrawGroup(worker, next);
    // Counted only after the group is fully drawn: once the last count is in, the drawing thread
    // may clear frame_ and start another job. Only the thread that reaches the full count wakes
    // the waiter.
    if (groupsDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == groups) groupsDone_.notify_all();
    drew = true;
    word = claim_.load(std::memory_order_acquire);
  }
}

// Draws one group's share of every triangle. Each thread sets the triangles up anew in its own
// table, so nothing but frame_ and the band list is shared.
void S3DSoftwareRenderer::DrawGroup(Worker &worker, uint32_t group) {
  const uint64_t count = frame_.job->triangleCount;
  // With one group the band list has not been built for this job, so it must not be read; every
  // triangle is set up with no lower limit on its lines.
  if (frame_.groupCount <= 1) {
    for (uint64_t t = 0; t < count; ++t) {
      if (SetUpTriangle(worker.triangle, t, INT32_MAX)) DrawLines(worker.triangle, worker, group);
    }
    return;
  }
  const int32_t bandEnd = static_cast<int32_t>(
      std::min<int64_t>(int64_t{frame_.view.y} + ((int64_t{group} + 1) << kBandShift) - 1, INT32_MAX));
  // Only the triangles that reach the group's band.
  const TriangleBands *bands = triangleBands_.data();
  // Each group walks the triangles in list order, and a line belongs to one group, so a pixel is
  // blended in the same order however many threads draw.
  for (uint64_t t = 0; t < count; ++t) {
    if (group < bands[t].first || group > bands[t].last) continue;
    if (SetUpTriangle(worker.triangle, t, bandEnd)) DrawLines(worker.triangle, worker, group);
  }
}

// Finds for each triangle the first and last band it can touch, so that a thread sets up only
// triangles that may reach its own. The range may be too wide but must not be too narrow, or lines
// would be left out. Workers read the list without the lock, so it has to be complete before the
// claim word is published.
void S3DSoftwareRenderer::FindTriangleBandsLocked() {
  const DrawFrame &frame = frame_;
  const Job &job = *frame.job;
  triangleBands_.resize(job.triangleCount);
  const uint32_t lastBand = frame.groupCount - 1;
  const double top = static_cast<double>(frame.view.y);
  const double bottom = top + static_cast<double>(frame.view.height) - 1;
  for (uint64_t t = 0; t < job.triangleCount; ++t) {
    const uint32_t *index = job.indices + 3 * t;
    TriangleBands &bands = triangleBands_[t];
    float low = 0, high = 0;
    bool cut = false;
    for (int k = 0; k < 3; ++k) {
      const MGLVector4 &p = job.positions[index[k]];
      // A vertex before the near plane is clipped: its polygon may reach any line.
      if (!(p.z >= frame.zNear)) cut = true;
      // As the set-up projects it; its lines lie within floor(top) ... ceil(bottom).
      const float y = frame.cy + p.y * frame.focal / p.z;
      low = k == 0 ? y : std::min(low, y);
      high = k == 0 ? y : std::max(high, y);
    }
    // The test that sets cut is a negated comparison, so a depth that is not a number also lands
    // here and gets every band.
    if (cut) {
      bands = {0, lastBand};
      continue;
    }
    if (!std::isfinite(low) || !std::isfinite(high)) {
      // The span builder refuses positions that are not finite: nothing to draw.
      bands = {1, 0};
      continue;
    }
    // Cutting the range to the view while it is still in doubles keeps the conversions below
    // within the integer range, however far off the view the corners project.
    const double from = std::max<double>(std::floor(low), top), to = std::min<double>(std::ceil(high), bottom);
    if (from > to) {
      // A first band above the last one marks a triangle without lines: DrawGroup finds group 0
      // below 1 and any other group above 0, and so skips it everywhere.
      bands = {1, 0};
      continue;
    }
    bands.first = static_cast<uint32_t>(static_cast<int64_t>(from - top) >> kBandShift);
    bands.last = static_cast<uint32_t>(static_cast<int64_t>(to - top) >> kBandShift);
  }
}

// Hands idle workers to stock threads until those are busy on all processors but one, which is
// left to the drawing thread. Worker 0 is passed over because that thread uses it itself. The lock
// must be held.
void S3DSoftwareRenderer::StartWorkersLocked() {
  const int32_t processors = std::max(1, SSystem::GetLogicalProcessorCount());
  for (size_t i = 1; i < workers_.size(); ++i) {
    const int32_t busyStock = SSystem::SThread::GetStockThreadCount() - SSystem::SThread::GetIdleStockThreadCount();
    if (busyStock >= processors - 1) break;
    Worker &worker = *workers_[i];
    // A worker on its way out clears running before alive, so both must be clear before its
    // structure is given to a new thread.
    if (worker.running.load() || worker.alive.load(std::memory_order_acquire)) continue;
    // The flags are set before the thread starts because the thread clears them when it leaves;
    // set afterwards, they could mark a finished worker as running for good.
    worker.running.store(true);
    worker.alive.store(true);
    worker.exitEvent.ResetSignal();
    if (SSystem::SThread::RunOnStockThread(&S3DSoftwareRenderer::WorkerMain, &worker) == nullptr) {
      worker.running.store(false);
      worker.alive.store(false);
      break;
    }
    // Counting after the start is in order because a leaving worker takes the lock before it
    // counts itself down, and the caller holds that lock here.
    runningWorkers_.fetch_add(1);
  }
}

void S3DSoftwareRenderer::StopWorkers() {
  {
    SoftwareLock lock(&lock_);
    stopWorkers_.store(true, std::memory_order_release);
  }
  wakeEvent_.SetSignal();
  // A worker sets its exit event shortly before it clears alive, so the event alone does not prove
  // that the thread is done. The loop goes by alive and uses the event just to shorten the wait.
  for (Worker *worker : workers_) {
    while (worker->alive.load(std::memory_order_acquire)) worker->exitEvent.Wait(1);
    worker->running.store(false);
  }
  // The flag and the event are put back so that workers started for the next target do not leave
  // at once.
  stopWorkers_.store(false, std::memory_order_release);
  wakeEvent_.ResetSignal();
}

// Draws the whole queue from the calling thread. The lock is held between jobs and released while
// lines are drawn, so that other threads can take it meanwhile.
void S3DSoftwareRenderer::DrawJobs(Worker &worker) {
  lock_.Lock();
  while (StartNextJobLocked()) {
    // Copied under the lock, and used below both for claiming and for knowing when the last group
    // is in.
    const uint32_t generation = generation_;
    const uint32_t groups = frame_.groupCount;
    lock_.Unlock();
    DrawGroups(worker, generation);
    // Every group is taken; wait for the threads still drawing theirs.
    uint32_t spins = 0;
    // The wait is given the count just read, so it returns at once if a group finished in between.
    // Groups before the last do not notify, but the last one does, which ends the sleep.
    for (uint32_t done = groupsDone_.load(std::memory_order_acquire); done < groups;
         done = groupsDone_.load(std::memory_order_acquire)) {
      if (++spins < 4096) {
        SoftwarePause();
      } else {
        groupsDone_.wait(done, std::memory_order_acquire);
      }
    }
    lock_.Lock();
    FinishJobLocked();
  }
  // Nothing is queued or drawn now: the job memory is taken back at once.
  if (currentJob_ == nullptr && jobHead_ == nullptr) jobMemory_.FreeAll();
  lock_.Unlock();
}

// ---- Jobs ------------------------------------------------------------------------------------

bool S3DSoftwareRenderer::ChooseStagesLocked(Job *job) {
  namespace St = S3DSoftwareStages;
  // Starting from an empty setup keeps no inner stage of the previous job. The chain is built from
  // the inside out: each wrapper stores the current first stage in its own slot and becomes the
  // first. A straight-alpha BGR texture sampled nearest, with vertex colours and opacity 128,
  // gives ApplyOpacity, ModulateByVertexColours, PremultiplyStraightBGR and then the sampler.
  stage_ = S3DSoftwareSpanSetup{};
  stage_.opacity = job->opacity;
  surfaceFlags_ = job->surface.flagsShading;
  jobHasColours_ = job->colours != nullptr;
  S3DSoftwareStage first;
  if ((surfaceFlags_ & shadingTextureMapping) != 0) {
    // A job that asks for a texture but has no image or no coordinates is dropped, not drawn
    // untextured.
    if (job->texCoords == nullptr || job->texture == nullptr) return false;
    if (!BindImage(job->texture, boundTexture_, textureInfo_, texturePixels_)) return false;
    const bool wrap = (surfaceFlags_ & shadingTextureTiling) != 0;
    // Smoothing filters clamped textures too, as OpenGL does.
    const bool bilinear = (surfaceFlags_ & shadingTextureSmoothing) != 0;
    first = wrap ? (bilinear ? &St::SampleBilinearWrap : &St::SampleNearestWrap)
                 : (bilinear ? &St::SampleBilinearClamp : &St::SampleNearestClamp);
    const bool alpha = (textureInfo_.format & formatFlagAlpha) != 0;
    const bool bgr = (textureInfo_.format & 0xFFFF) == formatBGR;
    // The writers blend premultiplied: taking straight texels as premultiplied would add a
    // transparent texel's whole colour to the target (a decoded PNG's clear corners as white).
    const bool straight = alpha && (textureInfo_.format & formatFlagNoProductOfAlpha) != 0;
    if (straight && bilinear) {
      // Premultiplied texel by texel in the sampler; only the exchange is left.
      first = wrap ? &St::SampleBilinearWrapStraight : &St::SampleBilinearClampStraight;
      if (bgr) {
        stage_.formatInner = first;
        first = &St::ConvertBGR;
      }
    } else if (straight) {
      // Nearest sampling takes a single texel, so multiplying by alpha after the sampler gives the
      // same colour as doing it before. Only the weighted mean of four texels needs the product
      // first.
      stage_.formatInner = first;
      first = bgr ? &St::PremultiplyStraightBGR : &St::PremultiplyStraight;
    } else if (!alpha || bgr) {
      stage_.formatInner = first;
      first = !alpha ? (bgr ? &St::ConvertOpaqueBGR : &St::ConvertOpaque) : &St::ConvertBGR;
    }
    if (jobHasColours_) {
      stage_.modulateInner = first;
      first = &St::ModulateByVertexColours;
    }
    stage_.texels = texturePixels_;
    stage_.textureWidth = static_cast<int32_t>(textureInfo_.width);
    stage_.textureHeight = static_cast<int32_t>(textureInfo_.height);
    stage_.texturePitch = textureInfo_.pitchLine;
    // The alpha map has a binding of its own because both images must stay locked while the job is
    // drawn. It is looked at only for textured jobs, since its place follows from the texture
    // coordinates.
    if (job->alphaMap != nullptr) {
      if (!BindImage(job->alphaMap, boundAlpha_, alphaInfo_, alphaPixels_)) return false;
      stage_.alphaInner = first;
      first = &St::ApplyAlphaMap;
      stage_.alphaTexels = alphaPixels_;
      stage_.alphaWidth = static_cast<int32_t>(alphaInfo_.width);
      stage_.alphaHeight = static_cast<int32_t>(alphaInfo_.height);
      stage_.alphaPitch = alphaInfo_.pitchLine;
      // Converts a place in texture texels to one in map texels: a map 256 wide over a texture 512
      // wide gives 0.5, so texel 100 falls on column 50.
      stage_.alphaScaleU = static_cast<float>(alphaInfo_.width) / static_cast<float>(textureInfo_.width);
      stage_.alphaScaleV = static_cast<float>(alphaInfo_.height) / static_cast<float>(textureInfo_.height);
    }
  } else {
    first = &St::ShadeUntextured;
  }
  // Opacity runs from 0 to 256. Below 2 the job is dropped, from 2 to 254 it gets the opacity
  // stage, and at 255 or 256 it is drawn as opaque, which saves that stage.
  if (job->opacity < 2) return false;
  if (job->opacity <= 254) {
    stage_.opacityInner = first;
    first = &St::ApplyOpacity;
  }
  stage_.firstStage = first;
  const bool add = (surfaceFlags_ & shadingMakeBlendAdd) != 0;
  // No depth test is made without a locked z-buffer or when the surface switches it off; this
  // comes first and so wins over the flag that merely stops the depth being stored.
  if (LockedZBase() == nullptr || (surfaceFlags_ & shadingNoZBuffer) != 0) {
    stage_.writer = add ? &St::WriteAddNoDepthTest : &St::WriteNoDepthTest;
  } else if ((surfaceFlags_ & shadingZBufferNoWrite) != 0) {
    stage_.writer = add ? &St::WriteAddDepthTested : &St::WriteDepthTested;
  } else {
    stage_.writer = add ? &St::WriteAddDepthTestedAndStored : &St::WriteDepthTestedAndStored;
  }
  return true;
}

// Takes jobs off the queue until one can be drawn, then fills frame_, publishes the job and
// returns true. Jobs that cannot be drawn are passed over, and their memory stays allocated until
// all of it is freed. The lock must be held.
bool S3DSoftwareRenderer::StartNextJobLocked() {
  while (jobHead_ != nullptr) {
    Job *job = jobHead_;
    jobHead_ = job->next;
    // New jobs are linked behind the tail while it is set. Left pointing at the job just taken, it
    // would receive the next list while the head stayed null, and that list would never be drawn.
    if (jobHead_ == nullptr) jobTail_ = nullptr;
    if (!ChooseStagesLocked(job)) continue;
    const MGLRect &view = PaintViewPort();
    if (LockedTargetBase() == nullptr || view.width <= 0 || view.height <= 0) continue;
    currentJob_ = job;
    // Threads read this copy without the lock, so it may change only while no group is being
    // drawn: before the claim word is published and after the last group is counted.
    DrawFrame &frame = frame_;
    frame.job = job;
    frame.stage = stage_;
    frame.surfaceFlags = surfaceFlags_;
    frame.colours = jobHasColours_;
    frame.zNear = static_cast<float>(zMin_);
    frame.focal = static_cast<float>(zScale_) * screen_[2];
    // Pixel (x, y) is sampled at its centre (x + 0.5, y + 0.5), as OpenGL samples it: with the
    // projection centre half a pixel back, whole pixel indices land on the centres.
    frame.cx = screen_[0] - 0.5f;
    frame.cy = screen_[1] - 0.5f;
    frame.view = view;
    frame.targetBase = LockedTargetBase();
    frame.targetPitch = LockedTargetPitch();
    frame.depthBase = LockedZBase();
    frame.depthPitch = LockedZPitch();
    // Workers started now wait for the job below. One thread draws the job whole (also when no
    // worker could be had); more draw it band by band, each band taken by one thread.
    if (workers_.size() > 1) StartWorkersLocked();
    // The height in bands, rounded up: 16 lines make 1 band, 17 make 2 and 1080 make 68. The
    // height is at least 1 here.
    const int64_t bands = ((int64_t{view.height} - 1) >> kBandShift) + 1;
    // The group count has 16 bits in the claim word, so a view of more bands is drawn whole by one
    // thread. A worker about to leave is still counted here; the job may then be split with nobody
    // to help, and the drawing thread takes all the groups itself.
    frame.groupCount = runningWorkers_.load() == 0 || bands > 0xFFFF ? 1 : static_cast<uint32_t>(bands);
    if (frame.groupCount > 1) FindTriangleBandsLocked();
    // Reset before the claim word is stored, or a fast worker's count could be wiped out and the
    // drawing thread would wait for ever.
    groupsDone_.store(0, std::memory_order_relaxed);
    ++generation_;
    // The release store publishes frame_, the band list and the zeroed count together: a thread
    // that reads this word with acquire sees all of them.
    claim_.store((uint64_t{generation_} << 32) | (uint64_t{frame.groupCount} << 16), std::memory_order_release);
    // Set after the claim word. A worker that sees the job active then also sees the new word, and
    // cannot fall asleep on the old one, whose replacement above wakes nobody.
    jobActive_.store(true, std::memory_order_release);
    if (frame.groupCount > 1) wakeEvent_.SetSignal();
    return true;
  }
  return false;
}

// Called with the lock held once every group is counted. The new claim word has a group count of
// 0, so a worker arriving late finds nothing to take and does not read the cleared frame_.
void S3DSoftwareRenderer::FinishJobLocked() {
  currentJob_ = nullptr;
  frame_.job = nullptr;
  // Cleared before the claim word changes, so that the workers woken by that change see no active
  // job and go on to wait for the event.
  jobActive_.store(false, std::memory_order_release);
  wakeEvent_.ResetSignal();
  // Workers sleeping on the claim word go back to waiting for the next job.
  claim_.store(uint64_t{generation_} << 32, std::memory_order_release);
  claim_.notify_all();
}

// Prepares one triangle in the calling thread's table: corners, facing, near clip, projection,
// line spans and the plane for depth and texture. Returns false when it has nothing to draw.
bool S3DSoftwareRenderer::SetUpTriangle(TriangleSpans &table, uint64_t triangle, int32_t lastLine) {
  const DrawFrame &frame = frame_;
  const Job &job = *frame.job;
  table.spans.firstRow = 0;
  table.spans.lastRow = -1;
  table.lastLine = -1;
  // The job's stages are copied because the plane values filled in below belong to this triangle
  // and this thread.
  table.setup = frame.stage;
  const uint32_t *index = job.indices + 3 * triangle;
  SoftwareVec p[3];
  float uv[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  SoftwareVertex vertex[3];
  for (int k = 0; k < 3; ++k) {
    const MGLVector4 &position = job.positions[index[k]];
    p[k] = {position.x, position.y, position.z};
    if (job.texCoords != nullptr) {
      uv[k][0] = job.texCoords[2 * uint64_t{index[k]}];
      uv[k][1] = job.texCoords[2 * uint64_t{index[k]} + 1];
    }
    vertex[k].x = p[k].x;
    vertex[k].y = p[k].y;
    vertex[k].z = p[k].z;
    vertex[k].pair[0] = job.colours != nullptr ? job.colours[2 * uint64_t{index[k]}] : 0x00FFFFFFu;
    vertex[k].pair[1] = job.colours != nullptr ? job.colours[2 * uint64_t{index[k]} + 1] : 0u;
  }
  const SoftwareVec e1 = SoftwareSub(p[1], p[0]), e2 = SoftwareSub(p[2], p[0]);
  SoftwareVec geometric = SoftwareCross(e1, e2);
  // The viewer is at the origin, so a normal along the direction to a corner faces away. Corners
  // (0, 0, 1), (1, 0, 1) and (0, 1, 1) have the normal (0, 0, 1) and the product 1, and are
  // dropped for one-sided surfaces. The whole triangle is tested, before clipping.
  if ((frame.surfaceFlags & shadingSingleSidePlane) != 0 && SoftwareDot(geometric, p[0]) > 0) return false;

  // Near clipping: a vertex is inside when z >= zNear.
  const float zNear = frame.zNear;
  // One plane cuts a triangle into at most four corners.
  SoftwareVertex polygon[4];
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    // Walks the edges from the previous corner to this one, adding the crossing first and then the
    // corner if it is inside, which keeps the winding. With zNear 1 and depths 0.5, 2, 2 it gives
    // a crossing on edge 2-0, a crossing on edge 0-1, then corners 1 and 2.
    const SoftwareVertex &a = vertex[(k + 2) % 3], &b = vertex[k];
    const bool insideA = a.z >= zNear, insideB = b.z >= zNear;
    if (insideA != insideB && count < 4) {
      // The ends lie on different sides of the plane, so their depths differ and the divisor is
      // not zero. For depths 2 and 0.5 with zNear 1, t is -1 / -1.5, about 0.67.
      const float t = (zNear - a.z) / (b.z - a.z);
      SoftwareVertex &cross = polygon[count++];
      cross.x = a.x + t * (b.x - a.x);
      cross.y = a.y + t * (b.y - a.y);
      cross.z = a.z + t * (b.z - a.z);
      const int32_t wb = SoftwareClipWeight(t), wa = SoftwareClipWeight(1.0f - t);
      cross.pair[0] = SoftwareMixClip(a.pair[0], b.pair[0], wa, wb);
      cross.pair[1] = SoftwareMixClip(a.pair[1], b.pair[1], wa, wb);
    }
    if (insideB && count < 4) polygon[count++] = b;
  }
  if (count < 3) return false;

  const float focal = frame.focal;
  const float cx = frame.cx, cy = frame.cy;
  float points[8];
  uint32_t pairs[8];
  for (int k = 0; k < count; ++k) {
    points[2 * k] = mglSubpixelPosition(cx + polygon[k].x * focal / polygon[k].z);
    points[2 * k + 1] = mglSubpixelPosition(cy + polygon[k].y * focal / polygon[k].z);
    pairs[2 * k] = polygon[k].pair[0];
    pairs[2 * k + 1] = polygon[k].pair[1];
  }
  const MGLRect &view = frame.view;
  // The row table is sized when the target is attached; a triangle is dropped if the view needs
  // more rows than that.
  if (table.rows.size() < static_cast<size_t>(view.height)) return false;
  table.spans.rows = table.rows.data();
  table.spans.rowBase = view.y;
  table.spans.rowCapacity = static_cast<uint32_t>(view.height);
  // Lines below lastLine are another thread's. Each line's span is found from its own y, so
  // the lines kept (and the first one, the plane's reference) are those of the whole triangle.
  const MGLScanClip clip{view.x, view.y, view.x + view.width - 1, std::min(view.y + view.height - 1, lastLine)};
  if (!mglScanPolygon(&table.spans, points, static_cast<uint32_t>(count), clip, frame.colours ? pairs : nullptr,
                      true)) {
    table.spans.firstRow = 0;
    table.spans.lastRow = -1;
    return false;
  }
  table.firstLine = table.spans.firstRow;
  table.lastLine = table.spans.lastRow;

  S3DSoftwareSpanSetup &setup = table.setup;
  SoftwareVec n, origin = p[0];
  if ((frame.surfaceFlags & shadingTextureMapping) != 0) {
    float axisU[3], axisV[3];
    const float edge1[3] = {e1.x, e1.y, e1.z}, edge2[3] = {e2.x, e2.y, e2.z};
    mglCalculateTextureAxes(axisU, axisV, edge1, edge2, uv[1][0] - uv[0][0], uv[1][1] - uv[0][1],
                            uv[2][0] - uv[0][0], uv[2][1] - uv[0][1]);
    const SoftwareVec U{axisU[0], axisU[1], axisU[2]}, V{axisV[0], axisV[1], axisV[2]};
    // The view-space point where both texture coordinates are 0, reached by going back from corner
    // 0 along the two axes. Plane and offsets below are measured from it.
    origin = {p[0].x - uv[0][0] * U.x - uv[0][1] * V.x, p[0].y - uv[0][0] * U.y - uv[0][1] * V.y,
              p[0].z - uv[0][0] * U.z - uv[0][1] * V.z};
    const SoftwareVec cross = SoftwareCross(U, V);
    // Degenerate only when the axes are (nearly) parallel: measured against their own lengths,
    // since they are world units per texel and a fixed bound would drop every small-texel image.
    const double length2 = SoftwareDot(cross, cross);
    const double axes2 = static_cast<double>(SoftwareDot(U, U)) * SoftwareDot(V, V);
    const SoftwareVec dual{static_cast<float>(cross.x / length2), static_cast<float>(cross.y / length2),
                           static_cast<float>(cross.z / length2)};
    // The ratio of length2 to axes2 is the squared sine of the angle between the axes, so the
    // bound asks for a sine above 1e-5. Below it the unit normal of the triangle takes the place
    // of the dual one, and depth can still be found.
    if (length2 > 1e-10 * axes2 && length2 > 0 && std::isfinite(dual.x) && std::isfinite(dual.y) &&
        std::isfinite(dual.z)) {
      n = dual;
    } else {
      const float length = std::sqrt(SoftwareDot(geometric, geometric));
      n = length > 0 ? SoftwareVec{geometric.x / length, geometric.y / length, geometric.z / length} : geometric;
    }
    // Each dual axis gives 1 along its own axis and 0 along the other, so a coordinate is one dot
    // product plus an offset. For U = (2, 0, 0) and V = (0, 2, 0), n is (0, 0, 0.25) and uStar is
    // (0.5, 0, 0): a point 6 along x has u = 3.
    const SoftwareVec uStar = SoftwareCross(V, n), vStar = SoftwareCross(n, U);
    setup.uStar[0] = uStar.x;
    setup.uStar[1] = uStar.y;
    setup.uStar[2] = uStar.z;
    setup.vStar[0] = vStar.x;
    setup.vStar[1] = vStar.y;
    setup.vStar[2] = vStar.z;
    setup.uOffset = -SoftwareDot(uStar, origin);
    setup.vOffset = -SoftwareDot(vStar, origin);
  } else {
    // Without a texture just the plane itself matters, so the unit normal will do. A triangle
    // without area keeps its zero normal instead of being divided by a zero length.
    const float length = std::sqrt(SoftwareDot(geometric, geometric));
    n = length > 0 ? SoftwareVec{geometric.x / length, geometric.y / length, geometric.z / length} : geometric;
  }
  setup.n[0] = n.x;
  setup.n[1] = n.y;
  setup.n[2] = n.z;
  setup.d = SoftwareDot(n, origin);
  // The plane denominator at column 0 of the first line, to which DrawLines adds the steps to each
  // span. The first line is that of the whole triangle, not of the band, so every thread starts
  // from the same value and rounds alike.
  table.q0 = focal * n.z + (static_cast<float>(table.firstLine) - cy) * n.y - cx * n.x;
  return true;
}

// Draws the lines of one set-up triangle that belong to the group, span by span, using the
// worker's scratch arrays. The arrays are used again for each line, so a span must be written out
// before the next begins.
void S3DSoftwareRenderer::DrawLines(const TriangleSpans &table, Worker &worker, uint32_t group) {
  const DrawFrame &frame = frame_;
  const S3DSoftwareSpanSetup &setup = table.setup;
  S3DSoftwareSpan span;
  span.colours = worker.colours.data();
  span.pairs = worker.pairs.data();
  span.depths = worker.depths.data();
  const int32_t capacity = static_cast<int32_t>(worker.depths.size());
  const uint32_t groups = frame.groupCount;
  constexpr int32_t kBand = 1 << kBandShift;
  // The group's bands within the triangle's lines: band b (from the view's top) belongs to
  // group b mod groups.
  const int32_t top = frame.view.y;
  // The first line is not above the view's top after clipping, so the band number is never
  // negative.
  int32_t band = (table.firstLine - top) >> kBandShift;
  if (groups > 1) {
    const uint32_t at = static_cast<uint32_t>(band) % groups;
    // Steps forward to the first band of this group. With 68 groups and a triangle starting in
    // band 5, group 7 moves on by 2 to band 7, while group 3 moves on by 66 to band 71, past the
    // last line, and draws nothing.
    band += static_cast<int32_t>((group + groups - at) % groups);
  }
  const int32_t stride = static_cast<int32_t>(groups);
  for (; band <= ((table.lastLine - top) >> kBandShift); band += stride) {
    const int32_t from = std::max(table.firstLine, top + band * kBand);
    const int32_t to = std::min(table.lastLine, top + band * kBand + kBand - 1);
    for (int32_t y = from; y <= to; ++y) {
      // Rows are counted from the view's first line, not from the triangle's.
      const MGLSpanRow &row = table.rows[static_cast<size_t>(y - table.spans.rowBase)];
      // Edges are in 1/65536 pixel; the left one is rounded up and the right one is excluded. A
      // span from 2.25 to 6.0 covers pixels 3 to 5, so of two triangles meeting at 6.0 just one
      // draws pixel 6. The sums are made in 64 bits to stay clear of overflow.
      const int32_t xFirst = static_cast<int32_t>((int64_t{row.left} + 0xFFFF) >> 16);
      const int32_t xLast = static_cast<int32_t>((int64_t{row.right} - 1) >> 16);
      // A span may hold no pixel centre at all, and one wider than the scratch arrays would be
      // written past their end; both are passed over.
      if (xLast < xFirst || xLast - xFirst + 1 > capacity) continue;
      span.count = static_cast<uint32_t>(xLast - xFirst + 1);
      // The pitch counts bytes and xFirst counts pixels, so the cast to pixels stands between the
      // two.
      span.target = reinterpret_cast<uint32_t *>(frame.targetBase + int64_t{y} * frame.targetPitch) + xFirst;
      span.depth = frame.depthBase != nullptr
                       ? reinterpret_cast<float *>(frame.depthBase + int64_t{y} * frame.depthPitch) + xFirst
                       : nullptr;
      span.leftPair[0] = row.leftColor[0];
      span.leftPair[1] = row.leftColor[1];
      span.rightPair[0] = row.rightColor[0];
      span.rightPair[1] = row.rightColor[1];
      // The ray through pixel (x, y) is (x - cx, y - cy, focal) and meets the plane at d / q times
      // that. So a / q, b / q and s / q are the view-space point. With n = (0, 0, 1), d = 5 and
      // focal 100, q is 100 and the depth s / q is 5; 20 pixels right of cx, x is 100 / 100 = 1.
      span.a = setup.d * (static_cast<float>(xFirst) - frame.cx);
      span.b = setup.d * (static_cast<float>(y) - frame.cy);
      span.s = setup.d * frame.focal;
      span.q = setup.n[0] * static_cast<float>(xFirst) + setup.n[1] * static_cast<float>(y - table.firstLine) +
               table.q0;
      // The chain fills the scratch colours and depths for the whole span, and only then may the
      // writer test and blend them.
      setup.firstStage(setup, span);
      setup.writer(setup, span);
    }
  }
}

// ---- Queuing ---------------------------------------------------------------------------------

void S3DSoftwareRenderer::DrainIfAttached() {
  // Worker 0 is kept for the calling thread. Before the first attach there are no workers, so a
  // list stays queued until one is added after attaching.
  if (workers_.empty() || workers_[0] == nullptr) return;
  DrawJobs(*workers_[0]);
}

namespace {

// Each (multiplier, addend) pair after the effect colour: multiplier x mul, addend x mul + add,
// per colour byte; the alpha bytes stay.
void TintVertexColours(uint32_t *pairs, uint32_t count, uint32_t mul, uint32_t add) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t m = pairs[2 * i] & 0xFF000000u, a = pairs[2 * i + 1] & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const int shift = 8 * c;
      // Adding 1 makes 255 a factor of exactly 256 / 256, which leaves a byte unchanged. With a
      // mul byte of 127 a multiplier of 200 becomes 100, and an addend of 40 with an add byte of
      // 30 becomes 20 + 30 = 50.
      const uint32_t k = ((mul >> shift) & 0xFF) + 1;
      m |= ((((pairs[2 * i] >> shift) & 0xFF) * k) >> 8) << shift;
      const uint32_t sum = ((((pairs[2 * i + 1] >> shift) & 0xFF) * k) >> 8) + ((add >> shift) & 0xFF);
      a |= std::min<uint32_t>(sum, 255) << shift;
    }
    pairs[2 * i] = m;
    pairs[2 * i + 1] = a;
  }
}

}  // namespace

// Copies the list into job memory, transforms and lights it there, links the job and draws the
// queue before returning. The result is 1 whether the list was drawn or dropped, so a caller
// cannot tell the two apart by it.
int32_t S3DSoftwareRenderer::AddIndexedTriangleList(S3DMaterial *material, uint32_t, uint32_t triangleCount,
                                                    uint32_t vertexCount, const float *positions, const float *normals,
                                                    const float *texCoords, const uint32_t *colours,
                                                    const uint32_t *indices) {
  if (material == nullptr || positions == nullptr || indices == nullptr || triangleCount == 0 || vertexCount == 0) {
    return 1;
  }
  // Lists after a detach would write through pointers no longer locked.
  if (!workers_.empty() && !attached_) return 1;
  const uint64_t indexCount = uint64_t{triangleCount} * 3;
  for (uint64_t i = 0; i < indexCount; ++i) {
    // Every index is checked here, before anything is allocated, because the band search and the
    // triangle set-up read the vertex arrays without a check of their own.
    if (indices[i] >= vertexCount) return 1;
  }
  const SurfaceAttribute surface = material->GetSurfaceAttribute();
  MGLImageObject *texture = nullptr, *alphaMap = nullptr;
  const S3DMaterial::Surface &front = material->GetFrontSurface();
  for (const S3DMaterial::TextureLayer &layer : front.layers) {
    if (layer.image != nullptr && layer.typeFlags == 0) {
      texture = layer.image;
      break;
    }
  }
  if ((surface.flagsShading & shadingAlphaTexture) != 0) {
    for (const S3DMaterial::TextureLayer &layer : front.layers) {
      if (layer.image != nullptr && (layer.typeFlags & textureTypeMask) == textureAlpha) {
        alphaMap = layer.image;
        break;
      }
    }
  }
  const bool lighting = (surface.flagsShading & 0xFF) != 0;
  // The current transformation's colour (an instance's tint among them) scales and offsets the
  // vertex colours, as the OpenGL renderer's effect colour does.
  const TransformNode *node = CurrentNode();
  const uint32_t effectMul = node != nullptr ? node->rgbMul & 0xFFFFFF : 0xFFFFFF;
  const uint32_t effectAdd = node != nullptr ? node->rgbAdd & 0xFFFFFF : 0;
  const bool tinted = effectMul != 0xFFFFFF || effectAdd != 0;
  // Without lighting, base colour, tint or given colours the job has no colour array, and a
  // textured chain then leaves out the modulation stage.
  const bool needColours = colours != nullptr || lighting || (surface.colorBase.rgbMul & 0xFFFFFF) != 0xFFFFFF ||
                           (surface.colorBase.rgbAdd & 0xFFFFFF) != 0 || tinted;
  Job *job;
  {
    SoftwareLock lock(&lock_);
    job = static_cast<Job *>(jobMemory_.Allocate(sizeof(Job)));
    if (job == nullptr) return 1;
    job->next = nullptr;
    job->triangleCount = triangleCount;
    job->surface = surface;
    job->texture = texture;
    job->alphaMap = alphaMap;
    const int32_t transparency = CurrentTransparency();
    // Transparency 0 or less gives 256, 100 gives 156, and 256 or more gives 0, which
    // ChooseStagesLocked later drops.
    job->opacity = transparency <= 0 ? 256 : (transparency > 256 ? 0 : 256 - transparency);
    job->positions = static_cast<MGLVector4 *>(jobMemory_.Allocate(uint64_t{vertexCount} * 16));
    job->normals = static_cast<MGLVector4 *>(jobMemory_.Allocate(uint64_t{vertexCount} * 16));
    job->texCoords = texCoords != nullptr ? static_cast<float *>(jobMemory_.Allocate(uint64_t{vertexCount} * 8)) : nullptr;
    job->colours = needColours ? static_cast<uint32_t *>(jobMemory_.Allocate(uint64_t{vertexCount} * 8)) : nullptr;
    job->indices = static_cast<uint32_t *>(jobMemory_.Allocate(indexCount * 4));
    // Nothing is linked yet, so giving up just leaves the pieces in job memory until all of it is
    // freed.
    if (job->positions == nullptr || job->normals == nullptr || (texCoords != nullptr && job->texCoords == nullptr) ||
        (needColours && job->colours == nullptr) || job->indices == nullptr) {
      return 1;
    }
  }
  double matrix[9], translation[3];
  ComputeViewTransformation(matrix, translation);
  MGLMatrix3x4 m{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[r][c] = static_cast<float>(matrix[3 * r + c]);
  }
  const float t[3] = {static_cast<float>(translation[0]), static_cast<float>(translation[1]),
                      static_cast<float>(translation[2])};
  // Positions are read as four floats a vertex, and so are normals when given; texture coordinates
  // take two floats. The caller's arrays must be laid out that way.
  mglTransformVertexArray(m, job->positions, reinterpret_cast<const MGLVector4 *>(positions), vertexCount, t);
  if (normals != nullptr) {
    const float zero[3] = {0, 0, 0};
    // Normals are directions, so they get the matrix without the translation.
    mglTransformVertexArray(m, job->normals, reinterpret_cast<const MGLVector4 *>(normals), vertexCount, zero);
  } else {
    // Worked out from the positions already transformed, so these normals are in view space and
    // need no matrix. If too few come back, all are set to zero instead of reading past the
    // scratch array.
    mglCalculateIndexedNormals(normalScratch_, triangleCount, vertexCount, job->positions, indices);
    if (normalScratch_.GetCount() < vertexCount) {
      std::memset(job->normals, 0, uint64_t{vertexCount} * 16);
    } else {
      std::memcpy(job->normals, normalScratch_.GetData(), uint64_t{vertexCount} * 16);
    }
  }
  if (texCoords != nullptr) std::memcpy(job->texCoords, texCoords, uint64_t{vertexCount} * 8);
  if (job->colours != nullptr) {
    shader_.ComputeVertexColors(job->colours, surface, job->normals, job->positions, colours, vertexCount);
    // The tint comes after lighting, so it scales the lit colours and its addend is not lit.
    if (tinted) TintVertexColours(job->colours, vertexCount, effectMul, effectAdd);
  }
  std::memcpy(job->indices, indices, indexCount * 4);
  {
    // The job is linked last, when all its arrays are filled, so a drawing thread taking it from
    // the queue never meets a half-made one.
    SoftwareLock lock(&lock_);
    if (jobTail_ != nullptr) {
      jobTail_->next = job;
    } else {
      jobHead_ = job;
    }
    jobTail_ = job;
  }
  DrainIfAttached();
  MarkPaintWritten();
  return 1;
}

int32_t S3DSoftwareRenderer::AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount,
                                              const float *positions, const float *normals, const float *texCoords,
                                              const uint32_t *colours) {
  // The limit keeps three indices a triangle within 32 bits: 0x3FFFFFFF * 3 is 0xBFFFFFFD. It also
  // keeps the vertex count, two more than the triangles, from wrapping round.
  if (triangleCount == 0 || triangleCount > 0x3FFFFFFFu) return 1;
  mglMakeStripTriangleIndices(stripIndices_, triangleCount);
  return AddIndexedTriangleList(material, flags, triangleCount, triangleCount + 2, positions, normals, texCoords,
                                colours, stripIndices_.data());
}

int32_t S3DSoftwareRenderer::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                                     uint64_t indexCount, uint64_t vertexCount, const float *positions,
                                                     const float *normals, const float *texCoords,
                                                     const uint32_t *colours, const uint32_t *indices) {
  if (type != primitiveTriangle && type != primitiveTriangleStrip) return 1;
  if (vertexCount > 0xFFFFFFFFu) return 1;
  // An indexed list needs no rewriting and goes straight on. Indices left over after the last
  // whole triangle are ignored: 10 of them make 3 triangles.
  if (type == primitiveTriangle && indices != nullptr) {
    if (indexCount / 3 > 0xFFFFFFFFu) return 1;
    return AddIndexedTriangleList(material, flags, static_cast<uint32_t>(indexCount / 3),
                                  static_cast<uint32_t>(vertexCount), positions, normals, texCoords, colours, indices);
  }
  // Strips, and lists that take their vertices in order, become indexed triangle lists; a
  // strip's every second triangle is turned so that all keep the strip's facing.
  const uint64_t corners = indices != nullptr ? indexCount : vertexCount;
  // A strip makes a new triangle with each corner after the second, so 6 corners give 4 triangles,
  // where a list gives 2.
  const uint64_t triangles = type == primitiveTriangle ? corners / 3 : (corners >= 3 ? corners - 2 : 0);
  if (triangles == 0 || triangles > 0x3FFFFFFFu) return 1;
  if (type == primitiveTriangle) {
    stripIndices_.resize(triangles * 3);
    for (uint64_t i = 0; i < triangles * 3; ++i) stripIndices_[i] = static_cast<uint32_t>(i);
  } else {
    mglMakeStripTriangleIndices(stripIndices_, static_cast<uint32_t>(triangles));
    if (indices != nullptr) {
      // The pattern holds positions in the strip, which are replaced in place by the caller's
      // vertex numbers. Each entry is read once, just before it is overwritten.
      for (uint64_t i = 0; i < triangles * 3; ++i) stripIndices_[i] = indices[stripIndices_[i]];
    }
  }
  return AddIndexedTriangleList(material, flags, static_cast<uint32_t>(triangles), static_cast<uint32_t>(vertexCount),
                                positions, normals, texCoords, colours, stripIndices_.data());
}

int32_t S3DSoftwareRenderer::AddVertexBuffer(S3DMaterial *, uint32_t, S3DVertexBufferInterface *buffer,
                                             int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                             const float *instanceMatrices, const Color3D *instanceColours) {
  if (buffer == nullptr) return 1;
  // A recording buffer (or a handle over one) is replayed as primitive lists. Asking it to
  // render itself would come back here: its mesh runs are sent as vertex buffers again.
  auto *recording = dynamic_cast<S3DRenderBuffer *>(buffer);
  if (recording == nullptr) recording = dynamic_cast<S3DRenderBuffer *>(buffer->GetRenderBuffer());
  if (recording != nullptr) {
    // Held for the whole replay. The replayed lists take the renderer's own lock inside this one,
    // so code that holds the renderer's lock must not go on to take a buffer's.
    SSystem::SCriticalSection::ScopedLock hold(&recording->GetLock());
    return recording->RenderPrimitivesTo(this, 0, firstMesh, endMesh, instanceCount, instanceMatrices,
                                         instanceColours);
  }
  // A variant buffer's mesh runs name the variant itself: its storage is replayed in the
  // variant's pose instead.
  if (auto *variant = dynamic_cast<S3DRenderVariantBuffer *>(buffer)) {
    uint64_t own = variant->IsMultiInstancingMode() ? variant->GetInstancingCount() : 0;
    if (own == 0) {
      return variant->RenderPrimitivesInPose(this, firstMesh, endMesh, instanceCount, instanceMatrices,
                                             instanceColours);
    }
    // The instances it keeps of its own come after the ones given, each in the pose of the
    // variant it names (none: the buffer's own). Copied: the owner may add or clear them meanwhile.
    std::vector<S3DVertexVariantBuffer *> ownVariants(own, nullptr);
    std::vector<float> ownMatrices(own * 16);
    std::vector<Color3D> ownColours(own);
    // The count returned replaces the one asked for earlier, so the loop below covers just the
    // entries that were really copied.
    own = variant->GetInstancingEntries(ownVariants.data(), ownMatrices.data(), ownColours.data(), 0, own);
    int32_t result = 0;
    // Once the variant has instances of its own, the given ones are drawn only if their count and
    // both arrays are there. The result is the last one that was not 0.
    if (instanceCount != 0 && instanceMatrices != nullptr && instanceColours != nullptr) {
      result = variant->RenderPrimitivesInPose(this, firstMesh, endMesh, instanceCount, instanceMatrices,
                                               instanceColours);
    }
    for (uint64_t i = 0; i < own; ++i) {
      const int32_t r = variant->RenderPrimitivesInPose(this, firstMesh, endMesh, 1, &ownMatrices[i * 16],
                                                        &ownColours[i], ownVariants[i]);
      if (r != 0) result = r;
    }
    return result;
  }
  return buffer->RenderBufferTo(this, 0, firstMesh, endMesh, instanceCount, instanceMatrices, instanceColours);
}

// ---- Target and 2D ---------------------------------------------------------------------------

int32_t S3DSoftwareRenderer::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *clip) {
  // Threads must have ended before the worker list is cut or its arrays resized below, since they
  // draw through pointers into both.
  IdleWait();
  StopWorkers();
  // Set again only at the very end, so after a failed attach, once workers exist, lists are
  // refused instead of drawn.
  attached_ = false;
  // The paint buffer detaches what it held first, through this class's DetachTargetImage, which
  // also forgets the parameter context's target: so the parameter context is given it after.
  const int32_t result = MGLPaintBuffer::AttachTargetImage(target, zBuffer, clip);
  S3DRenderParameterContext::AttachTargetImage(target, zBuffer, clip);
  if (result != 0) return result;
  const MGLRect &view = PaintViewPort();
  const size_t height = static_cast<size_t>(std::max(view.height, 0));
  const size_t width = static_cast<size_t>(std::max(view.width, 0));
  const size_t processors = static_cast<size_t>(std::max(1, SSystem::GetLogicalProcessorCount()));
  // One worker a processor, counting worker 0. Those already there are kept, so attaching again
  // reuses their arrays.
  while (workers_.size() > processors) {
    delete workers_.back();
    workers_.pop_back();
  }
  while (workers_.size() < processors) {
    auto *worker = new Worker;
    worker->renderer = this;
    workers_.push_back(worker);
  }
  for (Worker *worker : workers_) {
    if (worker->triangle.rows.size() < height) worker->triangle.rows.resize(height);
    // The three arrays grow together, so one size stands for all, and pairs holds two values a
    // pixel. They never shrink here; a smaller view uses part of them.
    if (worker->colours.size() < width) {
      worker->colours.resize(width);
      worker->pairs.resize(2 * width);
      worker->depths.resize(width);
    }
  }
  attached_ = true;
  return 0;
}

// The workers and their arrays stay for the next target; clearing attached_ is what makes further
// lists be refused.
int32_t S3DSoftwareRenderer::DetachTargetImage() {
  IdleWait();
  S3DRenderParameterContext::DetachTargetImage();
  MGLPaintBuffer::DetachTargetImage();
  attached_ = false;
  return 0;
}

// Each base class keeps a transformation of its own, one for 2D and one for 3D, so every change,
// push and pop must reach both or the two would drift apart. The result returned is the 3D one's.
int32_t S3DSoftwareRenderer::AppendTransformation(const MGLAffine &affine, uint32_t transparency) {
  MGLPaintBuffer::AppendTransformation(affine, transparency);
  return S3DRenderParameterContext::AppendTransformation(affine, std::min<uint32_t>(transparency, 256));
}

int32_t S3DSoftwareRenderer::SetTransformation(const MGLAffine &affine, uint32_t transparency) {
  MGLPaintBuffer::SetTransformation(affine, transparency);
  return S3DRenderParameterContext::SetTransformation(affine, transparency);
}

void S3DSoftwareRenderer::SetPaintTransformation(const MGLAffine &affine, uint32_t transparency) {
  MGLPaintBuffer::SetTransformation(affine, std::min<uint32_t>(transparency, 256));
  S3DRenderParameterContext::SetTransformation(affine, transparency);
}

int32_t S3DSoftwareRenderer::PushTransformation() {
  MGLPaintBuffer::PushTransformation();
  return S3DRenderParameterContext::PushTransformation();
}

int32_t S3DSoftwareRenderer::PopTransformation() {
  MGLPaintBuffer::PopTransformation();
  return S3DRenderParameterContext::PopTransformation();
}

int32_t S3DSoftwareRenderer::ResetTransformation() {
  MGLPaintBuffer::ResetTransformation();
  return S3DRenderParameterContext::ResetTransformation();
}

void S3DSoftwareRenderer::SetPaintFlags(uint64_t flags) {
  MGLPaintBuffer::SetPaintFlags(flags);
  S3DRenderParameterContext::SetPaintFlags(flags);
}

int32_t S3DSoftwareRenderer::FillClearTarget(uint32_t argb, uint32_t flags) {
  IdleWait();
  return MGLPaintBuffer::FillClearTarget(argb, flags);
}

int32_t S3DSoftwareRenderer::FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb,
                                           uint32_t flags, double z) {
  IdleWait();
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // The far edges are summed in 64 bits, since x + width may exceed the 32-bit range.
  const float right = static_cast<float>(int64_t{x} + width), bottom = static_cast<float>(int64_t{y} + height);
  const float corners[8] = {fx, fy, right, fy, right, bottom, fx, bottom};
  return MGLPaintBuffer::FillPolygon(corners, 4, argb, flags, z);
}

int32_t S3DSoftwareRenderer::FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                         double z) {
  IdleWait();
  return MGLPaintBuffer::FillPolygon(points, count, argb, flags, z);
}

// The image may be the very one the last 3D job left locked for reading; IdleWait unlocks it
// before the paint buffer uses it.
int32_t S3DSoftwareRenderer::DrawImage(const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) {
  IdleWait();
  return MGLPaintBuffer::DrawImage(param, image, srcClip);
}

int32_t S3DSoftwareRenderer::DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                                      uint32_t heightMesh, const MGLPaintParam *param, MGLImageObject *image,
                                      const MGLRect *srcClip) {
  IdleWait();
  return MGLPaintBuffer::DrawMesh(dstMesh, srcMesh, widthMesh, heightMesh, param, image, srcClip);
}

int32_t S3DSoftwareRenderer::DrawImageList(uint32_t count, const MGLPaintParam *params, MGLImageObject *const *images,
                                           const MGLRect *rects) {
  IdleWait();
  return MGLPaintBuffer::DrawImageList(count, params, images, rects);
}

int32_t S3DSoftwareRenderer::DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                        double z) {
  IdleWait();
  return MGLPaintBuffer::DrawPoints(points, count, argb, flags, z);
}

int32_t S3DSoftwareRenderer::DrawThinLines(const float *points, uint32_t segments, uint32_t argb, uint32_t flags,
                                           double z) {
  IdleWait();
  return MGLPaintBuffer::DrawThinLines(points, segments, argb, flags, z);
}

int32_t S3DSoftwareRenderer::Flush() {
  IdleWait();
  MGLPaintBuffer::Flush();
  return 0;
}

// Goes further than Flush: it also waits until the worker threads have ended. They are not told to
// stop but leave by themselves after about a millisecond without a job.
int32_t S3DSoftwareRenderer::Finish() {
  IdleWait();
  MGLPaintBuffer::Flush();
  lock_.Lock();
  // The event is reset while the lock is held, and workers set it under the same lock, so an exit
  // after the count was read cannot have its signal wiped out.
  while (runningWorkers_.load() > 0) {
    workerExitEvent_.ResetSignal();
    lock_.Unlock();
    workerExitEvent_.Wait(1);
    lock_.Lock();
  }
  if (jobHead_ == nullptr && currentJob_ == nullptr) {
    jobMemory_.FreeAll();
    wakeEvent_.ResetSignal();
  }
  lock_.Unlock();
  return 0;
}

// Copies the image for bit 0 of flags and the z-buffer for bit 1, and takes 0 to mean both. The
// source is finished first so that its pixels are complete. The result is that of the last copy
// made; it is 3 if neither bit is set or an object is absent, even when the image was already
// copied.
int32_t S3DSoftwareRenderer::CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                                            const MGLRect *rect) {
  if (source == nullptr) return 3;
  source->Finish();
  IdleWait();
  if (flags == 0) flags = 3;
  int32_t result = 3;
  if ((flags & 1) != 0) {
    MGLImageObject *to = GetTargetImage(), *from = source->GetTargetImage();
    if (to == nullptr || from == nullptr) return 3;
    result = MGLImage::CopyImage(to, from, x, y, rect);
  }
  if ((flags & 2) != 0) {
    MGLImageObject *to = GetTargetZBuffer(), *from = source->GetTargetZBuffer();
    if (to == nullptr || from == nullptr) return 3;
    result = MGLImage::CopyImage(to, from, x, y, rect);
  }
  return result;
}

// ---- 3D state --------------------------------------------------------------------------------

void S3DSoftwareRenderer::PrepareLights() {
  // The list is built anew in view space each time, because the shader lights vertices whose
  // positions and normals are already there.
  lightsInView_.clear();
  const double *m = cameraMatrix_;
  auto rotate = [m](const float in[4], float out[4]) {
    const double x = in[0], y = in[1], z = in[2];
    out[0] = static_cast<float>(m[0] * x + m[1] * y + m[2] * z);
    out[1] = static_cast<float>(m[3] * x + m[4] * y + m[5] * z);
    out[2] = static_cast<float>(m[6] * x + m[7] * y + m[8] * z);
  };
  for (const Light &light : VectorLights()) {
    Light copy = light;
    rotate(light.vecDirection, copy.vecDirection);
    lightsInView_.push_back(copy);
  }
  for (const std::vector<Light> *list : {&PointLights(), &FogLights()}) {
    for (const Light &light : *list) {
      Light copy = light;
      rotate(light.vecPosition, copy.vecPosition);
      // The camera position is subtracted after the rotation, so it is taken in the camera's axes.
      for (int k = 0; k < 3; ++k) copy.vecPosition[k] -= static_cast<float>(cameraPosition_[k]);
      rotate(light.vecDirection, copy.vecDirection);
      lightsInView_.push_back(copy);
    }
  }
  // The ambient light the context gathered, times its multiplier.
  const uint32_t colour = AmbientColor(), multiplier = AmbientMultiplier();
  // A black ambient colour adds nothing, so no light is made for it.
  if ((colour & 0x00FFFFFF) != 0) {
    Light ambient{};
    ambient.typeLight = lightTypeAmbient;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t c = (colour >> shift) & 0xFF, m = (multiplier >> shift) & 0xFF;
      // The product is scaled back with rounding, so that 255 is neutral: a colour of 255 with a
      // multiplier of 90 gives 90, and 128 with 128 gives 64.
      ambient.rgbColor |= ((c * m + 127) / 255) << shift;
    }
    lightsInView_.push_back(ambient);
  }
  shader_.SetLights(lightsInView_.data(), static_cast<uint32_t>(lightsInView_.size()));
}

int32_t S3DSoftwareRenderer::SetCamera(const double matrix[9], const double position[3]) {
  const int32_t result = S3DRenderParameterContext::SetCamera(matrix, position);
  // Outside a 3D pass the lights are left alone, since Begin3DRenderer prepares them with whatever
  // camera is set by then.
  if (in3D_) PrepareLights();
  return result;
}

int32_t S3DSoftwareRenderer::SetLightEntries(const Light *entries, uint32_t count) {
  const int32_t result = S3DRenderParameterContext::SetLightEntries(entries, count);
  if (in3D_) PrepareLights();
  return result;
}

int32_t S3DSoftwareRenderer::SetFog(uint32_t colour, double fogNear, double fogFar) {
  const int32_t result = S3DRenderParameterContext::SetFog(colour, fogNear, fogFar);
  shader_.SetFog(colour, static_cast<float>(fogNear), static_cast<float>(fogFar));
  return result;
}

int32_t S3DSoftwareRenderer::EnableFog(bool enable) {
  const int32_t result = S3DRenderParameterContext::EnableFog(enable);
  shader_.EnableFog(enable);
  return result;
}

int32_t S3DSoftwareRenderer::GetRenderingCapacity(RenderingCapacity *capacity) {
  if (capacity == nullptr) return 3;
  std::memset(capacity, 0, sizeof(*capacity));
  capacity->kind = 0;
  capacity->flags1 = 0x103;
  capacity->flags2 = 1;
  capacity->maxTextureSize = 65536;
  capacity->textureUnits = 256;
  capacity->maxLights = 256;
  capacity->maxShadowMaps = 256;
  capacity->flags3 = 0xF;
  return 0;
}

int32_t S3DSoftwareRenderer::SetRenderingBufferSize(uint32_t size) {
  // At 56 bytes a unit, rounded up to a multiple of 16, a size of 5 gives 288; anything smaller
  // gets 256 bytes.
  const uint64_t bytes = size < 5 ? 256 : ((uint64_t{size} * 56 + 15) & ~uint64_t{15});
  SoftwareLock lock(&lock_);
  jobMemory_.SetBufferUnitSize(bytes);
  return 0;
}

// From here until End3DRenderer a change of camera or lights reaches the shader at once. What was
// set before the pass is taken up now.
int32_t S3DSoftwareRenderer::Begin3DRenderer(uint64_t) {
  in3D_ = true;
  PrepareLights();
  return 0;
}

int32_t S3DSoftwareRenderer::End3DRenderer(uint64_t) {
  in3D_ = false;
  return 0;
}

S3DRenderDevice *S3DSoftwareRenderer::GetRenderDeviceObject() { return MGLSoftwareRenderDevice::GetHead(); }

}  // namespace MovenaGL
