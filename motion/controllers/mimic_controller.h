// The controller record of one motion player: its variables and the bindings that route names
// to controllers, the controller lists of the metadata, timelines, base transform tweens and
// physics forces.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "motion/controllers/mimic_angle_tween.h"
#include "motion/controllers/mimic_entries.h"
#include "motion/controllers/mimic_timeline.h"
#include "motion/controllers/mimic_tween.h"
#include "motion/player/motion_player.h"
#include "rxs2/core/rxs_variant.h"

class rxbPropAccessor;

namespace motion {

// Reads a point {"x", "y", "z"} (absent members 0) from an object value.
void ReadPoint(const RXS::tRXSVariant &value, MimicPoint &point);

RXS::tRXSVariant SaveTweenState(const MimicTween &tween);
void RestoreTweenState(MimicTween &tween, const RXS::tRXSVariant &value);

// An easing e as a tween exponent: 1 + e above 0, 1 / (1 - e) below, 1 at 0 (NaN stays NaN).
double EasingToExponent(double easing);

class MimicController {
 public:
  explicit MimicController(const RXS::tRXSVariant &resourceManager);
  MimicController(const MimicController &) = delete;
  MimicController &operator=(const MimicController &) = delete;
  ~MimicController();

  void SetVariable(const std::u16string &name, double value, double duration, double easing);
  void FinishTransitions();
  void SetCoordinate(double x, double y, double duration, double exponent);
  // `scaled` is the runtime's scale times its base scale.
  void SetScale(double scaled, double duration, double exponent);
  void SetPhysicsWeight(double weight) { physicsWeight = double(float(weight)); }

  // Fills the record from the PSB "metadata" value; a conversion error passes out, leaving
  // what was filled so far.
  void SetupFromMetadata(const RXS::tRXSVariant &metadata);
  void ReadHairControls(std::deque<MimicHairEntry> &list, const RXS::tRXSVariant &value, int32_t type);

  // The clone snapshot: playing timelines, face, transition and selector controllers, base
  // tweens and outer forces, as a RXS2 Dictionary.
  RXS::tRXSVariant SaveState();
  void RestoreState(const RXS::tRXSVariant &snapshot);

  // Timelines.
  void LoadTimeline(MimicTimeline &timeline);
  void PlayTimeline(const std::u16string &label, uint32_t flags);
  // An empty label stops every timeline.
  void StopTimeline(const std::u16string &label);
  bool IsTimelinePlaying(const std::u16string &label) const;
  void BlendTimeline(const std::u16string &label, double ratio, double duration, double exponent, double stop);
  void SeekTimeline(MimicTimeline &timeline, double time);
  void AdvanceTimelineTo(MimicTimeline &timeline, bool inclusive, double time);
  void AdvanceTimelines(bool force, double delta);
  void AddTimelineContributions(const std::u16string &name, double &value) const;
  // The per-frame update: timelines, controller substeps of at most 1.1, the hand-over to the
  // player, the player's frame and, for a non-zero delta, the physics passes.
  void Update(double delta);
  void ApplyBaseControls(float step);
  // The base layer's position, scaled about the player's coordinate; unchanged when the layer
  // or its point shape is not there.
  void ReadLayerPosition(const std::u16string &layer, float &first, float &second);
  bool IsMirrored(const std::u16string &name);
  void UpdateBustPhysics(float delta, float forceX, float forceY);
  void UpdateHairPhysics(float forceX, float forceY, std::deque<MimicHairEntry> &list, double weight, float delta);

  // A loop needs a finite end after a finite begin of 0 or more; anything else plays once.
  static bool TimelineLoops(const MimicTimeline &timeline);

  std::deque<MimicBustEntry> bustList;
  std::deque<MimicHairEntry> hairList;
  std::deque<MimicHairEntry> partsList;
  std::deque<MimicEyeEntry> eyeList;
  std::deque<MimicEyebrowEntry> eyebrowList;
  std::deque<MimicMouthEntry> mouthList;
  std::deque<MimicClampEntry> clampList;
  std::deque<MimicTransitionEntry> transitionList;
  std::deque<MimicSelectorEntry> selectorList;
  std::deque<MimicLoopEntry> loopList;
  std::vector<std::u16string> mirrorPatterns;
  std::unordered_set<std::u16string> mirroredNames;
  std::unordered_set<std::u16string> plainNames;
  std::unordered_map<std::u16string, MimicTimeline> timelines;
  std::vector<std::u16string> playingLabels;
  std::unique_ptr<Player> player;
  std::unique_ptr<MimicTween> coordTween;
  std::unique_ptr<MimicTween> scaleTween;
  std::unique_ptr<MimicTween> colorTween;
  std::unique_ptr<MimicAngleTween> rotateTween;
  std::unique_ptr<MimicTween> bustForce;
  std::unique_ptr<MimicTween> hairForce;
  std::unique_ptr<MimicTween> partsForce;
  bool mirror = false;
  bool dirty = true;
  double metadataScale = 1.0;
  double inverseScale = 1.0;
  double hairWeight = 1.0;
  double partsWeight = 1.0;
  double physicsWeight = 1.0;
  std::unordered_set<std::u16string> instantVariables;
  std::unordered_map<std::u16string, MimicVariableBinding> bindings;
  std::unordered_map<std::u16string, double> variables;

 private:
  void FinishTimelines();
  void RunSubstep(float step);
  void Bind(const std::u16string &name, int32_t type, size_t index);
  void ReadBustControls(const RXS::tRXSVariant &value);
  void ReadFaceControls(const rxbPropAccessor &metadata);
  void ReadOtherControls(const rxbPropAccessor &metadata);
  void ApplyKey(const MimicTimeline &timeline, MimicTimelineTrack &track, const MimicTimelineKey &key,
                double duration);
};

}  // namespace motion
