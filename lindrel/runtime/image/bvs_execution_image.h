// A loaded compiled Lindrel program. The image is itself a register machine: it owns the
// code and data images that the machine executes, the tables that name functions and naked
// symbols, and the link lists the compiler and linker keep with a program. The machine's
// class-import table is the image's symbol table and its system-call import table the list
// of naked functions.
//
// The prototype objects of globals and data entries are held in Globals (named arrays); a
// data entry with members is a Global of its own. The objects a started program works on
// (its globals and shared objects) live in two more Globals; two heap dummies stand as the
// owners of the machine's heap objects so that saved references can name them by path.
// The code and data images are buffer objects.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/e_obj_array.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/image/image_format.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "vm/machine/standard_vm.h"
#include "vm/module/executable_module.h"

class BSLFileObject;
class BMCFile;
class BVSContext;
class BVSString;
class ConstantStringIndex;

namespace BVSMovena2 {
class EnvironmentVM;
}

class BVSExecutionImageLinker;

class BVSExecutionImage : public BVSMovena2::StandardVM {
  BSL_DECLARE_RUNTIME_CLASS(BVSExecutionImage)

 public:
  using FUNC_ENTRY = ::FUNC_ENTRY;
  using NAKED_SYMBOL_INFO = ::NAKED_SYMBOL_INFO;

  // "既に定義されている関数を追加しようとしました。"
  static const char kFunctionExists[];

  // A structure that names a class of the image (class_info_object.h).
  class BVSClassInfoObject;
  // The owner of every object of one of the machine's object heaps (heap_dummy.h).
  class BVSHeapDummy;

  BVSExecutionImage();
  ~BVSExecutionImage() override;

  // Called at the start of every image's destruction, while the image is still whole: the
  // layers above let go of what they keep per image (the script sprites' callback context),
  // so nothing outlives it to be found again by a later image at the same address.
  using ReleaseHook = void (*)(BVSExecutionImage* image);
  static void InstallReleaseHook(ReleaseHook hook);

  // Empties the image and reads an image file at the file's position. 0, or 1 at the first
  // failure (what was read so far stays).
  virtual int ReadExecution(BSLFileObject* file);
  // Writes the image at the file's position (the file open for writing). 0 or 1; on failure
  // the records written so far are closed.
  virtual int WriteExecution(BSLFileObject* file);
  // Empties everything except the naked-symbol table; header words 0-2 back to 1, 64, 0x101.
  virtual void ClearImage();

  // Values in image files (image_objects.h): the form header word 1 selects, or the 64-bit one.
  static int ReadImageObject(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out);
  static int ReadImageObject64(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out);
  static int WriteImageObject(BVSExecutionImage* image, BSLFileObject* file, BVSObject* object);
  static int WriteImageObject64(BSLFileObject* file, BVSObject* object);

  // Symbols: the machine's class-import table, compared as UTF-16.
  virtual std::uint32_t FindSymbol(const wchar_t* name);
  virtual void RegisterSymbol(const wchar_t* name);
  std::uint32_t FindClassImport(const wchar_t* name) override { return FindSymbol(name); }
  void AddClassImport(const wchar_t* name) override { RegisterSymbol(name); }

  // Adds {flags, address, size unknown, no information} under a new name; the message when
  // the name is already there (table unchanged).
  const char* AddFunction(const wchar_t* name, std::uint32_t address, std::uint32_t flags);
  FunctionEntry* FindFunction(const wchar_t* name) const { return functions_.FindValue(name); }

  // Classes, indexed by the symbol index of their full name (empty slots possible).
  BVSClassInfo* FindClassInfo(const wchar_t* fullName);
  // Stores the class (taken) at its name's symbol index, registering the name when new;
  // a class already there is kept aside until the image is cleared (what was declared with
  // it may still point at it). Returns the index.
  std::uint32_t AddClassInfo(BVSClassInfo* info);
  const EObjArray<BVSClassInfo>& GetClasses() const { return classes_; }
  // Counts the changes of the class table (a class stored, the image emptied): with the
  // class imports' change count it tells a caller that a lookup by name still holds.
  std::uint32_t GetClassChangeCount() const { return classChanges_; }
  // Adds a copy of another image's class and rebinds every class it names (parents, cast
  // targets, classes inside member and prototype types) to this image's class of that name,
  // importing missing ones the same way. Returns the copy's index.
  std::uint32_t ImportClassInfo(const BVSClassInfo* other);

  BVSMovena2::EnvironmentVM* GetEnvironmentVM() const { return environment_; }
  void SetEnvironmentVM(BVSMovena2::EnvironmentVM* environment) { environment_ = environment; }

