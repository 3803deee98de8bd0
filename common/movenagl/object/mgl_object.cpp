#include "common/movenagl/object/mgl_object.h"

#include <memory>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "system/file/s_file_interface.h"
#include "system/string/s_string.h"
#include "system/thread/s_thread.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainMGLObject() { return new MGLObject(); }

// The body length written while SaveObject runs, replaced once the writer can seek back.
constexpr uint32_t kObjectBodyPlaceholder = 0x80000000u;
// Class names are short; a longer one is refused before any memory is reserved for it.
constexpr uint32_t kObjectClassNameLimit = 1024;
// Reference names (paths of shared objects) may be longer, but never beyond this.
constexpr uint32_t kObjectReferenceNameLimit = 65536;
// Object records nest (a sprite's children inside its body); deeper records are refused.
constexpr int kObjectRecordDepthLimit = 256;

thread_local int objectRecordDepth = 0;

struct ObjectRecordDepthGuard {
  ObjectRecordDepthGuard() { ++objectRecordDepth; }
  ~ObjectRecordDepthGuard() { --objectRecordDepth; }
  ObjectRecordDepthGuard(const ObjectRecordDepthGuard &) = delete;
  ObjectRecordDepthGuard &operator=(const ObjectRecordDepthGuard &) = delete;
};

bool ReadObjectU32(SSystem::SFileInterface *stream, uint32_t *value) {
  uint8_t bytes[4];
  if (stream->Read(bytes, 4) != 4) return false;
  *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

bool WriteObjectU32(SSystem::SFileInterface *stream, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return stream->Write(bytes, 4) == 4;
}

bool WriteObjectUnits(SSystem::SFileInterface *stream, const SSystem::SString &text) {
  const uint32_t n = text.GetLength();
  if (!WriteObjectU32(stream, n)) return false;
  if (n == 0) return true;
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
  for (uint32_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text.GetText()[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(text.GetText()[i] >> 8);
  }
  return stream->Write(bytes.data(), bytes.size()) == bytes.size();
}

// Whether n UTF-16 units fit the limit and what remains of the stream (when its length is
// known), so that no more is reserved than the stream can deliver.
bool ObjectNameFits(SSystem::SFileInterface *stream, uint32_t n, uint32_t limit) {
  if (n > limit) return false;
  const uint64_t length = stream->GetLength();
  const uint64_t position = stream->GetPosition();
  if (length != 0 && position <= length && static_cast<uint64_t>(n) * 2 > length - position) return false;
  return true;
}

// Reads n UTF-16 units and widens each to one character (no surrogate pairing); the result
// is zero-terminated. False on a short read.
bool ReadObjectName(SSystem::SFileInterface *stream, uint32_t n, std::vector<wchar_t> *name) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
  if (n != 0 && stream->Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  name->assign(static_cast<size_t>(n) + 1, 0);
  for (uint32_t i = 0; i < n; ++i) {
    (*name)[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return true;
}

const MGLClassRegistration kMGLObjectRegistration(MGLObject::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLObject, "MovenaGL::MGLObject", CreatePlainMGLObject, SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLObjectSavingMapper, "MovenaGL::MGLObjectSavingMapper", SSystem::SObject)

MGLObject *MGLObject::Duplicate() { return nullptr; }

int32_t MGLObject::SaveObject(SSystem::SFileInterface *) { return 0; }

int32_t MGLObject::LoadObject(SSystem::SFileInterface *) { return 0; }

int32_t MGLObject::FinishLoading() { return 0; }

int32_t MGLObject::WriteObject(MGLObject *object, SSystem::SFileInterface *stream) {
  if (object == nullptr) return WriteObjectU32(stream, 0) ? 0 : 1;
  const SSystem::SString name(object->GetClassName());
  if (!WriteObjectUnits(stream, name)) return 1;

  const int64_t start = static_cast<int64_t>(stream->GetPosition());
  WriteObjectU32(stream, kObjectBodyPlaceholder);
  const int32_t result = object->SaveObject(stream);
  const int64_t end = static_cast<int64_t>(stream->GetPosition());
  // The placeholder stays when the writer cannot seek back or the body is out of range.
  if (start >= 0 && end >= start + 4 && end - start <= 0x7FFFFFFF) {
    if (stream->Seek(start, SSystem::SeekBegin) == static_cast<uint64_t>(start)) {
      WriteObjectU32(stream, static_cast<uint32_t>(end - start - 4));
    }
    stream->Seek(end, SSystem::SeekBegin);
  }
  return result;
}

MGLObject *MGLObject::ReadObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return nullptr;
  uint32_t n = 0;
  if (!ReadObjectU32(stream, &n) || n == 0xFFFFFFFFu || n == 0) return nullptr;
  // Only records that hold an object count towards the nesting depth.
  if (objectRecordDepth >= kObjectRecordDepthLimit) return nullptr;
  ObjectRecordDepthGuard depth;
  if (!ObjectNameFits(stream, n, kObjectClassNameLimit)) return nullptr;
  std::vector<wchar_t> name;
  if (!ReadObjectName(stream, n, &name)) return nullptr;

  MGLClassFactory factory = FindClassFactory(name.data(), n);
  if (factory == nullptr) return nullptr;
  std::unique_ptr<BSLObject> created(factory());
  if (created == nullptr) return nullptr;
  auto *object = static_cast<MGLObject *>(created->DynamicCast(&MGLObject::kClassRecord));
  if (object == nullptr) return nullptr;

  uint32_t length = 0;
  if (!ReadObjectU32(stream, &length)) return nullptr;
  const int64_t body = static_cast<int64_t>(stream->GetPosition());
  if (object->LoadObject(stream) != 0) return nullptr;
  if (static_cast<int32_t>(length) >= 0 && body >= 0) {
    stream->Seek(body + static_cast<int64_t>(length), SSystem::SeekBegin);
  }
  created.release();
  return object;
}

int32_t MGLObject::WriteObjectReference(MGLObjectSavingMapper *mapper, SSystem::SFileInterface *stream,
                                        MGLObject *object, bool embed) {
  const wchar_t *text = mapper != nullptr ? mapper->GetObjectName(object) : nullptr;
  const SSystem::SString name(text != nullptr ? text : L"");
  if (!WriteObjectUnits(stream, name)) return 1;
  if (name.GetLength() != 0) return 0;
  if (embed) return WriteObject(object, stream);
  return object != nullptr ? 1 : 0;
}

MGLObject *MGLObject::ReadObjectReference(MGLObjectSavingMapper *mapper, SSystem::SFileInterface *stream,
                                          bool embed) {
  if (stream == nullptr) return nullptr;
  uint32_t m = 0;
  if (!ReadObjectU32(stream, &m)) return nullptr;
  if (m == 0xFFFFFFFFu) m = 0;
  if (m == 0) return embed ? ReadObject(stream) : nullptr;
  if (!ObjectNameFits(stream, m, kObjectReferenceNameLimit)) return nullptr;
  std::vector<wchar_t> name;
  if (!ReadObjectName(stream, m, &name)) return nullptr;
  if (mapper == nullptr) return nullptr;
  return BSLCast<MGLObject>(mapper->FindObjectByName(name.data()));
}

MGLObjectSavingMapper *MGLObjectSavingMapper::GetCurrent() {
  auto *stored = static_cast<SSystem::SObject *>(SSystem::SThread::GetLocalStorage(kStorageName));
  return BSLCast<MGLObjectSavingMapper>(stored);
}

}  // namespace MovenaGL
