// What the declaration statements share: the block kinds they look for, the reading of names
// and scopes, and the search of the open blocks.
#pragma once

#include <cstdint>

#include "base/e_wide_string.h"
#include "lindrel/compiler/front/bvs_compiler.h"

namespace stmtdecl {

// Block kinds: the statement-table index of the statement that opens the block.
inline constexpr std::int32_t kTopLevel = -1;
inline constexpr std::int32_t kVariableNest = 6;
inline constexpr std::int32_t kDataNest = 8;
inline constexpr std::int32_t kEnumeratorNest = 10;
inline constexpr std::int32_t kStructureNest = 12;
inline constexpr std::int32_t kClassNest = 14;
inline constexpr std::int32_t kNamespaceNest = 16;
inline constexpr std::int32_t kUnionNest = 18;
inline constexpr std::int32_t kFunctionNest = 26;
inline constexpr std::int32_t kLabelNest = 38;
inline constexpr std::int32_t kSwitchNest = 49;
inline constexpr std::int32_t kTemplateNest = 54;

inline bool IsClassKind(std::int32_t kind) { return kind >= kStructureNest && kind <= kUnionNest; }

// Whether a token can be a user name (letters, digits, "_", "@", anything outside ASCII;
// not starting with a digit).
bool IsNameToken(const EWideString& token);
bool IsNameToken(const wchar_t* text, std::uint32_t length);

// The innermost nest, or null at top level.
BVSCompiler::EControlNest* TopNest(BVSCompiler& c);

// The ScopeName of the innermost nest that has one, not looking past a Template nest.
EWideString InnermostScopeName(const BVSCompiler& c);

// The name qualified by InnermostScopeName.
EWideString Qualify(const BVSCompiler& c, const EWideString& name);

// The text before the last "::" outside angle brackets (empty when none), and after it.
EWideString ScopePart(const EWideString& name);
EWideString LastPart(const EWideString& name);

// Whether a list of names holds one equal to `name`; AddOnce appends it when it does not.
bool HoldsName(const EObjArray<EWideString>& names, const EWideString& name);
void AddNameOnce(EObjArray<EWideString>& names, const EWideString& name);

// Reads the next token; true when it is the word (compared under the reserved-word option).
// The position returns when it is not.
bool NextWordIs(BVSCompiler& c, BVSSourceStream& stream, const wchar_t* word);

// Whether the declarator reader would leave `name` as it is, with no scope: no C-style words
// to translate, no template defined, not "typename", and neither "::" nor "<" next. When it
// would, the stream is where the reader leaves it (past the spaces for a `declaration`).
bool KeepsPlainName(BVSCompiler& c, BVSSourceStream& stream, const EWideString& name, bool declaration);
// The same for a name given by its characters (zero-terminated).
bool KeepsPlainName(BVSCompiler& c, BVSSourceStream& stream, const wchar_t* name, std::uint32_t length,
                    bool declaration);

// Continues a name whose first token is in `name` with its "::" parts (and template
// arguments); `scope` gets the part before the last "::". A `declaration` keeps argument
// brackets written after the name as part of it.
const char* ReadDeclarator(BVSCompiler& c, BVSSourceStream& stream, EWideString& name, EWideString& scope,
                           bool declaration = false);

// Offers the statement to the recording in progress; true when it was taken (recorded, or it
// ended the recording), with the stream passed to its end so nothing reads as left over.
bool Recorded(BVSCompiler& c, BVSSourceStream& stream, std::int32_t statement, std::uint32_t lineKind = 0);

}  // namespace stmtdecl
