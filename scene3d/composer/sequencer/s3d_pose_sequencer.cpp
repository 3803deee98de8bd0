/*
 * Animates a model pose: texts_ and poses_ run parallel to keyframes_, a text naming the pose and
 * a value pointing at it in the shared library or in the track's own stock_. Setting a text parses
 * it into a value; setting a value writes a matching text, copying or baking the pose into the
 * stock when the shared library cannot name it alone. GetFramePose then returns one pose, or two
 * with a weight. Stock poses are referred to by bare pointers, so code that removes one first
 * clears the values holding it.
 */
#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "scene3d/composer/parameter/s3d_parameter_property.h"
#include "scene3d/composer/sequencer/s3d_step_lookup.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::PoseSequencer,
                            "MovenaGL::S3DSceneComposer::PoseSequencer",
                            S3DSceneComposer::Sequencer)

namespace {

std::atomic<S3DSceneComposer::PoseSequencer::OwnerPoseLibraryLookup> ownerLookup{nullptr};

const wchar_t *WideOf(const SSystem::SString &text) {
  const wchar_t *wide = const_cast<SSystem::SString &>(text).GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

// The text up to the first comma.
std::wstring IdPart(const SSystem::SString &text) {
  const std::wstring whole = WideOf(text);
  return whole.substr(0, whole.find(L','));
}

// One comma-separated field: [begin, comma or end).
struct Field {
  std::wstring text;
  bool commaFollows = false;
};
// Advances p past the field and its comma, or leaves it on the terminating null. "walk,2" gives
// "walk" with commaFollows set, then "2" without it; "walk," gives "walk" and then an empty field.
Field NextField(const wchar_t *&p) {
  Field field;
  const wchar_t *start = p;
  while (*p != 0 && *p != L',') ++p;
  field.text.assign(start, p);
  if (*p == L',') {
    field.commaFollows = true;
    ++p;
  }
  return field;
}

// Reads the number at the start of a field (blanks may lead). Parsing goes on past it only
// when the number ends right at the field's comma: `ends` is false after trailing text.
bool FieldReal(const Field &field, double &out, bool &ends) {
  SSystem::SString text(field.text.c_str());
  SSystem::SStringParser parser;
  parser.AttachText(text.GetText(), text.GetLength());
  const int32_t type = parser.ParseNumberPrefix(0);
  ends = false;
  if (type == SSystem::SStringParser::numberInvalid) return false;
  out = parser.ParseRealDigits(type);
  // For "2.5" the number reaches the end of the field; for "2.5x" out is still 2.5, but ends stays
  // false and the caller reads no further fields.
  ends = parser.GetPosition() >= parser.GetLength();
  return true;
}

// Mixes a running clock with the local time of day and date, so that tracks made at different
// moments tend to start their stock ids at different places.
uint32_t SeedFromClock() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::time_t date = std::time(nullptr);
  std::tm local{};
  localtime_r(&date, &local);
  uint32_t seed = static_cast<uint32_t>(now) ^ static_cast<uint32_t>(now >> 32);
  seed ^= static_cast<uint32_t>(local.tm_sec + 60 * (local.tm_min + 60 * local.tm_hour)) * 2654435761u;
  seed ^= static_cast<uint32_t>(local.tm_yday + 366 * local.tm_year) << 7;
  return seed;
}

}  // namespace

void S3DSceneComposer::PoseSequencer::SetOwnerPoseLibraryLookup(OwnerPoseLibraryLookup lookup) {
  ownerLookup.store(lookup);
}

S3DSceneComposer::PoseSequencer::PoseSequencer()
    : Sequencer(interpolationLinear), idState_(SeedFromClock()) {}

S3DSceneComposer::PoseSequencer::~PoseSequencer() = default;

