/*
 * Connects the plug-in function table to a dynamic plug-in object. The constructor fills a table
 * with the free functions below and creates an instance record through it; each function casts its
 * opaque instance back to that record and forwards to the plug-in's virtual methods. Invoke and
 * query calls carry only an entry pointer, which is turned back into a descriptor by its position
 * in the published array. Entries and descriptors therefore have to stay parallel, index for
 * index.
 */
#include "scene3d/composer/s3d_scene_composer_plugin.h"

#include "scene3d/composer/s3d_utf32_text.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposerPluginInstance, "MovenaGL::S3DSceneComposerPluginInstance", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposerDynamicPlugin, "MovenaGL::S3DSceneComposerDynamicPlugin",
                            S3DSceneComposerPluginInstance)

namespace {

// What the table's create function makes: the plug-in and its handle.
struct InstanceRecord {
  S3DSceneComposerDynamicPlugin *plugin;
  void *handle;
};

// The record pairs the plug-in with whatever handle OpenInstance gave, so later calls through the
// table need only one pointer. The caller owns the record until ReleaseInstanceRecord deletes it.
void *CreateInstance(S3DCompositionManager *owner, const S3DSceneComposerPluginInstance::FunctionTable *table) {
  if (table == nullptr || table->plugin == nullptr) return nullptr;
  return new InstanceRecord{table->plugin, table->plugin->OpenInstance(owner)};
}

// Closes the handle before deleting the record that carries it. A null record is accepted and does
// nothing.
void ReleaseInstanceRecord(S3DCompositionManager *owner, void *instance) {
  auto *record = static_cast<InstanceRecord *>(instance);
  if (record == nullptr) return;
  if (record->plugin != nullptr) record->plugin->CloseInstance(owner, record->handle);
  delete record;
}

const S3DSceneComposerPluginInstance::Entry *GetEntries(void *instance, uint64_t *count) {
  auto *record = static_cast<InstanceRecord *>(instance);
  if (record == nullptr || record->plugin == nullptr) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  // The count is narrowed to 32 bits but stored through a 64-bit pointer, so the upper half is
  // always written as zero.
  if (count != nullptr) *count = static_cast<uint32_t>(record->plugin->GetPublishedCount());
  return record->plugin->GetPublishedEntries();
}

int64_t Call1(void *instance, intptr_t a) {
  auto *record = static_cast<InstanceRecord *>(instance);
  return record != nullptr && record->plugin != nullptr ? record->plugin->CallInstance1(record->handle, a) : 0;
}

void Call2(void *instance, intptr_t a) {
  auto *record = static_cast<InstanceRecord *>(instance);
  if (record != nullptr && record->plugin != nullptr) record->plugin->CallInstance2(record->handle, a);
}

void Call3(void *instance, intptr_t a, intptr_t b) {
  auto *record = static_cast<InstanceRecord *>(instance);
  if (record != nullptr && record->plugin != nullptr) record->plugin->CallInstance3(record->handle, a, b);
}

// The fourth argument is dropped, and the descriptor receives the entry's index in its place. An
// entry outside the plug-in's table answers 0 without reaching a descriptor.
int64_t InvokeEntry(void *instance, const S3DSceneComposerPluginInstance::Entry *entry, void *argument, void *,
                    intptr_t a, intptr_t b) {
  auto *record = static_cast<InstanceRecord *>(instance);
  if (record == nullptr || record->plugin == nullptr) return 0;
  uint64_t index = 0;
  S3DSceneComposerDynamicPlugin::Descriptor *descriptor = record->plugin->DescriptorOf(entry, &index);
  return descriptor != nullptr ? descriptor->Invoke(entry, argument, index, a, b) : 0;
}

int64_t QueryEntry(void *instance, const S3DSceneComposerPluginInstance::Entry *entry, void *argument, void *,
                   intptr_t a, intptr_t b) {
  auto *record = static_cast<InstanceRecord *>(instance);
  if (record == nullptr || record->plugin == nullptr) return 0;
  uint64_t index = 0;
  S3DSceneComposerDynamicPlugin::Descriptor *descriptor = record->plugin->DescriptorOf(entry, &index);
  return descriptor != nullptr ? descriptor->Query(entry, argument, index, a, b) : 0;
}

std::u32string Wide(const SSystem::SString &text) { return S3DUtf32Of(text.GetData(), text.GetLength()); }

}  // namespace

// ---- Holder ----

S3DSceneComposerPluginInstance::~S3DSceneComposerPluginInstance() { ReleaseInstance(); }

// Clearing instance_ makes a second call harmless, which matters because both the derived and the
// base destructor call this.
void S3DSceneComposerPluginInstance::ReleaseInstance() {
  if (instance_ == nullptr) return;
  if (table_ != nullptr && table_->releaseInstance != nullptr) table_->releaseInstance(owner_, instance_);
  instance_ = nullptr;
}

