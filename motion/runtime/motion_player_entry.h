// One motion player of the runtime: the resource it was made for, its controller record and its
// scales. Every call checks that it runs on the runtime's owning thread and reports failure as
// false with the text in `error`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "motion/controllers/mimic_controller.h"
#include "rxs2/core/rxs_variant.h"

namespace motion {

class PlayerEntry {
 public:
  // Makes the record for `resource` (an object with "metadata"), sets it up and updates it by 0.
  // Null, with the text in `error`, when a call fails; the half-made entry is destroyed.
  static std::unique_ptr<PlayerEntry> Create(const RXS::tRXSVariant &resource, const RXS::tRXSVariant &resourceManager,
                                             std::thread::id owner, std::string &error);
  // A new entry for the source's resource that continues where the source stands.
  static std::unique_ptr<PlayerEntry> Clone(PlayerEntry &source, std::string &error);

  bool SetVariable(const std::u16string &name, double value, double duration, double easing, std::string &error);
  bool PlayTimeline(const std::u16string &label, uint32_t flags, std::string &error);
  bool StopTimeline(const std::u16string &label, std::string &error);
  bool IsTimelinePlaying(const std::u16string &label, bool &playing, std::string &error);
  bool BlendTimeline(const std::u16string &label, double ratio, double duration, double exponent, double stop,
                     std::string &error);
  bool FinishTransitions(std::string &error);
  bool SetPhysicsWeight(double weight, std::string &error);
  bool SetCoordinate(double x, double y, double duration, double exponent, std::string &error);
  bool SetScale(double scale, double duration, double exponent, std::string &error);
  // Deltas beyond 3600 in magnitude (or of no number) are refused.
  bool Advance(double delta, std::string &error);
  // Brings a dirty record up to date before drawing.
  bool PrepareRender(std::string &error);

  const RXS::tRXSVariant &resource() const { return resource_; }
  MimicController &record() { return *record_; }
  float baseScale = 1.0f;
  float scale = 1.0f;

 private:
  PlayerEntry(const RXS::tRXSVariant &resource, const RXS::tRXSVariant &resourceManager, std::thread::id owner);
  bool OnOwnerThread(std::string &error) const;
  // Runs `call`, turning a RXS2 error into false and its text.
  template <typename Call>
  bool Guard(std::string &error, Call call);

  RXS::tRXSVariant resource_;
  RXS::tRXSVariant resourceManager_;
  std::thread::id owner_;
  std::unique_ptr<MimicController> record_;
};

}  // namespace motion
