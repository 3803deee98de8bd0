// fuzz-libs: ruxal_lindrel_objects
// OutputMessage over arbitrary text on a small page with a fake face, the way a game writes a
// dialogue: the rest of the text again after each page, a new page when nothing fitted. Each
// input byte is a Latin-1 character, except that 0xFF and the two bytes after it give one 16-bit
// character (kana, surrogates, ...). A skin declares the styles "a" and "b".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "tests/movenagl/font/fake_font_face.h"

namespace {

class FuzzStyleSkin : public MovenaGL::MGLSkinManager {
 public:
  FuzzStyleSkin() {
    std::string xml =
        "<d><style id=\"a\"><font size=\"30\"/><border color=\"255\"/></style>"
        "<style id=\"b\"><font size=\"8\" bold=\"true\"/><shadow color=\"0\" x=\"900\" y=\"-900\"/></style></d>";
    SSystem::SMemoryReferenceFile file(xml.data(), xml.size());
    document_.ReadDocument(&file, &document_, 1);
  }
  SSystem::SXMLDocument *FindStyle(const wchar_t *id) override {
    const SSystem::SXMLDocument *root = document_.FindElement(SSystem::SXMLDocument::xmlTag, L"d");
    for (uint32_t i = 0; root != nullptr && i < root->GetChildCount(); ++i) {
      SSystem::SXMLDocument *style = root->GetChildAt(i);
      if (style != nullptr && style->GetAttrString(L"id", L"").Compare(id) == 0 &&
          style->GetAttrString(L"id", L"").GetLength() == std::wstring(id).size()) {
        return style;
      }
    }
    return nullptr;
  }

 private:
  SSystem::SXMLDocument document_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
    return true;
  }();
  (void)ready;
  if (size > 4096) return 0;
  std::wstring text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 2 < size) {
      text += static_cast<wchar_t>(data[i + 1] | (data[i + 2] << 8));
      i += 2;
    } else {
      text += static_cast<wchar_t>(data[i]);
    }
  }
  auto message = std::make_unique<BVSMessageSprite>();
  if (message->CreateMessage(120, 60, nullptr, false) != 0) return 0;
  const int32_t rect[4] = {0, 0, 119, 59};
  message->CreateMessage(120, 60, rect, true);
  if (size > 0 && (data[0] & 1) != 0) message->AttachStyleManager(std::make_shared<FuzzStyleSkin>(), L"a");
  message->SetDefaultSpeed(30, 50, 200);
  std::wstring rest = text;
  for (int page = 0; page < 64 && !rest.empty(); ++page) {
    uint32_t consumed = 0;
    if (message->OutputMessage(rest, &consumed) != nullptr) break;
    if (consumed > rest.size()) __builtin_trap();
    if (consumed == 0) {
      message->ClearNative();
      if (page > 0 && message->GetBridge()->GetItemCount() == 0) {
        // An empty page took nothing: the output must move on by itself.
        uint32_t again = 0;
        if (message->OutputMessage(rest, &again) == nullptr && again == 0) __builtin_trap();
        break;
      }
      continue;
    }
    rest.erase(0, consumed);
    message->FlushNative();
    message->GetBridge()->OnTimer(100);
  }
  return 0;
}