int64_t S3DSceneComposerPluginInstance::StartScene(const uint8_t *context) {
  if (instance_ == nullptr || table_ == nullptr || table_->call1 == nullptr) return 0;
  return table_->call1(instance_, reinterpret_cast<intptr_t>(context));
}

// The value from StartScene comes back here unchanged apart from the cast to pointer width.
void S3DSceneComposerPluginInstance::EndScene(int64_t started) {
  if (instance_ == nullptr || table_ == nullptr || table_->call2 == nullptr) return;
  table_->call2(instance_, static_cast<intptr_t>(started));
}

// ---- Dynamic plug-in ----

S3DSceneComposerDynamicPlugin::S3DSceneComposerDynamicPlugin(S3DCompositionManager *owner) {
  // The table must be complete before createInstance runs, since CreateInstance reads the plug-in
  // pointer out of it.
  functions_ = FunctionTable{&CreateInstance, &ReleaseInstanceRecord, &GetEntries, &Call1, &Call2, &Call3, this};
  owner_ = owner;
  table_ = &functions_;
  // While this constructor runs, the virtual OpenInstance resolves to this class's own version, so
  // the record starts with a null handle.
  instance_ = functions_.createInstance(owner, &functions_);
}

S3DSceneComposerDynamicPlugin::~S3DSceneComposerDynamicPlugin() {
  // Has to happen here: table_ points at functions_, a member that is gone by the time the base
  // destructor runs. With instance_ already null, the base call returns before touching the table.
  ReleaseInstance();
  descriptors_.clear();
  entries_.clear();
}

// Takes ownership of the descriptor; null is ignored. The entry borrows the descriptor's UTF-32
// texts, which stay put when the vector grows because each descriptor is a separate heap object.
void S3DSceneComposerDynamicPlugin::AddDescriptor(Descriptor *descriptor) {
  if (descriptor == nullptr) return;
  descriptors_.emplace_back(descriptor);
  entries_.push_back(Entry{descriptor->GetKind(), descriptor->GetFirstText(), descriptor->GetSecondText(),
                           &InvokeEntry, &QueryEntry});
  // Growth may have moved the array, so the published pointer is taken afresh after each addition.
  published_ = entries_.data();
  publishedCount_ = entries_.size();
}

S3DSceneComposerDynamicPlugin::Descriptor *S3DSceneComposerDynamicPlugin::DescriptorOf(const Entry *entry,
                                                                                        uint64_t *index) const {
  if (entry == nullptr || entries_.empty()) return nullptr;
  // Compared as addresses before any division: a pointer from elsewhere names no entry.
  const auto at = reinterpret_cast<uintptr_t>(entry), first = reinterpret_cast<uintptr_t>(entries_.data());
  if (at < first) return nullptr;
  const uintptr_t offset = at - first;
  // Accepts only the exact start of an entry. With 40-byte entries, offset 80 gives index 2 when
  // at least three exist, while offset 84 leaves a remainder of 4 and is refused.
  if (offset % sizeof(Entry) != 0 || offset / sizeof(Entry) >= entries_.size()) return nullptr;
  const uint64_t i = offset / sizeof(Entry);
  if (i >= descriptors_.size()) return nullptr;
  if (index != nullptr) *index = i;
  return descriptors_[i].get();
}

// The defaults of the overridable hooks: no handle, nothing to close, and 0 as the start value.
void *S3DSceneComposerDynamicPlugin::OpenInstance(S3DCompositionManager *) { return nullptr; }
void S3DSceneComposerDynamicPlugin::CloseInstance(S3DCompositionManager *, void *) {}
int64_t S3DSceneComposerDynamicPlugin::CallInstance1(void *, intptr_t) { return 0; }
void S3DSceneComposerDynamicPlugin::CallInstance2(void *, intptr_t) {}
void S3DSceneComposerDynamicPlugin::CallInstance3(void *, intptr_t, intptr_t) {}

// ---- Descriptor ----

S3DSceneComposerDynamicPlugin::Descriptor::Descriptor(uint32_t kind, const SSystem::SString &first,
                                                      const SSystem::SString &second)
    : kind_(kind), first_(first), second_(second), firstWide_(Wide(first)), secondWide_(Wide(second)) {}

S3DSceneComposerDynamicPlugin::Descriptor::~Descriptor() = default;

// Answering queries is optional for a descriptor, unlike Invoke, which is pure virtual.
int64_t S3DSceneComposerDynamicPlugin::Descriptor::Query(const Entry *, void *, uint64_t, intptr_t, intptr_t) {
  return 0;
}

}  // namespace MovenaGL
