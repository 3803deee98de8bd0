// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Bar styles and frame images of a skin: the input is an XML document whose root's children
// are style elements. Each is read as a scroll-bar style, a progress-bar style and a frame's
// "image" element against a skin holding a few images ("a" 4 x 4, "b" 9 x 17, "c" 1 x 1), the
// bars get the root's "length", the frame the root's "width" and "height", and all three are
// drawn by the paint buffer into a small target.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_frame.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/support/test_images.h"

namespace {

// Traps when the image cannot be made, so a broken setup stops the run at once and no input is
// tried against a skin that lacks its images.
MovenaGL::MGLImage *WidgetFuzzImage(uint32_t width, uint32_t height) {
  MovenaGL::MGLImage *image = test_images::MakeBufferImage(MovenaGL::formatARGB, 32, width, height);
  if (image == nullptr) __builtin_trap();
  return image;
}

// Both are made once in LLVMFuzzerInitialize and shared by all inputs. The target is not cleared
// here between draws, so a draw starts on the pixels the previous one left.
MovenaGL::MGLSkinManager *widgetFuzzSkin = nullptr;
MovenaGL::MGLImage *widgetFuzzTarget = nullptr;

// Limits the value to -2000..2000 while it is still 64 bits wide. 5000000000 therefore becomes
// 2000; casting first would keep only the low 32 bits, 705032704.
int32_t WidgetFuzzAttr(const SSystem::SXMLDocument *element, const wchar_t *name) {
  const int64_t value = element->GetAttrIntegerLiteral(name, 0);
  return value > 2000 ? 2000 : value < -2000 ? -2000 : static_cast<int32_t>(value);
}

// Gives the sprite a fresh painter for one draw. Finish comes before the detach, while the painter
// still has its target.
void WidgetFuzzDraw(MovenaGL::MGLSprite *sprite) {
  MovenaGL::MGLPaintBuffer painter;
  if (painter.AttachTargetImage(widgetFuzzTarget, nullptr, nullptr) != 0) __builtin_trap();
  sprite->Draw(&painter, nullptr, 0);
  painter.Finish();
  painter.DetachTargetImage();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  // The locks are created before the skin and the images, the first engine objects built here.
  SSystem::CreateSystemLocks();
  widgetFuzzSkin = new MovenaGL::MGLSkinManager();
  widgetFuzzSkin->SetResource(L"a", WidgetFuzzImage(4, 4));
  widgetFuzzSkin->SetResource(L"b", WidgetFuzzImage(9, 17));
  widgetFuzzSkin->SetResource(L"c", WidgetFuzzImage(1, 1));
  widgetFuzzTarget = WidgetFuzzImage(64, 64);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 14)) return 0;
  // A heap copy of exactly the input's size, so a read past its end leaves the allocation. It is
  // declared before the file and the document and so outlives both.
  std::vector<uint8_t> copy(data, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  SSystem::SXMLDocument document;
  if (document.ReadDocument(&file, nullptr, 1) != 0) return 0;
  const SSystem::SXMLDocument *root = nullptr;
  // Stops at the first element; other nodes before it are passed over, and later top-level
  // elements are ignored.
  for (uint32_t i = 0; i < document.GetChildCount() && root == nullptr; ++i) {
    if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) root = document.GetChildAt(i);
  }
  if (root == nullptr) return 0;
  // One style of each kind collects from all the elements: every child is read over what the
  // earlier ones left, so partly filled and repeated styles occur too.
  MovenaGL::MGLSpriteScrollBar::Skin scroll;
  MovenaGL::MGLSpriteProgressBar::Skin progress;
  MovenaGL::MGLSpriteFrame::FrameSource frame;
  auto resolve = [](MovenaGL::MGLSkinImageSlot *slot, const wchar_t *text) {
    widgetFuzzSkin->ResolveImageSource(slot, text);
  };
  for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
    const SSystem::SXMLDocument *style = root->GetChildAt(i);
    if (style->type != SSystem::SXMLDocument::xmlTag) continue;
    widgetFuzzSkin->ReadScrollBarStyle(&scroll, style);
    widgetFuzzSkin->ReadProgressBarStyle(&progress, style);
    MovenaGL::MGLSpriteFrame::ReadFrameImages(resolve, &frame, style);
  }
  const int32_t length = WidgetFuzzAttr(root, L"length");
  MovenaGL::MGLSpriteScrollBar scrollBar;
  scrollBar.ApplySkin(scroll);
  scrollBar.SetBarLength(length);
  // The range goes in first, then the page, then the position, so the position is applied to a bar
  // that already has its range.
  scrollBar.SetScrollRange(WidgetFuzzAttr(root, L"range"), 0);
  scrollBar.SetScrollPageSize(WidgetFuzzAttr(root, L"page"), 0);
  scrollBar.SetScrollPos(WidgetFuzzAttr(root, L"pos"), 0);
  // The move swaps the two coordinates to get a drag out of the same attributes: with x=10 and
  // y=50 the press is at (10, 50) and the pointer goes to (50, 10). No release is sent, so the
  // wheel and the draw happen with the button still down.
  scrollBar.OnLButtonDown(WidgetFuzzAttr(root, L"x"), WidgetFuzzAttr(root, L"y"), 0);
  scrollBar.OnMouseMove(WidgetFuzzAttr(root, L"y"), WidgetFuzzAttr(root, L"x"), 0);
  scrollBar.OnMouseWheel(0, 0, WidgetFuzzAttr(root, L"wheel"), 0);
  WidgetFuzzDraw(&scrollBar);
  MovenaGL::MGLSpriteProgressBar progressBar;
  progressBar.ApplySkin(progress);
  progressBar.SetBarLength(length);
  progressBar.SetScrollRange(WidgetFuzzAttr(root, L"range"), 0);
  progressBar.SetScrollPos(WidgetFuzzAttr(root, L"pos"), 0);
  WidgetFuzzDraw(&progressBar);
  MovenaGL::MGLSpriteFrame frameSprite;
  frameSprite.SetFrameImages(frame);
  // Either side may be zero, negative or up to 2000, far beyond the 64 x 64 target, so drawing
  // also meets empty frames and frames that need clipping.
  frameSprite.SetFrameSize(WidgetFuzzAttr(root, L"width"), WidgetFuzzAttr(root, L"height"));
  WidgetFuzzDraw(&frameSprite);
  return 0;
}
