// One check of a type object's naked layout, alignment and value code, shared by the tables
// of the type tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "lindrel/runtime/types/bvs_type_info.h"

namespace runtime_test {

struct LayoutExpectation {
  const char* name;
  std::int32_t size, slots, alignment, code;
  const char* message;  // null: placed without message
};

// Takes the type object.
inline void ExpectLayout(BVSObject* typeObject, const LayoutExpectation& e) {
  BVSTypeInfo type(0, typeObject);
  std::int32_t size = -1, slots = -1;
  const char* message = BVSTypeInfo::GetNakedLayout(type.TypeObject, &size, &slots);
  EXPECT_EQ(size, e.size) << e.name;
  EXPECT_EQ(slots, e.slots) << e.name;
  if (e.message == nullptr) {
    EXPECT_EQ(message, nullptr) << e.name;
  } else {
    EXPECT_STREQ(message, e.message) << e.name;
  }
  EXPECT_EQ(BVSTypeInfo::GetNakedAlignment(type.TypeObject), e.alignment) << e.name;
  EXPECT_EQ(type.GetValueCode(), e.code) << e.name;
}

}  // namespace runtime_test
