// One compiled register-machine program unit: its code image and three data images, its
// initialiser and finaliser lists, function and symbol tables, and the relocation and link
// lists that bind it to a machine and to the other loaded modules. Modules are read from chunk
// files (LoadModule), then relocated and linked when a machine adds them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "base/bsl_object.h"
#include "vm/memory/buffer_object.h"

namespace SSystem {
class SChunkFile;
class SFileInterface;
class SFileOpener;
}  // namespace SSystem

namespace BVSMovena2 {

class ImportTable;

class ExecutableModule : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(ExecutableModule)

 public:
  // Header words: 4 default stack size, 5 default heap block size, 6 main entry, 7 static
  // initialiser entry (0xFFFFFFFF none).
  static constexpr uint32_t kHeaderWords = 9;
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;
  enum : uint32_t { kStackSizeWord = 4, kHeapSizeWord = 5, kMainWord = 6, kInitializerWord = 7 };

  struct FunctionRecord {
    uint32_t attributes = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t attributeBytes = 0;
  };
  struct AttributeBlock {
    uint32_t id = 0;
    std::vector<uint8_t> data;
  };
  struct Function {
    std::u16string name;
    FunctionRecord record;
    std::vector<AttributeBlock> attributes;
  };
  struct SymbolRecord {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint64_t address = 0;
  };
  struct Symbol {
    std::u16string name;
    SymbolRecord record;
  };
  struct Reference {
    std::u16string name;
    std::vector<uint32_t> offsets;
  };

  ExecutableModule();
  ~ExecutableModule() override;

  // Stamps the module number into the code's addresses and symbols, and maps class and native
  // names to the machine's import numbers (missing names are added to the tables).
  virtual void Relocate(uint32_t number, ImportTable &classes, ImportTable &systemCalls);
  // Resolves function and symbol references against the modules (index = module number);
  // the number of references whose name no module defines.
  virtual uint32_t Link(ExecutableModule *const *modules, uint32_t count);
  // Frees the images and empties every list and table; number and header stay.
  virtual void Unload();
  // Reads a module file (the caller keeps the file). 0, or 1 at the first failure.
  virtual int32_t LoadModule(SSystem::SFileInterface *file);
  virtual void PrepareNativeCode() {}

  uint32_t GetNumber() const { return number_; }
  void SetNumber(uint32_t number) { number_ = number; }
  uint32_t GetHeaderWord(uint32_t index) const { return index < kHeaderWords ? header_[index] : 0; }
  // Replaces the nine header words (a compiled game image copies its own header in).
  void SetHeaderWords(const uint32_t (&words)[kHeaderWords]) {
    std::copy(std::begin(words), std::end(words), std::begin(header_));
  }

  DualBufferObject &GetCode() { return code_; }
  BufferObject &GetGlobals() { return globals_; }
  BufferObject &GetConstants() { return constants_; }
  BufferObject &GetShared() { return shared_; }
  // The image registered under a selector kind (0x01, 0x04, 0x05, 0x06), else null.
  Object *GetImage(uint32_t kind);

  const std::vector<uint32_t> &GetInitializers() const { return initializers_; }
  const std::vector<uint32_t> &GetFinalizers() const { return finalizers_; }
  const std::vector<Function> &GetFunctions() const { return functions_; }
  const std::vector<Symbol> &GetSymbols() const { return symbols_; }
  const std::vector<std::u16string> &GetClassNames() const { return classNames_; }
  const std::vector<std::u16string> &GetNativeNames() const { return nativeNames_; }
  // Binary search of the name-sorted tables; null when absent.
  const Function *FindFunction(const char16_t *name, uint32_t length) const;
  const Symbol *FindSymbol(const char16_t *name, uint32_t length) const;

  // Consulted by the machine's file operations; owned. Not set by the loader.
  SSystem::SFileOpener *GetFileOpener() const { return opener_; }
  void SetFileOpener(SSystem::SFileOpener *opener);

 private:
  friend class ModuleReader;

  void ResetHeader();
  void AddFunction(Function function);
  void AddSymbol(Symbol symbol);
  static void AddReference(std::vector<Reference> &table, Reference reference);
  // Whether every listed offset leaves room for the word written there.
  bool OffsetsFitCode() const;
  bool Fits(uint32_t offset, uint32_t width) const {
    return uint64_t{offset} + width <= code_.GetSize() && code_.GetMemory() != nullptr;
  }

  uint32_t number_ = 0xFFFFFFFF;
  uint32_t header_[kHeaderWords] = {};
  DualBufferObject code_;
  BufferObject globals_;
  BufferObject constants_;
  BufferObject shared_;
  std::vector<uint32_t> initializers_;
  std::vector<uint32_t> finalizers_;
  std::vector<std::u16string> classNames_;
  std::vector<std::u16string> nativeNames_;
  std::vector<Function> functions_;  // sorted by name
  std::vector<Symbol> symbols_;      // sorted by name
  SSystem::SFileOpener *opener_ = nullptr;
  std::vector<uint32_t> addressRelocations_[4];
  std::vector<uint32_t> classReferences_;
  std::vector<uint32_t> nativeReferences_;
  std::vector<Reference> functionReferences_;   // sorted by name
  std::vector<Reference> symbolReferences_[3];  // sorted by name
};

}  // namespace BVSMovena2
