// The script class "File": a native object holding at most one open file, with the static
// functions that query, list, delete, rename and create entries, make files in memory and take
// paths apart. Every path goes through the process's opener and root schemer, which keep it
// inside the host's roots.
#pragma once

#include "sorvath/classes/l_object_classes.h"

namespace Sorvath {

class LContext;

class LFileClass : public LNativeObjClass {
 public:
  using LNativeObjClass::LNativeObjClass;

  // Declares File.State, then File's own members, then State's.
  void ImportNativeClass() override;

  static void method_init0(LContext &context);
  static void method_init1(LContext &context);
  static void method_open(LContext &context);
  static void method_close(LContext &context);
  static void method_read(LContext &context);
  static void method_write(LContext &context);
  static void method_flush(LContext &context);
  static void method_seek(LContext &context);
  static void method_skip(LContext &context);
  static void method_isSeekable(LContext &context);
  static void method_getLength(LContext &context);
  static void method_getPosition(LContext &context);
  static void method_truncate(LContext &context);
  static void method_outStream(LContext &context);
  static void method_getFilePath(LContext &context);
  static void method_queryState(LContext &context);
  static void method_isExisting(LContext &context);
  static void method_isDirectory(LContext &context);
  static void method_listFiles(LContext &context);
  static void method_deleteFile(LContext &context);
  static void method_renameFile(LContext &context);
  static void method_createDirectory(LContext &context);
  static void method_deleteDirectory(LContext &context);
  static void method_makeBuffer(LContext &context);
  static void method_pathDirectoryOf(LContext &context);
  static void method_pathFileNameOf(LContext &context);
  static void method_pathFileTitleOf(LContext &context);
  static void method_pathExtensionOf(LContext &context);
  static void method_catenatePath(LContext &context);
};

}  // namespace Sorvath
