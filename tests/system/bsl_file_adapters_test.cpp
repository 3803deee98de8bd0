/*
 * Tests three adapters that let one file interface stand in for another, in both directions
 * between the BSL and SSystem kinds. Each wraps a small memory file, so a read, write or seek
 * through the adapter can be compared with the bytes underneath. A counter raised by the wrapped
 * file's destructor shows who owns it: the first adapter does, and the second only when its flag
 * says so. The third is also reached through its separate input and output stream classes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/e_memory_file.h"
#include "system/file/bsl_s_file_interface.h"
#include "system/file/legacy_file_adapter.h"
#include "system/file/s_bsl_file_interface.h"
#include "system/file/s_memory_reference_file.h"

namespace {

// A memory view that records its destruction and opens further views by name.
class TrackedFile : public SSystem::SMemoryReferenceFile {
 public:
  // The counter may be null for views whose end is of no interest; otherwise it must outlive the
  // view.
  TrackedFile(char* memory, std::uint64_t length, int* destroyed)
      : SMemoryReferenceFile(memory, length), destroyed_(destroyed) {}
  ~TrackedFile() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }
  // Opens just the name other, as a view of the first three bytes of the same memory. The path and
  // flags are kept even when nothing is opened, so a test can see what an adapter passed on.
  SSystem::SFileInterface* OpenFile(const wchar_t* path, uint64_t flags) override {
    lastPath = path ? path : L"";
    lastFlags = flags;
    return std::wstring(lastPath) == L"other" ? new TrackedFile(memory(), 3, nullptr) : nullptr;
  }
  char* memory() { return reinterpret_cast<char*>(memory_); }
  std::wstring lastPath;
  uint64_t lastFlags = 0;

 private:
  int* destroyed_;
};

}  // namespace

TEST(LegacyFileAdapter, ForwardsAndOwnsTheFile) {
  char memory[8];
  std::memcpy(memory, "abcdefgh", 8);
  int destroyed = 0;
  // On the heap because the adapter deletes it. The raw pointer stays good for checks inside the
  // adapter's scope and not after it.
  auto* file = new TrackedFile(memory, 8, &destroyed);
  {
    LegacyFileAdapter adapter(file, BSLFileObject::kOpenRead);
    EXPECT_STREQ(adapter.GetClassName(), "BSLFileObject");
    EXPECT_EQ(adapter.GetRuntimeClass(), BSL_RUNTIME_CLASS(BSLFileObject));
    EXPECT_EQ(adapter.GetOpenFlags(), BSLFileObject::kOpenRead);
    EXPECT_EQ(adapter.GetLength(), 8u);
    EXPECT_EQ(adapter.Seek(2, BSLFileObject::kSeekBegin), 2u);
    char out[3];
    EXPECT_EQ(adapter.Read(out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "cde");
    EXPECT_EQ(adapter.GetLargePosition(), 5u);
    EXPECT_EQ(adapter.Write("XY", 2), 2u);
    // The read ended at offset 5, so the two bytes replace f and g in the caller's own array: the
    // wrapped view holds no copy.
    EXPECT_EQ(std::string(memory, 8), "abcdeXYh");

    std::unique_ptr<BSLFileObject> copy(adapter.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLength(), 8u);

    std::unique_ptr<BSLFileObject> other(adapter.OpenFile(L"other", 6));
    ASSERT_NE(other, nullptr);
    // The flags go two ways: to the wrapped file's OpenFile, and into the new adapter as its own.
    EXPECT_EQ(other->GetOpenFlags(), 6u);
    EXPECT_EQ(other->GetLength(), 3u);
    EXPECT_EQ(file->lastFlags, 6u);
    EXPECT_EQ(adapter.OpenFile(L"missing", 2), nullptr);
  }
  // Exactly one: the adapter deleted its file once. The view opened as other has no counter.
  EXPECT_EQ(destroyed, 1);
}

TEST(BSLSFileInterface, ForwardsWithoutOwningUnlessAsked) {
  char memory[4];
  std::memcpy(memory, "wxyz", 4);
  int destroyed = 0;
  TrackedFile file(memory, 4, &destroyed);
  {
    BSLSFileInterface view(&file, false);
    EXPECT_STREQ(view.GetClassName(), "BSLSFileInterface");
    EXPECT_TRUE(view.IsKindOf(BSL_RUNTIME_CLASS(BSLFileObject)));
    // The wrapped file would open this name, so the null shows that this adapter does not pass
    // opening on.
    EXPECT_EQ(view.OpenFile(L"other", 2), nullptr);
    // One back from the end of four bytes is offset 3, the z.
    EXPECT_EQ(view.LargeSeek(-1, BSLFileObject::kSeekEnd), 3u);
    char c = 0;
    EXPECT_EQ(view.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'z');
    std::unique_ptr<BSLFileObject> copy(view.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLength(), 4u);
  }
  EXPECT_EQ(destroyed, 0);  // the duplicate was a plain memory view, the original not owned
  auto* owned = new TrackedFile(memory, 4, &destroyed);
  delete new BSLSFileInterface(owned, true);
  // The file on the stack is still alive here, so this count can come only from the owned one.
  EXPECT_EQ(destroyed, 1);
}

TEST(SBSLFileInterface, SystemStreamsOverABaseFile) {
  auto* memoryFile = new EMemoryFile;
  memoryFile->SetBufferLength(0);
  memoryFile->Write("hello", 5);
  SBSLFileInterface file(memoryFile, true);
  EXPECT_STREQ(file.GetClassName(), "SBSLFileInterface");
  EXPECT_FALSE(file.IsExisting(L"anything"));
  EXPECT_FALSE(file.IsExisting(nullptr));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetLength(), 5u);
  // Writing left the position at the end; moving to 1 makes the following read start at the e.
  EXPECT_EQ(file.Seek(1, SSystem::SeekBegin), 1u);

  // The cast is made from the runtime class asked for, so both must name the same stream type.
  auto* input = static_cast<SSystem::SInputStream*>(
      file.DynamicCast(BSL_RUNTIME_CLASS(SSystem::SInputStream)));
  ASSERT_NE(input, nullptr);
  char out[4];
  EXPECT_EQ(input->Read(out, 4), 4u);
  EXPECT_EQ(std::string(out, 4), "ello");
  auto* output = static_cast<SSystem::SOutputStream*>(
      file.DynamicCast(BSL_RUNTIME_CLASS(SSystem::SOutputStream)));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->Write("!", 1), 1u);
  // The streams share the file's one position: four bytes read from 1 reach 5, and the written
  // byte makes it 6.
  EXPECT_EQ(file.GetPosition(), 6u);
  EXPECT_EQ(file.SetEndOfFile(), 0);

  std::unique_ptr<SSystem::SFileInterface> copy(file.Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetLength(), 6u);
  // The copy starts at the beginning although the original stands at 6.
  EXPECT_EQ(copy->GetPosition(), 0u);
  EXPECT_EQ(file.OpenWrappedFile(L"x", 2), nullptr);  // a memory file opens nothing
}
