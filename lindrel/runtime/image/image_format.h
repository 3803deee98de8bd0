// The pieces of the compiled image file that hold no script values: record tags, the image
// header, function entries with their information items, naked-symbol entries, number lists
// and named number lists, and the legacy pointer layout retry. Readers check
// every count against the bytes left in the open record before they allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/e_num_array.h"
#include "base/e_obj_array.h"
#include "base/e_tag_sort_array.h"
#include "base/e_wide_string.h"

class BSLFileObject;

namespace ImageFormat {

// Record tags, 8 bytes each, space-padded.
inline constexpr char kHeader[] = "header  ";
inline constexpr char kImage[] = "image   ";
inline constexpr char kGlobalImage[] = "imgglobl";
inline constexpr char kConstImage[] = "imgconst";
inline constexpr char kShareImage[] = "imgshare";
inline constexpr char kClassInfo[] = "classinf";
inline constexpr char kFunction[] = "function";
inline constexpr char kInitNaked[] = "initnfnc";
inline constexpr char kFuncInfo[] = "funcinfo";
inline constexpr char kSymbolInfo[] = "symblinf";
inline constexpr char kGlobal[] = "global  ";
inline constexpr char kData[] = "data    ";
inline constexpr char kConstString[] = "conststr";
inline constexpr char kLinkInfo[] = "linkinf ";
inline constexpr char kLinkEx64[] = "linkex64";
inline constexpr char kRefFunc[] = "reffunc ";
inline constexpr char kRefCode[] = "refcode ";
inline constexpr char kRefClass[] = "refclass";
inline constexpr char kImportNative[] = "impnativ";
inline constexpr char kNativeFunctions[] = "nativfnc";
inline constexpr char kNakedFunctions[] = "nakedfnc";

inline constexpr char kDescription[] = "Lindrel Image file";
// "linkex64" flags as this system writes them: four unnamed and four named lists.
inline constexpr std::uint32_t kLinkEx64Flags = 0x000F000F;
inline constexpr std::uint32_t kLinkEx64FourthList = 0x8;
inline constexpr std::uint32_t kLinkEx64FourthNamedList = 0x80000;

bool IsTag(const char* head, const char* tag);

}  // namespace ImageFormat

// The 9 header words: entry words valid, pointer width, format word, reserved, naked stack
// size, module size setting, "main" address, initializer address, reserved.
struct ImageHeader {
  std::uint32_t words[9];

  static constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;
  // A new image: 1, 64, 0x101, 0, 4096, 4096, none, none, none.
  static ImageHeader NewImage();
  // What a reader starts from: 0, 0, 0, 0, 4096, 4096, none, none, none.
  static ImageHeader ReaderDefaults();

  bool EntryWordsValid() const { return words[0] != 0; }
  // Values in "global  " and "data    " use the 64-bit form only at width 64.
  bool Uses64BitValues() const { return words[1] == 64; }
};
static_assert(sizeof(ImageHeader) == 36);

// A function entry as the file holds it.
struct FUNC_ENTRY {
  std::uint32_t flags;
  std::uint32_t address;   // first instruction
  std::uint32_t size;      // code bytes, 0xFFFFFFFF while unknown
  std::uint32_t infoSize;  // bytes of the information block after the name
};
static_assert(sizeof(FUNC_ENTRY) == 16);
static_assert(offsetof(FUNC_ENTRY, infoSize) == 12);

// One item of a function's information block. `length` is the declared length; `data` holds
// only the bytes the block supplied (a declared length never sizes an allocation).
struct FunctionInfoItem {
  std::uint32_t id = 0;
  std::uint32_t length = 0;
  std::vector<std::uint8_t> data;
};

// A function entry in memory: the file form and its information items.
struct FunctionEntry {
  FUNC_ENTRY entry{0, ImageHeader::kNoAddress, ImageHeader::kNoAddress, 0};
  std::vector<FunctionInfoItem> items;

  // Splits a block into items while a whole id and length can still be read; a last
  // incomplete head is dropped, cut data is kept as far as it goes.
  void SetInformation(const std::uint8_t* block, std::size_t size);
  // The block of exactly entry.infoSize bytes: the items in order, then zeros.
  std::vector<std::uint8_t> GetInformation() const;
};

// Two 64-bit words kept as stored.
struct NAKED_SYMBOL_INFO {
  std::uint64_t words[2];
};
static_assert(sizeof(NAKED_SYMBOL_INFO) == 16);

using ImageNumberList = ENumArray<std::uint32_t>;
using ImageNamedLists = EWStrTagArray<ImageNumberList>;
using ImageFunctionTable = EWStrTagArray<FunctionEntry>;
using ImageSymbolTable = EWStrTagArray<NAKED_SYMBOL_INFO>;

// Reading and writing inside an open record. Readers return false on a short read or a count
// that the bytes left in the record cannot hold (nothing allocated for it); writers return
// false on a short write.
namespace ImageIO {

// Little-endian words in memory.
std::uint32_t LoadU32(const std::uint8_t* bytes);
std::uint64_t LoadU64(const std::uint8_t* bytes);
void StoreU32(std::uint8_t* bytes, std::uint32_t value);
void StoreU64(std::uint8_t* bytes, std::uint64_t value);
bool ReadU32(BSLFileObject* file, std::uint32_t& value);
bool WriteU32(BSLFileObject* file, std::uint32_t value);
bool ReadU64(BSLFileObject* file, std::uint64_t& value);
bool WriteU64(BSLFileObject* file, std::uint64_t value);
// Bytes left between the position and the length of the open record.
std::uint64_t BytesLeft(BSLFileObject* file);
// A count of items of at least `itemSize` bytes each, checked against the bytes left.
bool ReadCount(BSLFileObject* file, std::uint32_t itemSize, std::uint32_t& count);

// Appends the list's numbers to `list`.
bool ReadNumberList(BSLFileObject* file, ImageNumberList& list);
bool WriteNumberList(BSLFileObject* file, const ImageNumberList& list);
// Named lists keep the table's name order; a repeated name replaces the earlier list.
bool ReadNamedLists(BSLFileObject* file, ImageNamedLists& lists);
bool WriteNamedLists(BSLFileObject* file, const ImageNamedLists& lists);

// "funcinfo": count, then per entry the 16 bytes, the name and the information block. A block
// cut short keeps the bytes that arrived (infoSize becomes their count). A repeated name
// replaces the earlier entry.
bool ReadFunctionInfo(BSLFileObject* file, ImageFunctionTable& table);
bool WriteFunctionInfo(BSLFileObject* file, const ImageFunctionTable& table);
// Old-form "function" entries after the two prologue lists: count, then address and name.
bool ReadOldFunctions(BSLFileObject* file, ImageFunctionTable& table);
// "symblinf": count, then per symbol the 16 bytes and the name.
bool ReadSymbolInfo(BSLFileObject* file, ImageSymbolTable& table);
bool WriteSymbolInfo(BSLFileObject* file, const ImageSymbolTable& table);

}  // namespace ImageIO

// Reads an image the way the entry script is loaded: with the legacy pointer layout off (the
// read function's last argument); when that fails, from position 0 again with it on. When
// that fails too, the first failure is returned. The layout belongs to the one read: *legacy
// tells whether the read that succeeded had it on (false when both failed).
using ImageReadFunction = int (*)(void* image, BSLFileObject* file, bool legacyPointerLayout);
int ReadWithLegacyPointerRetry(void* image, ImageReadFunction read, BSLFileObject* file, bool* legacy);
