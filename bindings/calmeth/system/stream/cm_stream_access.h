// What every stream class's methods share: the engine stream behind `this` in the form a
// method needs, the encoding a name selects, and opening a script's path through the file
// layer's open chain (its roots confine every path a game chooses).
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace SSystem {
class SBufferedFile;
class SFileInterface;
class SInputStream;
class SObject;
class SOutputStream;
}  // namespace SSystem

namespace Calmeth {

class CMContext;
class CMNativeArguments;
class CMNativeObject;
class CMObject;

// The engine object of `this` (its owning box unwrapped) in the asked form, or null. Nothing is
// raised.
SSystem::SInputStream *InputStreamOf(CMObject *self);
SSystem::SOutputStream *OutputStreamOf(CMObject *self);
SSystem::SFileInterface *FileOf(CMObject *self);
SSystem::SBufferedFile *BufferedFileOf(CMObject *self);
// `this` as a native object, else null.
CMNativeObject *NativeThis(CMObject *self);

// The encoding code of argument i: its name when present and not empty, an unknown name and
// every other case giving UTF-8.
int32_t EncodingArgument(const CMNativeArguments &args, uint32_t i);

// Opens through the process's open chain (environment, URL roots, confined plain file); null
// when nothing opened. The caller owns the file.
SSystem::SFileInterface *OpenScriptPath(const SSystem::SString &path, uint64_t flags);
// Raises "<path> ファイルを開けませんでした" as a FileNotFoundException; answers null.
CMObject *RaiseNotOpened(CMContext *ctx, const SSystem::SString &path);

// Gives the engine object (consumed) to the wrapper through a new owning box, replacing (and
// so closing) what it held. Null wrapper: the object is deleted.
void AttachStream(CMNativeObject *wrapper, SSystem::SObject *engine);
// Lets go of the engine object, as "close" does.
void DetachStream(CMNativeObject *wrapper);

// The byte window of a read or write "(b, off, len)": an ArrayBuffer from off, or a typed
// pointer's window from off (which must hold off + len bytes), inside the buffer's bytes.
// The first byte (null when len is 0 over no memory) with ok true, or ok false after
// "<verb> 引数 ArrayBuffer が null です" or "<verb> 引数の指標が範囲外です".
uint8_t *BufferWindow(CMContext *ctx, const CMNativeArguments &args, const wchar_t *verb, int64_t &len, bool &ok);

// A text argument's wide text, or null (the engine's "none") when there is no text.
const wchar_t *TextArgumentOrNull(const CMNativeArguments &args, uint32_t i, SSystem::SString &text);

// The wide text of a string, the empty text for a null one.
const wchar_t *WideOf(SSystem::SString &text);

}  // namespace Calmeth
