// The update feed's readers on arbitrary input: the release description,
// the minisign public-key and signature files and semantic versions. Each
// input is read by all of them. Whatever is accepted must hold together: a
// version's canonical text reads back as the same version, a description's
// platforms are found by their keys, a signature whose key id is not the
// key's is refused, and a signature read from a file verifies over
// whatever data without crashing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/update/minisign.h"
#include "main/update/release.h"
#include "main/update/version.h"

namespace {

using namespace ombrevale::shell::update;

void check(bool ok) {
    if (!ok) std::abort();
}

void check_version(std::string_view text) {
    const auto version = parse_version(text);
    if (!version) return;
    const auto again = parse_version(version->text());
    check(again.has_value() && again->text() == version->text());
    check(compare_precedence(*version, *again) == 0 && !is_newer(*version, *again));
}

void check_description(std::string_view text) {
    const auto release = read_release_description(text);
    if (!release) {
        check(release.error().rfind("invalid release description: ", 0) == 0);
        return;
    }
    check(parse_version(release->version.text()).has_value());
    for (const auto& [platform, package] : release->platforms) {
        check(release->package_for(platform) == &package);
        check(package.url.rfind("https://", 0) == 0 && !package.signature.empty());
    }
    if (release->pub_date) check(is_rfc3339_date_time(*release->pub_date));
}

void check_minisign(std::string_view text) {
    const auto key = read_public_key_file(text);
    const auto signature = read_signature_file(text);
    check(!(key && signature));  // two lines or four, never both
    const auto data = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (signature) {
        MinisignPublicKey other;
        other.key_id = signature->key_id;
        other.key_id[0] ^= 1;
        check(!verify(other, *signature, data));
        MinisignPublicKey same;
        same.key_id = signature->key_id;
        (void)verify(same, *signature, data);
    }
    (void)read_public_key(text);
    (void)read_signature(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_version(text);
    check_description(text);
    check_minisign(text);
    return 0;
}
