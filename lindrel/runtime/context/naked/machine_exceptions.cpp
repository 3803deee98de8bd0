/*
 * Picks at most one text for a flag word by testing its bits in a fixed order.
 */
#include "lindrel/runtime/context/naked/machine_exceptions.h"

namespace BVSNaked {

const wchar_t *MachineExceptionText(uint32_t flags, const wchar_t *ownText) {
  if ((flags & 0x4) != 0) return nullptr;
  // A flag word of 0x101 skips this branch and reports the memory read; 0x21 yields null, as no
  // row holds 0x20.
  if ((flags & 0x0FFFFFF0) == 0) {
    if ((flags & 0x1) != 0) return L"処理されないスタック拡張例外が発生しました";
    if ((flags & 0x2) != 0) return L"処理されない far jump 例外が発生しました";
    if ((flags & 0x8) != 0) return L"処理されないシステムコール例外が発生しました";
    return nullptr;
  }
  struct Row {
    uint32_t bit;
    const wchar_t *text;
  };
  // Row order is precedence: 0x1200 gives the write text, not the division one.
  static const Row kRows[] = {
      {0x100, L"メモリ読み込み例外が発生しました"},
      {0x200, L"メモリ書き出し例外が発生しました"},
      {0x400, L"スタックオーバーフロー例外が発生しました"},
      {0x800, L"不正な命令が実行されました"},
      {0x1000, L"ゼロ除算例外が発生しました"},
  };
  for (const Row &row : kRows) {
    if ((flags & row.bit) != 0) return row.text;
  }
  if ((flags & 0x10000) != 0) return ownText;
  return nullptr;
}

}  // namespace BVSNaked
