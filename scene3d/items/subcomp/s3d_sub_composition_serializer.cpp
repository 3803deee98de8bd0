/*
 * Plays a referenced composition inside this item as child compositions of three kinds: a main
 * instance on the item's timemap, dynamic instances handed out by NewInstance, and instancing
 * instances matched to entries queued during a frame. AcquireInstance supplies all three, from the
 * pool or newly built. Time arrives through ApplySequencers and UpdateInScene, which lead to
 * AdvanceInstance. PrepareInScene then places the queued entries and gathers the phases that the
 * render passes use. instanceLock_ is held while the lists, the queue and the views change, and
 * instances are deleted after it is let go.
 */
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_rotate_to_direction.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_scopes.h"
#include "system/string/s_string_array.h"
#include "system/thread/s_procedure_queue.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Lock = SSystem::SCriticalSection::ScopedLock;

BSLObject *CreateSubComposition() { return static_cast<S3DScene::Item *>(new S3DSubCompositionSerializer); }

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;

// The assertion below checks the number of entries against the index range but not their order, so
// a new entry needs its index constant at the same position.
const C::ParameterDescriptor kSubCompositionEntries[] = {
    {L"ref_composition", C::typeSelector, C::attrConstant | C::attrStringEnumeration | kC1, L"参照コンポジション",
     nullptr, 0, 0},
    {L"comp_visible", C::typeBoolean, C::attrDynamicValidation | kC1, L"コンポジション表示", nullptr, 0, 0},
    {L"pool_instance", C::typeBoolean, kC1, L"インスタンスプール", L"コンポジションを再利用します", 0, 0},
    {L"timemap_method", C::typeSelector,
     C::attrConstant | C::attrStringEnumeration | C::attrDynamicValidation | kC1, L"タイムマップ", nullptr, 0, 0},
    {L"auto_stop", C::typeBoolean, C::attrConstant | kC1, L"自動停止",
     L"コンポジションのタイムラインの末尾まで到達すると自動的に停止する", 0, 0},
    {L"auto_release", C::typeBoolean, C::attrConstant | kC1, L"自動解放",
     L"コンポジションのタイムラインの末尾まで到達すると自動的に解放する（※動的インスタンスのみ）", 0, 0},
    {L"timemap_loop", C::typeBoolean, C::attrConstant | kC1, L"ループ", nullptr, 0, 0},
    {L"timemap_offset", C::typeScalar, C::attrConstant | kC1, L"フレームオフセット", nullptr, 0, 0},
    {L"timemap_frame", C::typeScalar, kC1, L"再生フレーム", nullptr, 0, 0},
};
static_assert(sizeof(kSubCompositionEntries) / sizeof(kSubCompositionEntries[0]) ==
              S3DSubCompositionSerializer::indexEnd - S3DSubCompositionSerializer::indexRefComposition);

// timemapMethod_ indexes this array directly, so positions here must agree with the method
// constants. SetStringValue stores only 0 to 2, which keeps the lookup in GetStringValue in range.
const wchar_t *const kTimemapMethods[3] = {L"frame", L"timer", L"timemap"};

// Class "prerender": the phase in which instancing controllers hand over their entries.
constexpr uint32_t kPrerenderBit = 1u << 2;

void Erase(std::vector<S3DSceneComposer::Composition *> &list, S3DSceneComposer::Composition *instance) {
  list.erase(std::remove(list.begin(), list.end(), instance), list.end());
}

// The 3x3 part and translation of an instance matrix.
void SplitMatrix(const S3DInstanceMatrix &m, double axes[9], double p[3]) {
  // The source is a row-major 3x4 matrix with the translation in the fourth column. For r = 1,
  // m[4] to m[6] go to axes[3] to axes[5] and m[7] goes to p[1].
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) axes[r * 3 + c] = m.m[r * 4 + c];
    p[r] = m.m[r * 4 + 3];
  }
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSubCompositionSerializer, "MovenaGL::S3DSubCompositionSerializer",
                              CreateSubComposition, S3DSceneComposer::ItemBasicSerializer,
                              S3DParticleSerializer::RenderTarget, S3DInstancingItemInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSubCompositionSerializer::DelayRemoveInstanceProc,
                            "MovenaGL::S3DSubCompositionSerializer::DelayRemoveInstanceProc", BSLObject)

const S3DSceneComposer::ParameterDescriptorTable S3DSubCompositionSerializer::kSubCompositionTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable,
    sizeof(kSubCompositionEntries) / sizeof(kSubCompositionEntries[0]), kSubCompositionEntries};

// Covers a procedure that is destroyed without having run. After Execute the list is empty, so no
// instance is deleted twice.
S3DSubCompositionSerializer::DelayRemoveInstanceProc::~DelayRemoveInstanceProc() {
  for (Composition *instance : instances_) S3DSubCompositionSerializer::DeleteInstance(instance);
}

void S3DSubCompositionSerializer::DelayRemoveInstanceProc::Execute() {
  std::vector<Composition *> instances;
  // The list is emptied before the first deletion, which leaves the destructor nothing to delete
  // again.
  instances.swap(instances_);
  for (Composition *instance : instances) S3DSubCompositionSerializer::DeleteInstance(instance);
}

S3DSubCompositionSerializer::S3DSubCompositionSerializer() : ItemBasicSerializer(L"sub_composition", &kSubCompositionTable) {
  SetRenderClass(11);  // "dynamic_item1"
  S3DScene::Item::SetItemFlags(15);
  // Asks for the prerender phase before any instance exists, since OnRenderPhase collects
  // controller entries there. PrepareInScene later replaces the mask with one that adds the
  // instances' own phases.
  SetExtraPhaseMask(kPrerenderBit);
}

S3DSubCompositionSerializer::~S3DSubCompositionSerializer() { DeleteAllInstances(); }

