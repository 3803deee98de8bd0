/*
 * Holds the keyframe list shared by the typed tracks and moves it to and from scene XML. The
 * values themselves live in the derived classes, so this code reaches them through virtual calls:
 * inserting, removing and swapping keyframes must carry the matching value slots along. ReadXML
 * gathers and sorts the keyframes, inserts each one before parsing its value, and then either
 * takes a stored frame table or asks the track to compute one. The per-frame getters and table
 * writers here are fallbacks that a typed track overrides for its own kind of value.
 */
#include "scene3d/composer/sequencer/s3d_sequencer.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::Sequencer, "MovenaGL::S3DSceneComposer::Sequencer",
                            S3DSceneComposer::Parameter)

namespace {

using SSystem::SXMLDocument;

// WriteXML indexes this array by the interpolation mode, so each name must stay at the position
// equal to its number: mode 3 writes "spline". The null name ends the list.
const SXMLDocument::NameValueEntry kInterpolationNames[] = {
    {L"signal", 0}, {L"selector", 1}, {L"linear", 2}, {L"spline", 3}, {L"bezier", 4},
    {nullptr, 0}};
const SXMLDocument::NameValueEntry kKeyFrameFlagNames[] = {{L"corner", 1}, {nullptr, 0}};

// A plain cast would wrap large frame numbers: 4294967301 would become 5, while here it becomes
// 2147483647.
int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A missing attribute leaves the slot as InsertKeyFrame made it.
void ParseAttribute(S3DSceneComposer::Parameter &target, const SXMLDocument &element,
                    const wchar_t *name, int32_t type, int64_t index) {
  const SSystem::SString *text = element.FindAttrText(name);
  if (text != nullptr) target.ParseValueText(type, index, *text);
}

void FormatAttribute(S3DSceneComposer::Parameter &source, SXMLDocument &element,
                     const wchar_t *name, int32_t type, int64_t index) {
  SSystem::SString text;
  source.FormatValueText(text, type, index);
  element.SetAttrString(name, text.IsNull() ? L"" : text.GetWideCharArray());
}

}  // namespace

const wchar_t *S3DSceneComposer::Sequencer::GetScriptClassName() const {
  return L"RuxalTez4.SceneSequencer";
}

// On a bad index out is left untouched, so the result has to be checked before out is used.
bool S3DSceneComposer::Sequencer::GetKeyFrame(int64_t index, KeyFrame &out) const {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return false;
  out = keyframes_[index];
  return true;
}

// Replaces the keyframe in place. A changed frame number does not move it in the list;
// SortKeyFrames restores the order.
bool S3DSceneComposer::Sequencer::SetKeyFrame(int64_t index, const KeyFrame &keyframe) {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return false;
  keyframes_[index] = keyframe;
  return true;
}

uint32_t S3DSceneComposer::Sequencer::GetKeyFrameCount() const {
  return static_cast<uint32_t>(keyframes_.size());
}

// The index is clamped, not refused: negative goes to the front, too large to the end. The frame
// number plays no part, so keeping frame order is up to the caller. An override that stores values
// must clamp in the same way to stay aligned.
void S3DSceneComposer::Sequencer::InsertKeyFrame(int64_t index, const KeyFrame &keyframe) {
  const uint64_t at = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  keyframes_.insert(keyframes_.begin() + at, keyframe);
}

void S3DSceneComposer::Sequencer::RemoveKeyFrame(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  keyframes_.erase(keyframes_.begin() + index);
}

void S3DSceneComposer::Sequencer::UpdateAllFrameValues() {}

// One pass carries the latest frame to the end but may leave the rest unsorted: 30, 20, 10 becomes
// 20, 10, 30, and a second pass finishes it. Equal frames are not swapped.
bool S3DSceneComposer::Sequencer::NormalizeKeyFrameOrder() {
  bool swapped = false;
  for (uint64_t i = 1; i < keyframes_.size(); ++i) {
    if (keyframes_[i].frame < keyframes_[i - 1].frame) {
      SwapKeyFrame(i - 1, i);
      swapped = true;
    }
  }
  return swapped;
}

void S3DSceneComposer::Sequencer::SortKeyFrames() {
  // One stable sort by frame, then the keyframes moved there by swaps (so that the typed values
  // move with them): as many swaps as keyframes at most, where passes of adjacent swaps took
  // the square of the count.
  const uint64_t n = keyframes_.size();
  if (n < 2) return;
  std::vector<uint64_t> order(n);
  std::iota(order.begin(), order.end(), uint64_t{0});
  // Stability matters because keyframes sharing a frame form a jump, and their order decides which
  // value comes before it and which after.
  std::stable_sort(order.begin(), order.end(),
                   [this](uint64_t a, uint64_t b) { return keyframes_[a].frame < keyframes_[b].frame; });
  // where[j]: the place of the keyframe first at j; at[p]: which keyframe is at p.
  std::vector<uint64_t> where(order.size()), at(order.size());
  std::iota(where.begin(), where.end(), uint64_t{0});
  std::iota(at.begin(), at.end(), uint64_t{0});
  for (uint64_t i = 0; i < n; ++i) {
    // Places before i are final, so p is never below i. Frames 30, 10, 20 give the order 1, 2, 0:
    // swapping places 0 and 1 gives 10, 30, 20, swapping 1 and 2 gives 10, 20, 30, and the last
    // keyframe is already in place.
    const uint64_t wanted = order[i], p = where[wanted];
    if (p == i) continue;
    SwapKeyFrame(static_cast<int64_t>(i), static_cast<int64_t>(p));
    const uint64_t displaced = at[i];
    at[i] = wanted;
    at[p] = displaced;
    where[wanted] = i;
    where[displaced] = p;
  }
}

