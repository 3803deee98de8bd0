// How ruxal_lindrelc reads its sources: only regular files of a bounded size, decoded from
// UTF-8 (a byte-order mark skipped) or from UTF-16 with its byte-order mark; a NUL character or
// a broken sequence refuses the file and names its line. Include names are looked up in the
// source's folder and the -I folders only, and never leave them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lindrelc {

// Larger files are no scripts: they are refused before they are read.
inline constexpr std::uint64_t kMaxSourceBytes = 16u << 20;

// The whole content of a regular file of at most kMaxSourceBytes; false with `error` set for
// anything else (a folder, a device, a pipe, a missing or oversized file).
bool ReadSourceBytes(const std::filesystem::path& path, std::string& bytes, std::string& error);

// The text of a source file's bytes. False with `error` set and `line` the 1-based line of the
// first fault: a NUL character, a broken UTF-8 or UTF-16 sequence, an odd UTF-16 length.
bool DecodeSourceBytes(const std::string& bytes, std::wstring& text, std::string& error, int& line);

// The same text as UTF-8 bytes behind a byte-order mark, which the compiler's include reader
// decodes back to exactly that text.
std::string EncodeForIncludeReader(const std::wstring& text);

enum class IncludeLookup { kFound, kMissing, kRefused };

// The file an Include name stands for: the first of `folders` that holds it. A name that is
// absolute, has a ".." part, or leads (through symbolic links) out of its folder is refused.
IncludeLookup FindIncludeFile(const std::vector<std::filesystem::path>& folders, const std::string& name,
                              std::filesystem::path& found);

}  // namespace lindrelc
