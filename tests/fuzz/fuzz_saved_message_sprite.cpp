// fuzz-libs: ruxal_lindrel_objects
// Saved MessageSprites from arbitrary bytes: up to two read one after the other into the test
// context's globals, beside a ResourceManager whose skin declares the style "dialogue" (global
// 0, where the saved-sprite tests' writer, which makes the seeds, keeps it), then the commit of
// both, which reattaches the style and replays the page with a fake face. What a commit
// restored is saved again, and that record must read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/e_memory_file.h"
#include "common/movenagl/font/mgl_font.h"
#include "media/mgl_archive_file.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "system/file/s_smart_buffer.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/movenagl/font/fake_font_face.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {

ContextDouble *MessageFuzzContext() {
  static auto *context = new ContextDouble();
  return context;
}

// A skin archive holding only its system.inf, as our archive writer makes it.
std::string DialogueSkinArchive() {
  const std::string document =
      "<skin><declare_style><style id=\"dialogue\"><font size=\"20\"/><text color=\"255\"/></style>"
      "</declare_style></skin>";
  OLBIN::MGLArchiveFile::Directory layout;
  OLBIN::MGLArchiveEntryRecord record{};
  record.nAttribute = 0x20;
  layout.AddEntry(L"system.inf", record, nullptr);
  SSystem::SSmartBuffer file;
  OLBIN::MGLArchiveFile archive;
  if (archive.Open(&file, false, 0x85, &layout) != 0 || archive.BeginWriteEntry(L"system.inf", nullptr, true) != 0 ||
      archive.Write(document.data(), document.size()) != document.size() || archive.EndWriteEntry() != 0 ||
      archive.Close() != 0) {
    __builtin_trap();
  }
  std::string bytes(file.GetLength(), '\0');
  file.Seek(0, SSystem::SeekBegin);
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

void Fill(EMemoryFile &file, const void *data, size_t size) {
  file.SetBufferLength(size + 1);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  MessageFuzzContext();
  BVSSpriteObjects::ApplySpriteCompatibility(false, false);
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string skin = DialogueSkinArchive();
  if (size > (1u << 16)) return 0;
  ContextDouble *context = MessageFuzzContext();
  auto *manager = new BVSResourceManager();
  auto *first = new BVSMessageSprite();
  auto *second = new BVSMessageSprite();
  context->globals.elements.SetAt(0, manager);
  context->globals.elements.SetAt(1, first);
  context->globals.elements.SetAt(2, second);
  context->globals.LinkChildren();
  EMemoryFile skinFile;
  Fill(skinFile, skin.data(), skin.size());
  if (manager->LoadSkin(&skinFile) != nullptr) __builtin_trap();

  EMemoryFile file;
  Fill(file, data, size);
  if (first->Deserialize(&file, context) == nullptr) second->Deserialize(&file, context);
  const bool firstRestored = first->messageRestorePending;
  const bool committed = first->ResolveLoadedReferences(context) == nullptr && firstRestored;
  second->ResolveLoadedReferences(context);

  EMemoryFile again;
  again.SetBufferLength(1024);
  if (committed && first->Serialize(&again, context) == nullptr) {
    // What a commit restored saves into a record that reads back.
    auto *copy = new BVSMessageSprite();
    context->globals.elements.SetAt(3, copy);
    context->globals.LinkChildren();
    again.Seek(0, 0);
    if (copy->Deserialize(&again, context) != nullptr) __builtin_trap();
  }
  EMemoryFile other;
  other.SetBufferLength(1024);
  second->Serialize(&other, context);
  context->globals.elements.DeleteAll();
  return 0;
}