// An instance is in one place at a time: the main slot or one of the four lists. Gathering them
// all therefore yields each pointer once. releaseRequests_ only names instances that
// dynamicInstances_ also lists, so it is cleared and not gathered.
void S3DSubCompositionSerializer::DeleteAllInstances() {
  std::vector<Composition *> doomed;
  {
    Lock hold(&instanceLock_);
    if (mainInstance_ != nullptr) doomed.push_back(mainInstance_);
    mainInstance_ = nullptr;
    for (auto *list : {&dynamicInstances_, &pendingDeletion_, &instancingInstances_, &pool_}) {
      for (Composition *instance : *list)
        if (instance != nullptr) doomed.push_back(instance);
      list->clear();
    }
    releaseRequests_.clear();
    queue_.clear();
  }
  // Deleting a composition can run the destructors of nested items, so it happens after the lock
  // is released.
  for (Composition *instance : doomed) DeleteInstance(instance);
}

// ---- Instances ----

std::atomic<uint64_t> S3DSubCompositionSerializer::liveInstances_{0};

// Gives back the place in the budget that AcquireInstance reserved. Deleting an instance by
// another route would leave liveInstances_ too high, and creation would in time be refused.
void S3DSubCompositionSerializer::DeleteInstance(Composition *instance) {
  if (instance == nullptr) return;
  delete instance;
  liveInstances_.fetch_sub(1, std::memory_order_relaxed);
}

void S3DSubCompositionSerializer::ApplyInstanceFrame(Composition *instance, int32_t mode, double frame) {
  // The composition's own pass sets the frame it applied.
  instance->ApplySpaceSequencers(mode, frame);
}

// Only stops the instance. It stays initialized and keeps its secondary views, which is why
// initialize, finish, attach and detach calls must reach the pool as well.
void S3DSubCompositionSerializer::StopForPool(Composition *instance) { instance->Stop(); }

namespace {

// Building an instance, or moving it to its first frame, may build more on the same stack: an
// instance item inside it can ask an enclosing sub-composition for another copy of the very
// composition being built, which the composer's nesting check does not see (its parent is the
// enclosing one). The depth of such builds on one thread is bounded.
thread_local uint32_t tBuildDepth = 0;

class BuildDepth {
 public:
  // The depth is compared before it is raised, and raised even when refused, so that the
  // destructor's decrement balances in both cases. NewInstance and the AcquireInstance inside it
  // each count, so one NewInstance takes two levels.
  BuildDepth() : refused_(tBuildDepth >= S3DSubCompositionSerializer::kMaxBuildDepth) { ++tBuildDepth; }
  ~BuildDepth() { --tBuildDepth; }
  BuildDepth(const BuildDepth &) = delete;
  BuildDepth &operator=(const BuildDepth &) = delete;
  bool Refused() const { return refused_; }

 private:
  bool refused_;
};

}  // namespace

