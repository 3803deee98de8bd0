// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Keyframed tracks from scene-file bytes: the document's first element read as the track of
// every parameter type, evaluated at awkward frames, written with its frame table and read
// into a second track, which must hold as many keyframes. The element's "probe" attribute is
// then parsed as a value text of every type into the track, and as a pose text into the pose
// track, which bakes what it names into its stock, and as a pose text of a parameter set that
// holds the pose track, formatted back and handed through the sized text access.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include <string>

#include "scene3d/composer/parameter/s3d_parameter_descriptor_chain.h"
#include "scene3d/composer/parameter/s3d_parameter_property.h"
#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::S3DSceneComposer;

void Evaluate(S3DSceneComposer::Sequencer &track) {
  const double frames[] = {-1e300, -2147483649.0, -4.5, -0.5, 0, 0.5, 4.5, 17.25,
                           2147483648.0, 1e300, NAN};
  for (double f : frames) {
    track.GetFrameMatrix(f);
    track.GetFrameVector(f);
    track.GetFrameScalar(f);
    track.GetFrameInteger(f);
    track.GetFrameBoolean(f);
    track.GetFramePose(f);
    for (int32_t mode : {0, 2, 1}) track.GetFrameCommand(mode, f);
    double buffer[16];
    for (uint32_t size : {16u, 32u, 128u, 7u}) track.GetFrameValue(buffer, size, f);
  }
}

const S3DSceneComposer::ParameterDescriptor kProbeEntries[] = {
    {L"pose", S3DSceneComposer::typePose, 0, nullptr, nullptr, 0, 0},
    {L"name", S3DSceneComposer::typeSelector, 0, nullptr, nullptr, 0, 0},
};
const S3DSceneComposer::ParameterDescriptorTable kProbeTable{nullptr, 2, kProbeEntries};

// A parameter set of the item form: a pose parameter and a text one.
class ProbeProperty : public S3DSceneComposer::ParameterProperty {
 public:
  uint64_t GetParameterCount() const override { return chain_.GetCount(); }
  const S3DSceneComposer::ParameterDescriptor *GetParameterDescriptor(int64_t index) const override {
    return chain_.At(index);
  }
  int64_t FindParameter(const wchar_t *key) const override { return chain_.Find(key); }
  const wchar_t *GetStringValue(int64_t) override { return text_.c_str(); }
  void SetStringValue(int64_t, const wchar_t *text) override { text_ = text != nullptr ? text : L""; }

 private:
  S3DSceneComposer::ParameterDescriptorChain chain_{&kProbeTable};
  std::wstring text_;
};

void ProbePoseText(const SSystem::SXMLDocument &element, const SSystem::SString &probe) {
  ProbeProperty item;
  S3DSceneComposer::Sequencer *track = S3DSceneComposer::CreateSequencerOfType(S3DSceneComposer::typePose);
  track->ReadXML(element, S3DSceneComposer::typePose);
  item.AttachSequencer(0, track);
  SSystem::SString copy(probe);
  const wchar_t *wide = copy.GetWideCharArray();
  S3DSceneComposer::PoseValue record;
  item.ParsePoseText(record, wide);
  SSystem::SString formatted;
  item.FormatPoseText(formatted, record);
  item.ParsePoseText(record, formatted.GetWideCharArray());
  if (wide != nullptr) {
    const uint32_t bytes = static_cast<uint32_t>(std::wcslen(wide) * sizeof(wchar_t));
    item.SetValue(1, wide, bytes);  // no terminator inside: refused
    item.SetValue(1, wide, bytes + sizeof(wchar_t));
    wchar_t out[8];
    for (uint32_t size : {0u, 3u, 4u, 8u, 32u}) item.GetValue(out, size, 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  document.ReadDocument(&file, &document, 1);
  const SSystem::SXMLDocument *element = nullptr;
  for (uint32_t i = 0; i < document.GetChildCount() && element == nullptr; ++i) {
    if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) element = document.GetChildAt(i);
  }
  if (element == nullptr) return 0;
  if (const SSystem::SString *probe = element->FindAttrText(L"probe")) ProbePoseText(*element, *probe);
  for (int32_t type = -1; type <= 16; ++type) {
    std::unique_ptr<S3DSceneComposer::Sequencer> track(S3DSceneComposer::CreateSequencerOfType(type));
    if (track == nullptr) continue;
    track->ReadXML(*element, type);
    Evaluate(*track);
    SSystem::SXMLDocument written;
    written.SetTag(L"track");
    track->WriteXML(written, type, true);
    std::unique_ptr<S3DSceneComposer::Sequencer> again(S3DSceneComposer::CreateSequencerOfType(type));
    again->ReadXML(written, type);
    if (again->GetKeyFrameCount() != track->GetKeyFrameCount()) std::abort();
    Evaluate(*again);
    std::unique_ptr<S3DSceneComposer::Sequencer> copy(again->Duplicate());
    copy->RemoveKeyFrame(0);
    copy->UpdateAllFrameValues();
    Evaluate(*copy);
    const SSystem::SString *probe = element->FindAttrText(L"probe");
    if (probe != nullptr) {
      for (int32_t valueType = -1; valueType <= 16; ++valueType) {
        track->ParseValueText(valueType, 0, *probe);
        track->ParseValueText(valueType, -1, *probe);
        SSystem::SString text;
        track->FormatValueText(text, valueType, 0);
      }
      if (auto *poses = BSLCast<S3DSceneComposer::PoseSequencer>(track.get())) {
        SSystem::SString copy(*probe);
        const wchar_t *wide = copy.GetWideCharArray();
        const S3DSceneComposer::PoseValue value = poses->ParsePoseValue(wide);
        poses->SetPoseValue(0, value);
        poses->SetStringValue(1, wide);
        poses->SetPoseValue(1, poses->GetPoseValue(0));
        Evaluate(*poses);
        SSystem::SXMLDocument rewritten;
        rewritten.SetTag(L"track");
        poses->WriteXML(rewritten, type, false);
        poses->RemoveKeyFrame(0);
        Evaluate(*poses);
      }
    }
  }
  return 0;
}
