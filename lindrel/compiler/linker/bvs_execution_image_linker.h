// Joins a compiled image into another: the code and data images are appended, variables,
// symbols and functions are merged by name, and every operand that the incoming image
// recorded is moved or renumbered so that it is valid at its new place. The image compiler
// derives from it and reaches the image's tables through the accessors here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lindrel/runtime/image/bvs_execution_image.h"

class BVSExecutionImageLinker : public BVSExecutionImage {
  BSL_DECLARE_RUNTIME_CLASS(BVSExecutionImageLinker)

 public:
  BVSExecutionImageLinker();
  ~BVSExecutionImageLinker() override;

  // Joins `incoming` (only read) into this image. Null, or the message of the first failing
  // step (a fixed text or the error text); nothing is undone after a failure.
  const char* LinkImage(const BVSExecutionImageLinker& incoming);
  // The same into any image: messages with names are composed in `errorText`; the offset at
  // which the incoming code starts goes to `codeBase` when given.
  static const char* LinkInto(BVSExecutionImage& target, const BVSExecutionImageLinker& incoming,
                              std::string& errorText, std::uint32_t* codeBase = nullptr);
  // LinkInto for an incoming image that is done with: where the target's named lists or its
  // function table are still empty and the code joins at offset 0, the entries move over
  // instead of being copied and leave `incoming`'s tables empty. The target ends as LinkInto
  // leaves it.
  static const char* LinkIntoTaking(BVSExecutionImage& target, BVSExecutionImageLinker& incoming,
                                    std::string& errorText, std::uint32_t* codeBase = nullptr);

  // The last message composed with a name (UTF-8).
  const char* GetErrorText() const { return errorText_.c_str(); }

  // The reference lists an image keeps, by what their offsets point at.
  enum OffsetList {
    kCodeReferences,        // 32-bit code addresses
    kGlobalNumbers,         // 32-bit global-variable numbers
    kDataNumbers,           // 32-bit data-variable numbers
    kClassReferences,       // 32-bit class numbers
    kGlobalAddresses,       // 64-bit tagged addresses in the global data image
    kConstantAddresses,     // ... in the constant data image
    kSharedAddresses,       // ... in the shared data image
    kCodeReferences64,      // 64-bit code addresses
    kNativeReferences,      // 32-bit native-function numbers
    kNakedReferences,       // 32-bit naked-symbol numbers
    kOffsetListCount
  };
  enum NamedList {
    kNamed32First,    // the two 32-bit name tables
    kNamed32Second,
    kGlobalNames,     // 64-bit global-variable addresses
    kConstantNames,   // 64-bit constant-data addresses
    kSharedNames,     // 64-bit shared-variable addresses
    kSymbolNames,     // 64-bit code addresses of named symbols
    kFunctionNames,   // 32-bit call targets
    kConstantStrings, // 32-bit constant-string positions
    kNamedListCount
  };
  // Data images, in the order of their address tags 4, 5, 6.
  enum DataImage { kGlobalData, kConstantData, kSharedData, kDataImageCount };

