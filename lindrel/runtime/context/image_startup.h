// What an image does when a context starts it and when the context lets it go: plug-in
// modules, class initial images, native member functions, the working shared objects and
// globals; and the symbol table and heap state that a saved context carries.
#pragma once

#include <cstdint>

class BSLFileObject;
class BVSContext;
class BVSExecutionImage;

namespace ImageStartup {

// Null, or the first failure (what was made before it stays).
const char *InitializeImage(BVSExecutionImage &image, BVSContext &context);
void ReleaseImage(BVSExecutionImage &image, BVSContext &context);
const char *BindClassInitializers(BVSExecutionImage &image);
const char *PrepareMemberFunctions(BVSExecutionImage &image);
// Writes each function's code address into the call targets recorded under its name; a target
// whose name no function has is made one that no call can reach (the start goes on).
const char *BindCallTargets(BVSExecutionImage &image);
// Writes each defined symbol's code address into the low half of the 64-bit addresses recorded
// under its name (virtual-function vectors, instance images, symbol moves).
const char *BindSymbolAddresses(BVSExecutionImage &image);
// Writes each naked variable's tagged data address into the 64-bit addresses recorded under its
// name (global, constant and shared data).
const char *BindDataAddresses(BVSExecutionImage &image);

// "Missing member metadata"
extern const char kMissingMemberMetadata[];
// " クラスの初期値情報が見つかりません。"
extern const char kMissingInitialImage[];
// A recorded call target lies outside the code.
extern const char kBadCallTarget[];

}  // namespace ImageStartup
