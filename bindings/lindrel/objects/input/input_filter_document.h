// Reading and writing the key elements of an input filter document, and applying a whole
// document from a stream (at most 4 MiB). Codes: 0 success, -1 unsupported flag word, 1 a
// file or parse failure, 3 an invalid value.
#pragma once

#include <cstdint>

#include "bindings/lindrel/objects/input/bvs_input_filter.h"

class BSLFileObject;
class EDescription;

class InputFilterDocument {
 public:
  static int32_t ReadKeyElement(EDescription &element, BVSInputFilter::KeyEvent &event);
  static void WriteKeyElement(const BVSInputFilter::KeyEvent &event, EDescription &element);
  static int32_t ApplyStream(BVSInputFilter &filter, BSLFileObject &file);
};
