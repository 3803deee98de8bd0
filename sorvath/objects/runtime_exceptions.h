// Raising script exceptions from code that has no context at hand (object operations, operator
// functions): they go to this thread's running context. The context installs the raiser when
// it starts; before that, or on a thread without a context, the raise is dropped.
#pragma once

#include <atomic>

namespace Sorvath {

// The runtime's own exception classes and their messages.
inline constexpr const char32_t *kNullPointerException = U"NullPointerException";
inline constexpr const char32_t *kNullPointerMessage = U"null ポインタを参照しています";
inline constexpr const char32_t *kIndexOutOfBoundsException = U"IndexOutOfBoundsException";
inline constexpr const char32_t *kIndexOutOfBoundsMessage = U"指標が範囲外です";
inline constexpr const char32_t *kClassCastException = U"ClassCastException";
inline constexpr const char32_t *kClassCastMessage = U"要素の型が一致しません";
inline constexpr const char32_t *kPointerOutOfBoundsException = U"PointerOutOfBoundsException";
inline constexpr const char32_t *kPointerOutOfBoundsMessage =
    U"ポインタが有効なバッファの範囲外です";
inline constexpr const char32_t *kArithmeticException = U"ArithmeticException";
inline constexpr const char32_t *kArithmeticMessage = U"ゼロで除算しています";
inline constexpr const char32_t *kAlignmentMismatchException = U"AlignmentMismatchException";
inline constexpr const char32_t *kAlignmentMismatchMessage = U"ポインタのアライメントが不整合です";
inline constexpr const char32_t *kIllegalMonitorStateException = U"IllegalMonitorStateException";
inline constexpr const char32_t *kIllegalMonitorStateMessage = U"オブジェクトモニタを所有していません";
inline constexpr const char32_t *kNoImplementationMessage = U"関数の実装が存在しません";
// Ours, for the limits: memory, the value stack, pinned buffers, nested native calls, threads
// and words no compiler of ours writes.
inline constexpr const char32_t *kOutOfMemoryException = U"OutOfMemoryException";
inline constexpr const char32_t *kOutOfMemoryMessage = U"メモリが不足しています";
inline constexpr const char32_t *kStackOverflowException = U"StackOverflowException";
inline constexpr const char32_t *kStackOverflowMessage = U"スタックが上限を超えました";
inline constexpr const char32_t *kPinnedBufferException = U"PinnedBufferException";
inline constexpr const char32_t *kPinnedBufferMessage = U"アドレス参照中のバッファは変更できません";
inline constexpr const char32_t *kCallDepthException = U"CallDepthException";
inline constexpr const char32_t *kCallDepthMessage = U"関数呼び出しの入れ子が上限を超えました";
inline constexpr const char32_t *kThreadLimitException = U"ThreadLimitException";
inline constexpr const char32_t *kThreadLimitMessage = U"実行中のスレッド数が上限を超えました";
inline constexpr const char32_t *kIllegalInstructionException = U"IllegalInstructionException";
inline constexpr const char32_t *kIllegalInstructionMessage = U"不正な命令です";

using ThrowInCurrentFn = void (*)(const char32_t *message, const char32_t *className);
extern std::atomic<ThrowInCurrentFn> g_pfnThrowExceptionInCurrent;

// Hands the exception to the running context; the caller carries on to its end.
void ThrowExceptionInCurrent(const char32_t *message, const char32_t *className);

}  // namespace Sorvath
