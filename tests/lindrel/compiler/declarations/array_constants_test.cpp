// Array constants take the type their elements share as their element type.
#include <gtest/gtest.h>

#include <memory>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

// Each text is evaluated as a constant and comes back as an array. The template object of that
// array shows the shared element type, and a null template is compared as -1.
TEST(ArrayConstants, CommonElementTypeBecomesTheTemplate) {
  struct Row {
    const wchar_t* text;
    std::int32_t templateKind;  // -1: no element type
  };
  // The second text mixes an Integer and a Real, and the last has no elements, so neither yields a
  // template.
  const Row rows[] = {{L"{1, 2, 3}", BVSKind::kInteger}, {L"{1, 2.5}", -1}, {L"{\"a\", \"b\"}", BVSKind::kString},
                      {L"{}", -1}};
  for (const Row& row : rows) {
    RecordingCompiler c;
    c.BeginModule(nullptr, "m");
    BVSSourceStream stream(row.text);
    BVSObject* value = nullptr;
    ASSERT_EQ(c.EvaluateConstExpression(&value, stream, 0, nullptr, true), nullptr);
    // Takes ownership before the next checks, since a failing ASSERT leaves the test at once.
    std::unique_ptr<BVSObject> owned(value);
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetKind(), BVSKind::kArray);
    BVSObject* element = static_cast<BVSArray*>(value)->GetTemplate();
    EXPECT_EQ(element != nullptr ? element->GetKind() : -1, row.templateKind) << NameToUTF8(row.text);
  }
}
