/*
 * Turns the uniform declarations of a user shader into value records and matching controller
 * parameters, and uploads those values when an item draws. BuildParameters fills two shared lists,
 * the records and a map of first records; the typed accessors reach a record through RecordAt, and
 * UploadUniforms walks the map. The parameter kind shapes what the owner sees, while the uniform
 * type decides what is uploaded. A build carries old values over by position; SaveParameterValues
 * before it and RestoreParameterValues after it carry them over by key instead.
 */
#include "scene3d/composer/shaders/s3d_user_shader_serializer.h"

#include <cstring>
#include <cwchar>

#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_shader_value.h"
#include "scene3d/composer/parameter/s3d_keyed_value_list.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_user_shader.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Record = S3DUserShaderSerializer::ValueRecord;

// UTF-16 to wide text, at most `limit` units; unpaired surrogates become U+FFFD.
std::wstring WideOf(const SSystem::SString &s, uint64_t limit) {
  std::wstring out;
  const char16_t *p = s.GetText();
  const uint64_t n = p != nullptr ? static_cast<uint64_t>(s.GetLength()) : 0;
  for (uint64_t i = 0; i < n && i < limit; ++i) {
    char32_t c = p[i];
    // The second half is looked for up to n and not up to the limit, so a pair that starts on the
    // last allowed unit is still taken whole.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

const SSystem::SXMLDocument *Child(const SSystem::SXMLDocument &e, const wchar_t *tag) {
  return e.FindElement(SSystem::SXMLDocument::xmlTag, tag);
}

// The first text child of the element, if any.
bool FirstText(const SSystem::SXMLDocument *e, std::wstring &out) {
  // Null is accepted so that the result of Child can be passed on unchecked. On failure the output
  // keeps what it had.
  if (e == nullptr) return false;
  for (uint32_t i = 0; i < e->GetChildCount(); ++i) {
    const SSystem::SXMLDocument *c = e->GetChildAt(i);
    if (c != nullptr && c->type == SSystem::SXMLDocument::xmlText) {
      out = WideOf(c->contents, S3DUserShaderSerializer::kMaxTextLength);
      return true;
    }
  }
  return false;
}

// A range test: it relies on the texture and image types being numbered together, with no other
// type between these two ends.
bool IsTextureType(uint32_t type) { return type >= uniformTexture && type <= uniformImageReadWrite; }

// Numbers separated by blanks or commas; stops at the first that does not read.
uint32_t ReadNumbers(const std::wstring &text, double *out, uint32_t count) {
  const wchar_t *p = text.c_str();
  uint32_t n = 0;
  while (n < count) {
    while (*p == L' ' || *p == L',' || *p == L'\t' || *p == L'\n' || *p == L'\r') ++p;
    wchar_t *end = nullptr;
    const double v = std::wcstod(p, &end);
    // wcstod leaves end at p when it reads nothing, which stops the loop at the terminator as well
    // as at bad text: "1, 2 x" asked for three numbers returns 2.
    if (end == p) break;
    out[n++] = v;
    p = end;
  }
  return n;
}

void SetDefaultValue(Record &r) {
  // Clearing all sixteen doubles also gives integer kinds their 0, since an integer lives in the
  // first bytes of this array.
  std::memset(r.value, 0, sizeof(r.value));
  switch (r.kind) {
    case C::typeMatrix:
    case C::typeRotation:
      // The diagonal of a 3x3 matrix held as nine consecutive values; the 4x4 case below steps by
      // five for the same reason.
      r.value[0] = r.value[4] = r.value[8] = 1;
      break;
    case C::typeDirection: r.value[2] = 1; break;
    case C::typeZoom:
    case C::typeColor:
      r.value[0] = r.value[1] = r.value[2] = 1;
      break;
    case C::typeMatrix4:
      r.value[0] = r.value[5] = r.value[10] = r.value[15] = 1;
      break;
    case C::typeVector4: r.value[3] = 1; break;
    default: break;
  }
}

// The "default" text in the kind's text form; a text that does not read leaves what it cannot.
void ReadDefaultText(Record &r, const std::wstring &text) {
  double numbers[16];
  switch (r.kind) {
    case C::typeMatrix:
    case C::typeRotation: {
      const uint32_t n = ReadNumbers(text, numbers, 9);
      // All nine or none: a text with eight numbers leaves the identity from SetDefaultValue in
      // place and not a half-filled matrix.
      if (n == 9) std::memcpy(r.value, numbers, 9 * sizeof(double));
      break;
    }
    case C::typePosition:
    case C::typeDirection:
    case C::typeZoom:
    case C::typeColor:
      if (ReadNumbers(text, numbers, 3) == 3) std::memcpy(r.value, numbers, 3 * sizeof(double));
      break;
    case C::typeScalar:
      if (ReadNumbers(text, numbers, 1) == 1) r.value[0] = numbers[0];
      break;
    case C::typeInteger: {
      wchar_t *end = nullptr;
      const long long v = std::wcstoll(text.c_str(), &end, 10);
      // wcstoll returns 0 for unreadable text too, so the end pointer decides: "12px" sets 12,
      // "px" sets nothing.
      if (end != text.c_str()) r.SetInteger(static_cast<int32_t>(v));
      break;
    }
    case C::typeMatrix4:
      if (ReadNumbers(text, numbers, 16) == 16) std::memcpy(r.value, numbers, 16 * sizeof(double));
      break;
    case C::typeVector4:
      if (ReadNumbers(text, numbers, 4) == 4) std::memcpy(r.value, numbers, 4 * sizeof(double));
      break;
    case C::typeVector2:
      if (ReadNumbers(text, numbers, 2) == 2) std::memcpy(r.value, numbers, 2 * sizeof(double));
      break;
    default: break;
  }
}

// Kind, added attributes and range from the declaration's element.
void ReadKind(Record &r, const SSystem::SXMLDocument &e, uint32_t &added, double &minimum, double &maximum) {
  added = 0;
  minimum = 0;
  maximum = 1.0;
  const SSystem::SString *sub = e.FindAttrText(L"sub_type");
  // Sixteen units hold every name compared below. A longer text is cut to sixteen and so still
  // matches none of them.
  const std::wstring subType = sub != nullptr ? WideOf(*sub, 16) : std::wstring();
  static const struct {
    const wchar_t *name;
    int32_t kind;
  } kSubTypes[] = {{L"position", C::typePosition}, {L"direction", C::typeDirection}, {L"zoom", C::typeZoom},
                   {L"rotation", C::typeRotation}, {L"color", C::typeColor}};
  for (const auto &s : kSubTypes) {
    // A known sub type settles the kind before the uniform type is looked at, and returns with no
    // added attributes and the range 0 to 1.
    if (subType == s.name) {
      r.kind = s.kind;
      return;
    }
  }
  // A timer keeps the kind its uniform type gives, so a float stays an editable scalar; the flag
  // takes effect in UploadUniforms.
  r.timer = subType == L"timer";
  switch (r.uniformType) {
    case uniformInt:
      if (const SSystem::SXMLDocument *selector = Child(e, L"selector")) {
        r.kind = C::typeSelector;
        added = C::attrStringEnumeration | C::attrUIOnlyEnumeration;
        // The limit counts stored choices and not child nodes, so text nodes and foreign tags
        // between the entries do not use it up.
        for (uint32_t i = 0; i < selector->GetChildCount() && r.choices.size() < S3DUserShaderSerializer::kMaxChoices;
             ++i) {
          const SSystem::SXMLDocument *en = selector->GetChildAt(i);
          if (en == nullptr || en->type != SSystem::SXMLDocument::xmlTag || WideOf(en->tag, 8) != L"enum") continue;
          const SSystem::SString *name = en->FindAttrText(L"name");
          if (name == nullptr) continue;
          // An entry without "num" gets 0. Where two entries share a number, GetRecordString
          // answers with the first.
          r.choices.push_back({WideOf(*name, S3DUserShaderSerializer::kMaxTextLength), en->GetAttrInteger(L"num", 0)});
        }
      } else {
        r.kind = C::typeInteger;
      }
      break;
    case uniformFloat:
      r.kind = C::typeScalar;
      if (const SSystem::SXMLDocument *range = Child(e, L"range")) {
        // The slider flag is added only when the element gives a range; without one the limits
        // stay at 0 and 1.
        added = C::attrUIScalarSlider;
        minimum = range->GetAttrReal(L"min", 0);
        maximum = range->GetAttrReal(L"max", 1.0);
      }
      break;
    case uniformVector2D: r.kind = C::typeVector2; break;
    case uniformVector3D: r.kind = C::typePosition; break;
    case uniformVector4D: r.kind = C::typeVector4; break;
    case uniformMatrix2x2:
    case uniformMatrix3x3: r.kind = C::typeMatrix; break;
    case uniformMatrix4x4: r.kind = C::typeMatrix4; break;
    default:
      if (IsTextureType(r.uniformType)) {
        // The parameter's text is the name of a resource. Its choices stay out of the record,
        // because ListParameterChoices takes them from the composer's current assets.
        r.kind = C::typeSelector;
        added = C::attrStringEnumeration;
      } else {
        r.kind = C::typeInteger;
      }
      break;
  }
}

MGLImageObject *ImageOf(S3DSceneComposer *composer, const std::wstring &name) {
  return composer != nullptr && !name.empty() ? composer->GetResourceAssets().GetImage(name.c_str()) : nullptr;
}

// Floats of one element of the uniform type, as uploaded; the count of floats written.
uint32_t PackElement(const Record &r, float *out) {
  // The uniform type decides the layout, not the kind: a three-component colour goes out as the
  // stored 0..1 values, without the 255 scale of the accessors.
  switch (r.uniformType) {
    case uniformFloat: out[0] = static_cast<float>(r.value[0]); return 1;
    case uniformVector2D:
    case uniformVector3D: {
      const uint32_t n = r.uniformType == uniformVector2D ? 2 : 3;
      for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(r.value[i]);
      return n;
    }
    case uniformVector4D:
      for (uint32_t i = 0; i < 3; ++i) out[i] = static_cast<float>(r.value[i]);
      out[3] = 1.0f;
      return 4;
    case uniformMatrix3x3:
      for (uint32_t i = 0; i < 9; ++i) out[i] = static_cast<float>(r.value[i]);
      return 9;
    case uniformMatrix4x4:
      for (uint32_t i = 0; i < 16; ++i) out[i] = static_cast<float>(r.value[i]);
      return 16;
    default: return 0;
  }
}

}  // namespace

int32_t S3DUserShaderSerializer::ValueRecord::GetInteger() const {
  int32_t v;
  // The integer is kept as raw bits in the storage of value[0], so reading value[0] as a double
  // does not give the number. Using memcpy keeps this within the aliasing rules.
  std::memcpy(&v, value, sizeof(v));
  return v;
}

void S3DUserShaderSerializer::ValueRecord::SetInteger(int32_t v) { std::memcpy(value, &v, sizeof(v)); }

S3DUserShaderSerializer::~S3DUserShaderSerializer() = default;

// Has to run before BuildParameters replaces the generated parameters, as it reads descriptors,
// values and tracks through the owner.
void S3DUserShaderSerializer::SaveParameterValues(S3DSceneComposer::Controller &owner, S3DKeyedValueList &list) {
  for (uint64_t i = firstParameter_; i < owner.GetParameterCount(); ++i) {
    const auto at = static_cast<int64_t>(i);
    const S3DSceneComposer::ParameterDescriptor *d = owner.GetParameterDescriptor(at);
    // Without a key the value could not be found again on restore.
    if (d == nullptr || d->key == nullptr) continue;
    SSystem::SString text;
    // Stored as text and not as raw doubles, so that the value can be read back under whatever
    // type the key has after the build.
    owner.FormatValueText(text, static_cast<int32_t>(d->type), at);
    S3DSceneComposer::Sequencer *track = owner.GetParameterSequencer(at);
    list.Insert(d->key, text, track != nullptr ? track->Duplicate() : nullptr);
  }
}

void S3DUserShaderSerializer::RestoreParameterValues(S3DSceneComposer::Controller &owner, S3DKeyedValueList &list) {
  for (uint64_t e = 0; e < list.GetCount(); ++e) {
    S3DKeyedValueList::Entry &entry = list.At(e);
    const int64_t at = owner.FindParameter(entry.key.c_str());
    // A key the present parameters lack is passed over, and its track stays in the list.
    if (at < 0) continue;
    // Parsed with the type the parameter has now, which may differ from the one it was saved with.
    owner.ParseValueText(owner.GetParameterType(at), at, entry.value.text);
    // release() hands the track over and leaves the entry without one, so a second restore from
    // the same list brings back values but no tracks.
    if (entry.value.sequencer != nullptr) owner.AttachSequencer(at, entry.value.sequencer.release());
  }
}

S3DUserShaderSerializer::ValueRecord *S3DUserShaderSerializer::RecordAt(int64_t index) {
  // Fixed parameters have no record. Ruling them out first also keeps the subtraction from
  // wrapping; with a first parameter of 2, index 5 is record 3.
  if (index < 0 || static_cast<uint64_t>(index) < firstParameter_) return nullptr;
  const uint64_t at = static_cast<uint64_t>(index) - firstParameter_;
  return at < records_.size() ? records_[at].get() : nullptr;
}

// Changes the records alone: uniformMap_ and the owner's parameters stay as they were, so
// UploadUniforms has to check its indices against the record count.
void S3DUserShaderSerializer::SetRecordCount(uint64_t count) {
  if (count > kMaxRecords) count = kMaxRecords;
  if (count < records_.size()) {
    records_.resize(count);
    return;
  }
  while (records_.size() < count) records_.push_back(std::make_unique<ValueRecord>());
}

void S3DUserShaderSerializer::BuildParameters(S3DSceneComposer::Controller &owner, S3DSceneComposer *composer,
                                              const wchar_t *shaderId, S3DSceneComposer::UserShader *shader,
                                              uint32_t attributes, bool discard) {
  shaderId_ = shaderId != nullptr ? shaderId : L"";
  // Borrowed, and read again on each draw. When the shader goes away or is replaced, this method
  // has to run again before the next draw.
  shader_ = shader;
  // The argument is the index of the last fixed parameter, 1 when the generated ones begin at 2.
  owner.ExtendParameterTable(static_cast<int64_t>(firstParameter_) - 1);
  if (discard) records_.clear();
  uniformMap_.clear();
  // Without a shader the build ends here. The empty map means nothing is uploaded, while the
  // records stay unless discard was set, so a later build can still take their values over.
  if (composer == nullptr || shader == nullptr) return;

  // The old records live until the method returns, so their values can be compared and copied
  // while the new list grows.
  std::vector<std::unique_ptr<ValueRecord>> previous = std::move(records_);
  records_.clear();
  const uint64_t uniformCount = shader->uniforms.GetLength();
  for (uint64_t u = 0; u < uniformCount; ++u) {
    const S3DRenderDevice::ShaderDescriptor::UniformDeclaration *d = shader->uniforms[u];
    if (d == nullptr) continue;
    const std::wstring name = WideOf(d->name, kMaxNameLength);
    const uint64_t count = d->count > 0 ? static_cast<uint64_t>(d->count) : 0;
    // The whole array or none of it: a cut array would upload fewer elements than declared.
    if (count > kMaxRecords - records_.size()) break;
    // Taken before the elements are appended, so it is the index the first of them will get.
    uniformMap_.push_back(records_.size());
    for (uint64_t i = 0; i < count; ++i) {
      auto r = std::make_unique<ValueRecord>();
      if (count == 1) {
        r->key = L"ufid_" + name;
        r->uniformName = name;
      } else {
        // A single uniform "tint" has the key "ufid_tint"; the first element of an array "w" has
        // the key "ufeid_w_0" and the name "w[0]". Saved values are matched by these keys, so a
        // change to their form would lose them.
        r->key = L"ufeid_" + name + L"_" + std::to_wstring(i);
        r->uniformName = name + L"[" + std::to_wstring(i) + L"]";
      }
      r->uniformType = static_cast<uint32_t>(d->kind);
      r->uniformIndex = u;
      r->elementIndex = i;
      uint32_t added = 0;
      double minimum = 0, maximum = 1.0;
      ReadKind(*r, d->element, added, minimum, maximum);
      if (!FirstText(Child(d->element, L"name"), r->caption)) r->caption = r->uniformName;
      r->hasDescription = FirstText(Child(d->element, L"desc"), r->description);

      const size_t at = records_.size();
      // Matched by position: a uniform inserted in front shifts the ones behind it, and they fall
      // back to their defaults unless the caller saved and restored them by key.
      const ValueRecord *old = at < previous.size() ? previous[at].get() : nullptr;
      if (!discard && old != nullptr && old->uniformType == r->uniformType && old->uniformName == r->uniformName &&
          old->elementIndex == r->elementIndex) {
        std::memcpy(r->value, old->value, sizeof(r->value));
        r->textureName = old->textureName;
        r->hasTexture = old->hasTexture;
        // Looked up again by name, as the composer owns the image and the old pointer may no
        // longer be current.
        if (IsTextureType(r->uniformType)) r->texture = ImageOf(composer, r->textureName);
      } else {
        SetDefaultValue(*r);
        std::wstring text;
        // The default goes in first and the text then overrides what it can. Selectors skip the
        // text, so an int choice starts at 0 and a texture starts with no name.
        if (FirstText(Child(d->element, L"default"), text) && r->kind != C::typeSelector) ReadDefaultText(*r, text);
      }
      // These pointers lead into the record's own strings. They survive the move below, because
      // moving the unique_ptr leaves the record itself where it is.
      C::ParameterDescriptor descriptor{r->key.c_str(),
                                        static_cast<uint32_t>(r->kind),
                                        attributes | added,
                                        r->caption.c_str(),
                                        r->hasDescription ? r->description.c_str() : nullptr,
                                        minimum,
                                        maximum};
      // Stored before the owner learns of the parameter, so that RecordAt already finds it. Each
      // record is paired with one appended parameter in the same order, and the index arithmetic
      // in RecordAt depends on that.
      records_.push_back(std::move(r));
      owner.AppendRuntimeParameter(descriptor);
    }
  }
}

void S3DUserShaderSerializer::SetParameterText(S3DSceneComposer *composer, int64_t index, const wchar_t *text) {
  ValueRecord *r = RecordAt(index);
  if (r == nullptr) return;
  if (r->uniformType == uniformInt) {
    if (text == nullptr) return;
    // Text that names no choice leaves the number as it was, and so does any text for an int
    // without choices. Of equal names the first counts.
    for (const Choice &c : r->choices) {
      if (c.name == text) {
        r->SetInteger(static_cast<int32_t>(c.number));
        return;
      }
    }
  } else if (IsTextureType(r->uniformType)) {
    const bool has = text != nullptr;
    // Null means no texture, which hasTexture keeps apart from an empty name. An unchanged name
    // returns here without a new image lookup.
    if (has == r->hasTexture && (!has || r->textureName == text)) return;
    r->hasTexture = has;
    r->textureName = has ? std::wstring(text).substr(0, kMaxTextLength) : std::wstring();
    if (composer != nullptr) r->texture = ImageOf(composer, r->textureName);
  }
}

bool S3DUserShaderSerializer::ListParameterChoices(S3DSceneComposer *composer, int64_t index,
                                                   SSystem::SStringArray &list) {
  ValueRecord *r = RecordAt(index);
  if (r == nullptr) return false;
  // An int without a selector has no choices and ends in false.
  if (r->uniformType == uniformInt && !r->choices.empty()) {
    for (const Choice &c : r->choices) list.AddCopy(SSystem::SString(c.name.c_str()));
    return true;
  }
  if (IsTextureType(r->uniformType) && composer != nullptr) {
    S3DSceneComposer::ResourceAssets &table = composer->GetResourceAssets();
    for (uint64_t i = 0; i < table.GetEntryCount(); ++i) {
      if (const auto *entry = table.GetEntryAt(i)) list.AddCopy(entry->id);
    }
    // Resource ids are sorted, whereas the choices of a shader above keep the order of their
    // declaration.
    S3DSceneComposer::SortStringList(list);
    return true;
  }
  return false;
}

void S3DUserShaderSerializer::ApplyToRenderContext(S3DRenderContextInterface *context, S3DSceneComposer *reporter) {
  if (shader_ == nullptr || context == nullptr) return;
  S3DRenderDevice *device = context->GetRenderDeviceObject();
  if (device == nullptr) return;
  // Asked for every draw: the shader's record follows the device's programs (its release, a
  // removal by name), where a program kept here would outlive them. A failed build is kept
  // there too, so it is built and reported once.
  SSystem::SString log, source;
  S3DCustomShader *program = shader_->GetDeviceShader(device, &log, &source);
  context->AttachCustomShader(program);
  if (program == nullptr) {
    // A null program with an empty log is passed over silently; the log is what triggers the
    // report.
    if (reporter != nullptr && !log.IsEmpty()) {
      const std::wstring message = L"failed to compile shader '" + shaderId_ + L"'";
      reporter->ReportError(message.c_str(), nullptr, -1, nullptr);
      // The all-ones limit lets the log and the source through at full length.
      const std::wstring trace = L"\n--------error--------\n" + WideOf(log, ~uint64_t{0}) +
                                 L"--------source--------\n" + WideOf(source, ~uint64_t{0}) +
                                 L"--------end of source--------\n";
      reporter->TraceMessage(trace.c_str());
    }
    return;
  }
  UploadUniforms(context);
}

void S3DUserShaderSerializer::UploadUniforms(S3DRenderContextInterface *context) {
  for (uint64_t first : uniformMap_) {
    // SetRecordCount may have cut the records since the map was built.
    if (first >= records_.size()) continue;
    const ValueRecord &r = *records_[first];
    // The element count comes from the declaration, with 1 standing in when the shader no longer
    // has this uniform.
    const uint64_t count =
        shader_ != nullptr && r.uniformIndex < shader_->uniforms.GetLength() && shader_->uniforms[r.uniformIndex]
            ? static_cast<uint64_t>(shader_->uniforms[r.uniformIndex]->count)
            : 1;
    const wchar_t *name = nullptr;
    // Elements are named "w[0]" but the upload goes by the declared name "w". The string has to
    // stay in scope as long as name points into it.
    std::wstring declared = r.uniformName.substr(0, r.uniformName.find(L'['));
    name = declared.c_str();
    if (r.uniformType == uniformMatrix2x2) continue;
    if (IsTextureType(r.uniformType)) {
      MGLImageObject *texture = r.texture;
      context->SetCustomShaderUniform(name, uniformTexture, &texture, 1);
      continue;
    }
    if (count <= 1) {
      if (r.uniformType == uniformInt) {
        const int32_t v = r.GetInteger();
        context->SetCustomShaderUniform(name, uniformInt, &v, 1);
        continue;
      }
      float values[16];
      PackElement(r, values);
      // The time is added to the uploaded copy and not to the record, so the parameter acts as an
      // offset: a value of 2 at time 1.5 uploads 3.5.
      if (r.uniformType == uniformFloat && r.timer) values[0] += static_cast<float>(time_);
      context->SetCustomShaderUniform(name, r.uniformType, values, 1);
      continue;
    }
    // Keeps the loops below inside the list after a cut: with first 10, count 8 and 15 records, n
    // is 5.
    const uint64_t n = first + count <= records_.size() ? count : records_.size() - first;
    if (r.uniformType == uniformInt) {
      std::vector<int32_t> ints(n);
      for (uint64_t i = 0; i < n; ++i) ints[i] = records_[first + i]->GetInteger();
      context->SetCustomShaderUniform(name, uniformInt, ints.data(), n);
      continue;
    }
    std::vector<float> floats;
    floats.reserve(n * 16);
    for (uint64_t i = 0; i < n; ++i) {
      float element[16];
      const uint32_t k = PackElement(*records_[first + i], element);
      // Elements are packed without padding: four vec3 values make 12 floats. The reserve above
      // allows for the largest element, a 4x4 matrix.
      floats.insert(floats.end(), element, element + k);
    }
    context->SetCustomShaderUniform(name, r.uniformType, floats.data(), n);
  }
}

namespace {

// Bytes of the sized form of the kinds the byte accessors serve, else 0.
uint32_t SizedBytes(int32_t kind) {
  switch (kind) {
    // The sizes are counts of doubles times eight: 16, 4 and 2 values.
    case C::typeMatrix4: return 128;
    case C::typeVector4: return 32;
    case C::typeVector2: return 16;
    default: return 0;
  }
}

}  // namespace

S3DSceneComposer::Matrix3 S3DUserShaderSerializer::GetRecordMatrix(int64_t index) {
  C::Matrix3 m;
  const ValueRecord *r = RecordAt(index);
  for (int i = 0; i < 9; ++i) m.m[i] = r != nullptr ? r->value[i] : 0.0;
  return m;
}

S3DSceneComposer::Vector3 S3DUserShaderSerializer::GetRecordVector(int64_t index) {
  C::Vector3 v;
  if (const ValueRecord *r = RecordAt(index)) {
    // A stored 0.2 reads as 51.
    const double scale = r->kind == C::typeColor ? 255.0 : 1.0;
    for (int i = 0; i < 3; ++i) v.v[i] = r->value[i] * scale;
  }
  return v;
}

double S3DUserShaderSerializer::GetRecordReal(int64_t index) {
  const ValueRecord *r = RecordAt(index);
  return r != nullptr ? r->value[0] : 0.0;
}

int32_t S3DUserShaderSerializer::GetRecordInteger(int64_t index) {
  const ValueRecord *r = RecordAt(index);
  return r != nullptr ? r->GetInteger() : 0;
}

const wchar_t *S3DUserShaderSerializer::GetRecordString(int64_t index) {
  const ValueRecord *r = RecordAt(index);
  if (r == nullptr) return nullptr;
  if (r->uniformType == uniformInt) {
    // The choice whose number is the value: by position a save lost every choice past the
    // count (high = 4 of two choices read back as none).
    const int32_t value = r->GetInteger();
    // The pointer returned leads into the record, so it is good only until the parameters are
    // rebuilt or the record is dropped.
    for (const Choice &c : r->choices) {
      if (c.number == value) return c.name.c_str();
    }
    return nullptr;
  }
  if (IsTextureType(r->uniformType)) return r->hasTexture ? r->textureName.c_str() : nullptr;
  return nullptr;
}

uint32_t S3DUserShaderSerializer::GetRecordBytes(void *buffer, uint32_t size, int64_t index) {
  const ValueRecord *r = RecordAt(index);
  const uint32_t bytes = r != nullptr ? SizedBytes(r->kind) : 0;
  if (bytes == 0) return 0;
  // A null buffer is a size query, answered before the size argument is looked at.
  if (buffer == nullptr) return bytes;
  // The size must match exactly; a larger buffer is refused as well, and 0 tells the caller that
  // nothing was copied.
  if (size != bytes) return 0;
  std::memcpy(buffer, r->value, bytes);
  return bytes;
}

void S3DUserShaderSerializer::SetRecordMatrix(int64_t index, const S3DSceneComposer::Matrix3 &value) {
  // Fills the first nine doubles and leaves the rest of the array alone.
  if (ValueRecord *r = RecordAt(index)) std::memcpy(r->value, value.m, sizeof(value.m));
}

void S3DUserShaderSerializer::SetRecordVector(int64_t index, const S3DSceneComposer::Vector3 &value) {
  ValueRecord *r = RecordAt(index);
  if (r == nullptr) return;
  if (r->uniformType == uniformVector4D) {
    for (int i = 0; i < 3; ++i) r->value[i] = value.v[i];
    r->value[3] = 1.0;
  } else if (r->kind == C::typeColor) {
    // Undoes the scale GetRecordVector applies to this kind: 51 is stored as 0.2.
    for (int i = 0; i < 3; ++i) r->value[i] = value.v[i] / 255.0;
  } else {
    for (int i = 0; i < 3; ++i) r->value[i] = value.v[i];
  }
}

void S3DUserShaderSerializer::SetRecordReal(int64_t index, double value) {
  if (ValueRecord *r = RecordAt(index)) r->value[0] = value;
}

void S3DUserShaderSerializer::SetRecordInteger(int64_t index, int32_t value) {
  if (ValueRecord *r = RecordAt(index)) r->SetInteger(value);
}

uint32_t S3DUserShaderSerializer::SetRecordBytes(int64_t index, const void *buffer, uint32_t size) {
  ValueRecord *r = RecordAt(index);
  const uint32_t bytes = r != nullptr ? SizedBytes(r->kind) : 0;
  // Unlike in GetRecordBytes, a null buffer is a failure here and not a size query, and the record
  // stays unchanged.
  if (bytes == 0 || buffer == nullptr || size != bytes) return 0;
  std::memcpy(r->value, buffer, bytes);
  return bytes;
}

}  // namespace MovenaGL
