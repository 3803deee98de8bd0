/*
 * Reads and writes a controller's scene-file element and routes its parameter values through their
 * sequencers. The getters and setters use the index only to find the track and then work on the
 * track's default, which is addressed as -1. ReadXML matches child tags to parameters and puts
 * unknown ones into kept_, from which WriteXML appends them again. ApplySequencers and
 * CollectSequenceFlags walk the same parameter table during playback. The pose lookups go to the
 * owner, a pointer that is not owned here and may be null.
 */
#include "scene3d/composer/controller/s3d_controller.h"

#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::Controller, "MovenaGL::S3DSceneComposer::Controller",
                            S3DSceneComposer::ParameterProperty)

S3DSceneComposer::Controller::Controller(const wchar_t *tagName) : tagName_(tagName) {}

// Defined here because the header only declares SXMLDocument, and destroying the unique_ptrs in
// kept_ needs the complete type.
S3DSceneComposer::Controller::~Controller() = default;

uint32_t S3DSceneComposer::Controller::ReadXML(S3DSceneComposer *, void *,
                                               const SSystem::SXMLDocument &element) {
  if (const SSystem::SString *id = element.FindAttrText(L"id")) {
    SSystem::SString text(*id);
    SetID(text.GetWideCharArray());
  } else {
    SetID(nullptr);
  }
  // A second read replaces the kept elements; otherwise WriteXML would also put out those of the
  // element read before.
  kept_.clear();
  uint32_t result = 0;
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    // Children that are not tags are not kept either, so they do not come back when the element is
    // written.
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    SSystem::SString tag(child->tag);
    const wchar_t *key = tag.GetWideCharArray();
    const int64_t index = key != nullptr ? FindParameter(key) : -1;
    if (index < 0) {
      // A copy, because the element belongs to the caller and may be gone by the time WriteXML
      // runs.
      kept_.push_back(std::make_unique<SSystem::SXMLDocument>(*child));
      continue;
    }
    // A known parameter that fails this test is skipped without going into kept_. Activity is
    // asked child by child, after the values of earlier siblings have been set, so the order of
    // the children can matter where one parameter switches another.
    if ((GetParameterFlags(index) & attrNoSerializeFlags) != 0 || !IsParameterActive(index)) continue;
    const int32_t type = GetParameterType(index);
    const SSystem::SString *value = child->FindAttrText(L"value");
    if (const SSystem::SXMLDocument *track = child->FindElement(SSystem::SXMLDocument::xmlTag, L"sequencer")) {
      Sequencer *sequencer = GetOrCreateParameterSequencer(index);
      if (sequencer == nullptr) continue;
      // The text goes to two places: index -1 is the default of the track, and the second call
      // hands it to the controller under the parameter's own index, for classes that hold the
      // value in a field. Both happen before the track's own content is read.
      if (value != nullptr) {
        sequencer->ParseValueText(type, -1, *value);
        ParseValueText(type, index, *value);
      }
      const uint32_t r = sequencer->ReadXML(*track, type);
      // Keeps the first nonzero result and reads on: tracks that return 0, 5 and 7 give 5.
      if (result == 0) result = r;
    } else if (value != nullptr) {
      ParseValueText(type, index, *value);
    }
  }
  return result;
}

uint32_t S3DSceneComposer::Controller::WriteXML(void *, SSystem::SXMLDocument &element,
                                                bool withSequence) {
  element.SetTag(GetTagName());
  const wchar_t *id = GetID();
  // The attribute is written even without an id. Reading it back then calls SetID with an empty
  // text, not with null as for a missing attribute.
  element.SetAttrString(L"id", id != nullptr ? id : L"");
  const uint64_t count = GetParameterCount();
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t index = static_cast<int64_t>(i);
    // The same test as in ReadXML, so a parameter that is skipped there is not written here while
    // its flags and activity stay the same.
    if ((GetParameterFlags(index) & attrNoSerializeFlags) != 0 || !IsParameterActive(index)) continue;
    const wchar_t *key = GetParameterKey(index);
    if (key == nullptr) continue;
    SSystem::SXMLDocument *child = element.AddElement(key);
    if (child == nullptr) continue;
    const int32_t type = GetParameterType(index);
    SSystem::SString value;
    Sequencer *sequencer = GetParameterSequencer(index);
    // With a track, the value attribute carries the track's default, which ReadXML puts back
    // through index -1; without one, it carries the controller's own value.
    if (sequencer != nullptr) {
      sequencer->FormatValueText(value, type, -1);
    } else {
      FormatValueText(value, type, index);
    }
    child->SetAttrString(L"value", value.GetWideCharArray());
    if (sequencer != nullptr) {
      if (SSystem::SXMLDocument *track = child->AddElement(L"sequencer")) {
        sequencer->WriteXML(*track, type, withSequence);
      }
    }
  }
  // Kept elements follow all parameters, whatever their place was in the element read. Each is
  // copied again, so kept_ stays whole and the controller can be written more than once.
  for (const auto &kept : kept_) {
    if (SSystem::SXMLDocument *copy = element.AddElement(nullptr)) copy->CopyFrom(*kept);
  }
  return 0;
}

void S3DSceneComposer::Controller::ApplySequencers(int32_t mode, double position) {
  const uint64_t count = GetParameterCount();
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t index = static_cast<int64_t>(i);
    Sequencer *sequencer = GetParameterSequencer(index);
    if (sequencer == nullptr) continue;
    // A track with 0 keyframes is passed over in mode 1 but applied in mode 2.
    if (mode < 2 && sequencer->GetKeyFrameCount() == 0) continue;
    ApplySequencerValue(GetParameterType(index), index, *sequencer, mode, position);
  }
}

