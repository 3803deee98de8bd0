#include <cwchar>

#include "base/e_wide_string.h"

namespace {
std::uint32_t TextLength(const wchar_t* text) {
  return text == nullptr ? 0 : static_cast<std::uint32_t>(std::wcslen(text));
}
}  // namespace

EWideString EWideString::Right(const wchar_t* text, std::uint32_t length, std::uint32_t n) {
  if (text == nullptr) return EWideString();
  const std::uint32_t take = n < length ? n : length;
  return FromChars(text + (length - take), take);
}

EWideString EWideString::GetFileDrive(const wchar_t* text) {
  if (text == nullptr) return EWideString();
  for (std::uint32_t i = 0; text[i] != 0; ++i) {
    if (text[i] == L'/' || text[i] == L'\\') break;
    if (text[i] == L':') return FromChars(text, i + 1);
  }
  return EWideString();
}

EWideString EWideString::ReplaceAll(const wchar_t* source, const wchar_t* search,
                                    const wchar_t* replacement) {
  const std::uint32_t length = TextLength(source);
  const std::uint32_t searchLength = TextLength(search);
  if (searchLength == 0) return FromChars(source, length);
  const std::uint32_t replacementLength = TextLength(replacement);
  EWideString out;
  std::uint32_t copied = 0;
  std::uint32_t i = 0;
  while (i + searchLength <= length) {
    if (std::wmemcmp(source + i, search, searchLength) == 0) {
      out.AppendChars(source + copied, i - copied);
      out.AppendChars(replacement, replacementLength);
      i += searchLength;
      copied = i;
    } else {
      ++i;
    }
  }
  out.AppendChars(source + copied, length - copied);
  return out;
}

EWideString EWideString::Substring(const wchar_t* text, std::int32_t start, std::int32_t count) {
  const std::uint32_t length = TextLength(text);
  if (text == nullptr || start < 0 || static_cast<std::uint32_t>(start) >= length) {
    return EWideString();
  }
  const std::uint32_t rest = length - static_cast<std::uint32_t>(start);
  const std::uint32_t take =
      count < 0 ? rest : (static_cast<std::uint32_t>(count) < rest ? count : rest);
  return FromChars(text + start, take);
}

EWideString EWideString::Concatenate(const EWideString& first, const EWideString& second) {
  EWideString out;
  const std::uint64_t total = std::uint64_t{first.GetLength()} + second.GetLength();
  if (total >= UINT32_MAX - 1 || !out.Reserve(static_cast<std::uint32_t>(total))) return out;
  out.AppendChars(first.GetText(), first.GetLength());
  out.AppendChars(second.GetText(), second.GetLength());
  return out;
}

void EWideString::Append(EWideString& to, const EWideString& what) {
  to.AppendChars(what.GetText(), what.GetLength());
}
