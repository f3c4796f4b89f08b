/*
 * Writes a TrustedUpdateInfo as one JSON object through json::Writer.
 */
#include "main/trusted_update_info.h"

#include "primitives/json/writer.h"

namespace ombrevale::shell {

std::string write_trusted_update_info(const TrustedUpdateInfo& info) {
    std::string out;
    // The 128 bytes only pre-size the buffer; longer notes just grow it.
    out.reserve(128);
    json::Writer writer(out);
    writer.begin_object();
    writer.key("version").string(info.version);
    if (info.notes)
        writer.key("notes").string(*info.notes);
    else
        writer.key("notes").null();
    writer.end_object();
    return out;
}

}  // namespace ombrevale::shell
