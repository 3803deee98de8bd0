// The parameters a user shader's uniform declarations give the controller that embeds this:
// one value record per uniform element, built from the declarations, and the upload of those
// values before an item draws with the shader compiled for the context's device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"

namespace SSystem {
class SStringArray;
}

namespace MovenaGL {

class MGLImageObject;
class S3DCustomShader;
class S3DKeyedValueList;

class S3DUserShaderSerializer {
 public:
  // Shader resources are untrusted: what one declaration set may make of a controller.
  static constexpr uint64_t kMaxRecords = 4096;       // value records over all uniforms
  static constexpr uint64_t kMaxNameLength = 256;     // uniform names, in units
  static constexpr uint64_t kMaxChoices = 256;        // "enum" entries of one selector
  static constexpr uint64_t kMaxTextLength = 4096;    // captions, descriptions, choice names

  struct Choice {
    std::wstring name;
    int64_t number = 0;
  };

  // Every text a descriptor points at lives here, so a reloaded resource leaves none dangling.
  struct ValueRecord {
    std::wstring key;
    std::wstring uniformName;
    std::wstring caption;
    std::wstring description;
    bool hasDescription = false;
    int32_t kind = -1;
    uint32_t uniformType = 0;
    bool timer = false;
    uint64_t uniformIndex = 0;
    uint64_t elementIndex = 0;
    double value[16] = {};
    std::wstring textureName;
    bool hasTexture = false;
    MGLImageObject *texture = nullptr;  // the composer's
    std::vector<Choice> choices;

    int32_t GetInteger() const;
    void SetInteger(int32_t v);
  };

  explicit S3DUserShaderSerializer(uint64_t firstParameter) : firstParameter_(firstParameter) {}
  S3DUserShaderSerializer(const S3DUserShaderSerializer &) = delete;
  S3DUserShaderSerializer &operator=(const S3DUserShaderSerializer &) = delete;
  ~S3DUserShaderSerializer();

  void BuildParameters(S3DSceneComposer::Controller &owner, S3DSceneComposer *composer, const wchar_t *shaderId,
                       S3DSceneComposer::UserShader *shader, uint32_t attributes, bool discard);
  // Every keyed generated parameter's value as text and a copy of its track, by key.
  void SaveParameterValues(S3DSceneComposer::Controller &owner, S3DKeyedValueList &list);
  // Back by key into the parameters there now; the tracks move out of the list.
  void RestoreParameterValues(S3DSceneComposer::Controller &owner, S3DKeyedValueList &list);
  void SetParameterText(S3DSceneComposer *composer, int64_t index, const wchar_t *text);
  bool ListParameterChoices(S3DSceneComposer *composer, int64_t index, SSystem::SStringArray &list);
  void ApplyToRenderContext(S3DRenderContextInterface *context, S3DSceneComposer *reporter);
  // Fewer destroys the records behind the end; more appends empty ones.
  void SetRecordCount(uint64_t count);

  // The record of an owner's parameter index, or null.
  ValueRecord *RecordAt(int64_t index);
  // The typed values of the owner's generated parameters: an index naming no record reads as
  // zero (or null) and takes nothing. Colours are kept as 0..1 and shown as 0..255; a vec4 set
  // from three values gets w = 1; an "int" choice reads as the choice whose number is the value.
  S3DSceneComposer::Matrix3 GetRecordMatrix(int64_t index);
  S3DSceneComposer::Vector3 GetRecordVector(int64_t index);
  double GetRecordReal(int64_t index);
  int32_t GetRecordInteger(int64_t index);
  const wchar_t *GetRecordString(int64_t index);
  // The sized forms (a 4x4 matrix, vec4, vec2 as doubles): no buffer answers the size.
  uint32_t GetRecordBytes(void *buffer, uint32_t size, int64_t index);
  void SetRecordMatrix(int64_t index, const S3DSceneComposer::Matrix3 &value);
  void SetRecordVector(int64_t index, const S3DSceneComposer::Vector3 &value);
  void SetRecordReal(int64_t index, double value);
  void SetRecordInteger(int64_t index, int32_t value);
  uint32_t SetRecordBytes(int64_t index, const void *buffer, uint32_t size);
  uint64_t GetRecordCount() const { return records_.size(); }
  uint64_t GetFirstParameter() const { return firstParameter_; }
  const std::vector<uint64_t> &GetUniformMap() const { return uniformMap_; }
  double GetTime() const { return time_; }
  void SetTime(double seconds) { time_ = seconds; }
  void AddTime(double seconds) { time_ += seconds; }
  const std::wstring &GetShaderId() const { return shaderId_; }

 private:
  void UploadUniforms(S3DRenderContextInterface *context);

  uint64_t firstParameter_;
  std::wstring shaderId_;
  S3DSceneComposer::UserShader *shader_ = nullptr;
  std::vector<std::unique_ptr<ValueRecord>> records_;
  std::vector<uint64_t> uniformMap_;
  double time_ = 0;
};

}  // namespace MovenaGL