// Tries the pool first, then reserves budget and builds. A pooled instance still has the frame it
// was left at, so callers set the frame themselves. Null means that the depth or budget is used
// up, nothing is referenced, or no composer could build the instance.
S3DSceneComposer::Composition *S3DSubCompositionSerializer::AcquireInstance() {
  const BuildDepth depth;
  if (depth.Refused()) return nullptr;
  {
    Lock hold(&instanceLock_);
    if (!pool_.empty()) {
      Composition *instance = pool_.back();
      pool_.pop_back();
      // Puts a reused instance into the same started but paused state as a freshly built one.
      if (started_) {
        instance->Play();
        instance->Pause();
      }
      return instance;
    }
  }
  // From here on the method itself holds no lock, because building can run nested items that come
  // back into this one.
  if (referenceInfo_ == nullptr) return nullptr;
  // An item outside any composition falls back on its own composer.
  Composition *parent = GetComposition();
  S3DSceneComposer *composer = parent != nullptr ? parent->GetComposer() : GetComposer();
  if (composer == nullptr) return nullptr;
  // Each instance may hold sub-compositions of its own: a few per level multiply over the
  // levels, so the total is budgeted, not the depth alone.
  if (liveInstances_.fetch_add(1, std::memory_order_relaxed) >= kMaxLiveInstances) {
    liveInstances_.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  // Null when the referenced composition encloses this item already.
  Composition *instance = composer->CreateComposition(referenceInfo_, parent, 0);
  // Each failure after the reservation must return it, or the budget would shrink with every
  // refused build.
  if (instance == nullptr) {
    liveInstances_.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  // A neutral link frame suits the main and dynamic instances. PrepareInScene overwrites it for
  // instancing ones.
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
  instance->SetLinkFrame(identity, zero);
  instance->SetLinkItem(this);
  // The item drives the instance's frames; its own clock never advances them.
  S3DSceneComposer::CompositionClock &clock = instance->GetClock();
  clock.SetProgressEnabled(false);
  clock.SetFixedInterval(false);
  clock.SetStepMode(false);
  clock.SetUpdateOnFrameChange(false);
  clock.SetExternallyDriven(false);
  // Runs while the build depth is still counted, because reaching the first frame may build
  // further instances.
  ApplyInstanceFrame(instance, 3, 0.0);
  // A copy, so the views can be walked below without the lock.
  const std::vector<SecondaryViewEntry> views = GetSecondaryViews();
  // An instance built after InitializeItem or StartItem has missed that notification, so both
  // states are caught up here from the flags. One built earlier receives them through
  // ExtendNotifyControllers.
  if (initialized_) {
    // An item outside any scene lends the instance the scene of its first view.
    S3DScene *host = GetScene();
    if (host == nullptr && !views.empty()) host = views.front().scene;
    instance->InitializeItems(host);
  }
  for (const SecondaryViewEntry &view : views) instance->AttachSecondaryView(view.scene, view.key, view.producer);
  if (started_) {
    instance->Play();
    instance->Pause();  // held until its creator has placed it
  }
  return instance;
}

// Moves the instance only if it is not already at timemapFrame_, then ends the pause that
// AcquireInstance left it in.
void S3DSubCompositionSerializer::ShowMainInstance(Composition *instance) {
  if (instance == nullptr) return;
  if (instance->GetCurrentFrame() != timemapFrame_) ApplyInstanceFrame(instance, 2, timemapFrame_);
  instance->Restart();
}

// Undoes what AcquireInstance set up: stop if started, finish if initialized, then detach each
// view. It takes the lock through GetSecondaryViews, and some callers already hold it, so
// instanceLock_ has to be re-entrant.
void S3DSubCompositionSerializer::StopAndFinishInstance(Composition *instance) {
  if (instance == nullptr) return;
  if (started_) instance->Stop();
  if (initialized_) instance->Finish();
  for (const SecondaryViewEntry &view : GetSecondaryViews()) instance->DetachSecondaryView(view.scene, view.producer);
}

// The text is stored before the descriptors are compared, so an id that resolves to nothing is
// still kept and can be resolved later. A changed descriptor drops the instances of the old
// composition and, if visible, builds a new main one.
void S3DSubCompositionSerializer::SetReferenceComposition(CompositionInfo *descriptor, const wchar_t *text) {
  if (text == nullptr)
    referenceText_.SetNull();
  else
    referenceText_.AssignWide(text);
  if (descriptor == referenceInfo_) return;
  referenceInfo_ = descriptor;
  std::vector<Composition *> doomed;
  {
    Lock hold(&instanceLock_);
    if (mainInstance_ != nullptr) doomed.push_back(mainInstance_);
    mainInstance_ = nullptr;
    // pendingDeletion_ is left out: its instances are already stopped and finished, and they wait
    // for ProcessReleaseRequests.
    for (auto *list : {&dynamicInstances_, &instancingInstances_, &pool_}) {
      for (Composition *instance : *list)
        if (instance != nullptr) doomed.push_back(instance);
      list->clear();
    }
    releaseRequests_.clear();
    for (Composition *instance : doomed) StopAndFinishInstance(instance);
  }
  for (Composition *instance : doomed) DeleteInstance(instance);
  if (compVisible_ && referenceInfo_ != nullptr) {
    // Acquired before the lock is taken, since building may re-enter this item; the lock covers
    // just the assignment.
    Composition *instance = AcquireInstance();
    {
      Lock hold(&instanceLock_);
      mainInstance_ = instance;
    }
    ShowMainInstance(instance);
  }
}

// Hiding empties the main slot, then either pools the instance or tears it down. Showing does
// nothing when a main instance exists or nothing is referenced, so repeated calls do not build a
// second one.
void S3DSubCompositionSerializer::SetCompositionVisible(bool visible) {
  compVisible_ = visible;
  if (!visible) {
    Composition *doomed = nullptr;
    {
      Lock hold(&instanceLock_);
      Composition *instance = mainInstance_;
      mainInstance_ = nullptr;
      if (instance != nullptr && poolInstance_) {
        pool_.push_back(instance);
      } else if (instance != nullptr) {
        StopAndFinishInstance(instance);
        doomed = instance;
      }
    }
    DeleteInstance(doomed);
    return;
  }
  if (mainInstance_ != nullptr || referenceInfo_ == nullptr) return;
  Composition *instance = AcquireInstance();
  {
    Lock hold(&instanceLock_);
    mainInstance_ = instance;
  }
  ShowMainInstance(instance);
}

S3DSceneComposer::Composition *S3DSubCompositionSerializer::NewInstance() {
  // Counted here as well as in AcquireInstance, because applying the first frame below may itself
  // build more instances.
  const BuildDepth depth;
  if (depth.Refused()) return nullptr;
  Composition *instance = AcquireInstance();
  if (instance == nullptr) return nullptr;
  // A pooled instance may stand at its last frame, so each dynamic one is sent to the start.
  ApplyInstanceFrame(instance, 3, 0.0);
  instance->Restart();
  Lock hold(&instanceLock_);
  // Listed last, so UpdateInScene and IsDynamicInstance do not see the instance until it is at its
  // first frame.
  dynamicInstances_.push_back(instance);
  return instance;
}

// Compares addresses without following the argument, so a holder may ask about an instance that
// has been deleted.
bool S3DSubCompositionSerializer::IsDynamicInstance(const Composition *instance) {
  Lock hold(&instanceLock_);
  return instance != nullptr && std::find(dynamicInstances_.begin(), dynamicInstances_.end(), instance) != dynamicInstances_.end();
}

// Taking the instance off dynamicInstances_ under the lock gives this call sole charge of it, and
// a second release of the same pointer returns early. It is then stopped without the lock and goes
// to the pool or to pendingDeletion_; nothing is deleted here.
void S3DSubCompositionSerializer::ReleaseInstance(Composition *instance) {
  bool pool = false;
  {
    Lock hold(&instanceLock_);
    auto at = std::find(dynamicInstances_.begin(), dynamicInstances_.end(), instance);
    if (instance == nullptr || at == dynamicInstances_.end()) return;
    dynamicInstances_.erase(at);
    Erase(releaseRequests_, instance);
    // Read once under the lock, so a change of the setting meanwhile cannot split the two paths.
    pool = poolInstance_;
  }
  if (pool) {
    StopForPool(instance);
    Lock hold(&instanceLock_);
    pool_.push_back(instance);
    return;
  }
  StopAndFinishInstance(instance);
  Lock hold(&instanceLock_);
  pendingDeletion_.push_back(instance);
}

// Only notes the request. UpdateInScene calls this while walking dynamicInstances_ by index, and
// removing an entry there would shift the ones after it. Repeated requests for one instance are
// kept once.
void S3DSubCompositionSerializer::DelayReleaseInstance(Composition *instance) {
  Lock hold(&instanceLock_);
  // Only this item's own dynamic instances queue: a foreign composition's address would wait
  // here until a later instance of this item took it over.
  if (instance == nullptr || std::find(dynamicInstances_.begin(), dynamicInstances_.end(), instance) == dynamicInstances_.end())
    return;
  if (std::find(releaseRequests_.begin(), releaseRequests_.end(), instance) == releaseRequests_.end())
    releaseRequests_.push_back(instance);
}

// Turns queued requests into releases, then deletes what has gathered in pendingDeletion_,
// including instances released directly by their holders. It expects to be called without the
// lock, as both callers do.
void S3DSubCompositionSerializer::ProcessReleaseRequests(S3DScene *scene) {
  std::vector<Composition *> doomed;
  {
    Lock hold(&instanceLock_);
    while (!releaseRequests_.empty()) {
      Composition *instance = releaseRequests_.back();
      releaseRequests_.pop_back();
      // Let go so that ReleaseInstance can stop and finish the instance without the lock. The list
      // may change meanwhile, so the loop tests it again on each round.
      instanceLock_.Unlock();
      ReleaseInstance(instance);
      instanceLock_.Lock();
    }
    doomed.swap(pendingDeletion_);
  }
  if (doomed.empty()) return;
  // Outside the lock, and only this item's procedure: others queued on the scene are not run
  // here.
  auto *procedure = new DelayRemoveInstanceProc(std::move(doomed));
  // With queue workers the deletion is posted to the scene; otherwise it runs at once and the
  // procedure is deleted here.
  if (scene != nullptr && scene->GetQueueWorkers()) {
    scene->GetProcedureQueue().PostProcedure(procedure, nullptr, true, false);
    return;
  }
  procedure->Execute();
  delete procedure;
}

uint64_t S3DSubCompositionSerializer::GetDynamicInstanceCount() {
  Lock hold(&instanceLock_);
  return dynamicInstances_.size();
}

// Empty slots are left out: a slot stays null when AcquireInstance could not supply an instance.
// GetInstancingInstance takes slot numbers, so its valid indices may exceed this count.
uint64_t S3DSubCompositionSerializer::GetInstancingInstanceCount() {
  Lock hold(&instanceLock_);
  return static_cast<uint64_t>(std::count_if(instancingInstances_.begin(), instancingInstances_.end(),
                                             [](const Composition *c) { return c != nullptr; }));
}

S3DSceneComposer::Composition *S3DSubCompositionSerializer::GetInstancingInstance(uint64_t index) {
  Lock hold(&instanceLock_);
  return index < instancingInstances_.size() ? instancingInstances_[index] : nullptr;
}

uint64_t S3DSubCompositionSerializer::GetPooledInstanceCount() {
  Lock hold(&instanceLock_);
  return pool_.size();
}

uint64_t S3DSubCompositionSerializer::GetPendingDeletionCount() {
  Lock hold(&instanceLock_);
  return pendingDeletion_.size();
}

uint64_t S3DSubCompositionSerializer::GetQueuedCount() {
  Lock hold(&instanceLock_);
  return queue_.size();
}

// Null past the end tells the walking loops to stop, which suits a list without gaps such as
// dynamicInstances_. The lock is held for the one lookup, so an instance can add others while it
// is being updated.
S3DSceneComposer::Composition *S3DSubCompositionSerializer::InstanceAt(std::vector<Composition *> &list, size_t index) {
  Lock hold(&instanceLock_);
  return index < list.size() ? list[index] : nullptr;
}

// A snapshot that can be walked without the lock. The pointers are plain and keep nothing alive.
// Instances waiting for deletion are left out, and empty instancing slots are skipped.
std::vector<S3DSceneComposer::Composition *> S3DSubCompositionSerializer::LiveInstances(bool withPool) {
  Lock hold(&instanceLock_);
  std::vector<Composition *> live;
  if (mainInstance_ != nullptr) live.push_back(mainInstance_);
  for (Composition *instance : dynamicInstances_) live.push_back(instance);
  for (Composition *instance : instancingInstances_)
    if (instance != nullptr) live.push_back(instance);
  if (withPool)
    for (Composition *instance : pool_) live.push_back(instance);
  return live;
}

// Maps the requested frame onto the timeline and moves the instance there; true means the end was
// reached without looping. The mapped value is not written back: the caller's frame changes only
// when the instance jumps. A timeline of zero frames counts as ended at once.
bool S3DSubCompositionSerializer::AdvanceInstance(Composition *instance, double &frame, int32_t mode) {
  if (referenceInfo_ == nullptr || instance == nullptr) return false;
  const double total = static_cast<double>(referenceInfo_->totalFrames);
  double d = frame;
  bool end = false;
  if (total != 0 && timemapLoop_) {
    if (!std::isfinite(d)) d = 0;
    // Flooring wraps both ways. With 100 frames, 250 becomes 250 - 2 * 100 = 50, and -10 becomes
    // -10 + 100 = 90.
    if (d < 0 || d >= total) d -= std::floor(d / total) * total;
    // Far from the timeline the rounding may leave it just outside.
    if (d < 0 || d >= total) d = 0;
  } else {
    if (!(d > 0)) d = 0;  // NaN too
    // Without a loop the frame stops at the total: 120 of 100 becomes 100 and sets end.
    if (d >= total) d = total;
    end = !(d < total);
  }
  const double current = instance->GetCurrentFrame();
  if (d == current) {
    instance->ProgressFrame(mode, d);
  } else {
    // A step backwards, as when a loop wraps from 98 to 3, is applied as mode 2 instead of the
    // lower modes. Mode 3 is passed on unchanged.
    ApplyInstanceFrame(instance, d < current && mode < 3 ? 2 : mode, d);
    S3DSceneComposer::CompositionClock &clock = instance->GetClock();
    if (clock.IsSeekPending()) {
      // A command that jumps on every frame it lands on would chain without end: past the bound
      // the rest waits for the next advance.
      for (int jumps = 0; clock.IsSeekPending() && jumps < kMaxJumpsPerAdvance; ++jumps) {
        const double target = clock.GetSeekTarget();
        // Cleared before the jump is applied, so a request still pending afterwards is a new one
        // made at the target frame.
        clock.ClearSeek();
        ApplyInstanceFrame(instance, 2, target);
        // Hands the target back, so a caller that keeps its own frame, such as timemapFrame_,
        // continues from there.
        frame = target;
      }
      // An advance that jumped does not report the end, so it triggers neither auto_stop nor
      // auto_release.
      return false;
    }
  }
  if (end && autoStop_) instance->Stop();
  return end;
}

// Converts milliseconds to frames: at 60 frames per second, 50 ms give 3 frames with a scale of 1
// and 1.5 with a scale of 2. Without a reference or with a zero scale time stands still.
double S3DSubCompositionSerializer::FrameDelta(double elapsedMs) const {
  if (referenceInfo_ == nullptr || referenceInfo_->frameScale == 0) return 0.0;
  return referenceInfo_->framesPerSecond * (elapsedMs / 1000.0) / referenceInfo_->frameScale;
}

// ---- Composer side ----

void S3DSubCompositionSerializer::ApplySequencers(int32_t mode, double position) {
  ItemBasicSerializer::ApplySequencers(mode, position);
  Composition *main = mainInstance_;
  if (main != nullptr && main->IsPlaying()) {
    if (timemapMethod_ == methodTimemap) {
      AdvanceInstance(main, timemapFrame_, 0);
    } else if (timemapMethod_ == methodFrame) {
      // Modes 0 and 1 add the parent's movement, which preserves an offset caused by a jump inside
      // the instance: parent 10 to 12 takes 5 to 7. Other modes set the frame outright: position
      // 50 with offset 20 gives 30.
      if (mode == 0 || mode == 1)
        timemapFrame_ += position - lastParentFrame_;
      else
        timemapFrame_ = position - timemapOffset_;
      AdvanceInstance(main, timemapFrame_, mode);
    }
  }
  // Recorded even when no main instance plays, so the next step is not measured from an old
  // position.
  lastParentFrame_ = position;
}

uint32_t S3DSubCompositionSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  if ((mask & 0x4) != 0) {
    // The text is copied because the next call clears it. Dropping to null first also forces a
    // rebuild when the lookup returns the same descriptor, which SetReferenceComposition would
    // otherwise ignore.
    SSystem::SString copy(referenceText_);
    SetReferenceComposition(nullptr, nullptr);
    S3DSceneComposer *composer = GetComposer();
    const wchar_t *id = copy.GetWideCharArray();
    if (id != nullptr && id[0] != 0 && composer != nullptr)
      SetReferenceComposition(composer->FindCompositionInfo(id, true), id);
    else if (id != nullptr)
      referenceText_ = copy;
  }
  for (Composition *instance : LiveInstances(true)) {
    if (instance != mainInstance_ && IsDynamicInstance(instance)) continue;  // dynamic ones are their holders'
    flags |= instance->CollectSequenceFlags(frame, mask);
  }
  return flags;
}

// The item's flags change before the instances are told, so an instance built during the walk
// already starts from the new state. Text other than the four names is passed on to the instances
// outside the pool.
void S3DSubCompositionSerializer::ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) {
  ItemBasicSerializer::ExtendNotifyControllers(text, x, y, z);
  if (text == nullptr) return;
  enum { other, initialize, finish, start, stop } event = other;
  if (std::wcscmp(text, L"InitializeItem") == 0) {
    event = initialize;
    initialized_ = true;
  } else if (std::wcscmp(text, L"FinishItem") == 0) {
    event = finish;
    initialized_ = false;
  } else if (std::wcscmp(text, L"StartItem") == 0) {
    event = start;
    started_ = true;
  } else if (std::wcscmp(text, L"StopItem") == 0) {
    event = stop;
    started_ = false;
  }
  // Pooled instances stay initialized, so they need initialize and finish. Start is left to
  // AcquireInstance, which plays an instance when it leaves the pool.
  const bool pooledToo = event == initialize || event == finish;
  for (Composition *instance : LiveInstances(pooledToo)) {
    switch (event) {
      case initialize:
        instance->InitializeItems(GetScene());
        break;
      case finish:
        instance->Finish();
        break;
      case start:
        instance->Play();
        break;
      case stop:
        instance->Stop();
        break;
      default:
        instance->ExtendNotifyControllers(text, x, y, z);
        break;
    }
  }
}

