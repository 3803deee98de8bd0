/*
 * Keeps two things for a device: a linked list of nodes that hear about its life, and a sorted
 * table that owns custom shaders by name. BuildCustomShader looks in the table, then has a
 * MakeShaderProc run where GL work is allowed; that calls MakeCustomShader, which loads a stored
 * binary or compiles, and registers the result. Removal runs the other way: entries leave the
 * table, nodes are told, and the shaders end last. List and table share ReferenceLock, which is
 * held for short steps only, never across a compile or a shader's deletion.
 */
#include "common/movenagl/opengl/device/s3d_render_device.h"

#include <cwchar>
#include <memory>
#include <utility>
#include <vector>

#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/sorted_names.h"
#include "common/movenagl/resource/mgl_resource_name_table.h"
#include "system/platform/trace.h"
#include "system/string/s_string_map.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderDevice, "MovenaGL::S3DRenderDevice", SSystem::SObject)

using SSystem::ReferenceLock;
using ScopedLock = SSystem::SCriticalSection::ScopedLock;

// --- Notification list ---

S3DRenderDevice::Notify::~Notify() { UnlinkNotify(); }

// Puts the node between the anchor and the former head. With A as the head, linking B gives
// anchor, B, A when followed through older_. The lock must be recursive, as UnlinkNotify takes it
// again.
void S3DRenderDevice::Notify::LinkNotify(S3DRenderDevice *device) {
  ScopedLock scoped(ReferenceLock);
  UnlinkNotify();
  Notify *anchor = &device->anchor_;
  // Read after the unlinking: if this node was already the head, the earlier value would link it
  // to itself.
  older_ = anchor->older_;
  newer_ = anchor;
  if (older_) older_->newer_ = this;
  anchor->older_ = this;
}

void S3DRenderDevice::Notify::UnlinkNotify() {
  ScopedLock scoped(ReferenceLock);
  // The anchor is a node too, so removing the head needs no special case: newer_ is then the
  // anchor, whose older_ moves on. The cleared links make a second call harmless.
  if (newer_) newer_->older_ = older_;
  if (older_) older_->newer_ = newer_;
  newer_ = nullptr;
  older_ = nullptr;
}

void S3DRenderDevice::NotifyReleaseDevice() {
  ScopedLock scoped(ReferenceLock);
  for (Notify *node = anchor_.older_; node != nullptr;) {
    // Saved before the call, since the node may delete itself there. The callback must not destroy
    // this next older node, which the walk visits afterwards.
    Notify *older = node->older_;
    node->OnReleaseDevice(this);
    node = older;
  }
}

void S3DRenderDevice::NotifyRemoveCustomShaders(RemovalHearers hearers) {
  ScopedLock scoped(ReferenceLock);
  for (Notify *node = anchor_.older_; node != nullptr;) {
    Notify *older = node->older_;
    // Outside everyNode, a node is called when its own answer matches the phase: one that returns
    // false from HearsRemovalsOnRenderThread is called for onRemovingThread and skipped for
    // onRenderThread.
    if (hearers == RemovalHearers::everyNode ||
        node->HearsRemovalsOnRenderThread() == (hearers == RemovalHearers::onRenderThread)) {
      node->OnRemoveCustomShaders(this);
    }
    node = older;
  }
}

void S3DRenderDevice::NotifyInitializeDevice() {
  ScopedLock scoped(ReferenceLock);
  for (Notify *node = anchor_.older_; node != nullptr;) {
    Notify *older = node->older_;
    node->OnInitializeDevice(this);
    node = older;
  }
}

S3DRenderDevice::~S3DRenderDevice() {
  // In a destructor virtual calls stop at this class, so the base EndRemovedShaders deletes the
  // shaders at once and every linked node is told, whatever a derived device overrides.
  RemoveCustomShader(0, customShaders_.count);
  customShaders_.Free();
  ScopedLock scoped(ReferenceLock);
  // The nodes left behind see no device any more; they unlink among themselves.
  if (anchor_.older_) anchor_.older_->newer_ = nullptr;
  // Cleared so that the anchor's own destructor finds nothing to unlink.
  anchor_.older_ = nullptr;
}

// --- Custom-shader table ---

S3DRenderDevice::CustomShaderEntry::~CustomShaderEntry() { delete shader; }

// The caller holds ReferenceLock. A negative result means not found; insertAt, where given, then
// receives the position that keeps the table sorted.
int64_t S3DRenderDevice::FindCustomShader(const wchar_t *name, uint32_t *insertAt) const {
  return FindSortedName(customShaders_.items, customShaders_.count, name,
                        [](const CustomShaderEntry *e) -> const SSystem::SString & { return e->name; }, insertAt);
}

bool S3DRenderDevice::IsDefaultShaderName(const wchar_t *name) {
  if (name == nullptr) return false;
  for (const wchar_t *reserved : kDefaultShaderNames) {
    if (std::wcscmp(name, reserved) == 0) return true;
  }
  return false;
}

