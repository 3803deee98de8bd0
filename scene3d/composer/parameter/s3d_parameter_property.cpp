/*
 * Serves an object's parameters by index, with the descriptor of the index deciding how a value
 * moves. Bytes, track frames and XML attributes all end in the same typed setters, and reading
 * goes back through the typed getters. Tracks sit in sequencers_ at the index of their parameter
 * and are owned here, so descriptors and tracks must be cut back together. Pose names are resolved
 * against the pose tracks first and then through the owner hooks.
 */
#include "scene3d/composer/parameter/s3d_parameter_property.h"

#include <cstring>
#include <string>

#include "scene3d/composer/parameter/s3d_held_pose_value.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor_array.h"
#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ParameterProperty,
                            "MovenaGL::S3DSceneComposer::ParameterProperty",
                            S3DSceneComposer::Parameter)

namespace {

// These two types have no fixed size and cross the byte interface as terminated wide text. Poses
// are not among them: they have a text form, but their bytes are a PoseValue.
bool IsTextParameterType(int32_t type) {
  return type == S3DSceneComposer::typeSelector || type == S3DSceneComposer::typeCommand;
}

// Size of the raw value a generic track delivers for the type, or 0.
uint32_t RawParameterSize(int32_t type) {
  switch (type) {
    case S3DSceneComposer::typeMatrix4: return 128;
    case S3DSceneComposer::typeVector4: return 32;
    case S3DSceneComposer::typeVector2: return 16;
    default: return 0;
  }
}

// Yields null for a track of another class; the pose searches skip such slots.
S3DSceneComposer::PoseSequencer *AsPoseTrackOf(S3DSceneComposer::Sequencer *sequencer) {
  return BSLCast<S3DSceneComposer::PoseSequencer>(sequencer);
}

// One field up to the next comma or the end; the cursor stops on the comma.
std::wstring PoseNameField(SSystem::SStringParser &parser) {
  std::wstring name;
  while (!parser.IsEnd() && parser.CurrentChar() != u',') {
    name.push_back(static_cast<wchar_t>(parser.CurrentChar()));
    parser.SetPosition(parser.GetPosition() + 1);
  }
  return name;
}

// A number at the cursor into `out`; nothing stored when there is none.
void PoseRealField(SSystem::SStringParser &parser, double &out) {
  // The prefix scan decides the number's form, and the digits are then read according to it.
  // Without a number, out keeps the zero that ParsePoseText gave it.
  const int32_t type = parser.ParseNumberPrefix(0);
  if (type != SSystem::SStringParser::numberInvalid) out = parser.ParseRealDigits(type);
}

// Steps over a comma at the cursor; false when there is none.
bool PassPoseComma(SSystem::SStringParser &parser) {
  if (parser.CurrentChar() != u',') return false;
  parser.SetPosition(parser.GetPosition() + 1);
  return true;
}

}  // namespace

S3DSceneComposer::ParameterProperty::~ParameterProperty() {
  for (Sequencer *sequencer : sequencers_) delete sequencer;
}

const wchar_t *S3DSceneComposer::ParameterProperty::GetID() { return id_.GetWideCharArray(); }

void S3DSceneComposer::ParameterProperty::SetID(const wchar_t *id) {
  // A null id is kept apart from an empty one.
  if (id == nullptr) {
    id_.SetNull();
  } else {
    id_.AssignWide(id);
  }
}

const wchar_t *S3DSceneComposer::ParameterProperty::GetParameterKey(int64_t index) const {
  const ParameterDescriptor *d = GetParameterDescriptor(index);
  return d != nullptr ? d->key : nullptr;
}

const wchar_t *S3DSceneComposer::ParameterProperty::GetParameterFriendlyName(int64_t index) const {
  const ParameterDescriptor *d = GetParameterDescriptor(index);
  return d != nullptr ? d->friendlyName : nullptr;
}

const wchar_t *S3DSceneComposer::ParameterProperty::GetParameterDescription(int64_t index) const {
  const ParameterDescriptor *d = GetParameterDescriptor(index);
  return d != nullptr ? d->description : nullptr;
}

int32_t S3DSceneComposer::ParameterProperty::GetParameterType(int64_t index) const {
  const ParameterDescriptor *d = GetParameterDescriptor(index);
  return d != nullptr ? static_cast<int32_t>(d->type) : typeInvalid;
}