// The stock is copied pose by pose, so neither track frees what the other uses; the copy
// does not reach the shared library until it is bound again.
S3DSceneComposer::PoseSequencer::PoseSequencer(const PoseSequencer &other)
    : Sequencer(other), stock_(other.stock_), idState_(SeedFromClock() ^ other.idState_) {
  texts_.reserve(other.texts_.size());
  for (const auto &text : other.texts_) {
    texts_.push_back(text != nullptr ? std::make_unique<SSystem::SString>(*text) : nullptr);
  }
  poses_.resize(other.poses_.size());
  for (uint64_t i = 0; i < texts_.size() && i < poses_.size(); ++i) {
    // Parsed again instead of copied, so that a stock id leads to this track's own copy of the
    // pose and not to the source's, which may be freed first. This needs stock_ to be copied
    // already, which the initializer list has done.
    if (texts_[i] != nullptr) poses_[i] = ParseText(WideOf(*texts_[i]), true);
  }
}

SSystem::SString *S3DSceneComposer::PoseSequencer::TextOf(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= texts_.size()) return nullptr;
  return texts_[index].get();
}

// Returns null when the index has no text; a text without characters comes back as an empty string
// instead.
const wchar_t *S3DSceneComposer::PoseSequencer::GetStringValue(int64_t index) {
  SSystem::SString *text = TextOf(index);
  return text != nullptr ? WideOf(*text) : nullptr;
}

// An index outside poses_, such as -1, answers own_, the value kept apart from the keyframes.
S3DSceneComposer::PoseValue S3DSceneComposer::PoseSequencer::GetPoseValue(int64_t index) {
  if (index >= 0 && static_cast<uint64_t>(index) < poses_.size()) return poses_[index];
  return own_;
}

// Reads as many fields as make sense and leaves the rest at their defaults. "walk,2,run,4,0.25"
// gives walk at 2, run at 4 and weight 0.25; without full, the same text stops after walk at 2. A
// pose field that names nothing does not stop the reading, but a time that is no number does.
S3DSceneComposer::PoseValue S3DSceneComposer::PoseSequencer::ParseText(const wchar_t *text,
                                                                       bool full) const {
  PoseValue value;
  if (text == nullptr) return value;
  const wchar_t *p = text;
  Field field = NextField(p);
  value.poseA = stock_.GetPoseAs(field.text.c_str());
  if (!field.commaFollows) return value;
  bool ends = false;
  field = NextField(p);
  // FieldReal has to come first in this condition: it stores timeA, which is wanted even when full
  // is false or the text ends here.
  if (!FieldReal(field, value.timeA, ends) || !full || !ends || !field.commaFollows) return value;
  field = NextField(p);
  value.poseB = stock_.GetPoseAs(field.text.c_str());
  if (!field.commaFollows) return value;
  field = NextField(p);
  if (!FieldReal(field, value.timeB, ends) || !ends || !field.commaFollows) return value;
  field = NextField(p);
  FieldReal(field, value.weight, ends);
  return value;
}

S3DSceneComposer::PoseValue S3DSceneComposer::PoseSequencer::ParsePoseValue(const wchar_t *text) {
  return ParseText(text, true);
}

bool S3DSceneComposer::PoseSequencer::IsStockPose(const S3DModelPose *pose) const {
  // The flag keeps the search inside the stock; without it, the lookup in ParseText also reaches
  // the parent library.
  return pose != nullptr && stock_.GetPoseIdentityOf(pose, true) != nullptr;
}

S3DModelPose *S3DSceneComposer::PoseSequencer::StockPoseNamedBy(
    const SSystem::SString &text) const {
  const std::wstring id = IdPart(text);
  return stock_.GetPoseAs(id.c_str(), true);
}

