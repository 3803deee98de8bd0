/*
 * Loads, plays, seeks, advances and blends the controller's keyframe timelines. A timeline is
 * active while its label is in playingLabels; its data stays in the timelines map and is loaded on
 * first use. SeekTimeline sets one key index per track, and AdvanceTimelineTo moves those indexes
 * forward and applies the keys it passes. A key either sets a variable directly or, in difference
 * mode, drives a tween on the track whose output is added later, weighted by the blend ratio.
 */
#include <algorithm>
#include <cmath>

#include "motion/controllers/mimic_controller.h"
#include "motion/player/rxb_prop_accessor.h"
#include "motion/runtime/motion_log.h"

namespace motion {

// The strict comparison guarantees a period above 0, which the wrapping loop in AdvanceTimelines
// divides by and needs to make progress. A begin and end of 0 and 0, a negative begin or a NaN all
// count as not looping.
bool MimicController::TimelineLoops(const MimicTimeline &t) {
  return t.loopBegin >= 0.0 && std::isfinite(t.loopBegin) && std::isfinite(t.loopEnd) && t.loopEnd > t.loopBegin;
}

void MimicController::LoadTimeline(MimicTimeline &t) {
  // Everything is read into fresh parts first: a throwing read leaves the timeline as it was.
  auto tracks = std::make_unique<std::vector<MimicTimelineTrack>>();
  rxbPropAccessor def(t.definition);
  const double loopBegin = def.ReadReal(u"loopBegin", 0, nullptr);
  const double loopEnd = def.ReadReal(u"loopEnd", 0, nullptr);
  double lastTime = def.ReadReal(u"lastTime", 0, nullptr);
  auto blend = std::make_unique<MimicTween>(1);
  const float one = 1.0f;
  // The blend starts at full weight, reached at once because the duration is 0.
  blend->Set(&one, false, 0.0f, 0.0f);

  double largest = 0.0;
  rxbPropAccessor list(def.Read(u"variableList", 0, nullptr));
  const int32_t count = list.ReadCount();
  for (int32_t i = 0; i < count; ++i) {
    rxbPropAccessor element(list.ReadAt(i));
    rxbPropAccessor frames(element.Read(u"frameList", 0, nullptr));
    MimicTimelineTrack track;
    track.name = element.Read(u"label", 0, nullptr).AsStringValue().ToU16();
    track.instant = instantVariables.count(track.name) != 0;
    const int32_t n = frames.ReadCount();
    for (int32_t k = 0; k < n; ++k) {
      rxbPropAccessor frame(frames.ReadAt(k));
      MimicTimelineKey key;
      key.time = frame.ReadReal(u"time", 0, nullptr);
      const int32_t type = frame.ReadInt(u"type", 0, nullptr);
      // An empty key keeps its time, so it still bounds the key before it, but it has no value to
      // apply.
      key.empty = type == 0;
      if (!key.empty) {
        rxbPropAccessor content(frame.Read(u"content", 0, nullptr));
        key.value = float(content.ReadReal(u"value", 0, nullptr));
        key.exponent = EasingToExponent(content.ReadReal(u"easing", 0, nullptr));
      }
      largest = std::max(largest, key.time);
      track.keys.push_back(key);
    }
    tracks->push_back(std::move(track));
  }
  // A negative lastTime means the end is taken from the keys, empty ones included. With keys at 0,
  // 30 and 60 and a lastTime of -1 the result is 60; with no keys it is 0.
  if (lastTime < 0.0) lastTime = largest;

  t.tracks = std::move(tracks);
  t.loopBegin = loopBegin;
  t.loopEnd = loopEnd;
  t.lastTime = lastTime;
  t.blendRatio = 1.0f;
  t.stopWhenBlendDone = 0.0;
  t.blendTween = std::move(blend);
  // Without indexes AdvanceTimelineTo moves no track, so a loaded timeline needs a seek before it
  // can run.
  t.keyIndexes.clear();
}

void MimicController::ApplyKey(const MimicTimeline &t, MimicTimelineTrack &track, const MimicTimelineKey &key,
                               double duration) {
  // Instant tracks set the variable directly even in difference mode, and AddTimelineContributions
  // leaves them out, so they are not counted twice.
  if ((t.flags & MimicTimeline::kDifference) && !track.instant) {
    if (!track.tween) track.tween = std::make_unique<MimicTween>(1);
    track.tween->Set(&key.value, false, float(duration), float(key.exponent));
  } else {
    SetVariable(track.name, double(key.value), duration, key.exponent);
  }
}

void MimicController::PlayTimeline(const std::u16string &label, uint32_t flags) {
  if (flags & MimicTimeline::kStopOthers) StopTimeline(u"");
  auto it = timelines.find(label);
  if (it == timelines.end()) {
    RXS::tRXSString message(u"timeline label not found '");
    message.Append(label.c_str(), label.size());
    message.Append(u"'.", 2);
    kestrinvantle::motion::LogMessage(message);
    return;
  }
  MimicTimeline &t = it->second;
  // Loaded before the label is added: a failed load leaves nothing playing.
  if (!t.tracks) LoadTimeline(t);
  // Playing a label that is already active restarts it from 0 without a second entry, which would
  // advance it twice per step.
  if (std::find(playingLabels.begin(), playingLabels.end(), label) == playingLabels.end())
    playingLabels.push_back(label);
  // The flags must be set before the seek below, as SeekTimeline and ApplyKey read them.
  t.flags = flags;
  if (flags & MimicTimeline::kDifference) {
    const float zero = 0.0f;
    // Each difference track is set back to 0 at once, so a value left from an earlier run is not
    // the starting point of the new one.
    for (auto &track : *t.tracks) {
      if (track.keys.empty() || track.instant) continue;
      if (!track.tween) track.tween = std::make_unique<MimicTween>(1);
      track.tween->Set(&zero, false, 0.0f, 0.0f);
    }
  }
  SeekTimeline(t, 0.0);
}

// An empty label stops all timelines, and a label that is not playing is ignored. Only the list
// changes: time, tracks and tweens keep their state.
void MimicController::StopTimeline(const std::u16string &label) {
  if (label.empty()) {
    playingLabels.clear();
    return;
  }
  auto it = std::find(playingLabels.begin(), playingLabels.end(), label);
  if (it != playingLabels.end()) playingLabels.erase(it);
}

bool MimicController::IsTimelinePlaying(const std::u16string &label) const {
  if (label.empty()) return !playingLabels.empty();
  return std::find(playingLabels.begin(), playingLabels.end(), label) != playingLabels.end();
}

void MimicController::BlendTimeline(const std::u16string &label, double ratio, double duration, double exponent,
                                    double stop) {
  auto it = timelines.find(label);
  if (it == timelines.end()) return;
  MimicTimeline &t = it->second;
  // Works on a timeline that is not playing too. Loading creates the blend tween used below, and
  // since tracks then exist, a later PlayTimeline does not load again and reset the blend.
  if (!t.tracks) LoadTimeline(t);
  const float r = float(ratio);
  t.blendTween->Set(&r, false, float(duration), float(exponent));
  t.stopWhenBlendDone = stop != 0.0 ? 1.0 : 0.0;
}

void MimicController::SeekTimeline(MimicTimeline &t, double x) {
  t.keyIndexes.clear();
  if (t.tracks) {
    for (auto &track : *t.tracks) {
      const int32_t n = int32_t(track.keys.size());
      int32_t c = 0;
      int32_t k = -1;
      if (n >= 2) {
        bool stopped = false;
        // Here c becomes the key that opens the interval holding x, and k the latest non-empty key
        // met on the way. With keys at 0, 30 and 60 and x at 40, both end as 1, and the key at 30
        // is applied with a duration of 60 - 40 - 1 = 19.
        for (int32_t i = 0; i <= n - 2; ++i) {
          c = i;
          if (!track.keys[size_t(i)].empty) k = i;
          if (track.keys[size_t(i)].time <= x && x < track.keys[size_t(i) + 1].time) {
            stopped = true;
            break;
          }
        }
        if (!stopped) c = n - 1;
      }
      // The index is stored before the skip below, so indexes and tracks stay parallel.
      t.keyIndexes.push_back(c);
      if ((t.flags & MimicTimeline::kKeepInstant) && track.instant) continue;
      if (k >= 0) {
        // The last key has no successor to time a transition by.
        const double next = k + 1 < n ? track.keys[size_t(k) + 1].time : x;
        ApplyKey(t, track, track.keys[size_t(k)], std::max(0.0, next - x - 1.0));
      }
    }
  }
  t.currentTime = x;
}

// Moves forward only; going back needs SeekTimeline. With keys at 0, 30 and 60, index 0 and x at
// 30, an inclusive call applies the key at 30 with duration 29, while an exclusive one leaves it
// for later. The final key moves the index but is not applied.
void MimicController::AdvanceTimelineTo(MimicTimeline &t, bool inclusive, double x) {
  if (t.tracks) {
    auto &tracks = *t.tracks;
    for (size_t i = 0; i < tracks.size() && i < t.keyIndexes.size(); ++i) {
      MimicTimelineTrack &track = tracks[i];
      if ((t.flags & MimicTimeline::kKeepInstant) && track.instant) continue;
      const int32_t n = int32_t(track.keys.size());
      int32_t j = t.keyIndexes[i];
      while (j < n - 1) {
        const double at = track.keys[size_t(j) + 1].time;
        if (!(x > at || (inclusive && x == at))) break;
        if (!track.keys[size_t(j) + 1].empty && j + 2 < n)
          ApplyKey(t, track, track.keys[size_t(j) + 1], std::max(0.0, track.keys[size_t(j) + 2].time - x - 1.0));
        ++j;
      }
      t.keyIndexes[i] = j;
    }
  }
  t.currentTime = x;
}

void MimicController::AdvanceTimelines(bool force, double delta) {
  if (delta == 0.0 && !force) return;
  // A delta of no number would leave every timeline's time NaN for good.
  if (!std::isfinite(delta)) return;
  size_t pos = 0;
  while (pos < playingLabels.size()) {
    auto it = timelines.find(playingLabels[pos]);
    if (it == timelines.end()) {
      // Erasing shifts the next label into this position, so pos stays put.
      playingLabels.erase(playingLabels.begin() + std::ptrdiff_t(pos));
      continue;
    }
    MimicTimeline &t = it->second;
    double target;
    if (TimelineLoops(t)) {
      double r = delta;
      double e = t.currentTime;
      const double period = t.loopEnd - t.loopBegin;
      bool wrapped = false;
      while (r + e >= t.loopEnd) {
        // The end is exclusive because the seek to loopBegin takes over at that instant.
        AdvanceTimelineTo(t, false, t.loopEnd);
        SeekTimeline(t, t.loopBegin);
        // Here e is still the time before the wrap. In a loop from 10 to 70, time 65 and delta 10
        // leave 10 - 5 = 5, so the target is 15.
        r = r - (t.loopEnd - e);
        e = t.currentTime;
        if (!wrapped) {
          wrapped = true;
          // Whole turns beyond the next are passed over: their keys would be overwritten anyway.
          const double turns = std::floor(r / period);
          // One full turn is kept so that the loop's last pass still runs. For the same loop, time
          // 65 and delta 200 leave 195, which holds 3 turns; taking off 2 leaves 75, and one more
          // wrap ends at 25.
          if (turns > 1.0) r -= (turns - 1.0) * period;
        } else if (r + e >= t.loopEnd && r >= period * 2.0) {
          r = std::fmod(r, period);
        }
      }
      // The clamp keeps a negative remainder from moving a looping timeline backwards.
      target = std::max(r, 0.0) + e;
    } else {
      target = delta + t.currentTime;
    }
    AdvanceTimelineTo(t, true, target);
    if (t.flags & MimicTimeline::kDifference) {
      if (t.blendTween) t.blendTween->Update(float(delta), &t.blendRatio);
      if (t.tracks)
        for (auto &track : *t.tracks)
          if (!track.keys.empty() && !track.instant && track.tween) track.tween->Update(float(delta), &track.output);
    }
    const bool ended = !TimelineLoops(t) && t.lastTime <= t.currentTime;
    // The blend counts as done only when the tween is idle and has no queued commands. Removing
    // the label also ends the timeline's contributions at once.
    const bool blendDone = t.stopWhenBlendDone != 0.0 && t.blendTween && t.blendTween->phase == 0 &&
                           t.blendTween->commands().empty();
    if (ended || blendDone)
      playingLabels.erase(playingLabels.begin() + std::ptrdiff_t(pos));
    else
      ++pos;
  }
}

// Adds to the caller's value and does not replace it, so several timelines add up. An output of
// 0.5 at a blend ratio of 0.5 adds 0.25.
void MimicController::AddTimelineContributions(const std::u16string &name, double &value) const {
  for (const auto &label : playingLabels) {
    auto it = timelines.find(label);
    if (it == timelines.end()) continue;
    const MimicTimeline &t = it->second;
    if (!(t.flags & MimicTimeline::kDifference) || !t.tracks) continue;
    for (const auto &track : *t.tracks)
      if (track.name == name && !track.keys.empty() && !track.instant) value = value + double(track.output * t.blendRatio);
  }
}

// Looping timelines have no end to jump to, so they stay active and only their blend is finished.
// Others are run to lastTime, applying the keys passed, and then removed.
void MimicController::FinishTimelines() {
  size_t pos = 0;
  while (pos < playingLabels.size()) {
    auto it = timelines.find(playingLabels[pos]);
    if (it != timelines.end() && TimelineLoops(it->second)) {
      if (it->second.blendTween) it->second.blendTween->Finish();
      ++pos;
      continue;
    }
    if (it != timelines.end()) AdvanceTimelineTo(it->second, true, it->second.lastTime);
    playingLabels.erase(playingLabels.begin() + std::ptrdiff_t(pos));
  }
}

}  // namespace motion
