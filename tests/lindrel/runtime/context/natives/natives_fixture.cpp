/*
 * Builds a small image in memory, has the runtime's own reader load it and points the context at
 * it, so tests run against parsed data rather than hand-set fields. Bind comes first; the
 * environment and arguments can then be changed between calls. Objects given to SetArguments
 * belong to the context, and popped ones to the caller.
 */
#include "tests/lindrel/runtime/context/natives/natives_fixture.h"

#include <gtest/gtest.h>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/runtime/support/image_writer.h"
#include "tests/lindrel/runtime/support/memory_files.h"

namespace natives_test {

// Members are destroyed in reverse order, environment before image, so the image has to let go of
// it here.
NativesFixture::~NativesFixture() {
  context.objectStack.Clear();
  context.arguments.DeleteElements();
  image.SetEnvironmentVM(nullptr);
}

void NativesFixture::Bind(const std::vector<std::u16string> &natives,
                          const std::vector<ImageFunction> &functions) {
  runtime_test::ImageWriter w;
  w.Begin("funcinfo").U32(static_cast<uint32_t>(functions.size()));
  for (const ImageFunction &f : functions) w.FunctionEntry(0x10, f.address, 2, f.name);
  w.End();
  w.Begin("image").Raw(runtime_test::Bytes(16, 0x09)).End();
  w.Begin("impnativ").Begin("nativfnc").U32(static_cast<uint32_t>(natives.size()));
  for (const std::u16string &name : natives) w.Text(name);
  w.U32(0).End().End();
  EMemoryFile memory;
  runtime_test::Fill(memory, w.Finish());
  // On failure this leaves only Bind; the test itself goes on with context.image unchanged.
  ASSERT_EQ(image.ReadExecution(&memory), 0);
  context.image = &image;
}

void NativesFixture::AttachEnvironment() { image.SetEnvironmentVM(&environment); }

void NativesFixture::SetArguments(std::initializer_list<BVSObject *> objects) {
  context.arguments.DeleteElements();
  for (BVSObject *object : objects) context.arguments.Elements().Add(object);
}

BVSObject *NativesFixture::Pop() {
  ObjectList &elements = context.objectStack.Elements();
  if (elements.count == 0) return nullptr;
  BVSObject *top = elements.items[elements.count - 1];
  // The slot is cleared without deleting the object, which now belongs to the caller.
  elements.items[--elements.count] = nullptr;
  return top;
}

int64_t NativesFixture::PopInteger() {
  std::unique_ptr<BVSObject> top(Pop());
  auto *integer = BSLCast<BVSInteger>(top.get());
  EXPECT_NE(integer, nullptr);
  return integer != nullptr ? integer->GetValue() : INT64_MIN;
}

}  // namespace natives_test
