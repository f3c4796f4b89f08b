// embed_assets FOLDER OUTPUT.cpp NAMESPACE
//
// Writes OUTPUT.cpp with every file under FOLDER embedded byte for byte and
// the hash sources of its scripts (see embed.h), inside namespace NAMESPACE.
// Leaves OUTPUT.cpp untouched when it already holds the same text.
#include <cstdio>
#include <exception>
#include <string>

#include "embed.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "embed_assets: %s\n", message.c_str());
    return 1;
}

int run(int argc, char** argv) {
    using namespace ombrevale::embed;
    if (argc != 4) return fail("usage: embed_assets FOLDER OUTPUT.cpp NAMESPACE");
    const std::string ns = argv[3];
    if (!is_namespace_name(ns)) return fail("not a namespace name: " + ns);
    auto files = collect_files(argv[1]);
    if (!files) return fail(files.error());
    auto hashes = script_hash_sources(*files);
    if (!hashes) return fail(hashes.error());
    auto written = write_if_changed(argv[2], generate_source(*files, *hashes, ns));
    if (!written) return fail(written.error());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