// Keeps one record per producer: attaching the same producer again replaces its key and scene. The
// record serves instances built later, while the present ones, pooled included, are attached
// directly.
void S3DSubCompositionSerializer::AttachSecondaryView(S3DScene *scene, uint64_t key,
                                                      MGLSecondaryViewProducer *producer) {
  ItemBasicSerializer::AttachSecondaryView(scene, key, producer);
  for (Composition *instance : LiveInstances(true)) instance->AttachSecondaryView(scene, key, producer);
  auto record = std::make_unique<SecondaryView>();
  record->key = key;
  record->producer = producer;
  record->scene = scene;
  std::unique_ptr<SecondaryView> replaced;  // let go outside the lock
  Lock hold(&instanceLock_);
  for (std::unique_ptr<SecondaryView> &view : secondaryViews_) {
    if (view->producer != producer) continue;
    replaced = std::move(view);
    view = std::move(record);
    return;
  }
  secondaryViews_.push_back(std::move(record));
}

void S3DSubCompositionSerializer::DetachSecondaryView(S3DScene *scene, MGLSecondaryViewProducer *producer) {
  ItemBasicSerializer::DetachSecondaryView(scene, producer);
  for (Composition *instance : LiveInstances(true)) instance->DetachSecondaryView(scene, producer);
  // Declared before the lock and therefore destroyed after it, so the record is also let go
  // outside the lock.
  std::unique_ptr<SecondaryView> removed;
  Lock hold(&instanceLock_);
  for (auto at = secondaryViews_.begin(); at != secondaryViews_.end(); ++at) {
    if ((*at)->producer != producer) continue;
    removed = std::move(*at);
    secondaryViews_.erase(at);
    return;
  }
}