void S3DSceneComposer::PoseSequencer::RemoveStockPoseNamedBy(const SSystem::SString &text) {
  const std::wstring id = IdPart(text);
  for (uint32_t i = 0; i < stock_.GetPoseCount(); ++i) {
    const S3DModelPoseLibrary::Entry *entry = stock_.GetEntryAt(i);
    if (entry != nullptr && entry->id.Compare(id.c_str()) == 0) {
      // Other keyframes may still refer to the pose: they lose it, not a freed object.
      for (S3DHeldPoseValue &value : poses_) {
        if (value.PoseA() == entry->pose) value.SetPoseA(nullptr);
        if (value.PoseB() == entry->pose) value.SetPoseB(nullptr);
      }
      if (own_.PoseA() == entry->pose) own_.SetPoseA(nullptr);
      if (own_.PoseB() == entry->pose) own_.SetPoseB(nullptr);
      // Done only after the values are cleared, since the comparisons above read entry->pose.
      // Returning at once also means the loop never goes on with an index that the removal has
      // shifted.
      stock_.RemovePoseRange(i, 1);
      return;
    }
  }
}

// Tells whether a keyframe other than except still depends on the pose that text names, either by
// the same id in its text or by holding the pose as A or B. The second test is needed because a
// pose held as B need not be named first in the text. Callers ask this before they remove a stock
// pose; own_ does not count.
bool S3DSceneComposer::PoseSequencer::IsNamedElsewhere(const SSystem::SString &text,
                                                       int64_t except) const {
  const std::wstring id = IdPart(text);
  const S3DModelPose *pose = stock_.GetPoseAs(id.c_str(), true);
  for (uint64_t i = 0; i < texts_.size(); ++i) {
    if (static_cast<int64_t>(i) == except) continue;
    if (texts_[i] != nullptr && IdPart(*texts_[i]) == id) return true;
    if (pose != nullptr && i < poses_.size() &&
        (poses_[i].PoseA() == pose || poses_[i].PoseB() == pose)) {
      return true;
    }
  }
  return false;
}

SSystem::SString S3DSceneComposer::PoseSequencer::NewStockId() {
  SSystem::SString id;
  for (;;) {
    wchar_t buffer[16];
    // A state of 0x1A gives "$<0000001A>", 11 characters and the terminator, which fits the
    // buffer. The id holds no comma, so IdPart returns it whole.
    std::swprintf(buffer, 16, L"$<%08X>", idState_);
    // Advanced before the test, so a candidate already taken is not tried again on the next round;
    // the unsigned arithmetic wraps.
    idState_ = idState_ * 251u + 9685387u;
    if (stock_.GetPoseAs(buffer, true) == nullptr) {
      id.AssignWide(buffer);
      return id;
    }
  }
}

void S3DSceneComposer::PoseSequencer::SetStringValue(int64_t index, const wchar_t *text) {
  SSystem::SString *entry = TextOf(index);
  if (entry == nullptr) {
    // Without a text slot the value goes to own_, which takes pose A and its time from the text
    // but no second pose.
    own_ = ParseText(text, false);
    return;
  }
  if (entry->Compare(text != nullptr ? text : L"") == 0) return;
  const PoseValue parsed = ParseText(text, true);
  // A blend, a time or a stock pose needs the text rewritten by SetPoseValue: "walk,2" with walk
  // in the shared library is kept as "walk,2.000". Plain "walk" goes on below and is stored as
  // given.
  if (parsed.poseB != nullptr || parsed.timeA != 0 || IsStockPose(parsed.poseA)) {
    SetPoseValue(index, parsed);
    return;
  }
  // parsed refers to no stock pose here, having no pose B and a pose A outside the stock, so this
  // removal cannot free what is stored next. It must come before the text is replaced, because
  // entry points to the old one.
  if (!IsNamedElsewhere(*entry, index)) RemoveStockPoseNamedBy(*entry);
  if (static_cast<uint64_t>(index) >= poses_.size()) poses_.resize(index + 1);
  poses_[index] = parsed;
  texts_[index] = std::make_unique<SSystem::SString>(text != nullptr ? text : L"");
}

