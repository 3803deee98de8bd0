// Loading and saving a model buffer: the reader or writer is chosen by MIME type or extension,
// the files are opened only through the process's open chain, and the skeleton is settled after
// a read.
#include <atomic>
#include <cwctype>
#include <memory>
#include <string>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_file_hooks.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_replacing_file.h"

namespace MovenaGL {

namespace {

constexpr uint64_t kOpenForReading = 18;
constexpr uint64_t kModelBufferUnitSize = 61440;

// Held by plain pointer and not owned here, so the table must outlive the reads and writes that
// use it. Each operation loads the pointer once and works from that copy, so a table set meanwhile
// takes effect with the next operation. Null means no readers or writers.
std::atomic<const S3DModelFileHooks *> g_hooks{nullptr};

// Equal with the letters a to z taken without case.
bool SameText(const wchar_t *a, const wchar_t *b) {
  // A null equals nothing, not even another null, so a null MIME type falls through to the binary
  // branch of ReadModel and WriteModel.
  if (a == nullptr || b == nullptr) return false;
  for (;; ++a, ++b) {
    wchar_t x = *a, y = *b;
    if (x >= L'A' && x <= L'Z') x += L'a' - L'A';
    if (y >= L'A' && y <= L'Z') y += L'a' - L'A';
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

void S3DSetModelFileHooks(const S3DModelFileHooks *hooks) { g_hooks.store(hooks); }
const S3DModelFileHooks *S3DGetModelFileHooks() { return g_hooks.load(); }

// The folder part is cut off first, so a dot in a folder name is not taken for an extension:
// "v1.2/chair" gives an empty text, "v1.2/chair.old.mdf" gives "mdf". A null path, a name without
// a dot and a name ending in one all give an empty text.
std::wstring S3DModelBuffer::ModelFileExtension(const wchar_t *path) {
  const std::wstring text(path != nullptr ? path : L"");
  const size_t slash = text.find_last_of(L"/\\");
  const std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

const wchar_t *S3DModelBuffer::TextureExtensionOf(const wchar_t *imageMimeType) {
  if (SameText(imageMimeType, L"image/png")) return L".png";
  if (SameText(imageMimeType, L"image/jpg") || SameText(imageMimeType, L"image/jpeg")) return L".jpg";
  return L".olb";
}

// Runs after failed reads as well, so it has to cope with an index that is empty or partly filled.
void S3DModelBuffer::SettleSkeletonAfterRead() {
  for (uint32_t i = 0; i < boneIndex.GetCount(); ++i) {
    auto *entry = boneIndex.GetAt(i);
    // The index decides the name. A bone entered under two names ends up with that of the later
    // entry.
    if (entry->object != nullptr) entry->object->boneName = entry->name;
  }
  double matrix[9], position[3];
  S3DScene::Space *owner = skeletonRoot.GetOwnerSpace();
  // If the root hangs under a bone of another skeleton, the dynamics start from that bone's
  // transformation, otherwise from the root's own.
  auto *parentBone = owner != nullptr
                         ? static_cast<S3DModelBoneSpace *>(owner->DynamicCast(&S3DModelBoneSpace::kClassRecord))
                         : nullptr;
  if (parentBone != nullptr) {
    parentBone->CalcBoneTransformation(matrix, position);
  } else {
    skeletonRoot.CalcBoneTransformation(matrix, position);
  }
  skeletonRoot.ResetDynamics(matrix, position);
}

// A MIME type that is given and not empty wins over the extension. A file that cannot be opened
// returns 1 before the buffer is touched.
int32_t S3DModelBuffer::LoadModel(const wchar_t *path, const wchar_t *mimeType) {
  std::unique_ptr<SSystem::SFileInterface> file(SSystem::OpenFile(path, kOpenForReading));
  if (file == nullptr) return 1;
  if (mimeType != nullptr && *mimeType != 0) return ReadModel(file.get(), mimeType);
  return ReadModelOfFile(file.get(), path);
}

int32_t S3DModelBuffer::ReadModelOfFile(SSystem::SFileInterface *stream, const wchar_t *path) {
  const S3DModelFileHooks *hooks = g_hooks.load();
  const std::wstring extension = ModelFileExtension(path);
  std::unique_ptr<S3DModelLoaderInterface> loader(
      hooks != nullptr && hooks->createLoaderByExtension != nullptr ? hooks->createLoaderByExtension(extension.c_str())
                                                                    : nullptr);
  // With no loader for the extension, the null MIME type leads ReadModel to the binary reader.
  if (loader == nullptr) return ReadModel(stream, nullptr);
  const int32_t result = stream != nullptr ? loader->ReadModel(this, stream) : 1;
  SettleSkeletonAfterRead();
  return result;
}

int32_t S3DModelBuffer::ReadModel(SSystem::SFileInterface *stream, const wchar_t *mimeType) {
  // Clearing comes before a reader is looked for, so a read that fails for want of a reader or
  // stream still leaves the former content gone.
  ClearBuffer();
  skeletonRoot.AttachModelBuffer(this);
  SetBufferUnitSize(kModelBufferUnitSize);
  const S3DModelFileHooks *hooks = g_hooks.load();
  std::unique_ptr<S3DModelLoaderInterface> loader;
  if (hooks != nullptr) {
    if (mimeType != nullptr && *mimeType != 0 && hooks->createLoader != nullptr) {
      loader.reset(hooks->createLoader(mimeType));
    }
    // Reached when no MIME type was given and also when the factory did not know it, so the
    // built-in readers act as the fallback for both.
    if (loader == nullptr) {
      auto make = SameText(mimeType, L"application/x-xmlmdf") ? hooks->makeXMLReader : hooks->makeBinaryReader;
      if (make != nullptr) loader.reset(make());
    }
  }
  // No reader installed: nothing can be read.
  const int32_t result = loader != nullptr && stream != nullptr ? loader->ReadModel(this, stream) : 1;
  SettleSkeletonAfterRead();
  return result;
}

int32_t S3DModelBuffer::SaveModel(const wchar_t *path, const wchar_t *mimeType, const wchar_t *imageMimeType) {
  // Written beside the target and renamed over it, so a failed save keeps the previous copy.
  return SSystem::SReplacingFile::Save(
      path, [&](SSystem::SFileInterface *file) { return WriteModel(file, mimeType, imageMimeType); });
}

// Returns 1 when there are no hooks, no stream or no writer, otherwise the writer's own result,
// which SaveModel's callback passes on to the replacing file.
int32_t S3DModelBuffer::WriteModel(SSystem::SFileInterface *stream, const wchar_t *mimeType,
                                   const wchar_t *imageMimeType) {
  const S3DModelFileHooks *hooks = g_hooks.load();
  if (hooks == nullptr || stream == nullptr) return 1;
  std::unique_ptr<S3DModelSaverInterface> writer;
  if (SameText(mimeType, L"application/x-xmlmdf")) {
    if (hooks->makeXMLWriter != nullptr) writer.reset(hooks->makeXMLWriter());
    if (writer != nullptr && imageMimeType != nullptr) {
      writer->SetTextureOutput(imageMimeType, TextureExtensionOf(imageMimeType), nullptr);
    }
  } else if (hooks->makeBinaryWriter != nullptr) {
    // The binary writer is always given an image type, while the XML writer's texture output is
    // left unset when the caller names none.
    writer.reset(hooks->makeBinaryWriter(imageMimeType != nullptr ? imageMimeType : L"image/x-olb"));
  }
  return writer != nullptr ? writer->WriteModel(stream, this) : 1;
}

}  // namespace MovenaGL