uint32_t S3DSceneComposer::ParameterProperty::GetParameterFlags(int64_t index) const {
  const ParameterDescriptor *d = GetParameterDescriptor(index);
  return d != nullptr ? d->attributes : 0;
}

// The result tells whether the range is meant for a slider, not whether the index exists: for a
// known parameter without that attribute min and max are filled in although false is returned.
// Only an unknown index leaves them untouched.
bool S3DSceneComposer::ParameterProperty::GetParameterRange(int64_t index, double &min,
                                                            double &max) const {
  const ParameterDescriptor *d = GetParameterDescriptor(index);
  if (d == nullptr) return false;
  min = d->rangeMin;
  max = d->rangeMax;
  return (d->attributes & attrUIScalarSlider) != 0;
}

bool S3DSceneComposer::ParameterProperty::IsParameterActive(int64_t) { return true; }

const wchar_t *S3DSceneComposer::ParameterProperty::GetParameterCategoryName(uint32_t) {
  return nullptr;
}

// Null means either an empty slot or an index past the array, which grows only as far as the
// highest track stored and may be shorter than the parameter list.
S3DSceneComposer::Sequencer *S3DSceneComposer::ParameterProperty::GetParameterSequencer(
    int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= sequencers_.size()) return nullptr;
  return sequencers_[static_cast<size_t>(index)];
}

S3DSceneComposer::Sequencer *S3DSceneComposer::ParameterProperty::GetOrCreateParameterSequencer(
    int64_t index) {
  if (Sequencer *existing = GetParameterSequencer(index)) return existing;
  const ParameterDescriptor *d = GetParameterDescriptor(index);
  if (d == nullptr) return nullptr;
  Sequencer *created = CreateSequencer(static_cast<int32_t>(d->type));
  // A type without a track class leaves the array as it was.
  if (created == nullptr) return nullptr;
  StoreSequencer(index, created);
  return created;
}

void S3DSceneComposer::ParameterProperty::RemoveParameterSequencer(int64_t index) {
  if (GetParameterType(index) == typeInvalid) return;
  if (static_cast<uint64_t>(index) >= sequencers_.size()) return;
  delete sequencers_[static_cast<size_t>(index)];
  // The slot is emptied, not erased, because erasing it would shift the later tracks onto the
  // wrong parameters.
  sequencers_[static_cast<size_t>(index)] = nullptr;
}

// Takes ownership in every case: a track of the wrong type, or for an unknown parameter, is
// deleted here, so the caller must not touch it afterwards. Passing null does not clear the slot;
// RemoveParameterSequencer does that.
void S3DSceneComposer::ParameterProperty::AttachSequencer(int64_t index, Sequencer *sequencer) {
  if (sequencer == nullptr) return;
  const int32_t type = GetParameterType(index);
  if (type == typeInvalid || !IsSequencerOfType(type, sequencer)) {
    delete sequencer;
    return;
  }
  StoreSequencer(index, sequencer);
}

void S3DSceneComposer::ParameterProperty::StoreSequencer(int64_t index, Sequencer *sequencer) {
  // Indices come from descriptors that exist, so the array stays within the descriptor count.
  const size_t at = static_cast<size_t>(index);
  // Growing fills the gap with null: storing at index 4 in an array of 2 leaves slots 2 and 3
  // empty.
  if (sequencers_.size() <= at) sequencers_.resize(at + 1, nullptr);
  // Storing the track that is already in the slot must not free it, since it is bound again just
  // below.
  if (sequencers_[at] != sequencer) delete sequencers_[at];
  sequencers_[at] = sequencer;
  sequencer->BindOwnerResources(this);
}

void S3DSceneComposer::ParameterProperty::KeepFirstSequencers(uint64_t count) {
  while (sequencers_.size() > count) {
    delete sequencers_.back();
    sequencers_.pop_back();
  }
}

// Index names the last parameter to keep: 4 keeps five descriptors and five tracks, and a negative
// index keeps none. Both are cut to the same length, or a descriptor appended later would inherit
// the track of the parameter that used to have its index.
void S3DSceneComposer::ParameterProperty::ExtendOwnedParameterTable(
    ParameterDescriptorArray &descriptors, int64_t index) {
  const uint64_t keep = index < 0 ? 0 : static_cast<uint64_t>(index) + 1;
  descriptors.KeepFirst(keep);
  KeepFirstSequencers(keep);
}