  const ImageHeader& GetHeader() const { return header_; }
  ImageHeader& GetHeader() { return header_; }
  // The pointer layout in which ReadExecution reads this image's values: with the legacy
  // layout on, a pointer value of the 64-bit form is its bare kind word. Off for a new image;
  // LoadExecutionImage leaves it as the read that succeeded had it. Writing is unaffected.
  bool UsesLegacyPointerLayout() const { return legacyPointerLayout_; }
  void SetLegacyPointerLayout(bool on) { legacyPointerLayout_ = on; }
  // The machine's module 0 while the program runs: the image header's copy (its code and data
  // reach the machine as segment regions, not through this module).
  BVSMovena2::ExecutableModule& GetModuleHeader() { return moduleHeader_; }
  // Releases every object of the machine's heaps (their threads included) and the image's own
  // context, whose naked stack lives there: a start begins from empty tables.
  void ResetObjectTables();
  const std::uint8_t* GetCodeStart() const { return codeLength_ != 0 ? code_.GetData() : nullptr; }
  std::uint32_t GetCodeLength() const { return codeLength_; }
  BVSCodeBuffer& GetCode() { return code_; }
  const BVSCodeBuffer& GetCode() const { return code_; }
  BVSBuffer& GetInitialGlobalData() { return initialGlobalData_; }
  BVSBuffer& GetWorkingGlobalData() { return workingGlobalData_; }
  BVSReadOnlyBuffer& GetConstantData() { return constantData_; }
  BVSBuffer& GetSharedData() { return sharedData_; }

  // The global variables' prototype objects and the data entries, by name.
  BVSGlobal& GetGlobalPrototypes() { return globalPrototypes_; }
  BVSGlobal& GetDataTable() { return dataTable_; }
  // The objects of the running program: its global variables and its shared (data) objects,
  // by name. Start-up fills them from the two tables above.
  BVSGlobal& GetWorkingGlobals() { return workingGlobals_; }
  BVSGlobal& GetWorkingShared() { return workingShared_; }
  // The object of the working global of that name, else of the working shared object; an
  // empty slot of a typed table is filled with a copy of the element type first. Null when
  // neither table has the name.
  BVSObject* FindGlobalObject(const wchar_t* name);
  // Owners of the objects in the machine's first and second object heap.
  BVSHeapDummy& GetHeapDummy(int which) { return *heapDummies_[which != 0 ? 1 : 0]; }

  const ImageFunctionTable& GetFunctions() const { return functions_; }
  const ImageSymbolTable& GetNakedSymbols() const { return nakedSymbols_; }
  // Code offsets of 32-bit call targets by function name ("reffunc ").
  const ImageNamedLists& GetFunctionReferences() const { return functionReferences_; }
  // Code offsets of 64-bit code addresses by symbol name ("linkex64", fourth table).
  const ImageNamedLists& GetSymbolReferences() const { return namedLinkEx64_[3]; }
  // Code offsets of 64-bit naked data addresses by variable name ("linkex64", the first three
  // tables): 0 global, 1 constant, 2 shared.
  const ImageNamedLists& GetDataReferences(int which) const { return namedLinkEx64_[which < 0 || which > 2 ? 0 : which]; }
  // Object prologue, object epilogue, naked prologue, naked epilogue.
  enum StartupList { kObjectPrologue, kObjectEpilogue, kNakedPrologue, kNakedEpilogue };
  const ImageNumberList& GetStartupList(StartupList which) const { return startup_[which]; }
  // Imported native names in import order.
  const EObjArray<EWideString>& GetImportedNatives() const { return importedNatives_; }
  // The constant-string objects in file order.
  const EObjArray<BVSString>& GetConstantStrings() const {
    SettleConstantStrings();
    return constantStrings_;
  }

  // Records of a saved script context. The symbol table as a name list, and the machine's
  // first object heap (the machine has no native modules with state of their own). 0 or 1;
  // reading the symbol table also answers StandardVM::kNameListMismatch, with the table
  // unchanged, for a list that names another symbol at a number the table already has.
  int WriteSymbolTable(BSLFileObject* file);
  int ReadSymbolTable(BSLFileObject* file);
  int SaveHeapState(BVSMovena2::ProcessorContext* context, BSLFileObject* file);
  int LoadHeapState(BVSMovena2::ProcessorContext* context, BSLFileObject* file);

  // A context of the image's own, for class code that runs without a caller's context: made
  // on first use, bound without starting the program; ClearImage releases it. Null when the
  // context cannot be bound.
  BVSContext* GetPrivateContext();
  // Held by whoever runs code on the private context, for the whole run: script threads that
  // release class instances at once take turns there; a run nested in one on the same thread
  // (a destructor releasing another instance) goes on.
  std::recursive_mutex& PrivateContextMutex() { return privateContextMutex_; }

