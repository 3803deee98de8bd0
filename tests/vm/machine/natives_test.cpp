/*
 * Looks up natives and classes by name and calls them through import tables, comparing the
 * pointers and message texts that come back. A name can be answered by a registered function, a
 * host symbol resolver or a built-in table, and the cases pin down which source wins. Import
 * numbers then lead to the same lookups at call time, where a miss yields a message instead of a
 * call. The resolver is installed by a free function rather than on the machine, so each case that
 * sets it clears it again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <thread>

#include "vm/memory/buffer_object.h"
#include "vm/natives/native_tables.h"
#include "system/platform/system_paths.h"
#include "tests/vm/support/machine_fixture.h"

namespace {

using BVSMovena2::kClassNativeCount;
using BVSMovena2::kClassNativeTable;
using BVSMovena2::kSystemCallCount;
using BVSMovena2::kSystemCallTable;

class NativesTest : public vmtest::MachineTest {};

const wchar_t *Marker(BVSMovena2::ProcessorContext *, uint64_t *) { return L"marker"; }

// Neighbours must compare strictly less, so a duplicate name fails as well as a misplaced one. The
// index printed is that of the later row of the pair; with a count of 0 or 1 nothing is compared.
template <class Row>
void ExpectStrictOrder(const Row *rows, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    EXPECT_LT(std::wcscmp(rows[i - 1].name, rows[i].name), 0) << i;
  }
}

TEST_F(NativesTest, BuiltInTablesAreStrictlyOrderedForBinarySearch) {
  ExpectStrictOrder(kClassNativeTable, kClassNativeCount);
  ExpectStrictOrder(kSystemCallTable, kSystemCallCount);
  struct Row {
    const wchar_t *name;
    bool found;
  } rows[] = {
      {L"SSystem_Thread_Wait", true},
      {L"SSystem_Thread_Wai", false},
      {L"SSystem_Thread_Waitx", false},
      {L"SSystem::Trace", true},   // runtime table, after both other searches miss
      {L"MovenaGL_Image_LoadImage", false},  // a row whose body is built later
      {L"sprintf_s", true},
  };
  // One letter less or one more than an existing name must miss, so a match on a prefix is not
  // enough.
  for (const Row &row : rows) {
    EXPECT_EQ(machine_->FindSystemCall(row.name) != nullptr, row.found) << row.name;
  }
  EXPECT_NE(machine_->FindClassNative(L"SSystem_Thread"), nullptr);
  EXPECT_NE(machine_->FindClassNative(L"SSystem::Buffer"), nullptr);  // type-name spelling
  EXPECT_EQ(machine_->FindClassNative(L"MovenaGL_Image"), nullptr);
}

// The resolver is handed a narrow name that already carries the bvs_nakedcall_ prefix, although
// callers of FindSystemCall leave it out.
void *TestResolver(const char *name, void *) {
  return std::strcmp(name, "bvs_nakedcall_MovenaGL_Image_LoadImage") == 0 ? reinterpret_cast<void *>(&Marker)
                                                                     : nullptr;
}

TEST_F(NativesTest, RegisteredAndResolvedNakedCallsComeFirst) {
  SSystem::SetSymbolResolver(&TestResolver, nullptr);
  EXPECT_EQ(reinterpret_cast<void *>(machine_->FindSystemCall(L"MovenaGL_Image_LoadImage")),
            reinterpret_cast<void *>(&Marker));
  SSystem::SetSymbolResolver(nullptr, nullptr);
  // With the resolver gone the name misses again, so the earlier answer was not kept.
  EXPECT_EQ(machine_->FindSystemCall(L"MovenaGL_Image_LoadImage"), nullptr);

  // Registration uses the prefixed name and the lookup the bare one. SSystem_Thread_Wait also has
  // a built-in entry, so getting Marker back proves that the registered function goes first.
  machine_->RegisterNative(L"bvs_nakedcall_SSystem_Thread_Wait", reinterpret_cast<void *>(&Marker));
  EXPECT_EQ(reinterpret_cast<void *>(machine_->FindSystemCall(L"SSystem_Thread_Wait")),
            reinterpret_cast<void *>(&Marker));
}

TEST_F(NativesTest, UnresolvedImportsReportAnEmptyVector) {
  BVSMovena2::ImportTable &calls = machine_->GetSystemCallImports();
  // The length counts UTF-16 units without the terminator: NoSuchNative has 12.
  const uint32_t unknown = calls.FindOrAdd(u"NoSuchNative", 12);
  BVSMovena2::ThreadObject *context = machine_->GetMainThread();
  uint64_t slots[4] = {};
  EXPECT_EQ(std::wstring(machine_->InvokeSystemCall(context, unknown, slots)),
            L"system call empty vector (NoSuchNative)");
  // No import has this number, so the message has nothing to put between its brackets.
  EXPECT_EQ(std::wstring(machine_->InvokeSystemCall(context, unknown + 5, slots)),
            L"system call empty vector ()");
  // A miss is not remembered: once the host can resolve the name, the same import calls it.
  const uint32_t later = calls.FindOrAdd(u"MovenaGL_Image_LoadImage", 24);
  EXPECT_EQ(std::wstring(machine_->InvokeSystemCall(context, later, slots)),
            L"system call empty vector (MovenaGL_Image_LoadImage)");
  SSystem::SetSymbolResolver(&TestResolver, nullptr);
  // The call has to happen while the resolver is set; the answer is a string literal and can be
  // compared after the resolver is cleared.
  const wchar_t *answer = machine_->InvokeSystemCall(context, later, slots);
  SSystem::SetSymbolResolver(nullptr, nullptr);
  EXPECT_EQ(std::wstring(answer), L"marker");
}

// Threads of one machine may miss at the same time: the text each miss hands out stays that
// miss's text while another thread's miss is reported.
TEST_F(NativesTest, MissesOnThreadsConcurrentlyKeepTheirOwnText) {
  BVSMovena2::ImportTable &calls = machine_->GetSystemCallImports();
  const uint32_t shortName = calls.FindOrAdd(u"NoSuchNative", 12);
  const uint32_t longName = calls.FindOrAdd(u"NoSuchNativeWithAMuchLongerNameThanTheOther", 43);
  const std::wstring shortText = L"system call empty vector (NoSuchNative)";
  const std::wstring longText = L"system call empty vector (NoSuchNativeWithAMuchLongerNameThanTheOther)";
  BVSMovena2::ThreadObject *context = machine_->GetMainThread();
  uint64_t slots[4] = {};

  // The pointer is kept, not copied, while the other thread reports a shorter name. A buffer
  // shared by both threads would then show the wrong text; the join makes the order certain.
  const wchar_t *held = machine_->InvokeSystemCall(context, longName, slots);
  std::thread([&] {
    uint64_t own[4] = {};
    EXPECT_EQ(std::wstring(machine_->InvokeSystemCall(context, shortName, own)), shortText);
  }).join();
  EXPECT_EQ(std::wstring(held), longText);

  std::atomic<int> wrong{0};
  // Each thread has its own slots and copies the text at once, so a mismatch can only come from
  // the message itself. Failures are counted atomically and checked once after both joins.
  auto miss = [&](uint32_t number, const std::wstring &expected) {
    uint64_t own[4] = {};
    for (int i = 0; i < 2000; ++i) {
      const wchar_t *text = machine_->InvokeSystemCall(context, number, own);
      if (text == nullptr || std::wstring(text) != expected) ++wrong;
    }
  };
  std::thread one(miss, shortName, shortText);
  std::thread two(miss, longName, longText);
  one.join();
  two.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(NativesTest, ClassImportsCreateObjectsByTypeName) {
  EXPECT_EQ(machine_->FindClassImport(L"MovenaGL_Image"), 0xFFFFFFFFu);
  machine_->AddClassImport(L"MovenaGL_Image");
  const uint32_t image = machine_->FindClassImport(L"MovenaGL_Image");
  EXPECT_NE(image, 0xFFFFFFFFu);
  // Adding the name twice must not make a second entry: if image is 0, the count stays 1.
  machine_->AddClassImport(L"MovenaGL_Image");
  EXPECT_EQ(machine_->GetClassImports().GetCount(), image + 1);
  EXPECT_EQ(machine_->InvokeImportedNative(nullptr, image), nullptr);  // no object yet

  machine_->AddClassImport(L"SSystem::Buffer");
  BVSMovena2::Object *buffer =
      machine_->InvokeImportedNative(nullptr, machine_->FindClassImport(L"SSystem::Buffer"));
  // Stops the test before the delete if the object is missing or of another type. The caller owns
  // what InvokeImportedNative created here.
  ASSERT_NE(BSLCast<BVSMovena2::BufferObject>(buffer), nullptr);
  delete buffer;
}

}  // namespace
