// The interface of every composer object that carries typed values addressed by an index:
// parameter properties, controllers, item serializers and tracks. Also the text forms of the
// values, as scene files and scripts write them.
#pragma once

#include <cstdint>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/object/s_object.h"

namespace SSystem {
class SString;
class SStringArray;
}  // namespace SSystem

namespace MovenaGL {

class S3DSceneComposer::Parameter : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(Parameter)

 public:
  // Bytes of the sized form of a type; 0 for text types and unknown ones.
  static uint32_t GetValueSize(int32_t type);

  virtual Matrix3 GetMatrixValue(int64_t index);
  virtual Vector3 GetVectorValue(int64_t index);
  virtual double GetRealValue(int64_t index);
  virtual int32_t GetIntegerValue(int64_t index);
  virtual bool GetBooleanValue(int64_t index);
  virtual const wchar_t *GetStringValue(int64_t index);
  virtual PoseValue GetPoseValue(int64_t index);
  // Bytes written; 0 when the access is not served or the size does not fit the type.
  virtual uint32_t GetValue(void *buffer, uint32_t size, int64_t index);
  virtual void SetMatrixValue(int64_t index, const Matrix3 &value);
  virtual void SetVectorValue(int64_t index, const Vector3 &value);
  virtual void SetRealValue(int64_t index, double value);
  virtual void SetIntegerValue(int64_t index, int32_t value);
  virtual void SetBooleanValue(int64_t index, bool value);
  virtual void SetStringValue(int64_t index, const wchar_t *text);
  virtual void SetPoseValue(int64_t index, const PoseValue &value);
  // Bytes consumed; 0 when not served.
  virtual uint32_t SetValue(int64_t index, const void *buffer, uint32_t size);
  virtual bool ListValueChoices(int64_t index, SSystem::SStringArray &choices);
  virtual const wchar_t *GetScriptClassName() const;

  // The text form of value `index` read through the typed getters, into an empty string.
  void FormatValueText(SSystem::SString &out, int32_t type, int64_t index);
  // Stores a well-formed text through the matching setter; false when it is rejected.
  bool ParseValueText(int32_t type, int64_t index, const SSystem::SString &text);
};

}  // namespace MovenaGL
