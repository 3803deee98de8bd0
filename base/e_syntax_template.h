// Compiled syntax templates ("usages"): a short text describing the shape of input -
// literal words and characters, spans, numbers, optional parts, alternatives, captures -
// compiled by EStreamWideString::ParseUsage into a tree of these nodes and matched by the
// stream's template operations.
#pragma once

#include <cstdint>

#include "base/e_obj_array.h"
#include "base/e_stream_wide_string.h"
#include "base/e_wide_string.h"

class EStreamWideString::EUsage : public EObjArray<EStreamWideString::EUsage> {
 public:
  enum Type : std::uint32_t {
    kToken = 0,         // bare word or operator; &!text&
    kLiteral = 1,       // &text&, &+text&, \X, %##
    kSpace = 2,         // optional white space
    kSkipTo = 3,        // %cX
    kAnyToken = 4,      // %t
    kSpan = 5,          // %s
    kTermSpan = 6,      // %x
    kNumber = 7,        // %n
    kEnd = 8,           // trailing backslash
    kCharClass = 9,     // <set>, <-set>, <set>*
    kRepeat = 10,       // *
    kCaptureStart = 11, // (
    kCaptureEnd = 12,   // )
    kOptional = 13,     // [ ... ]
    kAlternatives = 14, // { ... | ... }
    kSequence = 15,     // the root; each alternative
  };
  enum Flags : std::uint32_t {
    kNoCase = 1,
    kNegated = 2,
    kRepeated = 4,
  };

  explicit EUsage(std::uint32_t nodeType = kSequence, EUsage* parentNode = nullptr)
      : type(nodeType), parent(parentNode) {}
  ~EUsage() override = default;

  // Appends a new child of the given type; null when it could not be stored.
  EUsage* AddChild(std::uint32_t childType);
  // Membership of a character in a class node (before negation).
  bool ClassContains(std::uint32_t c) const;
  void AddClassMember(std::uint32_t c);

  std::uint32_t type;
  std::uint32_t flags = 0;
  EUsage* parent;
  EWideString text;
  std::uint32_t classSet[4] = {0, 0, 0, 0};
};

// Deepest nesting of brackets a template may have.
inline constexpr std::uint32_t kMaxUsageNesting = 256;