// Swaps the keyframes alone; a track with values overrides this to swap their slots too, which
// SortKeyFrames relies on.
void S3DSceneComposer::Sequencer::SwapKeyFrame(int64_t a, int64_t b) {
  const uint64_t n = keyframes_.size();
  if (a < 0 || b < 0 || static_cast<uint64_t>(a) >= n || static_cast<uint64_t>(b) >= n) return;
  std::swap(keyframes_[a], keyframes_[b]);
}

// Keyframes already held are kept and the ones read are merged among them. The interpolation is
// read first because it decides which slots the values go to.
uint32_t S3DSceneComposer::Sequencer::ReadXML(const SXMLDocument &element, int32_t type) {
  interpolation_ = static_cast<int32_t>(
      element.GetAttrEnum(L"interpolation", kInterpolationNames, interpolation_));
  // The keyframes in frame order, of one frame the one read later first (read from the last
  // child back, then a stable sort); sorted once and appended, since inserting each into the
  // middle of the keyframes grows with the square of their count.
  struct Read {
    KeyFrame keyframe;
    const SXMLDocument *element;
  };
  std::vector<Read> read;
  for (uint32_t c = element.GetChildCount(); c-- > 0;) {
    const SXMLDocument *child = element.GetChildAt(c);
    if (!IsXmlTag(child, L"keyframe")) continue;
    KeyFrame keyframe;
    keyframe.frame = ClampToInt32(child->GetAttrInteger(L"frame", 0));
    keyframe.flags = static_cast<uint32_t>(child->GetAttrFlags(L"flags", kKeyFrameFlagNames, 0, L",|"));
    keyframe.in_speed = static_cast<float>(child->GetAttrReal(L"in_speed", 0));
    keyframe.out_speed = static_cast<float>(child->GetAttrReal(L"out_speed", 0));
    read.push_back({keyframe, child});
  }
  std::stable_sort(read.begin(), read.end(),
                   [](const Read &a, const Read &b) { return a.keyframe.frame < b.keyframe.frame; });
  const auto insertRead = [&] {
    int64_t k = -1;
    for (size_t r = 0; r < read.size(); ++r) {
      const Read &entry = read[r];
      if (r > 0 && read[r - 1].keyframe.frame == entry.keyframe.frame) {
        ++k;  // right after the one read later, of the same frame
      } else {
        // Before the keyframes of this frame held already (read earlier): the end when none.
        uint64_t low = 0, high = keyframes_.size();
        // A lower-bound search, which needs the held keyframes to be in frame order. With 0, 10,
        // 20 held, a new frame 10 gets k = 1, ahead of the held 10.
        while (low < high) {
          const uint64_t mid = low + (high - low) / 2;
          if (keyframes_[mid].frame < entry.keyframe.frame) {
            low = mid + 1;
          } else {
            high = mid;
          }
        }
        k = static_cast<int64_t>(low);
      }
      InsertKeyFrame(k, entry.keyframe);
      // In this layout keyframe k has its value at 3k and its handles on either side: for k = 2
      // the slots are 5, 6 and 7. The first keyframe has no handle0, as 3k - 1 would be -1, the
      // index of the default value.
      if (interpolation_ == interpolationBezier && HasBezierSlots()) {
        ParseAttribute(*this, *entry.element, L"value", type, 3 * k);
        if (k > 0) ParseAttribute(*this, *entry.element, L"handle0", type, 3 * k - 1);
        ParseAttribute(*this, *entry.element, L"handle1", type, 3 * k + 1);
      } else {
        ParseAttribute(*this, *entry.element, L"value", type, k);
      }
    }
    // Emptied so that the call after the loop adds nothing twice when a sequence element has
    // already triggered the insertion.
    read.clear();
  };
  bool tableRead = false;
  for (uint32_t c = 0; c < element.GetChildCount(); ++c) {
    const SXMLDocument *child = element.GetChildAt(c);
    if (IsXmlTag(child, L"sequence")) {
      // A baked table follows the keyframes it belongs to.
      insertRead();
      // Must come after the insertion, since inserting a keyframe marks a table such as the scalar
      // track's as stale.
      ReadSequenceXML(*child, type);
      tableRead = true;
    } else if (IsXmlTag(child, L"default")) {
      ParseAttribute(*this, *child, L"value", type, -1);
    }
  }
  insertRead();
  // A computed table would overwrite the one just read, so this runs only when the element carried
  // none.
  if (!tableRead) UpdateAllFrameValues();
  return 0;
}