S3DSceneComposer::Sequencer *S3DSceneComposer::ParameterProperty::CreateSequencer(int32_t type) {
  return CreateSequencerOfType(type);
}

S3DModelPoseLibrary *S3DSceneComposer::ParameterProperty::GetPoseLibrary() { return nullptr; }

S3DModelPose *S3DSceneComposer::ParameterProperty::GetOwnerPoseAs(const wchar_t *) {
  return nullptr;
}

const wchar_t *S3DSceneComposer::ParameterProperty::GetOwnerPoseIdentityOf(const S3DModelPose *) {
  return nullptr;
}

// Tracks are searched in parameter order and the first match wins, so a pose in a track's stock
// hides an owner pose of the same name.
S3DModelPose *S3DSceneComposer::ParameterProperty::GetPoseAs(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  for (Sequencer *sequencer : sequencers_) {
    PoseSequencer *poses = AsPoseTrackOf(sequencer);
    if (poses == nullptr) continue;
    if (S3DModelPose *pose = poses->GetPoseStock().GetPoseAs(name, true)) return pose;
  }
  return GetOwnerPoseAs(name);
}

// The reverse of GetPoseAs, searching in the same order: tracks first, then the owner. When no
// name is found, text is left unchanged.
bool S3DSceneComposer::ParameterProperty::GetPoseIdentityOf(SSystem::SString &text,
                                                            const S3DModelPose *pose) {
  if (pose == nullptr) return false;
  const wchar_t *name = nullptr;
  for (Sequencer *sequencer : sequencers_) {
    PoseSequencer *poses = AsPoseTrackOf(sequencer);
    if (poses == nullptr) continue;
    name = poses->GetPoseStock().GetPoseIdentityOf(pose, true);
    if (name != nullptr) break;
  }
  if (name == nullptr) name = GetOwnerPoseIdentityOf(pose);
  if (name == nullptr) return false;
  text.AssignWide(name);
  return true;
}

// Reads up to five fields: pose A, its time, pose B, its time, weight. "Walk,12.5,Run,3,0.25"
// fills them all, while "Walk" stops at the first comma test. The record is cleared first, so
// fields that are absent read as none or zero. An unknown name gives a null pose but does not stop
// the fields after it.
void S3DSceneComposer::ParameterProperty::ParsePoseText(PoseValue &record, const wchar_t *text) {
  record = PoseValue{};
  if (text == nullptr || *text == 0) return;
  SSystem::SStringParser parser(text);
  record.poseA = GetPoseAs(PoseNameField(parser).c_str());
  if (!PassPoseComma(parser)) return;
  PoseRealField(parser, record.timeA);
  if (!PassPoseComma(parser)) return;
  record.poseB = GetPoseAs(PoseNameField(parser).c_str());
  if (!PassPoseComma(parser)) return;
  PoseRealField(parser, record.timeB);
  if (!PassPoseComma(parser)) return;
  PoseRealField(parser, record.weight);
}

// Writes the shortest form that ParsePoseText can fill up again. Without a second pose that has a
// name, its time and the weight are left out; a zero timeA is left out too, so pose Walk gives
// "Walk" at time 0 and "Walk,2.500" at 2.5. If the first pose has no name the whole text is empty,
// whatever the other fields hold.
void S3DSceneComposer::ParameterProperty::FormatPoseText(SSystem::SString &text,
                                                         const PoseValue &record) {
  SSystem::SString first;
  if (!GetPoseIdentityOf(first, record.poseA)) {
    text.AssignWide(L"");
    return;
  }
  SSystem::SString second;
  // Points into first, which therefore has to outlive the Format calls below.
  const wchar_t *firstName = first.GetWideCharArray();
  if (record.poseB != nullptr && GetPoseIdentityOf(second, record.poseB)) {
    text.Format(L"%s,%.3f,%s,%.3f,%.3f", firstName, record.timeA, second.GetWideCharArray(),
                record.timeB, record.weight);
  } else if (!(record.timeA == 0)) {
    text.Format(L"%s,%.3f", firstName, record.timeA);
  } else {
    text = first;
  }
}