// Index -1 and an index past the keyframes set own_. For a keyframe, a lone shared pose is stored
// by its id and time; another pose, or a blend, is copied into a stock pose that the keyframe then
// names.
void S3DSceneComposer::PoseSequencer::SetPoseValue(int64_t index, const PoseValue &value) {
  // A keyframe's value is copied out of its poses before any store: poses that are not live
  // are refused here, before they are read.
  if (!S3DHeldPoseValue::NamesLivePoses(value)) return;
  if (index == -1) {
    own_ = value;
    return;
  }
  if (index < 0) return;
  const bool keyed = static_cast<uint64_t>(index) < keyframes_.size();
  SSystem::SString *entry = TextOf(index);
  if (value.poseA == nullptr) {
    PoseValue cleared = value;
    cleared.poseA = nullptr;
    if (entry != nullptr) {
      // The stock pose the old text named stays: the value may hold it as pose B, and one
      // that nothing names any more goes with the next prune.
      texts_[index] = std::make_unique<SSystem::SString>(L"");
      if (static_cast<uint64_t>(index) >= poses_.size()) poses_.resize(index + 1);
      poses_[index] = cleared;
    } else {
      own_ = cleared;
    }
    return;
  }
  if (!keyed) {
    own_ = value;
    return;
  }
  // entry stays usable across this resize: the vector moves the pointers, not the strings they
  // own.
  if (texts_.size() <= static_cast<uint64_t>(index)) texts_.resize(index + 1);
  if (poses_.size() <= static_cast<uint64_t>(index)) poses_.resize(index + 1);
  const S3DModelPoseLibrary *shared = stock_.GetParentLibrary();
  const wchar_t *sharedId =
      shared != nullptr && !IsStockPose(value.poseA) ? shared->GetPoseIdentityOf(value.poseA)
                                                     : nullptr;
  // A second pose rules out the short form, since the text written here carries one id and one
  // time: a shared pose walk at 1.5 becomes "walk,1.500".
  if (sharedId != nullptr && *sharedId != 0 && value.poseB == nullptr) {
    SSystem::SString text;
    if (value.timeA == 0) {
      text.AssignWide(sharedId);
    } else {
      text.Format(L"%s,%.3f", sharedId, value.timeA);
    }
    if (entry != nullptr && !IsNamedElsewhere(*entry, index)) RemoveStockPoseNamedBy(*entry);
    texts_[index] = std::make_unique<SSystem::SString>(std::move(text));
    poses_[index] = value;
    return;
  }
  // Into the stock: reuse the keyframe's own stock pose, else make one.
  S3DModelPose *pose = entry != nullptr ? StockPoseNamedBy(*entry) : nullptr;
  SSystem::SString id;
  if (pose != nullptr) {
    id.AssignWide(IdPart(*entry).c_str());
  } else {
    id = NewStockId();
    pose = new S3DModelPose();
    stock_.AddPoseAs(WideOf(id), pose);
    // From here the keyframe plays its own pose from time 0; pose B and the weight are baked into
    // that pose below.
    poses_[index] = PoseValue{pose, nullptr, 0, 0, 0};
  }
  // When the value already names the keyframe's own stock pose, there is nothing to copy.
  if (pose != value.poseA) pose->Assign(*value.poseA);
  if (value.poseB != nullptr && value.poseB != pose) {
    // Entries that only pose B has are added before the bake, so that the blend has a place to
    // write them.
    pose->AddMissingEntriesFrom(*value.poseB);
    pose->PrepareSingleFrame();
    pose->BakePoseAt(*value.poseB, 0, value.timeB, value.weight);
  }
  // Comes last because entry, read above for the old id, points to the string replaced here.
  texts_[index] = std::make_unique<SSystem::SString>(std::move(id));
}

void S3DSceneComposer::PoseSequencer::InsertKeyFrame(int64_t index, const KeyFrame &keyframe) {
  const uint64_t at = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  Sequencer::InsertKeyFrame(index, keyframe);
  // Each list is clamped by its own length, so one shorter than keyframes_ gets the new element at
  // its end instead of past it.
  texts_.insert(texts_.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(at, texts_.size())),
                std::make_unique<SSystem::SString>(L""));
  poses_.insert(poses_.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(at, poses_.size())),
                PoseValue{});
}