std::vector<S3DSubCompositionSerializer::SecondaryViewEntry> S3DSubCompositionSerializer::GetSecondaryViews() {
  Lock hold(&instanceLock_);
  std::vector<SecondaryViewEntry> views;
  views.reserve(secondaryViews_.size());
  for (const std::unique_ptr<SecondaryView> &view : secondaryViews_)
    views.push_back(SecondaryViewEntry{view->key, view->producer, view->scene.Get()});
  return views;
}

// ---- Scene side ----

void S3DSubCompositionSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  ItemBasicSerializer::UpdateInScene(scene, elapsed);
  // No time, or none that is a number of milliseconds forward.
  if (!(elapsed > 0) || !std::isfinite(elapsed)) return;
  ProcessReleaseRequests(scene);
  const double delta = FrameDelta(elapsed);
  // Capped at the largest 32-bit value, because converting a larger double would be undefined. The
  // fraction is cut, 16.7 to 16, but delta above was computed from the full time.
  const auto ms = static_cast<uint32_t>(!(elapsed > 0) ? 0 : elapsed > 4294967295.0 ? 4294967295.0 : elapsed);
  if (Composition *main = mainInstance_) {
    if (timemapMethod_ == methodTimer && main->IsPlaying()) {
      timemapFrame_ += delta;
      AdvanceInstance(main, timemapFrame_, 0);
    }
    main->Update(scene, ms);
  }
  // Walked by index, not by iterator: an instance's update may lead to NewInstance, which can
  // reallocate the list.
  for (size_t i = 0;; ++i) {
    Composition *instance = InstanceAt(dynamicInstances_, i);
    if (instance == nullptr) break;
    if (instance->IsPlaying()) {
      // A local frame is enough, since a dynamic instance keeps its own position and is read again
      // at the next update.
      double frame = instance->GetCurrentFrame() + delta;
      if (AdvanceInstance(instance, frame, 0) && autoRelease_) DelayReleaseInstance(instance);
    }
    instance->Update(scene, ms);
  }
}