S3DCustomShader *S3DRenderDevice::GetCustomShaderAs(const wchar_t *name) {
  ScopedLock scoped(ReferenceLock);
  const int64_t index = FindCustomShader(name, nullptr);
  // The table still owns the shader, and the lock ends with this call, so a later removal can end
  // the shader while the caller holds the pointer.
  return index < 0 ? nullptr : customShaders_.items[index]->shader;
}

bool S3DRenderDevice::RegisterCustomShader(const wchar_t *name, S3DCustomShader *shader) {
  uint32_t at = 0;
  if (FindCustomShader(name, &at) >= 0) return false;
  auto *entry = new CustomShaderEntry;
  entry->name.AssignWide(name ? name : L"");
  entry->shader = shader;
  if (!customShaders_.InsertAt(at, entry)) {
    // Detached first, because the entry's destructor would delete a shader that still belongs to
    // the caller.
    entry->shader = nullptr;
    delete entry;
    return false;
  }
  return true;
}

void S3DRenderDevice::RemoveCustomShader(uint32_t index, uint32_t count) {
  // A shader's deletion waits for the rendering thread and lets the system lock go meanwhile,
  // which must never happen under ReferenceLock: the entries leave the table under it and are
  // deleted once it is released.
  std::vector<std::unique_ptr<CustomShaderEntry>> removed;
  {
    ScopedLock scoped(ReferenceLock);
    if (index >= customShaders_.count) return;
    // Compared by subtraction, as index + count could wrap. With 5 entries, index 3 and count 10,
    // count becomes 2; the check above keeps the difference from going below zero.
    if (count > customShaders_.count - index) count = customShaders_.count - index;
    for (uint32_t i = index; i < index + count; ++i) {
      removed.emplace_back(customShaders_.items[i]);
      // Ownership has moved to removed, so the slot must not keep a second pointer to the entry.
      customShaders_.items[i] = nullptr;
    }
    customShaders_.RemoveBetween(index, count);
    // The renderers still drawing with one forget it before it goes.
    if (count != 0) NotifyRemoveCustomShaders(RemovingThreadHearers());
  }
  EndRemovedEntries(removed);
}

bool S3DRenderDevice::RemoveCustomShaderNamed(const wchar_t *name) {
  std::unique_ptr<CustomShaderEntry> removed;
  {
    ScopedLock scoped(ReferenceLock);
    const int64_t index = FindCustomShader(name, nullptr);
    if (index < 0) return false;
    removed.reset(customShaders_.items[index]);
    customShaders_.items[index] = nullptr;
    customShaders_.RemoveBetween(static_cast<uint32_t>(index), 1);
    NotifyRemoveCustomShaders(RemovingThreadHearers());
  }
  // Ended outside the lock, as RemoveCustomShader does.
  std::vector<std::unique_ptr<CustomShaderEntry>> entries;
  entries.push_back(std::move(removed));
  EndRemovedEntries(entries);
  return true;
}

// Takes each shader out of its entry before the entries are destroyed, so that EndRemovedShaders
// alone decides when it is deleted. Entries without a shader add nothing, and an empty batch is
// not passed on.
void S3DRenderDevice::EndRemovedEntries(std::vector<std::unique_ptr<CustomShaderEntry>> &removed) {
  std::vector<S3DCustomShader *> shaders;
  shaders.reserve(removed.size());
  for (std::unique_ptr<CustomShaderEntry> &entry : removed) {
    if (entry->shader != nullptr) shaders.push_back(entry->shader);
    entry->shader = nullptr;
  }
  removed.clear();
  if (!shaders.empty()) EndRemovedShaders(std::move(shaders));
}

void S3DRenderDevice::EndRemovedShaders(std::vector<S3DCustomShader *> shaders) {
  for (S3DCustomShader *shader : shaders) delete shader;
}

S3DRenderDevice::RemovalHearers S3DRenderDevice::RemovingThreadHearers() const {
  return EndsRemovedShadersOnRenderThread() ? RemovalHearers::onRemovingThread : RemovalHearers::everyNode;
}

uint32_t S3DRenderDevice::GetCustomShaderCount() {
  ScopedLock scoped(ReferenceLock);
  return customShaders_.count;
}

