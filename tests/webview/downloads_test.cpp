#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "support/temp_dir.h"
#include "webview/downloads.h"
#include "webview/headless.h"

namespace ombrevale::webview {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

struct AllowCase {
    const char* download;
    const char* page;
    bool allowed;
};

TEST(Downloads, OnlyABlobOfTheApplicationsOwnPageIsAllowed) {
    const AllowCase cases[] = {
        {"blob:app://localhost/4f1c", "app://localhost/", true},
        {"blob:app://localhost/4f1c", "app://localhost/settings/backup", true},
        {"blob:app://localhost/4f1c", "https://example.com/", false},
        {"blob:app://localhost/4f1c", "", false},
        {"blob:app://localhost.evil/4f1c", "app://localhost/", false},
        {"blob:app://localhostx/4f1c", "app://localhost/", false},
        {"blob:app://localhost", "app://localhost/", false},
        {"blob:null/4f1c", "app://localhost/", false},
        {"blob:https://example.com/4f1c", "app://localhost/", false},
        {"app://localhost/robots.txt", "app://localhost/", false},
        {"data:text/plain,hi", "app://localhost/", false},
        {"http://127.0.0.1:18080/x", "app://localhost/", false},
        {"https://example.com/image.png", "app://localhost/", false},
        {"BLOB:app://localhost/4f1c", "app://localhost/", false},
        {"blob:app://localhost/4f1c", "app://localhostx/", false},
    };
    for (const AllowCase& c : cases)
        EXPECT_EQ(download_allowed(c.download, c.page), c.allowed)
            << c.download << " from " << c.page;
}

TEST(Downloads, SuggestedNamesAreCleaned) {
    const std::string a254(254, 'a');
    const std::string b300(300, 'b');
    const std::string ending = ".ombrevale-wallet-backup.json";
    const std::pair<std::string, std::string> cases[] = {
        {"wallet.ombrevale-wallet-backup.json", "wallet.ombrevale-wallet-backup.json"},
        {"../../.bashrc", "_.._.bashrc"},
        {".hidden", "hidden"},
        {"...", "download"},
        {"", "download"},
        {" . name", "name"},
        {"a/b\\c", "a_b_c"},
        {"tab\there\nnew", "tab_here_new"},
        {"line\r\nfeed.json", "line__feed.json"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"caf\xC3\xA9 \xE2\x9C\x93.json", "caf\xC3\xA9 \xE2\x9C\x93.json"},
        {"bad\xFFutf8", "bad\xEF\xBF\xBDutf8"},
        {"\xC2\x85next-line", "_next-line"},
        // Bidirectional controls and separators, which could make "gpj.exe"
        // read as "exe.jpg".
        {"photo\xE2\x80\xAEgpj.exe", "photo_gpj.exe"},
        {"a\xE2\x81\xA6"
         "b\xE2\x81\xA9"
         "c\xE2\x80\x8F"
         "d\xE2\x80\xA8"
         "e",
         "a_b_c_d_e"},
        // The Arabic letter mark and the deprecated format characters, as
        // the interface refuses them anywhere.
        {"a\xD8\x9C"
         "b\xE2\x81\xAA"
         "c\xE2\x81\xAF"
         "d",
         "a_b_c_d"},
        // Over 255 bytes: cut to 255 on a character boundary, the extension
        // kept whole.
        {a254 + "\xC3\xA9\xC3\xA9", a254},
        {b300, std::string(255, 'b')},
        {b300 + ".json", std::string(250, 'b') + ".json"},
        {b300 + ending, std::string(250, 'b') + ".json"},
        {std::string(252, 'c') + "\xC3\xA9\xC3\xA9.json", std::string(250, 'c') + ".json"},
        {std::string(249, 'd') + "\xC3\xA9\xC3\xA9.json", std::string(249, 'd') + ".json"},
        {std::string(248, 'd') + "\xC3\xA9\xC3\xA9.json", std::string(248, 'd') + "\xC3\xA9.json"},
        // An "extension" longer than 32 bytes is only the name's end.
        {"x." + std::string(300, 'e'), "x." + std::string(253, 'e')},
        {"x" + std::string(100, '\n') + std::string(200, 'y') + ".txt",
         "x" + std::string(100, '_') + std::string(150, 'y') + ".txt"},
    };
    for (const auto& [suggested, cleaned] : cases) {
        EXPECT_EQ(clean_download_name(suggested), cleaned) << suggested;
        EXPECT_LE(clean_download_name(suggested).size(), kMaxDownloadNameBytes);
    }
}

TEST(Downloads, TheSavedEventNamesTheRequestedFileAndWhereItIs) {
    EXPECT_EQ(download_saved_payload("a.json", "/home/u/a.json"),
              R"({"name":"a.json","path":"/home/u/a.json"})");
    // Both are texts the page reads as JSON, whatever they hold.
    EXPECT_EQ(download_saved_payload("b\"c.json", "/tmp/x\ny\\z"),
              R"({"name":"b\"c.json","path":"/tmp/x\ny\\z"})");
}