  ImageNumberList& GetOffsetList(OffsetList which) { return OffsetListOf(*this, which); }
  const ImageNumberList& GetOffsetList(OffsetList which) const {
    return OffsetListOf(const_cast<BVSExecutionImageLinker&>(*this), which);
  }
  ImageNamedLists& GetNamedList(NamedList which) { return NamedListOf(*this, which); }
  const ImageNamedLists& GetNamedList(NamedList which) const {
    return NamedListOf(const_cast<BVSExecutionImageLinker&>(*this), which);
  }
  BVSBuffer& GetDataImage(DataImage which) { return DataImageOf(*this, which); }
  const BVSBuffer& GetDataImage(DataImage which) const {
    return DataImageOf(const_cast<BVSExecutionImageLinker&>(*this), which);
  }
  // Appends bytes to a data image (the global one keeps its initial copy in step); false when
  // the image cannot grow.
  bool AppendData(DataImage which, const std::uint8_t* bytes, std::size_t n) {
    return AppendDataTo(*this, which, bytes, n);
  }
  static ImageNumberList& OffsetListOf(BVSExecutionImage& image, OffsetList which);
  static ImageNamedLists& NamedListOf(BVSExecutionImage& image, NamedList which);
  static BVSBuffer& DataImageOf(BVSExecutionImage& image, DataImage which);
  static bool AppendDataTo(BVSExecutionImage& image, DataImage which, const std::uint8_t* bytes, std::size_t n);
  static std::uint32_t FindOrAddNativeNameIn(BVSExecutionImage& image, const wchar_t* name);
  // `text` is zero-terminated at `length` (null counts as the empty text).
  static ImageNumberList& FindOrAddConstantStringIn(BVSExecutionImage& image, const wchar_t* text,
                                                    std::uint32_t length, std::uint32_t* position);
  static void WriteConstantStringPositionsIn(BVSExecutionImage& image);
  // Function-offset list `which` of any image.
  static ImageNumberList& StartupListOf(BVSExecutionImage& image, StartupList which) { return image.startup_[which]; }
  // Pads an image's code with zeros to a multiple of 8; false when the code cannot grow.
  static bool AlignCode(BVSExecutionImage& image);
  // Function-offset lists: object prologue and epilogue, naked prologue and epilogue.
  ImageNumberList& GetStartupOffsets(StartupList which) { return startup_[which]; }
  ImageSymbolTable& GetSymbolTable() { return nakedSymbols_; }
  ImageFunctionTable& GetFunctionTable() { return functions_; }
  EObjArray<EWideString>& GetNativeNames() { return importedNatives_; }
  EObjArray<BVSClassInfo>& GetClassArray() { return classes_; }

  // The number of a native-function name, added when absent.
  std::uint32_t FindOrAddNativeName(const wchar_t* name) { return FindOrAddNativeNameIn(*this, name); }
  // The number of a naked-symbol name, added when absent.
  std::uint32_t FindNakedSymbol(const wchar_t* name);
  std::uint32_t AddNakedSymbol(const wchar_t* name);
  // The offset list of a constant-string text, created (with the text at the same position
  // of the text array) when absent; the text's position is stored through `position`. The
  // text is zero-terminated at `length`.
  ImageNumberList& FindOrAddConstantString(const wchar_t* text, std::uint32_t length, std::uint32_t* position) {
    return FindOrAddConstantStringIn(*this, text, length, position);
  }
  // Later insertions shift the texts' positions: writes each text's final position into the
  // operands recorded under it.
  void WriteConstantStringPositions() { WriteConstantStringPositionsIn(*this); }

  // Empties the image back to what a new one holds, for another use of the same object:
  // ClearImage, and what ClearImage keeps (the naked symbols, the header's later words, the
  // pointer layout, the last link message). The change counters go on counting.
  virtual void ClearAsNew();

 protected:
  // The code buffer and the image's code length, kept equal to the buffer's length.
  BVSCodeBuffer& CodeBytes() { return code_; }
  std::uint32_t& CodeLengthField() { return codeLength_; }
  // From now on the image makes its constant-string objects only when they are asked for
  // (GetConstantStrings, or linking into it): for an image that is written and linked.
  void DeferConstantStrings() { deferConstantStrings_ = true; }

 private:
  struct Join;
  // FindOrAddConstantStringIn in an image whose texts are still to be made: a new text goes to
  // the end of the table and is found again through the index. Null where the image keeps its
  // table in order instead.
  static ImageNumberList* FindOrAppendConstantString(BVSExecutionImage& image, const wchar_t* key,
                                                     std::uint32_t length, std::uint32_t* position);
  static const char* Link(BVSExecutionImage& target, BVSExecutionImageLinker& incoming, std::string& errorText,
                          std::uint32_t* codeBase, bool taking);
  std::string errorText_;
};