// The caller must hold the lock. True means there is room for at least one entry, so the
// subtraction that follows in each caller cannot wrap; the caller then cuts its count to that
// room.
bool S3DSubCompositionSerializer::QueueEntries(uint64_t count) {
  // A frame's queue is bounded: feeders looping within a frame cannot grow it without end.
  return count != 0 && queue_.size() < kMaxQueuedInstances;
}

void S3DSubCompositionSerializer::PushInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                uint64_t count) {
  if (matrices == nullptr) return;
  Lock hold(&instanceLock_);
  if (!QueueEntries(count)) return;
  const uint64_t room = kMaxQueuedInstances - queue_.size();
  const uint64_t n = count < room ? count : room;
  // Whole frames only: 12.7 becomes 12. Negative values, NaN and values near or beyond the 64-bit
  // range become 0, as converting them would be undefined or meaningless.
  const uint64_t frame = timemapFrame_ > 0 && timemapFrame_ < 1.8e19 ? static_cast<uint64_t>(timemapFrame_) : 0;
  for (uint64_t i = 0; i < n; ++i)
    queue_.push_back(QueueEntry{matrices[i], colours != nullptr ? colours[i] : kInstanceDefaultColour, frame});
}

void S3DSubCompositionSerializer::AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                        uint64_t count, S3DSceneComposer::ItemSerializer *) {
  PushInstances(matrices, colours, count);
}

// Reads four floats per sprite from positions and orientations, of which the fourth position value
// is unused, two values from colours and one from the other arrays. Apart from positions each
// array may be null and then leaves its default: size 1, square aspect, no rotation.
void S3DSubCompositionSerializer::AddParticleSprites(uint64_t count, const float *positions, const int64_t *frames,
                                                     const uint32_t *colours, const float *sizes,
                                                     const float *orientations, const float *aspects) {
  if (positions == nullptr) return;
  Lock hold(&instanceLock_);
  if (!QueueEntries(count)) return;
  const uint64_t room = kMaxQueuedInstances - queue_.size();
  const uint64_t n = count < room ? count : room;
  for (uint64_t i = 0; i < n; ++i) {
    const float s = sizes != nullptr ? sizes[i] : 1.0f;
    // The aspect widens the first axis alone: size 2 with aspect 1.5 scales x by 3 and the other
    // axes by 2.
    const float sx = aspects != nullptr ? aspects[i] * s : s;
    QueueEntry entry{S3DInstanceIdentity(), kInstanceDefaultColour, 0};
    float *m = entry.matrix.m;
    if (orientations != nullptr) {
      const float *d = orientations + i * 4;
      double rotation[9];
      SceneIdentity(rotation);
      const double direction[3] = {d[0], d[1], d[2]};
      S3DRotateToDirection(rotation, direction);
      const double w = d[3], cw = std::cos(w), sw = std::sin(w);
      // Turns the first two axes by w about the third, then scales each column. With w = 0 they
      // stay as they are; at a quarter turn the first becomes the old second and the second the
      // negated old first.
      for (int r = 0; r < 3; ++r) {
        const double m0 = rotation[r * 3], m1 = rotation[r * 3 + 1];
        m[r * 4] = static_cast<float>(m0 * cw + m1 * sw) * sx;
        m[r * 4 + 1] = static_cast<float>(m1 * cw - m0 * sw) * s;
        m[r * 4 + 2] = static_cast<float>(rotation[r * 3 + 2]) * s;
      }
    } else {
      // Elements 0, 5 and 10 are the diagonal of the 3x4 matrix; 3, 7 and 11 below hold its
      // translation.
      m[0] = sx;
      m[5] = s;
      m[10] = s;
    }
    m[3] = positions[i * 4];
    m[7] = positions[i * 4 + 1];
    m[11] = positions[i * 4 + 2];
    if (colours != nullptr) entry.colour = Color3D{colours[i * 2], colours[i * 2 + 1]};
    if (frames != nullptr) entry.frame = frames[i] > 0 ? static_cast<uint64_t>(frames[i]) : 0;
    queue_.push_back(entry);
  }
}

void S3DSubCompositionSerializer::AddParticleInstances(uint64_t count, const float *positions,
                                                       const S3DParticleSerializer::ParticleInstance *instances,
                                                       const int64_t *frames, const uint32_t *colours,
                                                       const float *matrices) {
  if (positions == nullptr || instances == nullptr) return;
  Lock hold(&instanceLock_);
  if (!QueueEntries(count)) return;
  const uint64_t room = kMaxQueuedInstances - queue_.size();
  const uint64_t n = count < room ? count : room;
  // Matrices, colours and frames go by i, but the position goes by firstPosition: a value of 7
  // reads from float 28. Only the 3x3 part of each twelve-float matrix is used.
  for (uint64_t i = 0; i < n; ++i) {
    QueueEntry entry{S3DInstanceIdentity(), kInstanceDefaultColour, 0};
    float *m = entry.matrix.m;
    if (matrices != nullptr)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = matrices[i * 12 + r * 4 + c];
    // The index is the emitter's; a negative one names no position.
    const int64_t at = instances[i].firstPosition;
    if (at < 0) continue;
    const float *p = positions + static_cast<uint64_t>(at) * 4;
    m[3] = p[0];
    m[7] = p[1];
    m[11] = p[2];
    if (colours != nullptr) entry.colour = Color3D{colours[i * 2], colours[i * 2 + 1]};
    if (frames != nullptr) entry.frame = frames[i] > 0 ? static_cast<uint64_t>(frames[i]) : 0;
    queue_.push_back(entry);
  }
}

