/*
 * AppendResourceIdentity extends an identity string by one file, and MakeGameId hashes a string
 * into an identifier. Both share one hash and one format, so a change to either alters the ids of
 * existing games.
 */
#include "launcher/game_identity.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "launcher/config_error.h"
#include "system/file/game_storage.h"

namespace ruxal::launcher {

namespace {

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr uint64_t kIdentityPrefix = 65536;

uint64_t Fnv1a64(const uint8_t *data, size_t size) {
  uint64_t hash = kFnvOffsetBasis;
  for (size_t i = 0; i < size; ++i) {
    // The byte is mixed in before the multiplication, whose product wraps modulo 2^64. Empty input
    // returns the offset basis, so its id is game-cbf29ce484222325.
    hash ^= data[i];
    hash *= kFnvPrime;
  }
  return hash;
}

std::string FormatId(uint64_t hash) {
  char text[32];
  std::snprintf(text, sizeof text, "game-%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

std::string MakeGameId(const std::string &bytes) {
  return FormatId(Fnv1a64(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
}

void AppendResourceIdentity(std::string &identity, const std::string &path) {
  // Built apart from identity, so a failed read leaves the caller's string unchanged.
  std::string record;
  try {
    const GameStorage::FileInfo info = GameStorage::Inspect(path);
    if (info.kind != 1) return;
    const uint64_t n = std::min<uint64_t>(info.size, kIdentityPrefix);
    const std::vector<uint8_t> prefix = GameStorage::ReadPrefix(path, static_cast<size_t>(n));
    record = "\nresource-size:" + std::to_string(info.size) + "\nprefix:" + FormatId(Fnv1a64(prefix.data(), prefix.size()));
  } catch (const std::exception &e) {
    throw ConfigError("Cannot read resource identity: " + path + ": " + e.what());
  }
  identity += record;
}

}  // namespace ruxal::launcher
