/*
 * Gives the value types a byte size, neutral accessors and a text form. Formatting and parsing
 * switch on the type and go through the virtual accessors, so a derived class that overrides those
 * gets both text directions without more code. A class that overrides nothing reads as zeros and
 * nulls and ignores what is set.
 */
#include "scene3d/composer/parameter/s3d_parameter.h"

#include <cstring>

#include "scene3d/composer/s3d_rotation_lists.h"
#include "system/string/s_string.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::Parameter, "MovenaGL::S3DSceneComposer::Parameter",
                            SSystem::SObject)

namespace {

// Reals of the generic (sized) types: 16, 4 or 2; 0 for the others.
uint32_t GenericRealCount(int32_t type) {
  switch (type) {
    case S3DSceneComposer::typeMatrix4: return 16;
    case S3DSceneComposer::typeVector4: return 4;
    case S3DSceneComposer::typeVector2: return 2;
    default: return 0;
  }
}

// Whitespace anywhere, one sign before the first digit, decimal digits wrapping in 32 bits.
bool ScanInteger(const SSystem::SString &text, int32_t &out) {
  bool negative = false;
  bool signSeen = false;
  bool digitSeen = false;
  uint32_t value = 0;
  const char16_t *units = text.GetText();
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const uint32_t u = units[i];
    if (u <= 32) continue;
    if (u == '+' || u == '-') {
      if (signSeen || digitSeen) return false;
      signSeen = true;
      negative = u == '-';
      continue;
    }
    if (u < '0' || u > '9') return false;
    digitSeen = true;
    value = value * 10u + (u - '0');
  }
  if (!digitSeen) return false;
  // Negating as unsigned also reaches the lowest value: 2147483648 maps to itself and reads as
  // -2147483648.
  if (negative) value = 0u - value;
  out = static_cast<int32_t>(value);
  return true;
}

// Length and units must match exactly, so neither "True" nor " true" passes for "true".
bool TextIs(const SSystem::SString &text, const char16_t *word) {
  const uint32_t n = static_cast<uint32_t>(std::char_traits<char16_t>::length(word));
  return text.GetLength() == n && std::memcmp(text.GetText(), word, n * sizeof(char16_t)) == 0;
}

}  // namespace

// The composite sizes are counts of eight-byte parts: nine reals make 72, three make 24, and a
// pose value's two addresses and three reals make 40. Selector, command and binary types fall to
// 0, which stands for having no fixed size.
uint32_t S3DSceneComposer::Parameter::GetValueSize(int32_t type) {
  switch (type) {
    case typeMatrix:
    case typeRotation: return 72;
    case typePosition:
    case typeDirection:
    case typeZoom:
    case typeColor: return 24;
    case typeScalar: return 8;
    case typeInteger: return 4;
    case typeBoolean: return 1;
    case typePose: return 40;
    case typeMatrix4: return 128;
    case typeVector4: return 32;
    case typeVector2: return 16;
    default: return 0;
  }
}

// Defaults for accesses that a class does not serve: getters yield zero, false or null, setters
// drop the value, and the sized calls report 0 bytes.
S3DSceneComposer::Matrix3 S3DSceneComposer::Parameter::GetMatrixValue(int64_t) { return {}; }
S3DSceneComposer::Vector3 S3DSceneComposer::Parameter::GetVectorValue(int64_t) { return {}; }
double S3DSceneComposer::Parameter::GetRealValue(int64_t) { return 0.0; }
int32_t S3DSceneComposer::Parameter::GetIntegerValue(int64_t) { return 0; }
bool S3DSceneComposer::Parameter::GetBooleanValue(int64_t) { return false; }
const wchar_t *S3DSceneComposer::Parameter::GetStringValue(int64_t) { return nullptr; }
S3DSceneComposer::PoseValue S3DSceneComposer::Parameter::GetPoseValue(int64_t) { return {}; }
uint32_t S3DSceneComposer::Parameter::GetValue(void *, uint32_t, int64_t) { return 0; }
void S3DSceneComposer::Parameter::SetMatrixValue(int64_t, const Matrix3 &) {}
void S3DSceneComposer::Parameter::SetVectorValue(int64_t, const Vector3 &) {}
void S3DSceneComposer::Parameter::SetRealValue(int64_t, double) {}
void S3DSceneComposer::Parameter::SetIntegerValue(int64_t, int32_t) {}
void S3DSceneComposer::Parameter::SetBooleanValue(int64_t, bool) {}
void S3DSceneComposer::Parameter::SetStringValue(int64_t, const wchar_t *) {}
void S3DSceneComposer::Parameter::SetPoseValue(int64_t, const PoseValue &) {}
uint32_t S3DSceneComposer::Parameter::SetValue(int64_t, const void *, uint32_t) { return 0; }
bool S3DSceneComposer::Parameter::ListValueChoices(int64_t, SSystem::SStringArray &) {
  return false;
}
const wchar_t *S3DSceneComposer::Parameter::GetScriptClassName() const { return nullptr; }