TEST(Downloads, FilesAreWrittenPrivateAndReplacedWhole) {
    test::TempDir dir;
    const fs::path target = dir / "backup.json";
    ASSERT_TRUE(write_private_file(target, "first"));
    EXPECT_EQ(read(target), "first");
    EXPECT_EQ(mode_of(target), 0600u);

    // An existing file (the user confirmed replacing it) of wider mode is
    // replaced by a private one.
    ::chmod(target.c_str(), 0644);
    ASSERT_TRUE(write_private_file(target, "second"));
    EXPECT_EQ(read(target), "second");
    EXPECT_EQ(mode_of(target), 0600u);

    // A symbolic link is replaced, not followed.
    const fs::path elsewhere = dir / "elsewhere";
    ASSERT_TRUE(write_private_file(elsewhere, "untouched"));
    fs::create_symlink(elsewhere, dir / "link.json");
    ASSERT_TRUE(write_private_file(dir / "link.json", "new"));
    EXPECT_EQ(read(elsewhere), "untouched");
    EXPECT_FALSE(fs::is_symlink(dir / "link.json"));

    // A streamed copy, larger than one buffer.
    const std::string big(200 * 1024 + 7, 'x');
    ASSERT_TRUE(write_private_file(dir / "staged", big));
    ASSERT_TRUE(copy_to_private_file(dir / "staged", dir / "copy.json"));
    EXPECT_EQ(read(dir / "copy.json"), big);
    EXPECT_EQ(mode_of(dir / "copy.json"), 0600u);

    // Failures leave nothing behind.
    EXPECT_FALSE(write_private_file(dir / "missing-folder" / "x.json", "x"));
    EXPECT_FALSE(copy_to_private_file(dir / "no-such-file", dir / "y.json"));
    EXPECT_FALSE(fs::exists(dir / "y.json"));
    std::size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        leftovers += entry.path().filename().string().ends_with(".part") ? 1 : 0;
    EXPECT_EQ(leftovers, 0u);
}

TEST(Downloads, TheHeadlessBackendWritesAcceptedDownloadsIntoItsFolder) {
    test::TempDir dir;
    Context context;
    context.config.window = {"main", "T", "index.html", 1440, 960, 1100, 720};
    HeadlessApp app(Builder{}, context, PathEnvironment{});
    ASSERT_TRUE(app.start());

    // No folder named: nothing is written.
    EXPECT_FALSE(app.download("blob:app://localhost/1", "app://localhost/", "a.json", "x"));

    app.set_download_folder(dir.path());
    auto saved = app.download("blob:app://localhost/1", "app://localhost/", "../.a.json", "data");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, dir / "_.a.json");
    EXPECT_EQ(read(*saved), "data");
    EXPECT_EQ(mode_of(*saved), 0600u);

    // The page hears where the file it asked for was saved, under the name it asked for.
    {
        const auto events = app.emitted();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "download-saved");
        EXPECT_EQ(events[0].payload_json, download_saved_payload("_.a.json", saved->string()));
    }

    auto refused = app.download("https://example.com/x", "app://localhost/", "x.json", "data");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "not a file of the application's page");
    EXPECT_FALSE(fs::exists(dir / "x.json"));
    // A refusal is nothing the page hears of.
    EXPECT_EQ(app.emitted().size(), 1u);

    // The longest name a folder takes still leaves room for the temporary
    // file the content is written to first.
    const std::string longest = std::string(300, 'n') + "\n.json";
    auto long_saved = app.download("blob:app://localhost/2", "app://localhost/", longest, "long");
    ASSERT_TRUE(long_saved) << long_saved.error();
    EXPECT_EQ(long_saved->filename(), std::string(250, 'n') + ".json");
    EXPECT_EQ(read(*long_saved), "long");
    ASSERT_EQ(app.emitted().size(), 2u);
    EXPECT_EQ(app.emitted()[1].name, "download-saved");

    // A file that cannot be written (a folder holds its name) is reported to
    // the page under its cleaned name.
    fs::create_directory(dir / "taken_.json");
    auto failed = app.download("blob:app://localhost/3", "app://localhost/", "taken\n.json", "x");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(fs::is_directory(dir / "taken_.json"));
    const auto events = app.emitted();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].name, "download-failed");
    EXPECT_EQ(events[2].payload_json, "\"taken_.json\"");
}

}  // namespace
}  // namespace ombrevale::webview
