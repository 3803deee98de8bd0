// The described, keyed parameter set of controllers and item serializers: descriptors by index,
// one optional owned track per parameter, the object's id, sized value access by type, pose
// texts, and the "value" children of scene elements. Where the descriptors live (an owned array
// or a chain of static tables) is the subclass's; the rest is shared here.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/parameter/s3d_parameter.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "system/string/s_string.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class S3DModelPose;
class S3DModelPoseLibrary;

class S3DSceneComposer::ParameterProperty : public S3DSceneComposer::Parameter {
  BSL_DECLARE_RUNTIME_CLASS(ParameterProperty)

 public:
  ParameterProperty() = default;
  ParameterProperty(const ParameterProperty &) = delete;
  ParameterProperty &operator=(const ParameterProperty &) = delete;
  ~ParameterProperty() override;

  virtual const wchar_t *GetID();
  // Null empties the id.
  virtual void SetID(const wchar_t *id);
  virtual uint64_t GetParameterCount() const = 0;
  // The descriptor of the index, null out of range.
  virtual const ParameterDescriptor *GetParameterDescriptor(int64_t index) const = 0;
  virtual const wchar_t *GetParameterKey(int64_t index) const;
  virtual const wchar_t *GetParameterFriendlyName(int64_t index) const;
  virtual const wchar_t *GetParameterDescription(int64_t index) const;
  // -1 when no key equals.
  virtual int64_t FindParameter(const wchar_t *key) const = 0;
  virtual int32_t GetParameterType(int64_t index) const;
  virtual uint32_t GetParameterFlags(int64_t index) const;
  // False out of range (outputs untouched); else the range, answering whether it is a slider's.
  virtual bool GetParameterRange(int64_t index, double &min, double &max) const;
  virtual bool IsParameterActive(int64_t index);
  virtual const wchar_t *GetParameterCategoryName(uint32_t category);
  virtual Sequencer *GetParameterSequencer(int64_t index) const;
  virtual Sequencer *GetOrCreateParameterSequencer(int64_t index);
  virtual void RemoveParameterSequencer(int64_t index);
  // Takes the track in every case; one that does not suit the parameter's type is destroyed.
  virtual void AttachSequencer(int64_t index, Sequencer *sequencer);
  virtual S3DModelPoseLibrary *GetPoseLibrary();
  // "first[,time[,second[,time[,weight]]]]"; unknown names give null poses.
  virtual void ParsePoseText(PoseValue &record, const wchar_t *text);
  virtual void FormatPoseText(SSystem::SString &text, const PoseValue &record);
  // The own pose tracks' libraries first, then the owner's fallback.
  virtual S3DModelPose *GetPoseAs(const wchar_t *name);
  virtual bool GetPoseIdentityOf(SSystem::SString &text, const S3DModelPose *pose);

  // Sized access by the parameter's type; a size that does not fit answers 0 and touches
  // nothing.
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;

  // Stores the track's value at the frame through the setter that matches the type.
  void ApplySequencerValue(int32_t type, int64_t index, Sequencer &sequencer, int32_t mode,
                           double frame);
  // The "value" attribute of each child named by a key.
  void ReadParameterValues(const SSystem::SXMLDocument &element);
  // One child per serialized parameter, named by its key, with its "value".
  void WriteParameterValues(SSystem::SXMLDocument &element);

 protected:
  // The track class for a type; subclasses may choose others.
  virtual Sequencer *CreateSequencer(int32_t type);
  // Where the own pose tracks find nothing: the owner item, or the composer's shared library.
  virtual S3DModelPose *GetOwnerPoseAs(const wchar_t *name);
  virtual const wchar_t *GetOwnerPoseIdentityOf(const S3DModelPose *pose);
  // Destroys the tracks from `count` on and shortens the array to `count`.
  void KeepFirstSequencers(uint64_t count);
  // The owned form's cut back to descriptors and tracks 0..index (controllers).
  void ExtendOwnedParameterTable(ParameterDescriptorArray &descriptors, int64_t index);

 private:
  void StoreSequencer(int64_t index, Sequencer *sequencer);

  SSystem::SString id_;
  std::vector<Sequencer *> sequencers_;  // owned, may hold nulls
};

}  // namespace MovenaGL