// On any result but 0 the shader still belongs to the caller; on 0 the table owns it. The name is
// checked early to save work and again at registration, because the lock is free during the build.
int32_t S3DRenderDevice::MakeCustomShader(const wchar_t *name, S3DCustomShader *shader,
                                          const ShaderDescriptor *descriptor, MGLCompileListener *listener) {
  {
    ScopedLock scoped(ReferenceLock);
    if (FindCustomShader(name, nullptr) >= 0) return 1;
  }
  // Taken, the name would keep the default shader out of the table when it is made.
  if (IsDefaultShaderName(name)) return 1;
  if (listener == nullptr) listener = compileListener_;
  S3DShaderBinaryLibrary *library = mglGetShaderBinaryLibrary();
  const uint32_t kind = descriptor && descriptor->language == 1 ? 1 : 0;
  if (library) {
    S3DShaderBinary *binary = nullptr;
    {
      // Held while the binary is found and loaded. ReferenceLock is taken inside it, so code that
      // needs both must take them in this order or risk a deadlock.
      SSystem::SCriticalSection::ScopedLock libraryLock(&library->GetLock());
      const int64_t index = library->FindBinary(name, kind);
      if (index >= 0) binary = library->GetBinary(static_cast<uint32_t>(index));
      if (binary && LoadCustomShader(shader, binary, listener) == 0) {
        // A shader registered under the name meanwhile keeps it: this one is the caller's to
        // discard, as after a failed build.
        ScopedLock scoped(ReferenceLock);
        return RegisterCustomShader(name, shader) ? 0 : 1;
      }
      // A refused binary leaves its program object behind, which the compile would not
      // build over.
      if (binary) {
        if (auto *program = dynamic_cast<MGLOpenGLShaderProgram *>(shader)) program->ReleaseProgram();
      }
    }
  }
  SSystem::SString nameText(name ? name : L"");
  SSystem::SByteArray utf8;
  const char *nameUTF8 = nameText.GetUTF8(utf8);
  if (nameUTF8 == nullptr) nameUTF8 = "";
  SSystem::Trace("compiling custom shader '%s'...\n", nameUTF8);
  const int32_t result = CompileCustomShader(shader, descriptor, listener);
  if (result != 0) {
    SSystem::Trace("failed to make custom shader '%s'\n", nameUTF8);
    return result;
  }
  {
    ScopedLock scoped(ReferenceLock);
    if (!RegisterCustomShader(name, shader)) return 1;
  }
  if (library) {
    auto *binary = new S3DShaderBinary;
    // Storing the binary is a bonus: if it fails the binary is dropped, and the shader, already
    // registered, still counts as a success.
    if (SaveCustomShaderBinary(binary, shader) == 0) {
      binary->SetName(name);
      library->AddBinary(binary);
    } else {
      delete binary;
    }
  }
  return 0;
}

namespace {

// Builds one shader on the GL side for a caller that waits on the event.
class MakeShaderProc : public SSystem::SProcedure {
 public:
  S3DRenderDevice *device = nullptr;
  S3DCustomShader *result = nullptr;
  const wchar_t *name = nullptr;
  const S3DRenderDevice::ShaderDescriptor *descriptor = nullptr;
  MGLCompileListener *listener = nullptr;
  SSystem::SString *infoLog = nullptr;
  SSystem::SString *failedSource = nullptr;
  SSystem::SSignalEvent done;

  void Execute() override {
    // A default name wins over a descriptor, which is then ignored.
    if (descriptor == nullptr || S3DRenderDevice::IsDefaultShaderName(name)) {
      result = device->CreateEffectShader(name);
      return;
    }
    S3DCustomShader *shader = device->CreateCustomShader(descriptor->programType);
    if (shader == nullptr) return;
    if (device->MakeCustomShader(name, shader, descriptor, listener) == 0) {
      for (uint32_t i = 0; i < descriptor->uniforms.count; ++i) {
        S3DRenderDevice::ShaderDescriptor::UniformDeclaration *uniform = descriptor->uniforms.items[i];
        shader->DeclareUniform(uniform->name.GetWideCharArray(), static_cast<uint32_t>(uniform->kind),
                               static_cast<uint64_t>(uniform->count));
      }
      result = shader;
      return;
    }
    // Copied out before the deletion, which takes the shader's texts with it. The result stays
    // null.
    if (infoLog) *infoLog = shader->GetInfoLog();
    if (failedSource) *failedSource = shader->GetFailedSource();
    delete shader;
  }
  // BuildCustomShader waits for this signal without a time-out, so accepted work must get here
  // even when the build fails.
  void OnEnd() override { done.SetSignal(); }
};

}  // namespace

S3DCustomShader *S3DRenderDevice::BuildCustomShader(const wchar_t *name, const ShaderDescriptor *descriptor,
                                                   MGLCompileListener *listener, SSystem::SString *infoLog,
                                                   SSystem::SString *failedSource) {
  // A registered name answers at once, even if the descriptor describes a different shader.
  if (S3DCustomShader *found = GetCustomShaderAs(name)) return found;
  // Lives on this stack and borrows the caller's pointers, which is sound only because the
  // function does not return before accepted work has ended.
  MakeShaderProc proc;
  proc.device = this;
  proc.name = name;
  proc.descriptor = descriptor;
  proc.listener = listener;
  proc.infoLog = infoLog;
  proc.failedSource = failedSource;
  // On the render thread the work must run at once: queued, it would wait for the very thread that
  // is blocked here.
  const int32_t mode = IsOnRenderThread() ? procedureSync : procedureNoRender;
  // Refused work never runs: waiting for it would wait forever.
  if (Procedure(&proc, mode) != 0) return nullptr;
  proc.done.Wait(-1);
  return proc.result;
}

}  // namespace MovenaGL
