#include "tools/common/tool_output_file.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tool_output {
namespace {

bool WriteTo(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out.flush());
}

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& failedPath) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!error && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    if (WriteTo(path, data, size)) return true;
    failedPath = path;
    return false;
  }
  const std::string temporary = path + ".tmp";
  if (!WriteTo(temporary, data, size)) {
    fs::remove(temporary, error);
    failedPath = temporary;
    return false;
  }
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, error);
    failedPath = path;
    return false;
  }
  return true;
}

}  // namespace tool_output
