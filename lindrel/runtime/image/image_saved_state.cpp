// The parts of a saved script context that the image lends: its symbol table ("classvec")
// and the machine's first object heap ("heap    "). The register machine's stream code reads
// and writes them through a system-library view of the record file.
#include "base/bsl_file_object.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "system/file/s_bsl_file_interface.h"

int BVSExecutionImage::WriteSymbolTable(BSLFileObject* file) {
  SBSLFileInterface stream(file, false);
  BVSMovena2::MachineLock hold(this);
  return WriteNameList(&stream, classImports_) ? 0 : 1;
}

int BVSExecutionImage::ReadSymbolTable(BSLFileObject* file) {
  SBSLFileInterface stream(file, false);
  return ReadNameList(&stream, classImports_);
}

int BVSExecutionImage::SaveHeapState(BVSMovena2::ProcessorContext* context, BSLFileObject* file) {
  SBSLFileInterface stream(file, false);
  return heaps_[0].WriteHeap(&stream, this, context) != 0 ? 1 : 0;
}

int BVSExecutionImage::LoadHeapState(BVSMovena2::ProcessorContext* context, BSLFileObject* file) {
  SBSLFileInterface stream(file, false);
  return heaps_[0].ReadHeap(&stream, this, context) != 0 ? 1 : 0;
}