uint32_t S3DSceneComposer::ParameterProperty::GetValue(void *buffer, uint32_t size,
                                                       int64_t index) {
  const int32_t type = GetParameterType(index);
  if (IsTextParameterType(type)) {
    if (size < sizeof(wchar_t)) return 0;
    // Whole characters only, one of them kept for the terminator. A buffer for 4 characters and
    // the value "walk" give copied 4 but end 3, so "wal" and a zero are written and 4 characters'
    // worth of bytes is returned. A null value is written as the terminator alone.
    const uint32_t capacity = size / sizeof(wchar_t);
    const wchar_t *value = GetStringValue(index);
    const uint32_t length = value != nullptr ? SSystem::WideTextLength(value) : 0;
    const uint32_t copied = length < capacity ? length : capacity;
    const uint32_t end = copied < capacity - 1 ? copied : capacity - 1;
    auto *out = static_cast<unsigned char *>(buffer);
    if (end > 0) std::memcpy(out, value, end * sizeof(wchar_t));
    const wchar_t terminator = 0;
    // Copied as bytes because the caller's buffer need not be aligned for wide characters.
    std::memcpy(out + end * sizeof(wchar_t), &terminator, sizeof(wchar_t));
    return (end + 1) * sizeof(wchar_t);
  }
  if (RawParameterSize(type) != 0) return 0;
  const uint32_t expected = GetValueSize(type);
  // The size must match exactly, neither smaller nor larger: a scalar is served for 8 bytes only.
  // Binary and unknown types have size 0 and end here.
  if (expected == 0 || size != expected) return 0;
  switch (type) {
    case typeMatrix:
    case typeRotation: {
      const Matrix3 m = GetMatrixValue(index);
      std::memcpy(buffer, m.m, sizeof(m.m));
      break;
    }
    case typeScalar: {
      const double value = GetRealValue(index);
      std::memcpy(buffer, &value, sizeof(value));
      break;
    }
    case typeInteger: {
      const int32_t value = GetIntegerValue(index);
      std::memcpy(buffer, &value, sizeof(value));
      break;
    }
    case typeBoolean: *static_cast<unsigned char *>(buffer) = GetBooleanValue(index) ? 1 : 0; break;
    case typePose: {
      const PoseValue value = GetPoseValue(index);
      std::memcpy(buffer, &value, sizeof(value));
      break;
    }
    // Only position, direction, zoom and color get this far, all of them three reals; types
    // without a size have already returned.
    default: {
      const Vector3 v = GetVectorValue(index);
      std::memcpy(buffer, v.v, sizeof(v.v));
      break;
    }
  }
  return expected;
}

// Returns the bytes consumed, and 0 when the value is refused. For text that count ends with the
// terminator and may be less than size, so a caller can go on reading from there.
uint32_t S3DSceneComposer::ParameterProperty::SetValue(int64_t index, const void *buffer,
                                                       uint32_t size) {
  if (buffer == nullptr) return 0;
  const int32_t type = GetParameterType(index);
  if (IsTextParameterType(type)) {
    // Copied out first: the buffer need not be aligned for wide characters.
    const uint32_t capacity = size / sizeof(wchar_t);
    const auto *in = static_cast<const unsigned char *>(buffer);
    std::wstring text;
    for (uint32_t i = 0; i < capacity; ++i) {
      wchar_t c;
      std::memcpy(&c, in + i * sizeof(wchar_t), sizeof(wchar_t));
      if (c == 0) {
        SetStringValue(index, text.c_str());
        return (i + 1) * sizeof(wchar_t);
      }
      text.push_back(c);
    }
    // No terminator within the given size: the text is refused and the stored value stays, rather
    // than being set to a cut-off string.
    return 0;
  }
  if (RawParameterSize(type) != 0) return 0;
  const uint32_t expected = GetValueSize(type);
  if (expected == 0 || size != expected) return 0;
  switch (type) {
    case typeMatrix:
    case typeRotation: {
      Matrix3 m;
      std::memcpy(m.m, buffer, sizeof(m.m));
      SetMatrixValue(index, m);
      break;
    }
    case typeScalar: {
      double value;
      std::memcpy(&value, buffer, sizeof(value));
      SetRealValue(index, value);
      break;
    }
    case typeInteger: {
      int32_t value;
      std::memcpy(&value, buffer, sizeof(value));
      SetIntegerValue(index, value);
      break;
    }
    // Any nonzero byte counts as true, while GetValue writes exactly 1.
    case typeBoolean: SetBooleanValue(index, *static_cast<const unsigned char *>(buffer) != 0); break;
    case typePose: {
      PoseValue value;
      std::memcpy(&value, buffer, sizeof(value));
      // The bytes may come from a script: addresses that are no live pose are refused, never
      // followed, and the refusal is reported (the store would refuse them too, silently).
      if (!S3DHeldPoseValue::NamesLivePoses(value)) return 0;
      SetPoseValue(index, value);
      break;
    }
    default: {
      Vector3 v;
      std::memcpy(v.v, buffer, sizeof(v.v));
      SetVectorValue(index, v);
      break;
    }
  }
  return expected;
}

