// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Button and edit style elements as XML text: the document's first element goes to the
// button style reader (over a skin with two images), to both edit style readers and to the
// button's and the edit's command-element readers; the styles are then applied.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/support/test_images.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  SSystem::CreateSystemLocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  SSystem::SXMLDocument document;
  if (document.ReadDocument(&file, &document, 1) != 0) return 0;
  SSystem::SXMLDocument *element = nullptr;
  for (uint32_t c = 0; c < document.GetChildCount() && element == nullptr; ++c) {
    SSystem::SXMLDocument *child = document.GetChildAt(c);
    if (child != nullptr && child->type == SSystem::SXMLDocument::xmlTag) element = child;
  }
  if (element == nullptr) return 0;
  MovenaGL::MGLSkinManager skin;
  if (MovenaGL::MGLImage *image = test_images::MakeBufferImage(MovenaGL::formatARGB, 32, 8, 8)) {
    skin.SetResource(L"img", image);
  }
  if (MovenaGL::MGLImage *image = test_images::MakeBufferImage(MovenaGL::formatARGB, 32, 3, 5)) {
    skin.SetResource(L"small", image);
  }

  MovenaGL::MGLSpriteButton::ButtonStyle buttonStyle;
  SSystem::SString faces[MovenaGL::MGLSpriteButton::statusCount];
  MovenaGL::MGLSpriteButton::LoadButtonStyleXML(skin, buttonStyle, faces, element);
  MovenaGL::MGLSprite parent;
  auto *button = new MovenaGL::MGLSpriteButton();
  parent.AddOwnedChild(button);
  button->SetButtonStyle(buttonStyle);
  button->LoadXMLAttributes(element, nullptr);
  for (int32_t status = -1; status <= MovenaGL::MGLSpriteButton::statusCount; ++status) {
    button->SetButtonStatus(status);
    delete button->NewButtonImageReference(status);
  }

  // Each style keeps its own face strings: its face pointers point into them.
  SSystem::SString face, faceIME, legacyFace, legacyFaceIME;
  MovenaGL::MGLSpriteEdit::EditStyle editStyle;
  MovenaGL::MGLSpriteEdit::ReadEditStyleXML(editStyle, face, faceIME, element);
  MovenaGL::MGLSpriteEdit::EditStyle legacyStyle;
  MovenaGL::MGLSpriteEdit::ReadLegacyEditStyleXML(legacyStyle, legacyFace, legacyFaceIME, element);
  auto *edit = new MovenaGL::MGLSpriteEdit();
  parent.AddOwnedChild(edit);
  edit->SetEditStyle(editStyle);
  edit->LoadXMLAttributes(element, nullptr);
  edit->SetEditStyle(legacyStyle);
  parent.RemoveAllChildren();
  return 0;
}
