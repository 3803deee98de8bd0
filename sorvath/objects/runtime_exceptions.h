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

using ThrowInCurrentFn = void (*)(const char32_t *message, const char32_t *className);
extern std::atomic<ThrowInCurrentFn> g_pfnThrowExceptionInCurrent;

// Hands the exception to the running context; the caller carries on to its end.
void ThrowExceptionInCurrent(const char32_t *message, const char32_t *className);

}  // namespace Sorvath