void S3DSceneComposer::PoseSequencer::RemoveKeyFrame(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  SSystem::SString *entry = TextOf(index);
  // Runs before anything is erased, while index still means the same keyframe in all the lists. A
  // text naming a shared pose matches no stock entry, so nothing is removed for it.
  if (entry != nullptr && !IsNamedElsewhere(*entry, index)) RemoveStockPoseNamedBy(*entry);
  Sequencer::RemoveKeyFrame(index);
  if (static_cast<uint64_t>(index) < texts_.size()) texts_.erase(texts_.begin() + index);
  if (static_cast<uint64_t>(index) < poses_.size()) poses_.erase(poses_.begin() + index);
}

void S3DSceneComposer::PoseSequencer::SwapKeyFrame(int64_t a, int64_t b) {
  Sequencer::SwapKeyFrame(a, b);
  if (a < 0 || b < 0) return;
  if (static_cast<uint64_t>(a) < texts_.size() && static_cast<uint64_t>(b) < texts_.size()) {
    std::swap(texts_[a], texts_[b]);
  }
  if (static_cast<uint64_t>(a) < poses_.size() && static_cast<uint64_t>(b) < poses_.size()) {
    std::swap(poses_[a], poses_[b]);
  }
}

// Picks the keyframe at or before the stepped frame and returns its pose alone or together with
// the next one and a weight. Without keyframes the value is empty and own_ is not used.
S3DSceneComposer::PoseValue S3DSceneComposer::PoseSequencer::GetFramePose(double frame) {
  if (keyframes_.empty()) return {};
  const int64_t k = StepFrame(frame);
  const S3DStepPlace place = FindStepPlace(keyframes_, k);
  const uint64_t b = place.index;
  // Stays 0 unless the frame lies between two keyframes, so on a keyframe or past the last one
  // nothing is blended.
  double e = 0;
  if (place.between && b + 1 < keyframes_.size()) {
    const KeyFrame &from = keyframes_[b];
    const KeyFrame &to = keyframes_[b + 1];
    e = EaseProgress(from, to, static_cast<double>(k));
  }
  const bool haveNext = b + 1 < keyframes_.size();
  const PoseValue q = b < poses_.size() ? poses_[b].Get() : PoseValue{};
  const PoseValue r = haveNext && b + 1 < poses_.size() ? poses_[b + 1].Get() : PoseValue{};
  if (q.poseA != nullptr && r.poseA != nullptr && haveNext) {
    // The same pose on both sides needs no blend, just a moving time: times 2 and 6 with e = 0.5
    // give the pose at 4.
    if (q.poseA == r.poseA) return {q.poseA, nullptr, q.timeA + (r.timeA - q.timeA) * e, 0, 0};
    if (e != 0) return {q.poseA, r.poseA, q.timeA, r.timeA, e};
    return {q.poseA, nullptr, q.timeA, 0, 0};
  }
  // Reached when a side has no pose: that side stays null with time 0, and e still tells how far
  // the frame is toward the next keyframe.
  return {q.poseA, r.poseA, q.poseA != nullptr ? q.timeA : 0, r.poseA != nullptr ? r.timeA : 0, e};
}

void S3DSceneComposer::PoseSequencer::PruneStock() {
  // Runs from the end so that a removal does not shift the entries still to be visited.
  for (uint32_t i = stock_.GetPoseCount(); i-- > 0;) {
    const S3DModelPoseLibrary::Entry *entry = stock_.GetEntryAt(i);
    if (entry == nullptr) continue;
    bool used = false;
    for (uint64_t k = 0; k < poses_.size() && !used; ++k) {
      used = poses_[k].PoseA() == entry->pose || poses_[k].PoseB() == entry->pose;
    }
    for (uint64_t k = 0; k < texts_.size() && !used; ++k) {
      // Compares with the whole text, which fits what SetPoseValue writes for a stock pose: the
      // bare id, without a time.
      used = texts_[k] != nullptr && texts_[k]->Compare(WideOf(entry->id)) == 0;
    }
    if (used) continue;
    // own_ does not keep a pose in the stock, so it has to let go before the pose is removed.
    if (own_.PoseA() == entry->pose) own_.SetPoseA(nullptr);
    if (own_.PoseB() == entry->pose) own_.SetPoseB(nullptr);
    stock_.RemovePoseRange(i, 1);
  }
}

