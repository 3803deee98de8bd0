// Small helpers of the composer tests: UTF-8 views of composer strings and a parameter object
// that stores one value of every type.
#pragma once

#include <cstring>
#include <string>

#include "scene3d/composer/parameter/s3d_parameter.h"
#include "system/string/s_string.h"

namespace composer_test {

using MovenaGL::S3DSceneComposer;

inline std::string Utf8(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

inline SSystem::SString Text(const char *utf8) { return SSystem::SString(utf8); }

// One slot per type, ignoring the index; counts the setter calls.
class ValueHolder : public S3DSceneComposer::Parameter {
 public:
  S3DSceneComposer::Matrix3 matrix;
  S3DSceneComposer::Vector3 vector;
  double real = 0;
  int32_t integer = 0;
  bool boolean = false;
  std::wstring text;
  double generic[16] = {};
  uint32_t genericSize = 0;  // 0: GetValue and SetValue not served
  int sets = 0;

  S3DSceneComposer::Matrix3 GetMatrixValue(int64_t) override { return matrix; }
  S3DSceneComposer::Vector3 GetVectorValue(int64_t) override { return vector; }
  double GetRealValue(int64_t) override { return real; }
  int32_t GetIntegerValue(int64_t) override { return integer; }
  bool GetBooleanValue(int64_t) override { return boolean; }
  const wchar_t *GetStringValue(int64_t) override { return text.c_str(); }
  uint32_t GetValue(void *buffer, uint32_t size, int64_t) override {
    if (genericSize == 0 || size != genericSize) return 0;
    std::memcpy(buffer, generic, size);
    return size;
  }
  void SetMatrixValue(int64_t, const S3DSceneComposer::Matrix3 &v) override { matrix = v, ++sets; }
  void SetVectorValue(int64_t, const S3DSceneComposer::Vector3 &v) override { vector = v, ++sets; }
  void SetRealValue(int64_t, double v) override { real = v, ++sets; }
  void SetIntegerValue(int64_t, int32_t v) override { integer = v, ++sets; }
  void SetBooleanValue(int64_t, bool v) override { boolean = v, ++sets; }
  void SetStringValue(int64_t, const wchar_t *v) override { text = v != nullptr ? v : L"", ++sets; }
  uint32_t SetValue(int64_t, const void *buffer, uint32_t size) override {
    ++sets;
    if (genericSize == 0 || size != genericSize) return 0;
    std::memcpy(generic, buffer, size);
    return size;
  }
};

}  // namespace composer_test

#include <memory>

#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace composer_test {

// The first element of a document given as text (the document keeps it).
inline const SSystem::SXMLDocument *FirstElement(SSystem::SXMLDocument &document,
                                                 std::string text) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  document.ReadDocument(&file, &document, 1);
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) return document.GetChildAt(i);
  }
  return nullptr;
}

inline std::string XmlText(SSystem::SXMLDocument &element) {
  SSystem::SString text;
  element.GetXMLText(text, 0);
  return Utf8(text);
}

using SequencerPtr = std::unique_ptr<S3DSceneComposer::Sequencer>;

inline SequencerPtr Make(int32_t type) {
  return SequencerPtr(S3DSceneComposer::CreateSequencerOfType(type));
}

// A track of the type read from the element text.
inline SequencerPtr ReadTrack(int32_t type, const std::string &xml) {
  SequencerPtr track = Make(type);
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = FirstElement(document, xml);
  if (track != nullptr && element != nullptr) track->ReadXML(*element, type);
  return track;
}

inline S3DSceneComposer::Sequencer::KeyFrame Key(int32_t frame, float in = 0, float out = 0,
                                                 uint32_t flags = 0) {
  S3DSceneComposer::Sequencer::KeyFrame k;
  k.frame = frame;
  k.flags = flags;
  k.in_speed = in;
  k.out_speed = out;
  return k;
}

// 3K^2 - 2K^3 and its general form, written out independently of the tracks.
inline double Ease(double k, double outSpeed = 0, double inSpeed = 0) {
  const double p1 = outSpeed / 3, p2 = 1 - inSpeed / 3;
  return 3 * k * (1 - k) * (1 - k) * p1 + 3 * k * k * (1 - k) * p2 + k * k * k;
}

}  // namespace composer_test
