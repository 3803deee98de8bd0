// What the methods of native structure classes share: the checks of `this` and of structure
// arguments against the structure's byte size, the constructor's buffer, members read and
// written by name for values that are no structure, and new structure results.
#pragma once

#include <cstdint>

namespace Calmeth {

class CMContext;
class CMNativeArguments;
class CMObject;

// The bytes of a typed-array view (after Dereference) that covers at least size bytes with
// data; null otherwise. Nothing is raised.
uint8_t *ViewBytes(CMObject *value, uint64_t size);
// The byte size a view covers (0 for no view or one without data).
uint64_t ViewByteLength(CMObject *value);
// Whether count elements of size bytes fit in what the view covers; the count is signed, so a
// negative one never fits.
bool ViewCovers(CMObject *value, int64_t count, uint64_t size);

// Strict `this` of a structure method: "this が <Class> ではありません" when it is no
// structure, "<Class> の this ポインタが有効ではありません" when it covers fewer than size bytes
// or has no data. The bytes, or null after raising once.
uint8_t *StructureThis(CMContext *ctx, CMObject *thisValue, const wchar_t *className, uint64_t size);
// Loose `this`: dereferenced, any typed-array view of at least size bytes with data; null
// without raising.
inline uint8_t *LooseStructureThis(CMObject *thisValue, uint64_t size) { return ViewBytes(thisValue, size); }

// A structure argument: the entry dereferenced (twice when it designates a reference), any
// typed-array view covering size bytes with data; null when absent or too small.
uint8_t *StructureArgument(const CMNativeArguments &arguments, uint32_t i, uint64_t size);

// The first steps of every structure constructor: `this` must be a structure of a structure
// class; it is pointed at a new buffer of one element holding the class's default bytes.
// The bytes to fill, or null after "<Class> 構築関数の this が Structure ではありません" or
// "構造体情報がありません".
uint8_t *ConstructStructure(CMContext *ctx, CMObject *thisValue, const wchar_t *className);
// The first two of those steps alone, for constructors that check their arguments before `this`
// gets its buffer: false after the message.
bool CheckConstructorThis(CMContext *ctx, CMObject *thisValue, const wchar_t *className);

// A new structure of one element of the class, in a buffer of its own (the class's default
// bytes); bytes receives its data. Null (raised by the context) when the class is none.
CMObject *NewStructureResult(CMContext *ctx, const wchar_t *className, uint8_t *&bytes);

// Members by name, for script objects that stand in for a structure: a missing or
// unconvertible member reads 0; a write never fails visibly (what it raised is dropped).
int64_t ReadMemberInteger(CMContext *ctx, CMObject *value, const wchar_t *name);
double ReadMemberNumber(CMContext *ctx, CMObject *value, const wchar_t *name);
void WriteMemberInteger(CMContext *ctx, CMObject *value, const wchar_t *name, int64_t number);
void WriteMemberNumber(CMContext *ctx, CMObject *value, const wchar_t *name, double number);

// `this` with one more reference, for methods that return their own value.
CMObject *ReturnThis(CMObject *thisValue);

}  // namespace Calmeth
