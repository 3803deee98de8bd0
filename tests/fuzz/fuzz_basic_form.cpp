// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Basic-form documents: arbitrary bytes read as XML, loaded by the basic-form parser with a
// producer that offers a few small images ("a" to "d"), then every form the document defines is
// built (the text, message and rich-text items registered as at engine start), ticked, drawn
// into a draw list, hit-tested at a few points and looked up by the paths of its items. Nothing
// is read from files.
#include <cstddef>
#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message_form_items.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text_form_item.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

class FuzzFormImages : public MovenaGL::MGLResourceProducer {
 public:
  FuzzFormImages() {
    const uint32_t sizes[4][2] = {{8, 8}, {32, 4}, {1, 1}, {16, 16}};
    for (int i = 0; i < 4; ++i) {
      MovenaGL::MGLImageBufferInfo info{};
      info.format = MovenaGL::formatARGB;
      info.depth = 32;
      info.width = sizes[i][0];
      info.height = sizes[i][1];
      images_[i].CreateBuffer(&info, 0, i == 3 ? 3 : 1, i == 3 ? 90 : 0);
    }
  }
  SSystem::SObject *GetResource(const wchar_t *name) override {
    if (name == nullptr || name[0] < L'a' || name[0] > L'd' || name[1] != 0) return nullptr;
    return &images_[name[0] - L'a'];
  }

 private:
  MovenaGL::MGLImage images_[4];
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  MovenaGL::mglxRegisterMessageFormItems();
  MovenaGL::mglxRegisterTextFormItem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 18)) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  static FuzzFormImages images;
  SSystem::SMemoryReferenceFile file(const_cast<std::uint8_t *>(data), size);
  SSystem::SParserErrorInterface quiet;
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, &quiet, -1);

  MovenaGL::MGLBasicFormParser parser;
  if (parser.LoadDocument(&document, &images) != 0) return 0;
  parser.ResolveResources(&images);
  SSystem::SStringArray ids;
  parser.ListForms(ids);
  for (uint32_t i = 0; i < ids.GetLength() && i < 8; ++i) {
    MovenaGL::MGLBasicForm form;
    if (parser.BuildForm(&form, ids[i]->GetWideCharArray(), &images) != 0) continue;
    form.UpdateItems(16);
    form.UpdateItems(100);
    MovenaGL::MGLDrawImageParamList list;
    form.DrawItems(&list);
    const float points[4][2] = {{0, 0}, {5, 5}, {50, 20}, {-3, 400}};
    for (const auto &point : points) {
      float local[2];
      if (MovenaGL::MGLBasicForm::Item *item = form.FindItemAt(local, point); item != nullptr) {
        item->OnMouseMove(local);
        item->OnButtonDown(local, 0);
        item->OnMouseWheel(local, 2);
        item->OnButtonUp(local, 0);
        item->OnMouseLeave();
      }
    }
    for (uint64_t k = 0; k < form.GetItemCount(); ++k) {
      MovenaGL::MGLBasicForm::Item *item = form.GetItemAt(k);
      if (item->name != nullptr) form.FindItem(item->name);
      item->SetValue(static_cast<uint32_t>(k * 37));
      item->Draw(&list);
    }
  }
  return 0;
}