uint32_t S3DSceneComposer::PoseSequencer::ReadXML(const SSystem::SXMLDocument &element,
                                                  int32_t type) {
  const SSystem::SXMLDocument *stock =
      element.FindElement(SSystem::SXMLDocument::xmlTag, L"pose_stock");
  if (stock != nullptr) {
    // The stock's poses are replaced: nothing may keep pointing at the old ones.
    for (S3DHeldPoseValue &value : poses_) {
      if (IsStockPose(value.PoseA())) value.SetPoseA(nullptr);
      if (IsStockPose(value.PoseB())) value.SetPoseB(nullptr);
    }
    if (IsStockPose(own_.PoseA())) own_.SetPoseA(nullptr);
    if (IsStockPose(own_.PoseB())) own_.SetPoseB(nullptr);
    stock_.ReadLibraryXML(*stock);
  }
  // Follows the stock, so that keyframe texts resolved during this call can find their stock
  // poses.
  Sequencer::ReadXML(element, type);
  // Pruning waits for the keyframes: before they are read, nothing would name the new poses and
  // they would be dropped.
  PruneStock();
  return 0;
}

uint32_t S3DSceneComposer::PoseSequencer::WriteXML(SSystem::SXMLDocument &element, int32_t type,
                                                   bool withFrameTable) {
  Sequencer::WriteXML(element, type, withFrameTable);
  SSystem::SXMLDocument *stock = element.CreateElement();
  stock->SetTag(L"pose_stock");
  // Pruned before saving, so that poses no longer referred to do not reach the document.
  PruneStock();
  stock_.SaveLibraryXML(*stock);
  // Once added, the element belongs to children; when adding fails it is still held here and has
  // to be freed.
  if (element.children.Add(stock) < 0) delete stock;
  return 0;
}

S3DSceneComposer::Sequencer *S3DSceneComposer::PoseSequencer::Duplicate() const {
  return new PoseSequencer(*this);
}

// An installed lookup takes precedence, even when it finds no library. Finding none leaves the
// present parent library in place.
void S3DSceneComposer::PoseSequencer::BindOwnerResources(BSLObject *owner) {
  const OwnerPoseLibraryLookup lookup = ownerLookup.load();
  S3DModelPoseLibrary *shared = nullptr;
  if (lookup != nullptr && owner != nullptr) {
    shared = lookup(owner);
  } else if (auto *property = owner != nullptr ? BSLCast<ParameterProperty>(owner) : nullptr) {
    // Without a lookup of its own, a track takes the poses of the item that owns it (a model
    // item's model's library).
    shared = property->GetPoseLibrary();
  }
  if (shared != nullptr && shared != stock_.GetParentLibrary()) stock_.SetParentLibrary(shared);
}

uint32_t S3DSceneComposer::PoseSequencer::CollectSequenceFlags(int32_t, BSLObject *,
                                                               uint32_t request) {
  // Bit 0 of the request asks for the poses to be resolved again; other requests leave the track
  // as it is.
  if ((request & 1) == 0) return 0;
  stock_.ResetPoseBindings(false);
  for (uint64_t i = 0; i < poses_.size() && i < texts_.size(); ++i) {
    // A keyframe whose pose has left its library since is looked up again too.
    if (!poses_[i].NamedPoseA() || IsStockPose(poses_[i].PoseA())) continue;
    // Reading without full is enough, because the text SetPoseValue writes for a shared pose holds
    // at most an id and a time.
    poses_[i] = texts_[i] != nullptr ? ParseText(WideOf(*texts_[i]), false) : PoseValue{};
  }
  return 0;
}

}  // namespace MovenaGL