// The inverse of FrameDelta: 300 frames at scale 1 and 60 per second last 5 seconds. A null
// argument just asks whether there is a composition; a zero rate gives 0.
bool S3DSubCompositionSerializer::GetAnimationDuration(double *seconds) {
  if (referenceInfo_ == nullptr) return false;
  if (seconds != nullptr)
    *seconds = referenceInfo_->framesPerSecond == 0
                   ? 0.0
                   : static_cast<double>(referenceInfo_->totalFrames) * referenceInfo_->frameScale /
                         referenceInfo_->framesPerSecond;
  return true;
}

int32_t S3DSubCompositionSerializer::GetAnimationFrameCount() {
  if (referenceInfo_ == nullptr) return 0;
  const int64_t total = referenceInfo_->totalFrames;
  return total < 0 ? 0 : total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

// Offers only a shift by the position recorded at the last PrepareInScene, without rotation.
// PrepareInScene adds the same position back to queued entries.
void S3DSubCompositionSerializer::GetInverseTransformation(double matrix[9], double translation[3]) {
  SceneIdentity(matrix);
  Lock hold(&instanceLock_);
  for (int k = 0; k < 3; ++k) translation[k] = -basePosition_[k];
}

void S3DSubCompositionSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  ItemBasicSerializer::OnRenderPhase(scene, phase);
  // Phase 2 is the one kPrerenderBit stands for. Enabled controllers that supply instance entries
  // have them queued here, to be placed by the next PrepareInScene.
  if (phase == 2) {
    for (uint64_t c = 0, n = GetControllerCount(); c < n; ++c) {
      S3DSceneComposer::Controller *controller = GetControllerAt(static_cast<int64_t>(c));
      if (controller == nullptr || controller->IsDisabled()) continue;
      auto *entries = BSLCast<S3DInstancingEntryInterface>(controller);
      if (entries == nullptr) continue;
      const S3DInstanceMatrix *matrices = nullptr;
      const Color3D *colours = nullptr;
      const uint64_t count = entries->GetInstanceEntries(&matrices, &colours);
      PushInstances(matrices, colours, count);
    }
  }
  // A phase outside 0 to 31 gives no bit and so reaches no instance; shifting by such a number
  // would be undefined.
  const uint32_t bit = phase >= 0 && phase < 32 ? 1u << phase : 0u;
  for (Composition *instance : LiveInstances(false))
    if ((instance->effectivePhaseMask_ & bit) != 0) instance->OnRenderPhase(scene, phase);
}

void S3DSubCompositionSerializer::PrepareInScene(S3DScene *scene) {
  ProcessReleaseRequests(scene);
  uint32_t mask = kPrerenderBit;
  // Requires bit 0x1 set and bit 0x1000 clear: flags of 0xF pass, 0x100F do not.
  const bool renderable = (S3DScene::Item::GetItemFlags() & 0x1001) == 1;
  if (scene != nullptr) {
    if (Composition *main = mainInstance_) {
      scene->PrepareSpace(main, renderable && compVisible_);
      mask |= main->effectivePhaseMask_;
    }
    for (size_t i = 0;; ++i) {
      Composition *instance = InstanceAt(dynamicInstances_, i);
      if (instance == nullptr) break;
      scene->PrepareSpace(instance, renderable);
      mask |= instance->effectivePhaseMask_;
    }
  }
  Lock hold(&instanceLock_);
  double rotation[9], position[3];
  S3DScene::Item::GetGlobalTransformation(rotation, position);
  if (renderable) {
    double inverse[9];
    // OnDraw puts the link frame on top of the item's placement, so that placement must first be
    // taken out of the entry's matrix.
    SceneInverse(inverse, rotation);
    const size_t n = queue_.size();
    // Slot i serves entry i, so instances from the last frame are used again and only missing ones
    // are acquired.
    if (instancingInstances_.size() < n) instancingInstances_.resize(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
      Composition *instance = instancingInstances_[i];
      if (instance == nullptr) {
        // AcquireInstance takes instanceLock_ again while it is held here, which works only with a
        // re-entrant lock. A slot it cannot fill stays null and is tried again next frame, without
        // stopping the other entries.
        instance = AcquireInstance();
        instancingInstances_[i] = instance;
        if (instance == nullptr) continue;
      }
      const QueueEntry &entry = queue_[i];
      double axes[9], p[3], link[9], offset[3];
      SplitMatrix(entry.matrix, axes, p);
      SceneMultiply(link, inverse, axes);
      // Entries are relative to the position of the previous prepare. With that at 10, the item
      // now at 12 and an entry at 1, the point lies at 11, so its offset from the item is 1 + 10 -
      // 12 = -1.
      for (int k = 0; k < 3; ++k) p[k] += basePosition_[k] - position[k];
      SceneApply(offset, inverse, p);
      instance->SetLinkFrame(link, offset);
      instance->transparency = 255 - static_cast<int32_t>(entry.colour.rgbMul >> 24);
      instance->colorMultiplier = entry.colour.rgbMul;
      instance->colorOffset = entry.colour.rgbAdd;
      const auto f = static_cast<double>(entry.frame);
      const double current = instance->GetCurrentFrame();
      // Forward moves use mode 0, backward ones mode 2, and an instance already at its frame is
      // left alone.
      if (f > current)
        ApplyInstanceFrame(instance, 0, f);
      else if (f < current)
        ApplyInstanceFrame(instance, 2, f);
      if (scene != nullptr) {
        scene->PrepareSpace(instance, true);
        mask |= instance->effectivePhaseMask_;
      }
    }
    // Fewer entries than last frame: the surplus waits in the pool.
    for (size_t i = n; i < instancingInstances_.size(); ++i) {
      Composition *instance = instancingInstances_[i];
      if (instance == nullptr) continue;
      // The surplus is pooled whatever pool_instance says; that setting governs the main and
      // dynamic instances.
      StopForPool(instance);
      pool_.push_back(instance);
    }
    instancingInstances_.resize(n);
  }
  // Cleared even when the item is not renderable, so entries do not pile up over hidden frames.
  queue_.clear();
  // Stored after the queue has been placed: the entries just handled needed the old position, and
  // those queued next are measured from this one.
  for (int k = 0; k < 3; ++k) basePosition_[k] = position[k];
  SetExtraPhaseMask(mask);
}

