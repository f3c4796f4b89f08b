// Shortest round-trip text of a double in the layout serde_json uses (the
// ryu crate's): the digits d1..dn of the shortest decimal that reads back as
// the same double, with E the decimal exponent of d1:
//   -5 <= E <= 15, whole number:  all digits, E - n + 1 zeros, ".0"
//                                  (1e15 gives "1000000000000000.0")
//   0 <= E < n - 1:                the point after digit E + 1 ("1.5")
//   -5 <= E < 0:                   "0.", -E - 1 zeros, the digits ("0.00001")
//   otherwise:                     d1, "." and the other digits when n > 1,
//                                  "e", E ("1e16", "1.8446744073709552e19",
//                                  "1e-6")
// Zero is "0.0" and negative zero "-0.0"; a negative number has "-" in front.
// The reader's error messages show floating-point values this way, and
// canonical JSON writes doubles this way.
#pragma once

#include <string>

namespace ombrevale::json {

// The text above for a finite d; "NaN", "inf" or "-inf" otherwise (JSON
// itself never holds those).
std::string format_double(double d);

}  // namespace ombrevale::json
