// The class objects of the window, dialog and media bindings, for the maker table.
#pragma once

#include "bindings/calmeth/media/cm_window_class.h"