void S3DSceneComposer::Parameter::FormatValueText(SSystem::SString &out, int32_t type,
                                                  int64_t index) {
  switch (type) {
    case typeMatrix:
    case typeRotation: {
      const Matrix3 m = GetMatrixValue(index);
      out.Format(L"%f %f %f %f %f %f %f %f %f", m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5],
                 m.m[6], m.m[7], m.m[8]);
      break;
    }
    case typePosition:
    case typeDirection:
    case typeZoom:
    case typeColor: {
      const Vector3 v = GetVectorValue(index);
      out.Format(L"%f %f %f", v.v[0], v.v[1], v.v[2]);
      break;
    }
    case typeScalar: out.SetRealNumber(GetRealValue(index), 0); break;
    case typeInteger: out.SetInteger(GetIntegerValue(index), 0, 10); break;
    case typeBoolean: out = SSystem::SString(GetBooleanValue(index) ? L"true" : L"false"); break;
    // Poses travel as text here too, not through GetPoseValue; a null text is written as an empty
    // one.
    case typeSelector:
    case typeCommand:
    case typePose:
    case typeBinary: {
      const wchar_t *text = GetStringValue(index);
      out.AssignWide(text != nullptr ? text : L"");
      break;
    }
    case typeMatrix4:
    case typeVector4:
    case typeVector2: {
      const uint32_t n = GenericRealCount(type);
      // Sixteen reals hold the largest of the three types. They start at zero because the count
      // GetValue returns is not looked at: an unserved typeVector2 is written as two zeros.
      double values[16] = {};
      GetValue(values, n * sizeof(double), index);
      AppendRealList(out, values, n);
      break;
    }
    default: out.AssignWide(L""); break;
  }
}

// The numeric cases parse into a local and call the setter only on success, so a rejected text
// leaves the stored value alone. A true result speaks for the text only, since the typed setters
// return nothing and the count from SetValue is not passed on.
bool S3DSceneComposer::Parameter::ParseValueText(int32_t type, int64_t index,
                                                 const SSystem::SString &text) {
  switch (type) {
    case typeMatrix:
    case typeRotation: {
      Matrix3 m;
      if (!ParseReals9(m.m, text)) return false;
      SetMatrixValue(index, m);
      return true;
    }
    case typePosition:
    case typeDirection:
    case typeZoom:
    case typeColor: {
      Vector3 v;
      if (!ParseReals3(v.v, text)) return false;
      SetVectorValue(index, v);
      return true;
    }
    case typeScalar: {
      double value = 0;
      if (!ParseReal(value, text)) return false;
      SetRealValue(index, value);
      return true;
    }
    case typeInteger: {
      int32_t value = 0;
      if (!ScanInteger(text, value)) return false;
      SetIntegerValue(index, value);
      return true;
    }
    case typeBoolean:
      if (TextIs(text, u"true")) {
        SetBooleanValue(index, true);
      } else if (TextIs(text, u"false")) {
        SetBooleanValue(index, false);
      } else {
        return false;
      }
      return true;
    case typeSelector:
    case typeCommand:
    case typePose:
    case typeBinary: {
      // The wide text belongs to this local copy, so SetStringValue must not keep the pointer.
      SSystem::SString copy(text);
      const wchar_t *wide = copy.GetWideCharArray();
      SetStringValue(index, wide != nullptr ? wide : L"");
      return true;
    }
    case typeMatrix4:
    case typeVector4:
    case typeVector2: {
      const uint32_t n = GenericRealCount(type);
      double values[16] = {};
      if (!ParseRealList(values, n, text)) return false;
      SetValue(index, values, n * sizeof(double));
      return true;
    }
    default: return false;
  }
}

}  // namespace MovenaGL
