/*
 * Looks up what the output name leads to and picks one of two writers: a plain stream for an
 * existing special node, the replacing file for the rest, missing names included.
 */
#include "tools/common/tool_output_file.h"

#include <filesystem>
#include <fstream>

#include "system/file/link_free_path.h"
#include "system/file/s_replacing_file.h"

namespace fs = std::filesystem;

namespace tool_output {
namespace {

// A failed open or write leaves the stream's error state set, so the one test after the flush
// covers all three steps.
bool WriteInPlace(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out.flush());
}

}  // namespace

// The status follows links, so a link to a device is written in place too.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& failedPath) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!error && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    if (WriteInPlace(path, data, size)) return true;
    failedPath = path;
    return false;
  }
  // The name is replaced, never followed; its folder's links are resolved, as the replacing
  // file wants them.
  const fs::path absolute = fs::absolute(path, error);
  // An empty target carries a failed absolute path into the check below, before any commit.
  const std::string target = error ? std::string() : SSystem::ResolveFolderLinks(absolute.string());
  if (target.empty() || !SSystem::SReplacingFile(target).CommitBytes(data, size)) {
    failedPath = path;
    return false;
  }
  return true;
}

}  // namespace tool_output
