// The image at run time: its constant strings, the objects of its globals and shared data by
// name, memory blocks as heap buffers, the heap owners that give heap objects a saved path,
// and class imports created by the calling context.
#include <gtest/gtest.h>

#include <cstring>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/image/heap_dummy.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "vm/machine/standard_vm.h"
#include "support/context_double.h"
#include "support/image_writer.h"
#include "support/memory_files.h"

namespace {

using BVSMovena2::SelectorOf;

BVSString* Text(BVSObject* object) { return object != nullptr ? BSLCast<BVSString>(object) : nullptr; }

TEST(WorkingObjects, ConstantStringsAreObjectsInFileOrder) {
  runtime_test::ImageWriter w;
  w.Begin("conststr").U32(2).Text(u"b").Numbers({4}).Text(u"a").Numbers({}).End();
  EMemoryFile file;
  runtime_test::Fill(file, w.Finish());
  BVSExecutionImage image;
  ASSERT_EQ(image.ReadExecution(&file), 0);
  ASSERT_EQ(image.GetConstantStrings().GetLength(), 2u);
  EXPECT_STREQ(image.GetConstantStrings().GetAt(0)->GetText(), L"b");
  EXPECT_STREQ(image.GetConstantStrings().GetAt(1)->GetText(), L"a");
  image.ClearImage();
  EXPECT_EQ(image.GetConstantStrings().GetLength(), 0u);
}

TEST(WorkingObjects, FindGlobalObjectLooksInGlobalsThenSharedAndFillsTypedSlots) {
  BVSExecutionImage image;
  BVSGlobal& globals = image.GetWorkingGlobals();
  BVSGlobal& shared = image.GetWorkingShared();
  auto* counter = new BVSInteger(7);
  ASSERT_TRUE(globals.AddElement(L"counter", counter));
  ASSERT_TRUE(globals.AddElement(L"empty", nullptr));
  ASSERT_TRUE(shared.AddElement(L"counter", new BVSInteger(1)));
  ASSERT_TRUE(shared.AddElement(L"title", new BVSString(L"T")));
  ASSERT_TRUE(shared.AddElement(L"slot", nullptr));
  ASSERT_TRUE(shared.AddElement(L"beyond", nullptr));
  shared.SetTemplate(new BVSString(L"template"));
  shared.SetDeclaredSize(4);  // "beyond" (index 3) lies inside, index 4 would not

  EXPECT_EQ(image.FindGlobalObject(L"counter"), counter) << "globals come first";
  EXPECT_STREQ(Text(image.FindGlobalObject(L"title"))->GetText(), L"T");
  EXPECT_EQ(image.FindGlobalObject(L"missing"), nullptr);
  EXPECT_EQ(image.FindGlobalObject(L"empty"), nullptr) << "untyped empty slot stays empty";

  BVSObject* filled = image.FindGlobalObject(L"slot");
  ASSERT_NE(Text(filled), nullptr);
  EXPECT_STREQ(Text(filled)->GetText(), L"template");
  EXPECT_NE(filled, shared.GetTemplate()) << "a copy, not the element type itself";
  EXPECT_EQ(shared.Elements().GetAt(2), filled);
  EXPECT_EQ(image.FindGlobalObject(L"slot"), filled) << "filled once";

  shared.SetDeclaredSize(3);
  EXPECT_EQ(image.FindGlobalObject(L"beyond"), nullptr) << "index past the declared size";
}

TEST(WorkingObjects, MemoryBlocksAreBuffersInTheObjectHeap) {
  BVSExecutionImage image;
  const uint64_t block = image.AllocateMemory(10, 0);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(SelectorOf(block) >> 24, BVSMovena2::kNormalObjectKind);
  EXPECT_EQ(static_cast<uint32_t>(block), 0u);
  auto* buffer = BSLCast<BVSBuffer>(image.GetObject(SelectorOf(block)));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetLength(), 10);
  std::memcpy(buffer->GetData(), "abcdefghij", 10);

  EXPECT_EQ(image.ReallocateMemory(block, 100), block);
  EXPECT_EQ(buffer->GetLength(), 100);
  EXPECT_EQ(std::memcmp(buffer->GetData(), "abcdefghij", 10), 0);
  EXPECT_EQ(buffer->GetData()[99], 0);

  const uint64_t fresh = image.ReallocateMemory(0, 8);
  ASSERT_NE(fresh, 0u);
  EXPECT_NE(fresh, block);

