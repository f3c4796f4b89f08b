// Unicode NFKD (compatibility decomposition), as BIP39 applies it to phrases
// and passphrases. Built for secret texts: the input is converted, normalised
// and converted back in buffers of our own that are wiped when released, so
// ICU keeps no copy on its heap (only short-lived stack temporaries inside
// ICU's decomposition, which cannot be reached from here).
#pragma once

#include <optional>
#include <string_view>

#include "primitives/secure_memory.h"

namespace ombrevale::btc {

// The NFKD form of UTF-8 text, as UTF-8. nullopt when the text is not
// well-formed UTF-8 (ill-formed sequences, surrogates, overlong forms) or is
// longer than 1 MiB (a bound on the
// working buffers, which take up to 36 bytes per input byte).
std::optional<SecureString> nfkd(std::string_view text);

}  // namespace ombrevale::btc
