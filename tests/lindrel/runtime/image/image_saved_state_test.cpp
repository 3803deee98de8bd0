// The symbol-table record of a saved context: names as UTF-16 with their counts, an empty slot
// as 0xFFFFFFFF, read back into another image whose names it extends; a cut list, or one that
// names another symbol at a number the table has, leaves the table as it was.
#include <gtest/gtest.h>

#include "base/e_memory_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "support/memory_files.h"

namespace {

using runtime_test::Bytes;
using runtime_test::Contents;
using runtime_test::Fill;

TEST(ImageSavedState, SymbolTableKeepsEmptySlotsAndRefusesACutList) {
  BVSExecutionImage image;
  image.RegisterSymbol(L"A");
  image.GetClassImports().Add(nullptr);  // an empty slot
  image.RegisterSymbol(L"Bc");
  EMemoryFile out;
  out.SetBufferLength(64);
  ASSERT_EQ(image.WriteSymbolTable(&out), 0);
  const Bytes expected = {3, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 0xFF, 0xFF, 0xFF, 0xFF,
                          2, 0, 0, 0, 'B', 0, 'c', 0};
  const Bytes written = Contents(out);
  EXPECT_EQ(written, expected);

  BVSExecutionImage other;
  other.RegisterSymbol(L"A");
  EMemoryFile in;
  Fill(in, written);
  ASSERT_EQ(other.ReadSymbolTable(&in), 0);
  EXPECT_EQ(other.GetClassImports().GetCount(), 3u);
  EXPECT_EQ(other.FindSymbol(L"Bc"), 2u);
  EXPECT_EQ(other.GetClassImports().GetName(1), nullptr);

  BVSExecutionImage different;
  different.RegisterSymbol(L"Old");
  EMemoryFile again;
  Fill(again, written);
  EXPECT_EQ(different.ReadSymbolTable(&again), BVSMovena2::StandardVM::kNameListMismatch);
  EXPECT_EQ(different.GetClassImports().GetCount(), 1u);
  EXPECT_EQ(different.FindSymbol(L"Old"), 0u);

  Bytes cut = written;
  cut.resize(cut.size() - 1);
  EMemoryFile shortFile;
  Fill(shortFile, cut);
  BVSExecutionImage kept;
  kept.RegisterSymbol(L"Kept");
  EXPECT_EQ(kept.ReadSymbolTable(&shortFile), 1);
  EXPECT_EQ(kept.FindSymbol(L"Kept"), 0u);
}

}  // namespace