void S3DSubCompositionSerializer::OnAttachRenderDevice(S3DRenderDevice *device) {
  ItemBasicSerializer::OnAttachRenderDevice(device);
  // The pool is included because AcquireInstance hands out pooled instances without attaching a
  // device.
  for (Composition *instance : LiveInstances(true)) instance->AttachRenderDevice(device);
}

void S3DSubCompositionSerializer::OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) {
  CommitControllerChanges();
  ItemBasicSerializer::OnCollectRenderResources(device, flags);
  // While hidden, the pool keeps one instance prepared for when it is shown.
  if (!compVisible_ && poolInstance_) {
    // Goes through the pool in both directions, so repeated calls reuse one instance instead of
    // building more.
    if (Composition *instance = NewInstance()) {
      instance->CollectRenderResources(device, flags);
      ReleaseInstance(instance);
    }
  }
  for (Composition *instance : LiveInstances(false)) instance->CollectRenderResources(device, flags);
}

void S3DSubCompositionSerializer::OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) {
  ItemBasicSerializer::OnPreRender(scene, buffer);
  for (Composition *instance : LiveInstances(false)) instance->PreRender(scene, buffer, instance->effectivePhaseMask_);
}

void S3DSubCompositionSerializer::OnDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  ItemBasicSerializer::OnDraw(scene, context, drawFlags);
  if (scene == nullptr || context == nullptr) return;
  const int32_t phase = scene->currentPhase_;
  const uint32_t bit = phase >= 0 && phase < 32 ? 1u << phase : 0u;
  for (Composition *instance : LiveInstances(false)) {
    if ((instance->effectivePhaseMask_ & bit) == 0) continue;
    // The context holds the item's placement; the instance's link frame goes on top.
    S3DScene::SpaceInfo link;
    instance->GetLinkFrame(link.matrix, link.position);
    // Lasts for one pass of the loop, so each instance's link frame starts from the item's
    // placement and not from the previous instance's.
    S3DTransformationScope pushed(*context);
    ScenePlace(scene, context, 0, link, nullptr);
    instance->Render(scene, context, 0, phase, drawFlags);
  }
}

// ---- Parameters ----

double S3DSubCompositionSerializer::GetRealValue(int64_t index) {
  if (index == indexTimemapOffset) return timemapOffset_;
  if (index == indexTimemapFrame) return timemapFrame_;
  return ItemBasicSerializer::GetRealValue(index);
}

void S3DSubCompositionSerializer::SetRealValue(int64_t index, double value) {
  if (index == indexTimemapOffset) {
    timemapOffset_ = value;
  } else if (index == indexTimemapFrame) {
    // Only stored; the main instance moves when ApplySequencers or UpdateInScene next advances it.
    timemapFrame_ = value;
  } else {
    ItemBasicSerializer::SetRealValue(index, value);
  }
}

bool S3DSubCompositionSerializer::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexCompVisible:
      return compVisible_;
    case indexPoolInstance:
      return poolInstance_;
    case indexAutoStop:
      return autoStop_;
    case indexAutoRelease:
      return autoRelease_;
    case indexTimemapLoop:
      return timemapLoop_;
    default:
      return ItemBasicSerializer::GetBooleanValue(index);
  }
}

// Visibility acts at once, as it builds or removes the main instance. The other flags are stored
// and read when they are next needed, so switching pool_instance off leaves already pooled
// instances where they are.
void S3DSubCompositionSerializer::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexCompVisible:
      SetCompositionVisible(value);
      break;
    case indexPoolInstance:
      poolInstance_ = value;
      break;
    case indexAutoStop:
      autoStop_ = value;
      break;
    case indexAutoRelease:
      autoRelease_ = value;
      break;
    case indexTimemapLoop:
      timemapLoop_ = value;
      break;
    default:
      ItemBasicSerializer::SetBooleanValue(index, value);
  }
}

const wchar_t *S3DSubCompositionSerializer::GetStringValue(int64_t index) {
  if (index == indexRefComposition) return referenceText_.GetWideCharArray();
  if (index == indexTimemapMethod) return kTimemapMethods[timemapMethod_];
  return ItemBasicSerializer::GetStringValue(index);
}

void S3DSubCompositionSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexRefComposition) {
    S3DSceneComposer *composer = GetComposer();
    if (text != nullptr && text[0] != 0 && composer != nullptr)
      SetReferenceComposition(composer->FindCompositionInfo(text, true), text);
    else
      SetReferenceComposition(nullptr, text);
    return;
  }
  if (index == indexTimemapMethod) {
    if (text == nullptr) return;
    // An unknown name matches nothing and leaves the present method unchanged.
    for (int32_t i = 0; i < 3; ++i)
      if (std::wcscmp(text, kTimemapMethods[i]) == 0) timemapMethod_ = i;
    return;
  }
  ItemBasicSerializer::SetStringValue(index, text);
}

bool S3DSubCompositionSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexRefComposition) {
    if (S3DSceneComposer *composer = GetComposer()) composer->ListCompositionIDs(choices, true);
    return true;
  }
  if (index == indexTimemapMethod) {
    for (const wchar_t *name : kTimemapMethods) choices.AddCopy(SSystem::SString(name));
    return true;
  }
  return ItemBasicSerializer::ListValueChoices(index, choices);
}

// Indices 6 to 11 and 17 are off in every state. The timemap parameters depend on visibility and
// method; the offset, for one, is read only by the "frame" method.
bool S3DSubCompositionSerializer::IsParameterActive(int64_t index) {
  if ((index >= 6 && index <= 11) || index == 17) return false;
  switch (index) {
    case indexTimemapMethod:
      return compVisible_;
    case indexTimemapLoop:
      return compVisible_ && timemapMethod_ != methodTimemap;
    case indexTimemapOffset:
      return compVisible_ && timemapMethod_ == methodFrame;
    case indexTimemapFrame:
      return compVisible_ && timemapMethod_ == methodTimemap;
    default:
      return true;
  }
}

const wchar_t *S3DSubCompositionSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  if (category == 1) return L"サブコンポジション";
  return nullptr;
}

}  // namespace MovenaGL
