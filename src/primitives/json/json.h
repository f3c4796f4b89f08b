// The library's JSON layer in one include: the parsed value (value.h), the
// reader (reader.h), record reading with serde's messages (record.h), the
// writer (writer.h) and the shortest double text (number_format.h).
#pragma once

#include "primitives/json/json_error.h"
#include "primitives/json/number_format.h"
#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/value.h"
#include "primitives/json/writer.h"
