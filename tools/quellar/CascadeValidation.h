// The rules a cascade must meet live in detection/CascadeValidation.h; Brix Quellar takes them
// through its model header.
#pragma once

#include "tools/quellar/CascadeModel.h"
