/*
 * Checks a launch document and rebuilds it as a generated one. ReadLaunchDocument decodes and
 * parses the text, validates the root's attributes and creates the generated root; DocumentReader
 * then walks the source's children, writing elements to the generated tree and warnings, fonts and
 * aliases to the record. Both work on one LaunchDocumentState, whose root folder and generated
 * root must be set before the walk. CompleteLaunchRecord comes last, when the path lists are full.
 * Unsupported elements, modules and font formats end the read with a ConfigError.
 */
#include "launcher/launch_document_reader.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <set>

#include "launcher/config_error.h"
#include "launcher/config_paths.h"
#include "launcher/launch_element_ops.h"
#include "launcher/launch_environment.h"
#include "launcher/launch_text_decoding.h"
#include "launcher/launch_xml_reader.h"
#include "system/file/game_storage.h"

namespace fs = std::filesystem;

namespace ruxal::launcher {

namespace {

constexpr size_t kMaxDocument = 1048576;

// ReadLaunchDocument passes the length 4 by hand, so a new name needs a new count there. psb_key
// is permitted but erased after the copy.
constexpr const char *kRootAttributes[] = {"src", "profile", "id", "psb_key"};
constexpr const char *kFileAttributes[] = {"path", "id", "fragment", "fragment_cache"};
constexpr const char *kArchiveAttributes[] = {"path", "id", "key", "default_dir", "fragment", "fragment_cache",
                                              "encrypt32"};
constexpr const char *kDisplayAttributes[] = {"caption",   "width",            "height",     "depth",
                                              "frequency", "CooperationLevel", "change_mode"};
constexpr const char *kSoundAttributes[] = {"frequency", "channels", "bits_per_sample"};
constexpr const char *kOpenGlAttributes[] = {
    "any_thread",         "non_power_of_2",     "element_index_uint",  "gl2_0",
    "std_gouraud_shader", "std_phong_shader",   "compute_shader",      "limit_bone",
    "limit_light",        "limit_shadowmap",    "env_mapping",         "env_cube_mapping",
    "env_sphere_mapping", "env_viewport_mapping", "env_refraction",    "normal_mapping",
    "height_mapping",     "specular_mapping",   "global_ao_lightmap"};
constexpr const char *kVmAttributes[] = {"jit_compiler", "jit_boundary", "max_heap_block", "heap_size",
                                         "init_stack_size", "x86", "arm"};
constexpr const char *kFilterAttributes[] = {"in", "out"};
constexpr const char *kFontFileAttributes[] = {"name", "path", "cache_kb"};

// Entries must be lower case, since ReadModule lowers the configured name before it compares.
constexpr const char *kSystemModules[] = {"gdi32.dll",   "winmm.dll",    "ole32.dll",    "imm32.dll",
                                          "user32.dll",  "shell32.dll",  "version.dll",  "kernel32.dll",
                                          "advapi32.dll", "oleaut32.dll", "comctl32.dll", "comdlg32.dll"};
// ReadModule also cuts these names after a closing bracket, so $(SRC)lspi_mov.dll is found
// although no slash follows the variable.
constexpr const char *kAnsweredModules[] = {"lspi_dlg.dll",  "lspi_mov.dll",  "lspi_mci.dll",
                                            "lspi_cdlg.dll", "lspi_menu.dll", "qmt3.dll"};

template <size_t N>
bool Listed(const std::string &name, const char *const (&list)[N]) {
  for (const char *entry : list) {
    if (name == entry) return true;
  }
  return false;
}

std::string LowerAscii(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// The last path element from its last full stop on, unless that full stop opens the element.
std::string Extension(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const std::string element = slash == std::string::npos ? path : path.substr(slash + 1);
  // The folder part is cut off first, so the full stop in data.v2/start does not begin an
  // extension.
  const size_t dot = element.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string();
  return element.substr(dot);
}

std::string AfterLast(const std::string &text, const char *separators) {
  const size_t at = text.find_last_of(separators);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// Accepts decimal or 0x digits, without sign or spaces: 0x1F gives 1 * 16 + 15 = 31, and 010 is
// decimal 10.
uint32_t ParsePsbKey(const std::string &value) {
  const bool hex = value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  const std::string digits = hex ? value.substr(2) : value;
  // Catches a bare 0x as well as an empty value.
  if (digits.empty()) throw ConfigError("psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer");
  uint64_t number = 0;
  for (char c : digits) {
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      throw ConfigError("psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer");
    }
    number = number * (hex ? 16 : 10) + d;
    // Tested after each digit, so number is at most 0xFFFFFFFF before the next step and the 64-bit
    // product cannot overflow. 4294967296 is refused at its last digit.
    if (number > 0xFFFFFFFFull) {
      throw ConfigError("psb_key must be a 32-bit unsigned decimal or 0x hexadecimal integer");
    }
  }
  return static_cast<uint32_t>(number);
}

// What the path names (GameStorage::FileInfo::kind). A path the file system cannot even look
// up, such as one with a name too long, is the document's fault and refused as such.
int32_t KindAt(const fs::path &path) {
  try {
    return GameStorage::Inspect(path).kind;
  } catch (const std::exception &e) {
    throw ConfigError("Cannot inspect configured path: " + path.string() + ": " + e.what());
  }
}

// Holds references to the caller's state and record, so both must outlive it. Elements are handled
// in document order, and variables_ and display_seen_ carry what earlier elements declared.
class DocumentReader {
 public:
  DocumentReader(LaunchDocumentState &state, GameLaunchConfig &record) : state_(state), record_(record) {}

  void ReadChildren(const XmlElement &source) {
    for (const auto &child : source.children) {
      const XmlElement &e = *child;
      const std::string &name = e.name;
      // Neither element is copied. ReadLaunchDocument has read the source's save_dir before this
      // walk and writes its own.
      if (name == "icon" || name == "save_dir") continue;
      if (name == "cursor") {
        record_.warnings.push_back("Launch configuration <cursor> ignored; Pondrel shows its own pointer");
      } else if (name == "envvar") {
        const std::string variable = GetAttribute(e, "name");
        // Stored in the form in which paths refer to it: SRC becomes $(SRC). Only elements after
        // this one can be matched against it.
        variables_.insert("$(" + variable + ")");
        record_.envvar_names.push_back(variable);
        record_.warnings.push_back("Registry variable not available: " + variable);
      } else if (name == "module") {
        ReadModule(e);
      } else if (name == "file" || name == "archive") {
        ReadFileOrArchive(e);
      } else if (name == "fonts") {
        ReadFonts(e);
      } else if (name == "display") {
        RequireNoChildren(e);
        if (display_seen_) throw ConfigError("Multiple display configurations are unsupported");
        display_seen_ = true;
        Copy(e, kDisplayAttributes);
        record_.title = GetAttribute(e, "caption");
      } else if (name == "sound") {
        RequireNoChildren(e);
        Copy(e, kSoundAttributes);
      } else if (name == "opengl") {
        RequireNoChildren(e);
        Copy(e, kOpenGlAttributes);
      } else if (name == "vm") {
        RequireNoChildren(e);
        // The engine has no JIT; the game environment must not ask for one.
        SetAttribute(Copy(e, kVmAttributes), "jit_compiler", "false");
      } else {
        throw ConfigError("Unsupported launch configuration element: <" + name + ">");
      }
    }
  }

  // PathCompareKey of the source's save folder, set by the caller before ReadChildren; when empty,
  // no folder is compared with it.
  std::string save_key;

 private:
  template <size_t N>
  XmlElement &Copy(const XmlElement &source, const char *const (&allowed)[N]) {
    XmlElement &copy = AddChildElement(*state_.generated_root, source.name);
    CopyAllowedAttributes(source, copy, allowed, N, record_);
    return copy;
  }

  bool StartsWithVariable(const std::string &value) const {
    for (const std::string &reference : variables_) {
      if (value.compare(0, reference.size(), reference) == 0) return true;
    }
    return false;
  }

  // Tries the cases in order: C:\Windows\WINMM.DLL is cut to winmm.dll and matches a system
  // module; then come the answered modules, then files under a declared variable. These leave a
  // warning and nothing in the generated document; any other module ends the read.
  void ReadModule(const XmlElement &e) {
    const std::string value = GetAttribute(e, "file");
    const std::string lower = LowerAscii(value);
    if (Listed(AfterLast(lower, "\\/"), kSystemModules)) {
      record_.warnings.push_back("Windows system module not loaded: " + value);
    } else if (Listed(AfterLast(lower, "\\/)"), kAnsweredModules)) {
      record_.warnings.push_back("Module answered by Pondrel: " + value);
    } else if (StartsWithVariable(value)) {
      record_.warnings.push_back("Install-source " + e.name + " skipped: " + value);
    } else {
      throw ConfigError("Windows DLL modules are unsupported; this game needs a native compatibility module");
    }
  }

  // The order of the checks matters. The save folder is recognised first, so it is redirected even
  // if its path starts with a variable; other variable paths are left next, before Copy, so a
  // skipped element adds nothing to the generated document.
  void ReadFileOrArchive(const XmlElement &e) {
    const bool is_file = e.name == "file";
    std::string path = GetAttribute(e, "path");
    if (is_file && !save_key.empty()) {
      std::string compared = path;
      if (PathCompareKey(compared) == save_key) {
        XmlElement &copy = Copy(e, kFileAttributes);
        SetAttribute(copy, "path", "local://savedata");
        record_.warnings.push_back("Configured file folder is the save folder: " + path);
        return;
      }
    }
    if (StartsWithVariable(path)) {
      record_.warnings.push_back("Install-source " + e.name + " skipped: " + path);
      return;
    }
    RequireNoChildren(e);
    XmlElement &copy = is_file ? Copy(e, kFileAttributes) : Copy(e, kArchiveAttributes);
    std::string resolved = NormalizeConfigPath(state_.root, path, true, is_file);
    // Normalised only if present; otherwise SetAttribute would give the copy an attribute that the
    // source does not have.
    if (!is_file && e.attributes.count("default_dir") != 0) {
      std::string default_dir = GetAttribute(e, "default_dir");
      SetAttribute(copy, "default_dir", NormalizeConfigPath(state_.root, default_dir, false, true));
    }
    const std::string prefix = "storage://game/";
    std::string relative = resolved.rfind(prefix, 0) == 0 ? resolved.substr(prefix.size()) : std::string();
    const fs::path root(state_.root);
    const size_t slash = relative.rfind('/');
    if (!is_file && slash != std::string::npos) {
      const std::string last = relative.substr(slash + 1);
      // An archive that is missing from its subfolder but lies directly in the game folder is used
      // from there: data/bgm.kva becomes bgm.kva. Anything present at the configured place keeps
      // its path.
      if (KindAt(root / relative) == 0 && KindAt(root / last) == 1) {
        record_.warnings.push_back("Configured archive " + relative + " found in the game folder");
        relative = last;
        resolved = prefix + last;
      }
    }
    SetAttribute(copy, "path", resolved);
    // A missing path is a warning, not an error, and is still written to the document and added to
    // the list.
    if (KindAt(root / relative) == 0) {
      record_.warnings.push_back("Configured " + e.name + " does not exist: " + relative);
    }
    (is_file ? state_.folder_paths : state_.archive_paths).push_back((root / relative).string());
  }

  // Splits the element three ways: filters go to font_aliases, outline fonts to the record's
  // fonts, and only bitmap fonts stay as children of the generated element. That element is built
  // locally and joins the tree at the end, even if it has no children.
  void ReadFonts(const XmlElement &e) {
    XmlElement generated;
    generated.name = "fonts";
    CopyAllowedAttributes(e, generated, nullptr, 0, record_);
    for (const auto &child : e.children) {
      const XmlElement &font = *child;
      RequireNoChildren(font);
      if (font.name == "filter") {
        XmlElement scratch;
        CopyAllowedAttributes(font, scratch, kFilterAttributes, 2, record_);
        const std::string in = GetAttribute(font, "in");
        const std::string out = GetAttribute(font, "out");
        if (in.empty() || out.empty()) throw ConfigError("Font filter requires in/out attributes");
        record_.font_aliases.emplace_back(in, out);
      } else if (font.name == "file") {
        auto copy = std::make_unique<XmlElement>();
        copy->name = "file";
        CopyAllowedAttributes(font, *copy, kFontFileAttributes, 3, record_);
        std::string path = GetAttribute(font, "path");
        const std::string resolved = NormalizeConfigPath(state_.root, path, false, false);
        SetAttribute(*copy, "path", resolved);
        const std::string extension = LowerAscii(Extension(resolved));
        const std::string name = GetAttribute(font, "name");
        if (extension == ".ttf" || extension == ".otf" || extension == ".ttc" || extension == ".otc") {
          record_.fonts.emplace_back(resolved, name);
        } else if (extension == ".bmf") {
          if (name.empty()) throw ConfigError("Bitmap fonts require a name attribute");
          generated.children.push_back(std::move(copy));
        } else {
          throw ConfigError("Unsupported configured font format: " + resolved);
        }
      } else {
        throw ConfigError("Unsupported <fonts> element: " + font.name);
      }
    }
    state_.generated_root->children.push_back(std::make_unique<XmlElement>(std::move(generated)));
  }

  LaunchDocumentState &state_;
  GameLaunchConfig &record_;
  std::set<std::string> variables_;
  bool display_seen_ = false;
};

}  // namespace

GameLaunchConfig ReadLaunchDocument(const std::string &game_root, const std::string &text,
                                    const std::string &source_name) {
  LaunchDocumentState state;
  state.root = CheckGameDirectory(game_root);
  if (text.size() > kMaxDocument) throw ConfigError("XML configuration exceeds 1 MiB");
  const ParsedXmlDocument parsed = ParseXmlDocument(DecodeLaunchText(text));
  // front() needs a child, so this relies on ParseXmlDocument returning a document with a root
  // element.
  const XmlElement &source = *parsed.document->children.front();
  state.source_root = &source;
  if (source.name != "script" && source.name != "lindrel") {
    throw ConfigError("Unsupported launch document; expected <script> or <lindrel>");
  }

  GameLaunchConfig record;
  record.config_source = source_name;
  if (parsed.replaced_invalid_utf8) {
    record.warnings.push_back("Invalid UTF-8 in launch configuration was replaced with U+FFFD");
  }
  std::string src = GetAttribute(source, "src");
  if (src.empty()) {
    throw ConfigError("No Lindrel .vkx entry script is declared in " + source_name + " (missing or empty <" +
                      source.name +
                      " src>). This launcher requires a VKX script entry; native Windows applications and "
                      "other script runtimes are not supported by this entry point.");
  }
  record.entry_script = NormalizeConfigPath(state.root, src, false, false);
  // Compared in lower case, so .VKX passes too.
  if (LowerAscii(Extension(record.entry_script)) != ".vkx") {
    throw ConfigError("Unsupported entry format '" + record.entry_script +
                      "': this runtime currently supports traditional Lindrel .vkx only");
  }
  record.compatibility_profile = GetAttribute(source, "profile");
  if (!record.compatibility_profile.empty()) {
    ValidateIdentifier(record.compatibility_profile, "compatibility profile");
  }
  const std::string id = GetAttribute(source, "id");
  record.has_explicit_game_id = !id.empty();
  if (!id.empty()) ValidateIdentifier(id, "game id");
  const std::string psb_key = GetAttribute(source, "psb_key");
  if (!psb_key.empty()) {
    record.psb_key = ParsePsbKey(psb_key);
    // Kept apart from the number, because 0 is accepted as a key: psb_key="0" gives key 0 with the
    // flag on.
    record.has_psb_key = true;
  }

  // The generated root is named script even if the source's root is lindrel.
  XmlElement &generated = AddChildElement(state.document, "script");
  state.generated_root = &generated;
  // Copy first, then correct: psb_key is kept in the record instead, and src is replaced by the
  // normalised path. A copy made later could bring the raw values back.
  CopyAllowedAttributes(source, generated, kRootAttributes, 4, record);
  generated.attributes.erase("psb_key");
  SetAttribute(generated, "src", record.entry_script);
  state.save_dir = &AddChildElement(generated, "save_dir");
  SetAttribute(*state.save_dir, "path", "local://savedata");

  DocumentReader reader(state, record);
  // A separate pass, since a file element may precede save_dir and ReadFileOrArchive needs the key
  // by then. With several save_dir elements the last one counts.
  for (const auto &child : source.children) {
    if (child->name != "save_dir") continue;
    std::string path = GetAttribute(*child, "path");
    reader.save_key = PathCompareKey(path);
  }
  reader.ReadChildren(source);
  CompleteLaunchRecord(state, record);
  return record;
}

}  // namespace ruxal::launcher
