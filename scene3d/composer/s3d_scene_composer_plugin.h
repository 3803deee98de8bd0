// The composer's plug-ins: a holder reaches each plug-in instance through a small table of
// functions, and the dynamic plug-in publishes one entry per menu descriptor registered at run
// time (scripts add them), whose functions call back into the descriptor. An entry is known by
// its own address inside the published table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bsl_object.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DCompositionManager;
class S3DSceneComposerDynamicPlugin;

class S3DSceneComposerPluginInstance : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DSceneComposerPluginInstance)

 public:
  struct Entry;
  // (instance, entry, argument, a value not passed on, two further values)
  using EntryFunction = int64_t (*)(void *instance, const Entry *entry, void *argument, void *unused, intptr_t a,
                                    intptr_t b);

  // One published entry: 40 bytes.
  struct Entry {
    uint64_t kind;  // a 32-bit value
    const char32_t *first;
    const char32_t *second;
    EntryFunction invoke;
    EntryFunction query;
  };

  struct FunctionTable {
    void *(*createInstance)(S3DCompositionManager *owner, const FunctionTable *table);
    void (*releaseInstance)(S3DCompositionManager *owner, void *instance);
    const Entry *(*getEntries)(void *instance, uint64_t *count);
    int64_t (*call1)(void *instance, intptr_t a);
    void (*call2)(void *instance, intptr_t a);
    void (*call3)(void *instance, intptr_t a, intptr_t b);
    S3DSceneComposerDynamicPlugin *plugin;
  };

  S3DSceneComposerPluginInstance() = default;
  ~S3DSceneComposerPluginInstance() override;
  S3DSceneComposerPluginInstance(const S3DSceneComposerPluginInstance &) = delete;
  S3DSceneComposerPluginInstance &operator=(const S3DSceneComposerPluginInstance &) = delete;

  S3DCompositionManager *GetOwner() const { return owner_; }
  const FunctionTable *GetTable() const { return table_; }
  void *GetInstance() const { return instance_; }
  // Releases the instance through the table, when one is held.
  void ReleaseInstance();

  // The scene hooks, through the table's first two calls: the start hook gets the scene's
  // context record and answers a value that the end hook is handed back. Without an instance
  // or a call, the start answers 0 and the end does nothing.
  int64_t StartScene(const uint8_t *context);
  void EndScene(int64_t started);

 protected:
  S3DCompositionManager *owner_ = nullptr;
  const FunctionTable *table_ = nullptr;
  void *instance_ = nullptr;
};

static_assert(sizeof(S3DSceneComposerPluginInstance::Entry) == 40);
static_assert(offsetof(S3DSceneComposerPluginInstance::Entry, invoke) == 24);

class S3DSceneComposerDynamicPlugin : public S3DSceneComposerPluginInstance {
  BSL_DECLARE_RUNTIME_CLASS(S3DSceneComposerDynamicPlugin)

 public:
  class Descriptor;

  // Made for a manager: the table filled, the instance opened.
  explicit S3DSceneComposerDynamicPlugin(S3DCompositionManager *owner);
  ~S3DSceneComposerDynamicPlugin() override;

  // Takes the descriptor and publishes its entry (entry pointers handed out before may move).
  void AddDescriptor(Descriptor *descriptor);
  const Entry *GetPublishedEntries() const { return published_; }
  uint64_t GetPublishedCount() const { return publishedCount_; }
  const FunctionTable &GetFunctionTable() const { return functions_; }

  virtual void *OpenInstance(S3DCompositionManager *owner);
  virtual void CloseInstance(S3DCompositionManager *owner, void *handle);
  virtual int64_t CallInstance1(void *handle, intptr_t a);
  virtual void CallInstance2(void *handle, intptr_t a);
  virtual void CallInstance3(void *handle, intptr_t a, intptr_t b);

  // The descriptor of an entry of the published table, or null for any other pointer.
  Descriptor *DescriptorOf(const Entry *entry, uint64_t *index) const;

 private:
  const Entry *published_ = nullptr;
  uint64_t publishedCount_ = 0;
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<Descriptor>> descriptors_;
  FunctionTable functions_{};
};

class S3DSceneComposerDynamicPlugin::Descriptor {
 public:
  Descriptor(uint32_t kind, const SSystem::SString &first, const SSystem::SString &second);
  virtual ~Descriptor();
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;

  virtual int64_t Invoke(const Entry *entry, void *argument, uint64_t index, intptr_t a, intptr_t b) = 0;
  virtual int64_t Query(const Entry *entry, void *sceneObject, uint64_t index, intptr_t a, intptr_t b);

  uint32_t GetKind() const { return kind_; }
  const char32_t *GetFirstText() const { return firstWide_.c_str(); }
  const char32_t *GetSecondText() const { return secondWide_.c_str(); }

 private:
  uint32_t kind_;
  SSystem::SString first_;
  SSystem::SString second_;
  std::u32string firstWide_;
  std::u32string secondWide_;
};

}  // namespace MovenaGL