// Passes a track's value at the frame to the same setters that callers use, so whatever an
// override checks or updates there also happens during playback. The type has to be that of the
// parameter at index, since it selects both the track getter and the setter. Only the command
// getter looks at mode.
void S3DSceneComposer::ParameterProperty::ApplySequencerValue(int32_t type, int64_t index,
                                                              Sequencer &sequencer, int32_t mode,
                                                              double frame) {
  switch (type) {
    case typeMatrix:
    case typeRotation: SetMatrixValue(index, sequencer.GetFrameMatrix(frame)); break;
    case typePosition:
    case typeDirection:
    case typeZoom:
    case typeColor: SetVectorValue(index, sequencer.GetFrameVector(frame)); break;
    case typeScalar: SetRealValue(index, sequencer.GetFrameScalar(frame)); break;
    case typeInteger: SetIntegerValue(index, sequencer.GetFrameInteger(frame)); break;
    case typeBoolean: SetBooleanValue(index, sequencer.GetFrameBoolean(frame)); break;
    case typeSelector:
    case typeCommand: SetStringValue(index, sequencer.GetFrameCommand(mode, frame)); break;
    case typePose: SetPoseValue(index, sequencer.GetFramePose(frame)); break;
    case typeMatrix4:
    case typeVector4:
    case typeVector2: {
      const uint32_t size = RawParameterSize(type);
      double values[16] = {};
      // A track that delivers fewer bytes than the type needs leaves the parameter as it was,
      // instead of storing a value padded with zeros.
      if (sequencer.GetFrameValue(values, size, frame) == size) SetValue(index, values, size);
      break;
    }
    default: break;
  }
}

// Children are matched to parameters by tag, so their order is free, and of two with the same tag
// the later valid one wins. Unknown tags, children without a value attribute and texts that do not
// parse are passed over, leaving those parameters at their current values and the remaining
// children still read.
void S3DSceneComposer::ParameterProperty::ReadParameterValues(
    const SSystem::SXMLDocument &element) {
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    SSystem::SString tag(child->tag);
    const wchar_t *key = tag.GetWideCharArray();
    if (key == nullptr) continue;
    const int64_t index = FindParameter(key);
    if (index < 0) continue;
    const SSystem::SString *value = child->FindAttrText(L"value");
    if (value != nullptr) ParseValueText(GetParameterType(index), index, *value);
  }
}

void S3DSceneComposer::ParameterProperty::WriteParameterValues(SSystem::SXMLDocument &element) {
  const uint64_t count = GetParameterCount();
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t index = static_cast<int64_t>(i);
    // One matching bit is enough to keep a parameter out of the element. ReadParameterValues does
    // not look at these flags, so a value present in the element is still read.
    if ((GetParameterFlags(index) & attrNoSerializeFlags) != 0) continue;
    const wchar_t *key = GetParameterKey(index);
    if (key == nullptr) continue;
    // A new string for each parameter, because FormatValueText expects an empty one and its list
    // types append.
    SSystem::SString value;
    FormatValueText(value, GetParameterType(index), index);
    SSystem::SXMLDocument *child = element.AddElement(key);
    if (child != nullptr) child->SetAttrString(L"value", value.GetWideCharArray());
  }
}

}  // namespace MovenaGL
