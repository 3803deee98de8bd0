// Font files and folders for the font tests: the Debian fonts the build installs, the tiny
// faces in the fixtures, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "common/movenagl/font/mgl_font.h"
#include "platform/sdl/fonts/font_provider.h"

namespace fonttest {

// These are absolute paths of installed packages: on a machine without them, copying or reading
// the file fails and the test with it.
inline const std::string kKonatuPath = "/usr/share/fonts/truetype/konatu/Konatu.ttf";
inline const std::string kKonatuTohabaPath = "/usr/share/fonts/truetype/konatu/KonatuTohaba.ttf";
inline const std::string kDejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// RUXAL_FIXTURE_DIR has to be defined as a string by the build; the name is relative to its fonts
// folder.
inline std::string TinyFontPath(const char *name) {
  return std::string(RUXAL_FIXTURE_DIR) + "/fonts/" + name;
}

// The font functions take wide paths, so the bytes of the path are read as UTF-8 and widened.
inline std::wstring WidePath(const std::filesystem::path &path) {
  std::wstring wide;
  kestrin::platform::sdl::WidenUtf8(path.string(), wide);
  return wide;
}

// Registers a host file (opened as a plain file).
inline kestrin::platform::sdl::FontRegistrationResult RegisterHostFont(const std::filesystem::path &path,
                                                                       const std::wstring &name = L"",
                                                                       bool ownCyrillic = false,
                                                                       const std::wstring &family = L"") {
  kestrin::platform::sdl::FontRegistrationResult result;
  // The name is what the face is registered under, while the family is one the file itself must
  // report; a mismatch is an error in the result.
  kestrin::platform::sdl::RegisterFontFile(result, WidePath(path), family,
                                           kestrin::platform::sdl::OpenHostFontFile, name, ownCyrillic);
  return result;
}

// A fresh registry, configuration and scratch folder per test.
class FontPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the test name separates
    // tests within one process.
    folder_ = std::filesystem::temp_directory_path() /
              ("ruxal-fonts-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left behind by an earlier run with the same id and test name is cleared first, so
    // no stale file can be found.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // Faces and configuration are process-wide and would otherwise leak into the next test.
    MovenaGL::MGLFont::ReleaseAllFonts();
    kestrin::platform::sdl::ResetFontConfiguration();
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up does not fail a test
    // that passed.
    std::filesystem::remove_all(folder_, ignored);
  }
  // Creates missing parent folders, so a name like "host/a.ttf" works at once. A missing source
  // throws, which gtest reports as a failure of the test.
  std::filesystem::path Place(const std::string &name, const std::string &source) {
    const std::filesystem::path target = folder_ / name;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    return target;
  }
  // The first `share` of a file's bytes.
  std::filesystem::path Truncated(const std::string &name, const std::string &source, double share) {
    const std::filesystem::path target = Place(name, source);
    // The copy is cut, never the source. The product is rounded down: 1001 bytes at 0.9 leave 900.
    std::filesystem::resize_file(target, static_cast<uintmax_t>(std::filesystem::file_size(target) * share));
    return target;
  }
  std::filesystem::path Sized(const std::string &name, uintmax_t bytes) {
    const std::filesystem::path target = folder_ / name;
    { std::ofstream create(target, std::ios::binary); }
    // resize_file needs an existing file, hence the stream that is opened and closed just before.
    // Growing fills with zero bytes, so the result has a size but no font data. Unlike Place, this
    // creates no parent folder.
    std::filesystem::resize_file(target, bytes);
    return target;
  }

  std::filesystem::path folder_;
};

}  // namespace fonttest
