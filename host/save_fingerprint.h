// A 64-bit fingerprint of a folder's top-level entries (names, sizes, modification times): the
// session raises its save generation when the save folder's fingerprint changes.
#pragma once

#include <cstdint>
#include <string>

namespace PDRuxalTez {

inline constexpr std::uint64_t kFingerprintStart = 0x14650FB0739D0383ull;

std::uint64_t SaveFolderFingerprint(const std::string &folder);

}  // namespace PDRuxalTez