uint32_t S3DSceneComposer::Sequencer::ReadSequenceXML(const SXMLDocument &, int32_t) { return 1; }

uint32_t S3DSceneComposer::Sequencer::WriteXML(SXMLDocument &element, int32_t type,
                                               bool withFrameTable) {
  // The range guards the array lookup. For any other mode the attribute is removed, and ReadXML
  // then passes the track's current mode as the fallback.
  if (interpolation_ >= 0 && interpolation_ <= 4) {
    element.SetAttrString(L"interpolation", kInterpolationNames[interpolation_].name);
  } else {
    element.RemoveAttribute(L"interpolation");
  }
  SXMLDocument *defaultElement = element.AddElement(L"default");
  if (defaultElement != nullptr) FormatAttribute(*this, *defaultElement, L"value", type, -1);
  for (uint64_t i = 0; i < keyframes_.size(); ++i) {
    SXMLDocument *child = element.AddElement(L"keyframe");
    if (child == nullptr) break;
    const KeyFrame &keyframe = keyframes_[i];
    const int64_t k = static_cast<int64_t>(i);
    child->SetAttrInteger(L"frame", keyframe.frame);
    child->SetAttrFlags(L"flags", kKeyFrameFlagNames, keyframe.flags, L" ");
    child->SetAttrReal(L"in_speed", keyframe.in_speed);
    child->SetAttrReal(L"out_speed", keyframe.out_speed);
    // Uses the same slot numbers as ReadXML, so both must change together. Without the test on k,
    // the first keyframe would write the default value as its handle0.
    if (interpolation_ == interpolationBezier && HasBezierSlots()) {
      FormatAttribute(*this, *child, L"value", type, 3 * k);
      if (k > 0) FormatAttribute(*this, *child, L"handle0", type, 3 * k - 1);
      FormatAttribute(*this, *child, L"handle1", type, 3 * k + 1);
    } else {
      FormatAttribute(*this, *child, L"value", type, k);
    }
  }
  if (withFrameTable) {
    SXMLDocument *sequence = element.CreateElement();
    sequence->SetTag(L"sequence");
    // The element stays owned here until Add accepts it; the pointer is then cleared so that the
    // delete below frees only an element that was not attached. A track without a table returns 1
    // and lands in that case.
    if (WriteSequenceXML(*sequence, type) == 0 && element.children.Add(sequence) >= 0) {
      sequence = nullptr;
    }
    delete sequence;
  }
  return 0;
}

uint32_t S3DSceneComposer::Sequencer::WriteSequenceXML(SXMLDocument &, int32_t) { return 1; }

// Fallbacks for values a track does not carry: the getters return empty or zero values, while
// preparing or setting table entries returns 1 for refusal.
S3DSceneComposer::Matrix3 S3DSceneComposer::Sequencer::GetFrameMatrix(double) { return {}; }
S3DSceneComposer::Vector3 S3DSceneComposer::Sequencer::GetFrameVector(double) { return {}; }
double S3DSceneComposer::Sequencer::GetFrameScalar(double) { return 0; }
int32_t S3DSceneComposer::Sequencer::GetFrameInteger(double) { return 0; }
bool S3DSceneComposer::Sequencer::GetFrameBoolean(double) { return false; }
const wchar_t *S3DSceneComposer::Sequencer::GetFrameCommand(int32_t, double) { return nullptr; }
S3DSceneComposer::PoseValue S3DSceneComposer::Sequencer::GetFramePose(double) { return {}; }
uint32_t S3DSceneComposer::Sequencer::GetFrameValue(void *, uint32_t, double) { return 0; }
uint32_t S3DSceneComposer::Sequencer::PrepareFrameTable(int32_t, int64_t) { return 1; }
uint32_t S3DSceneComposer::Sequencer::SetFrameMatrix(int32_t, const Matrix3 &) { return 1; }
uint32_t S3DSceneComposer::Sequencer::SetFrameVector(int32_t, const Vector3 &) { return 1; }
uint32_t S3DSceneComposer::Sequencer::SetFrameScalar(int32_t, double) { return 1; }
void S3DSceneComposer::Sequencer::BindOwnerResources(BSLObject *) {}
uint32_t S3DSceneComposer::Sequencer::CollectSequenceFlags(int32_t, BSLObject *, uint32_t) {
  return 0;
}

double S3DSceneComposer::Sequencer::EaseProgress(const KeyFrame &a, const KeyFrame &b, double f) {
  if (a.frame >= b.frame) return 1.0;
  // The cast to double keeps the difference of two far-apart frame numbers from overflowing
  // int32_t.
  const double k = (f - a.frame) / (static_cast<double>(b.frame) - a.frame);
  const double p1 = a.out_speed / 3.0;
  const double p2 = 1.0 - b.in_speed / 3.0;
  const double r = 1.0 - k;
  return 3 * k * r * r * p1 + 3 * k * k * r * p2 + k * k * k;
}

}  // namespace MovenaGL
