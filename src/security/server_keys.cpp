#include "security/server_keys.h"

#include "ombrevale/server_keys.h"

namespace ombrevale {

ServerKeys ServerKeys::built_in() {
    return ServerKeys{build::kServerKeyAHex, build::kServerKeyBHex, build::kServerKeyCHex};
}

}  // namespace ombrevale
