// The keyframed move of a layer: its keys, their easing and its saved form.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "scenario/graphics/ngl_graphics_layer.h"

namespace SellundraGL {

using MovenaGL::SpriteStream::ReadValue;
using MovenaGL::SpriteStream::WriteValue;

// Plays a keyframed move of a layer and stores it. ApplyProgress turns a progress value into a
// time inside one pair of neighbouring keys, eases that time with LayerMoveEasing, and writes the
// mixed parameters into the action's record or combines them with what the record already holds.
// SaveObject and LoadObject pass the fields through the stream in one fixed order, with the keys
// last. A field added to the action has to go into Duplicate, SaveObject and LoadObject alike.
BSL_IMPLEMENT_CREATABLE_CLASS(NGLGraphicsLayer::LayerMoveAction, "SellundraGL::NGLGraphicsLayer::LayerMoveAction",
                              NGLGraphicsLayer::LayerMoveAction::Create, MovenaGL::MGLSprite::Action)

namespace {

int32_t RoundHalfAway(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace

// The count is checked against the bytes left before the array grows.
bool ReadLayerMoveKeys(SSystem::SFileInterface *stream, std::vector<NGLLayerMoveKey> &keys) {
  uint32_t n = 0;
  if (!ReadValue(stream, &n)) return false;
  if (!MovenaGL::SpriteStream::CountFits(stream, n, sizeof(NGLLayerMoveKey))) return false;
  // Keys travel as raw structures, so the memory layout of NGLLayerMoveKey is also the saved
  // format. If the read fails here, the caller's array has already been replaced.
  keys.assign(n, NGLLayerMoveKey{});
  return MovenaGL::SpriteStream::ReadBytes(stream, keys.data(), uint64_t{n} * sizeof(NGLLayerMoveKey));
}

bool WriteLayerMoveKeys(SSystem::SFileInterface *stream, const std::vector<NGLLayerMoveKey> &keys) {
  const uint32_t n = static_cast<uint32_t>(keys.size());
  return WriteValue(stream, n) &&
         MovenaGL::SpriteStream::WriteBytes(stream, keys.data(), uint64_t{n} * sizeof(NGLLayerMoveKey));
}

// A cubic from 0 at c = 0 to 1 at c = 1, whose slopes at the two ends are startSlope and endSlope.
// Slopes 1 and 1 give exactly c, a steady move; slopes 0 and 0 ease both ends, so c = 0.25 gives
// 0.15625.
double LayerMoveEasing(double c, double startSlope, double endSlope) {
  const double r = 1.0 - c;
  return c * c * c + (3.0 - endSlope) * c * c * r + startSlope * c * r * r;
}

MovenaGL::MGLObject *NGLGraphicsLayer::LayerMoveAction::Duplicate() {
  auto *copy = new LayerMoveAction;
  copy->type = type;
  copy->delayFlag = delayFlag;
  // The elapsed time is copied too, so the copy goes on from the same point instead of starting
  // over.
  copy->elapsed = elapsed;
  copy->delay = delay;
  copy->duration = duration;
  copy->setMask = setMask;
  copy->addMask = addMask;
  // A copied moving screen moves as the original does.
  copy->relative = relative;
  copy->keys = keys;
  return copy;
}

int32_t NGLGraphicsLayer::LayerMoveAction::SaveObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  const bool timing = WriteValue<uint32_t>(stream, type) && WriteValue<uint32_t>(stream, delayFlag ? 1 : 0) &&
                      WriteValue(stream, elapsed) && WriteValue(stream, delay) && WriteValue(stream, duration) &&
                      WriteValue(stream, setMask) && WriteValue(stream, addMask);
  if (!timing) return 1;
  return WriteValue<uint32_t>(stream, relative ? 1 : 0) && WriteLayerMoveKeys(stream, keys) ? 0 : 1;
}

// Only the timing part decides the result. If the stream ends after it, the load still returns 0,
// and the relative flag and the keys stay as they were.
int32_t NGLGraphicsLayer::LayerMoveAction::LoadObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  uint32_t delayed = 0;
  const bool timing = ReadValue(stream, &type) && ReadValue(stream, &delayed) && ReadValue(stream, &elapsed) &&
                      ReadValue(stream, &delay) && ReadValue(stream, &duration) && ReadValue(stream, &setMask) &&
                      ReadValue(stream, &addMask);
  if (timing) delayFlag = delayed != 0;
  uint32_t flag = 0;
  if (ReadValue(stream, &flag)) relative = flag != 0;
  // Read into a local array, so a failed read leaves the present keys untouched.
  std::vector<NGLLayerMoveKey> loaded;
  if (ReadLayerMoveKeys(stream, loaded)) keys = std::move(loaded);
  return timing ? 0 : 1;
}

void NGLGraphicsLayer::LayerMoveAction::ApplyProgress(Parameter *record, double progress) {
  if (keys.size() < 2) return;
  // Each key's time is the span since the key before it, so the loop takes spans off t until it
  // falls inside one. With spans 100 and 200 and t = 150, the first leaves 50 and the second gives
  // c = 50 / 200 = 0.25. The time of the first key is not used. A t beyond the last span leaves
  // the record unchanged.
  double t = std::trunc(static_cast<double>(duration) * progress);
  for (size_t i = 1; i < keys.size(); ++i) {
    const NGLLayerMoveKey &prev = keys[i - 1];
    const NGLLayerMoveKey &key = keys[i];
    if (t > key.time) {
      t -= key.time;
      continue;
    }
    // A span of 0 reached with t = 0 would divide 0 by 0; it shows the earlier key instead.
    const double c = key.time == 0 ? 0.0 : t / key.time;
    const double d = LayerMoveEasing(c, key.startSlope, key.endSlope);
    const double e = 1.0 - d;
    const NGLLayerParameters &a = prev.parameters;
    const NGLLayerParameters &b = key.parameters;
    auto mix = [&](double from, double to) { return from * e + to * d; };
    const double x = mix(a.x, b.x), y = mix(a.y, b.y);
    const double zx = mix(a.zoomX, b.zoomX), zy = mix(a.zoomY, b.zoomY);
    const double rz = mix(a.rotation, b.rotation);
    const int32_t tr = RoundHalfAway(mix(a.transparency, b.transparency));
    if (!relative) {
      record->vDst[0] = x;
      record->vDst[1] = y;
      record->vZoom[0] = zx;
      record->vZoom[1] = zy;
      record->zAngle = rz;
      record->nTransparency = tr;
      record->paramFilter = static_cast<uint32_t>(RoundHalfAway(mix(a.filter, b.filter)));
      record->paramFilter2 = static_cast<uint32_t>(RoundHalfAway(mix(a.filter2, b.filter2)));
    } else {
      record->vDst[0] += x;
      record->vDst[1] += y;
      record->vZoom[0] *= zx;
      record->vZoom[1] *= zy;
      record->zAngle += rz;
      // Opacities multiply: 128 over 128 gives 256 - 128 * 128 / 256 = 192. A value of 0 leaves
      // the other one as it is, and 256 on either side gives 256. The clamps keep the result
      // within 0..256. The filter parameters are not touched in a relative move.
      const int32_t h = std::clamp(tr, 0, 256);
      const int32_t l = std::clamp(record->nTransparency, 0, 256);
      record->nTransparency = 256 - (256 - h) * (256 - l) / 256;
    }
    return;
  }
}

}  // namespace SellundraGL
