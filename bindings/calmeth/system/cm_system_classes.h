// The class objects of the system, file and stream bindings, for the maker table.
#pragma once

#include "bindings/calmeth/system/checksum/cm_checksum_classes.h"
#include "bindings/calmeth/system/date/cm_date_class.h"
#include "bindings/calmeth/system/random/cm_randomizer_class.h"
#include "bindings/calmeth/system/file/cm_file_class.h"
#include "bindings/calmeth/system/stream/cm_input_stream_class.h"
#include "bindings/calmeth/system/stream/cm_output_stream_class.h"
#include "bindings/calmeth/system/stream/cm_random_access_file_class.h"
#include "bindings/calmeth/system/stream/cm_smart_buffer_file_class.h"
#include "bindings/calmeth/system/archive/cm_kva_file_archiver_class.h"
#include "bindings/calmeth/system/cipher/cm_cipher_stream_classes.h"
#include "bindings/calmeth/system/http/cm_http_input_stream_class.h"