  const uint64_t notBuffer = image.AddObject(new BVSInteger(3), 0);
  struct Refusal {
    const char* name;
    uint64_t address;
    uint64_t size;
  };
  const Refusal refusals[] = {
      {"a heap object that is no buffer", notBuffer, 16},
      {"an empty slot", BVSMovena2::MakeAddress(BVSMovena2::kNormalObjectKind << 24 | 40, 0), 16},
      {"a size past the 31-bit range", block, 0x80000000ull},
  };
  for (const Refusal& r : refusals) EXPECT_EQ(image.ReallocateMemory(r.address, r.size), 0u) << r.name;
  EXPECT_EQ(buffer->GetLength(), 100) << "a refused growth keeps the buffer";
  EXPECT_EQ(image.AllocateMemory(0x80000000ull, 0), 0u);

  // An address inside the block (a naked stack's, say) frees nothing; the block's own does.
  image.FreeMemory(block + 8, nullptr);
  EXPECT_EQ(image.GetObject(SelectorOf(block)), buffer);
  image.FreeMemory(block, nullptr);
  EXPECT_EQ(image.GetObject(SelectorOf(block)), nullptr);
}

TEST(WorkingObjects, HeapDummiesOwnTheScriptObjectsOfTheirHeap) {
  BVSExecutionImage image;
  auto* array = new BVSArray;
  auto* element = new BVSInteger(5);
  ASSERT_TRUE(array->Elements().SetAt(0, element));
  auto* text = new BVSString(L"x");
  auto* sharedText = new BVSString(L"y");
  ASSERT_NE(image.AddObject(array, 1), 0u);
  ASSERT_NE(image.AllocateMemory(4, 1), 0u);  // slot 1: a buffer, a script object too
  ASSERT_NE(image.AddObject(text, 1), 0u);
  ASSERT_NE(image.AddObject(sharedText, 2), 0u);

  image.GetHeapDummy(0).LinkChildren();
  image.GetHeapDummy(1).LinkChildren();
  BVSObject* first = &image.GetHeapDummy(0);
  EXPECT_EQ(array->GetParent(), first);
  EXPECT_EQ(array->GetIndexInParent(), 0);
  EXPECT_EQ(text->GetParent(), first);
  EXPECT_EQ(text->GetIndexInParent(), 2);
  EXPECT_EQ(element->GetParent(), array) << "children linked below their heap object";
  EXPECT_EQ(sharedText->GetParent(), &image.GetHeapDummy(1));
  EXPECT_EQ(sharedText->GetIndexInParent(), 0);
  EXPECT_EQ(image.GetHeapDummy(0).GetCount(), 0u) << "the dummy holds no elements";
}

// Creates a String for the type name "Ticket" and nothing else.
class TicketContext : public ContextDouble {
 public:
  BVSObject* CreateObject(const wchar_t* typeName) override {
    return std::wcscmp(typeName, L"Ticket") == 0 ? new BVSString(L"ticket") : nullptr;
  }
};

TicketContext* g_tickets = nullptr;

TEST(WorkingObjects, ClassImportsAreCreatedByTheCallingContextFirst) {
  TicketContext context;
  g_tickets = &context;
  InstallContextServicesLookup([](BVSMovena2::ProcessorContext*) -> BVSContextServices* { return g_tickets; });
  BVSExecutionImage image;
  image.RegisterSymbol(L"Ticket");
  image.RegisterSymbol(L"Nothing");

  BVSMovena2::Object* made = image.InvokeImportedNative(&context.processor, image.FindSymbol(L"Ticket"));
  ASSERT_NE(Text(BSLCast<BVSObject>(made)), nullptr);
  EXPECT_STREQ(Text(BSLCast<BVSObject>(made))->GetText(), L"ticket");
  delete made;
  EXPECT_EQ(image.InvokeImportedNative(&context.processor, image.FindSymbol(L"Nothing")), nullptr)
      << "no context type and no machine native";
  EXPECT_EQ(image.InvokeImportedNative(nullptr, image.FindSymbol(L"Ticket")), nullptr);
  EXPECT_EQ(image.InvokeImportedNative(&context.processor, 2), nullptr) << "past the symbols";
  InstallContextServicesLookup(nullptr);
  g_tickets = nullptr;
}

TEST(WorkingObjects, PrivateContextIsBoundOnceAndReleasedWithTheImage) {
  BVSExecutionImage image;
  BVSContext* context = image.GetPrivateContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->GetImage(), &image);
  EXPECT_EQ(image.GetPrivateContext(), context);
  image.ClearImage();  // releases it; a later need makes a new one
  ASSERT_NE(image.GetPrivateContext(), nullptr);
  EXPECT_EQ(image.GetPrivateContext()->GetImage(), &image);
}

}  // namespace
