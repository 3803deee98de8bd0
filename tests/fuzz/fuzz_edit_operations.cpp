// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Editing operations on one edit with a view: each step takes a few bytes and becomes a key,
// a typed character, a selection, a replacement, an undo, a redo or a find. After every step
// the selection and caret lie in the text, the line starts equal a fresh scan, and the undo
// list holds at most the limit plus one entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "system/thread/system_locks.h"

namespace {

std::vector<uint32_t> EditFuzzLineStarts(const std::u16string &text) {
  std::vector<uint32_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    if (text[i] == u'\r' || text[i] == u'\n') starts.push_back(static_cast<uint32_t>(i + 1));
  }
  return starts;
}

const wchar_t kEditFuzzUnits[] = {L'a', L'b', L' ', L'\r', L'\n', L'\t', L'1', L'\u3042', L'A', static_cast<wchar_t>(0x1F600)};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SSystem::CreateSystemLocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 2048) return 0;
  MovenaGL::MGLSprite parent;
  auto *edit = new MovenaGL::MGLSpriteEdit();
  parent.AddOwnedChild(edit);
  MovenaGL::MGLImage view;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 64;
  info.height = 48;
  if (view.CreateBuffer(&info, 0, 1, 0) != 0) return 0;
  edit->AttachImage(&view, nullptr);
  MovenaGL::MGLSpriteEdit::EditStyle style = edit->GetEditStyle();
  style.nEditFlags = static_cast<uint32_t>(data[0]) * 0x10101u;
  edit->SetEditStyle(style);
  edit->undoLimit = 8;
  size_t i = 1;
  auto next = [&]() -> uint32_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const uint32_t op = next() % 9;
    const uint32_t a = next(), b = next();
    switch (op) {
      case 0: edit->OnKeyDown(a % 48, (b & 3u) << 20); break;
      case 1: edit->OnChar(static_cast<uint16_t>(kEditFuzzUnits[a % 10] & 0xFFFF)); break;
      case 2: edit->SetSel(static_cast<int64_t>(a) - 2, static_cast<int64_t>(b) - 2); break;
      case 3: {
        const wchar_t text[3] = {kEditFuzzUnits[a % 10], kEditFuzzUnits[b % 10], 0};
        edit->DoReplace(text);
        break;
      }
      case 4: edit->Undo(); break;
      case 5: edit->Redo(); break;
      case 6: {
        const wchar_t pattern[3] = {kEditFuzzUnits[a % 10], kEditFuzzUnits[b % 10], 0};
        edit->DoFindTextFrom(a, pattern, b & 7u);
        break;
      }
      case 7: edit->OnMouseWheel(0, 0, static_cast<int32_t>(a) - 128, 0); break;
      default: edit->OnLButtonDown(static_cast<double>(a % 64), static_cast<double>(b % 48), 1); break;
    }
    uint64_t start = 0, end = 0;
    edit->GetSel(start, end);
    const uint64_t length = edit->GetTextLength();
    if (start > end || end > length || edit->GetCursorIndex() > length) __builtin_trap();
    if (edit->GetLineStarts() != EditFuzzLineStarts(edit->GetTextUnits())) __builtin_trap();
    if (edit->GetUndoCount() > edit->undoLimit + 1) __builtin_trap();
  }
  parent.RemoveAllChildren();
  return 0;
}