uint32_t S3DSceneComposer::Controller::CollectSequenceFlags(int32_t frame, BSLObject *item,
                                                            uint32_t request) {
  uint32_t flags = 0;
  const uint64_t count = GetParameterCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (Sequencer *sequencer = GetParameterSequencer(static_cast<int64_t>(i))) {
      // Every track is asked, even when the bits are already set, and the answers are united: 0x1
      // and 0x4 give 0x5. Without tracks the result is 0.
      flags |= sequencer->CollectSequenceFlags(frame, item, request);
    }
  }
  return flags;
}

// The qualified call to Parameter bypasses virtual dispatch; an unqualified one would come back to
// this method and never end. The getters below follow the same pattern.
S3DSceneComposer::Matrix3 S3DSceneComposer::Controller::GetMatrixValue(int64_t index) {
  Sequencer *s = GetParameterSequencer(index);
  return s != nullptr ? s->GetMatrixValue(-1) : Parameter::GetMatrixValue(index);
}

S3DSceneComposer::Vector3 S3DSceneComposer::Controller::GetVectorValue(int64_t index) {
  Sequencer *s = GetParameterSequencer(index);
  return s != nullptr ? s->GetVectorValue(-1) : Parameter::GetVectorValue(index);
}

double S3DSceneComposer::Controller::GetRealValue(int64_t index) {
  Sequencer *s = GetParameterSequencer(index);
  return s != nullptr ? s->GetRealValue(-1) : Parameter::GetRealValue(index);
}

int32_t S3DSceneComposer::Controller::GetIntegerValue(int64_t index) {
  Sequencer *s = GetParameterSequencer(index);
  return s != nullptr ? s->GetIntegerValue(-1) : Parameter::GetIntegerValue(index);
}

bool S3DSceneComposer::Controller::GetBooleanValue(int64_t index) {
  Sequencer *s = GetParameterSequencer(index);
  return s != nullptr ? s->GetBooleanValue(-1) : Parameter::GetBooleanValue(index);
}

const wchar_t *S3DSceneComposer::Controller::GetStringValue(int64_t index) {
  Sequencer *s = GetParameterSequencer(index);
  return s != nullptr ? s->GetStringValue(-1) : Parameter::GetStringValue(index);
}

S3DSceneComposer::PoseValue S3DSceneComposer::Controller::GetPoseValue(int64_t index) {
  Sequencer *s = GetParameterSequencer(index);
  return s != nullptr ? s->GetPoseValue(-1) : Parameter::GetPoseValue(index);
}

uint32_t S3DSceneComposer::Controller::GetValue(void *buffer, uint32_t size, int64_t index) {
  Sequencer *s = GetParameterSequencer(index);
  // Unlike the typed getters, this has no Parameter default to fall back on: without a track it
  // returns 0 and leaves the buffer untouched.
  return s != nullptr ? s->GetValue(buffer, size, -1) : 0;
}

// Looks the track up but does not create one, so a setter never turns a plain parameter into a
// sequenced one. A class that wants the value kept without a track overrides the setter and its
// getter together, as ColliderController does.
void S3DSceneComposer::Controller::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (Sequencer *s = GetParameterSequencer(index)) s->SetMatrixValue(-1, value);
}

void S3DSceneComposer::Controller::SetVectorValue(int64_t index, const Vector3 &value) {
  if (Sequencer *s = GetParameterSequencer(index)) s->SetVectorValue(-1, value);
}

void S3DSceneComposer::Controller::SetRealValue(int64_t index, double value) {
  if (Sequencer *s = GetParameterSequencer(index)) s->SetRealValue(-1, value);
}

void S3DSceneComposer::Controller::SetIntegerValue(int64_t index, int32_t value) {
  if (Sequencer *s = GetParameterSequencer(index)) s->SetIntegerValue(-1, value);
}

void S3DSceneComposer::Controller::SetBooleanValue(int64_t index, bool value) {
  if (Sequencer *s = GetParameterSequencer(index)) s->SetBooleanValue(-1, value);
}

void S3DSceneComposer::Controller::SetStringValue(int64_t index, const wchar_t *text) {
  if (Sequencer *s = GetParameterSequencer(index)) s->SetStringValue(-1, text);
}

void S3DSceneComposer::Controller::SetPoseValue(int64_t index, const PoseValue &value) {
  if (Sequencer *s = GetParameterSequencer(index)) s->SetPoseValue(-1, value);
}

uint32_t S3DSceneComposer::Controller::SetValue(int64_t index, const void *buffer, uint32_t size) {
  Sequencer *s = GetParameterSequencer(index);
  // 0 also stands for a parameter without a track, where nothing was stored.
  return s != nullptr ? s->SetValue(-1, buffer, size) : 0;
}

const wchar_t *S3DSceneComposer::Controller::GetScriptClassName() const {
  return L"RuxalTez4.SceneController";
}

S3DModelPoseLibrary *S3DSceneComposer::Controller::GetPoseLibrary() {
  // The owner is checked on each call, since a controller has none until SetOwner is called.
  return owner_ != nullptr ? owner_->GetPoseLibrary() : nullptr;
}

S3DModelPose *S3DSceneComposer::Controller::GetOwnerPoseAs(const wchar_t *name) {
  return owner_ != nullptr ? owner_->GetPoseAs(name) : nullptr;
}

const wchar_t *S3DSceneComposer::Controller::GetOwnerPoseIdentityOf(const S3DModelPose *pose) {
  if (owner_ == nullptr) return nullptr;
  // The owner's text lives in this controller until the next lookup.
  if (!owner_->GetPoseIdentityOf(poseName_, pose)) return nullptr;
  // Points into poseName_, which every lookup shares: a caller comparing the names of two poses
  // must copy the first before asking for the second.
  return poseName_.GetWideCharArray();
}

}  // namespace MovenaGL
