// The asset generator: a fixture folder run through it at build time and
// compiled into this program must come back byte for byte, and its parts
// behave as their contracts say.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "config/folder.h"
#include "embed.h"
#include "ombrevale/test_paths.h"
#include "support/temp_dir.h"
#include "webview/assets.h"

// Defined by the source generated from tests/config/embed-fixture.
namespace ombrevale::test::fixture {
std::span<const webview::Asset> assets();
std::span<const std::string_view> script_hash_sources();
}  // namespace ombrevale::test::fixture

namespace ombrevale::embed {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHelloHash = "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='";

void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EmbedFixture, ComesBackByteForByteInByteOrder) {
    const auto assets = test::fixture::assets();
    std::vector<std::string> paths;
    for (const webview::Asset& asset : assets) paths.emplace_back(asset.path);
    // Byte order, not the folder walk's order: "/a-b.txt" < "/a.txt" < "/a/...".
    EXPECT_EQ(paths, (std::vector<std::string>{"/.gitattributes", "/B.js", "/a-b.txt", "/a.txt",
                                               "/a/deeper/tricky.bin", "/a/x.bin", "/empty.txt",
                                               "/lib/copy.JS", "/module.mjs"}));
    const auto folder = test::read_folder(OMBREVALE_EMBED_FIXTURE_DIR);
    ASSERT_EQ(folder.size(), assets.size());
    for (const webview::Asset& asset : assets) {
        const auto it = folder.find(std::string(asset.path));
        ASSERT_NE(it, folder.end()) << asset.path;
        EXPECT_TRUE(asset.bytes == it->second) << asset.path;
    }
    // NUL bytes, escapes followed by digits and "??=" all survive.
    const webview::Asset* tricky = webview::AssetTable(assets).find("/a/deeper/tricky.bin");
    ASSERT_NE(tricky, nullptr);
    EXPECT_EQ(tricky->bytes, std::string_view("\00012?\?=\"\\\r\n\000\3777?\?/", 16));
    EXPECT_EQ(webview::AssetTable(assets).find("/a/x.bin")->bytes.size(), 256u);
}

TEST(EmbedFixture, CarriesOneHashSourcePerDistinctScript) {
    // B.js and lib/copy.JS hold the same bytes; module.mjs is the other script.
    auto module_hash = hash_source("export {};\n");
    ASSERT_TRUE(module_hash.has_value());
    std::vector<std::string> expected = {std::string(kHelloHash), *module_hash};
    std::sort(expected.begin(), expected.end());
    const auto hashes = test::fixture::script_hash_sources();
    EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), expected);
}

TEST(Embed, HashSourceMatchesTheKnownDigest) {
    auto hash = hash_source("alert('Hello, world.');");
    ASSERT_TRUE(hash.has_value());
    EXPECT_EQ(*hash, kHelloHash);
}

TEST(Embed, RecognisesScriptsAndNamespaces) {
    const std::pair<std::string_view, bool> scripts[] = {
        {"/a.js", true},   {"/a.JS", true}, {"/m.mjs", true},         {"/a.json", false},
        {"/a.jsx", false}, {"/js", false},  {"/assets/x.css", false}, {"", false},
    };
    for (const auto& [path, expected] : scripts) EXPECT_EQ(is_script(path), expected) << path;
    const std::pair<std::string_view, bool> names[] = {
        {"ombrevale::config::embedded", true},
        {"_x1", true},
        {"", false},
        {"a::", false},
        {"::a", false},
        {"a:::b", false},
        {"1a", false},
        {"a-b", false},
        {"a b", false},
    };
    for (const auto& [ns, expected] : names) EXPECT_EQ(is_namespace_name(ns), expected) << ns;
}

TEST(Embed, WritesLiteralsWithFixedOctalEscapes) {
    const struct {
        std::string_view bytes;
        std::size_t width;
        std::string_view literal;
    } cases[] = {
        {"", 80, R"("")"},
        {std::string_view("a\0"
                          "1",
                          3),
         80, R"("a\0001")"},
        {"?\?=", 80, R"("\077\077=")"},
        {"\"\\\n\x7f\xff", 80, R"("\042\134\012\177\377")"},
        {"abcdef", 5, "\"abc\"\n  \"def\""},
        {"\x01\x02", 6, "\"\\001\"\n  \"\\002\""},
    };
    for (const auto& c : cases) EXPECT_EQ(cpp_literal(c.bytes, c.width, "  "), c.literal);
}

TEST(Embed, CollectsRegularFilesAndLinksToThem) {
    test::TempDir dir;
    write(dir / "ui/b.txt", "b");
    write(dir / "ui/sub/a.txt", std::string_view("\0a", 2));
    write(dir / "target.txt", "linked");
    fs::create_symlink(dir / "target.txt", dir / "ui/link.txt");
    auto files = collect_files(dir / "ui");
    ASSERT_TRUE(files.has_value()) << files.error();
    ASSERT_EQ(files->size(), 3u);
    EXPECT_EQ((*files)[0].path, "/b.txt");
    EXPECT_EQ((*files)[1].path, "/link.txt");
    EXPECT_EQ((*files)[1].bytes, "linked");
    EXPECT_EQ((*files)[2].path, "/sub/a.txt");
    EXPECT_EQ((*files)[2].bytes, std::string("\0a", 2));
}

TEST(Embed, RefusesWhatItCannotEmbedFaithfully) {
    test::TempDir dir;
    EXPECT_FALSE(collect_files(dir / "missing").has_value());
    write(dir / "file.txt", "x");
    EXPECT_FALSE(collect_files(dir / "file.txt").has_value());

    write(dir / "linked-folder/a.txt", "a");
    write(dir / "with-folder-link/index.html", "i");
    fs::create_directory_symlink(dir / "linked-folder", dir / "with-folder-link/assets");
    EXPECT_FALSE(collect_files(dir / "with-folder-link").has_value());

    write(dir / "with-broken-link/index.html", "i");
    fs::create_symlink(dir / "nowhere", dir / "with-broken-link/gone.js");
    EXPECT_FALSE(collect_files(dir / "with-broken-link").has_value());

    write(dir / "with-fifo/index.html", "i");
    ASSERT_EQ(::mkfifo((dir / "with-fifo/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(collect_files(dir / "with-fifo").has_value());
}

TEST(Embed, WritesOnlyWhenTheTextChanges) {
    test::TempDir dir;
    const fs::path out = dir / "generated.cpp";
    auto first = write_if_changed(out, "one");
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(*first);
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(out, old_time);

    auto same = write_if_changed(out, "one");
    ASSERT_TRUE(same.has_value());
    EXPECT_FALSE(*same);
    EXPECT_EQ(fs::last_write_time(out), old_time);

    auto changed = write_if_changed(out, std::string_view("tw\0", 3));
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(*changed);
    EXPECT_EQ(read(out), std::string("tw\0", 3));
    EXPECT_FALSE(fs::exists(dir / "generated.cpp.tmp"));

    EXPECT_FALSE(write_if_changed(dir / "missing/generated.cpp", "x").has_value());
}

}  // namespace
}  // namespace ombrevale::embed
