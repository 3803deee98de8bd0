/*
 * Puts a thread check and an error boundary between the runtime and one controller record. Most
 * calls hand a lambda to Guard, which runs it on the owning thread and turns an engine error into
 * false and its text. Create builds the record from the resource's metadata, and Clone goes
 * through Create before laying the source's state over the result. Range checks on numbers come
 * before the record is touched.
 */
#include "motion/runtime/motion_player_entry.h"

#include <cfloat>
#include <cmath>

#include "motion/player/rxb_prop_accessor.h"
#include "rxs2/core/rxs_error.h"

namespace motion {

namespace {
constexpr const char *kWrongThread = "motion runtime must be used on its owning thread";
constexpr const char *kBadWeight = "invalid motion physics weight";
constexpr const char *kBadDelta = "motion delta out of range";
constexpr double kLargestDelta = 3600.0;
}  // namespace

PlayerEntry::PlayerEntry(const RXS::tRXSVariant &resource, const RXS::tRXSVariant &resourceManager,
                         std::thread::id owner)
    : resource_(resource), resourceManager_(resourceManager), owner_(owner) {}

bool PlayerEntry::OnOwnerThread(std::string &error) const {
  if (std::this_thread::get_id() == owner_) return true;
  error = kWrongThread;
  return false;
}

// The thread check comes first, so `call` never runs on a foreign thread. Only eRXSError is
// translated; other exceptions pass through to the caller. On success `error` is left as it was,
// so callers must go by the result and not by the text.
template <typename Call>
bool PlayerEntry::Guard(std::string &error, Call call) {
  if (!OnOwnerThread(error)) return false;
  try {
    call();
    return true;
  } catch (const RXS::eRXSError &e) {
    error = e.GetMessageUtf8();
    return false;
  }
}

std::unique_ptr<PlayerEntry> PlayerEntry::Create(const RXS::tRXSVariant &resource,
                                                 const RXS::tRXSVariant &resourceManager, std::thread::id owner,
                                                 std::string &error) {
  std::unique_ptr<PlayerEntry> entry(new PlayerEntry(resource, resourceManager, owner));
  // The record is made inside the guard so that an engine error in its constructor also ends as
  // null with a text.
  const bool ok = entry->Guard(error, [&] {
    entry->record_ = std::make_unique<MimicController>(resourceManager);
    const RXS::tRXSVariant metadata = rxbPropAccessor(resource).Read(u"metadata", 0, nullptr);
    RXS::tRXSVariant base;
    // "base" is optional: without it chara and motion keep the values the new record started with.
    // They are written before SetupFromMetadata runs.
    if (rxbPropAccessor(metadata).Probe(u"base", nullptr, base)) {
      rxbPropAccessor b(base);
      entry->record_->player->chara = b.Read(u"chara", 0, nullptr).AsStringValue().ToU16();
      entry->record_->player->motion = b.Read(u"motion", 0, nullptr).AsStringValue().ToU16();
    }
    entry->record_->SetupFromMetadata(metadata);
    entry->record_->Update(0.0);
  });
  if (!ok) return nullptr;
  return entry;
}

std::unique_ptr<PlayerEntry> PlayerEntry::Clone(PlayerEntry &source, std::string &error) {
  if (!source.OnOwnerThread(error)) return nullptr;
  std::unique_ptr<PlayerEntry> entry = Create(source.resource_, source.resourceManager_, source.owner_, error);
  if (!entry) return nullptr;
  const bool ok = entry->Guard(error, [&] {
    // The snapshot is taken inside the new entry's guard, so a failed save is reported like a
    // failed restore and the new entry is dropped.
    const RXS::tRXSVariant snapshot = source.record_->SaveState();
    entry->record_->RestoreState(snapshot);
    // Both scales live in the entry, outside the record's snapshot, so they are copied separately.
    entry->baseScale = source.baseScale;
    entry->scale = source.scale;
    entry->record_->dirty = true;
    entry->record_->Update(0.0);
  });
  if (!ok) return nullptr;
  return entry;
}

bool PlayerEntry::SetVariable(const std::u16string &name, double value, double duration, double easing,
                              std::string &error) {
  return Guard(error, [&] { record_->SetVariable(name, value, duration, easing); });
}

bool PlayerEntry::PlayTimeline(const std::u16string &label, uint32_t flags, std::string &error) {
  return Guard(error, [&] { record_->PlayTimeline(label, flags); });
}

bool PlayerEntry::StopTimeline(const std::u16string &label, std::string &error) {
  return Guard(error, [&] { record_->StopTimeline(label); });
}

bool PlayerEntry::IsTimelinePlaying(const std::u16string &label, bool &playing, std::string &error) {
  return Guard(error, [&] { playing = record_->IsTimelinePlaying(label); });
}

bool PlayerEntry::BlendTimeline(const std::u16string &label, double ratio, double duration, double exponent,
                                double stop, std::string &error) {
  return Guard(error, [&] { record_->BlendTimeline(label, ratio, duration, exponent, stop); });
}

bool PlayerEntry::FinishTransitions(std::string &error) {
  return Guard(error, [&] { record_->FinishTransitions(); });
}

bool PlayerEntry::SetPhysicsWeight(double weight, std::string &error) {
  if (!OnOwnerThread(error)) return false;
  // The weight must be finite and fit a float: 1e39 is refused, while negative values within the
  // range pass.
  if (!std::isfinite(weight) || std::fabs(weight) > double(FLT_MAX)) {
    error = kBadWeight;
    return false;
  }
  record_->SetPhysicsWeight(weight);
  return true;
}

bool PlayerEntry::SetCoordinate(double x, double y, double duration, double exponent, std::string &error) {
  return Guard(error, [&] { record_->SetCoordinate(x, y, duration, exponent); });
}

bool PlayerEntry::SetScale(double s, double duration, double exponent, std::string &error) {
  return Guard(error, [&] {
    // The user scale is stored alone and the record gets the product: with baseScale 2 and s 1.5,
    // scale holds 1.5 and the record receives 3.
    scale = float(s);
    record_->SetScale(double(scale * baseScale), duration, exponent);
  });
}

bool PlayerEntry::Advance(double delta, std::string &error) {
  if (!OnOwnerThread(error)) return false;
  // The isfinite test is needed for NaN, which compares false with the limit. Both ends are
  // allowed: -3600 passes and 3600.5 is refused.
  if (!std::isfinite(delta) || std::fabs(delta) > kLargestDelta) {
    error = kBadDelta;
    return false;
  }
  return Guard(error, [&] { record_->Update(delta); });
}

bool PlayerEntry::PrepareRender(std::string &error) {
  return Guard(error, [&] {
    // A record that is not dirty is left alone, so repeated draws cost no further update.
    if (record_->dirty) record_->Update(0.0);
  });
}

}  // namespace motion