  // The machine's memory blocks are buffer objects in its object heap: a new zero-filled
  // buffer, and growth of one (handle 0 allocates). The heap address, or 0.
  std::uint64_t AllocateMemory(std::uint64_t size, std::int32_t kind) override;
  std::uint64_t ReallocateMemory(std::uint64_t address, std::uint64_t size) override;
  void FreeMemory(std::uint64_t address, BVSMovena2::ProcessorContext* context) override;
  // A class import is first offered to the calling context's object creation (a script type
  // of that name); the machine's own natives come second. Null without a context.
  BVSMovena2::Object* InvokeImportedNative(BVSMovena2::ProcessorContext* context,
                                           std::uint32_t index) override;
  // Segments 16 to 255 are the object stacks of the contexts bound to the image: naked code
  // reaches a stack element (a member function's `this` from object code) through them.
  BVSMovena2::Object* GetObject(std::uint32_t selector) override;

 private:
  // The compiler's linker joins images table by table.
  friend class BVSExecutionImageLinker;
  struct Reader;
  BVSClassInfo* ImportNamed(BVSClassInfo* other, std::uint32_t depth);
  void RebindTypeObject(BVSObject* object, std::uint32_t depth);
  std::uint32_t ImportAt(const BVSClassInfo* other, std::uint32_t depth);
  struct Writer;
  void ReleasePrivateContext();
  // Makes the constant-string objects an image that defers them still owes: one per entry
  // of the reference table, in its order (as adding each text would have made them).
  void SettleConstantStrings() const {
    if (deferConstantStrings_ && constantStrings_.GetLength() == 0 && constantStringReferences_.GetLength() != 0) {
      MakeDeferredConstantStrings();
    }
  }
  void MakeDeferredConstantStrings() const;
  // Texts a compiler image added at the end of its reference table go to their sorted places
  // before the table is read.
  void SortConstantStrings() const {
    if (constantStringsUnsorted_) SortAddedConstantStrings();
  }
  void SortAddedConstantStrings() const;

  // Set by an image that is only written and linked (the compiler's): its constant-string
  // objects are made when first asked for, since linking makes the target's own. Until
  // then the texts live in the reference table alone; once made they are kept in step.
  bool deferConstantStrings_ = false;
  // While its texts are owed, a compiler image adds each new text at the end of the table and
  // finds texts through the index; the table is sorted when it is next read.
  mutable bool constantStringsUnsorted_ = false;
  // A text that the table's order cannot place among the others by sorting (a unit at or
  // above 2^31) sends the image back to insertion in order until it is emptied.
  bool constantStringsInsertedInOrder_ = false;
  ConstantStringIndex* constantStringIndex_ = nullptr;
  // Places of constant-string texts met lately, by their first character and length: a
  // program names the same few members and texts again and again. Each is checked against
  // the table before it answers.
  std::uint32_t constantStringHints_[32] = {};
  BVSMovena2::EnvironmentVM* environment_ = nullptr;
  ImageHeader header_ = ImageHeader::NewImage();
  bool legacyPointerLayout_ = false;
  BVSMovena2::ExecutableModule moduleHeader_;
  std::uint32_t codeLength_ = 0;
  std::uint32_t classChanges_ = 0;
  BVSGlobal workingGlobals_;
  BVSGlobal workingShared_;
  BVSHeapDummy* heapDummies_[2] = {nullptr, nullptr};
  std::recursive_mutex privateContextMutex_;
  BVSContext* privateContext_ = nullptr;  // under privateContextMutex_
  // Made when the text is added, or, in an image that defers them, on the first request.
  mutable EObjArray<BVSString> constantStrings_;
  BVSCodeBuffer code_;
  BVSBuffer workingGlobalData_;
  BVSBuffer initialGlobalData_;
  BVSReadOnlyBuffer constantData_;
  BVSBuffer sharedData_;
  BVSGlobal globalPrototypes_;
  BVSGlobal dataTable_;
  ImageNumberList startup_[4];
  ImageFunctionTable functions_;
  ImageSymbolTable nakedSymbols_;
  // Unnamed link lists: "refcode ", two of "linkinf ", "refclass", four of "linkex64".
  ImageNumberList codeReferences_;
  ImageNumberList linkInfo_[2];
  ImageNumberList classRelocations_;
  ImageNumberList linkEx64_[4];
  // Named link lists: two of "linkinf ", four of "linkex64", "reffunc ", "conststr".
  ImageNamedLists namedLinkInfo_[2];
  ImageNamedLists namedLinkEx64_[4];
  ImageNamedLists functionReferences_;
  ImageNamedLists constantStringReferences_;
  EObjArray<BVSClassInfo> classes_;
  EObjArray<BVSClassInfo> replacedClasses_;  // replaced by AddClassInfo, freed with the image
  EObjArray<EWideString> importedNatives_;
  ImageNumberList importedNativeNumbers_;
  ImageNumberList nakedFunctionNumbers_;
};

// Appends a name, turned into UTF-16 (surrogate pairs above U+FFFF), to a name list of the
// register machine.
void AppendSymbolName(BVSMovena2::ImportTable& list, const wchar_t* name);

// Reads the entry script into the image with the legacy pointer layout retry.
int LoadExecutionImage(BVSExecutionImage& image, BSLFileObject* file);
