// Package kinds, the ZIP checks and the private folder a package is placed in.
#include "main/update/package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "main/update/package_folder.h"
#include "main/update/zip_builder.h"
#include "support/temp_dir.h"

namespace ombrevale::shell::update {
namespace {

using test::make_zip;
using test::unix_entry;
using test::ZipEntry;

// One MiB cap for every test here; the "over the cap" case builds an entry of exactly this size.
constexpr std::size_t kCap = 1 << 20;
// The eight leading bytes the sniffer takes for a Windows Installer package; the first seven alone
// are not enough.
const std::string kMsiMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string read_file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// lstat does not follow a link, and the mask keeps the permission, setuid, setgid and sticky bits
// without the file type; a failed lstat gives 0, which none of the expected modes equals.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Counts only the direct children of folder, not what is inside them.
std::size_t entries_in(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(UpdatePackage, SniffsItsKindFromTheFirstBytes) {
    struct Case {
        std::string name, content;
        PackageKind kind;
    };
    // Anything not recognised is a Program, including an empty file, a cut-short prefix and the
    // "PK\x07\x08" marker; only the full eight-byte prefix, a ZIP local header and an
    // end-of-central-directory record are sniffed as something else.
    const std::vector<Case> cases{
        {"compound file", kMsiMagic + "rest", PackageKind::WindowsInstaller},
        {"compound file, signature only", kMsiMagic, PackageKind::WindowsInstaller},
        {"compound file, cut short", kMsiMagic.substr(0, 7), PackageKind::Program},
        {"ZIP local header", std::string("PK\x03\x04", 4) + "rest", PackageKind::Zip},
        {"empty ZIP", std::string("PK\x05\x06", 4), PackageKind::Zip},
        {"ZIP spanned marker", std::string("PK\x07\x08", 4), PackageKind::Program},
        {"Windows program", "MZ\x90", PackageKind::Program},
        {"script", "#!/bin/sh\n", PackageKind::Program},
        {"nothing", "", PackageKind::Program},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_package(bytes(c.content)), c.kind) << c.name;
}

TEST(UpdatePackage, UnpacksAnArchiveWithOneInstaller) {
    const auto archive = make_zip({
        {"app/", "", std::nullopt, 0},
        {"app/data/readme.txt", "read me", std::nullopt, 0},
        unix_entry("app/Setup.EXE", "MZ program", 0100755),
    });
    // The folder entry "app/" comes back as "app" without its slash, entries keep archive order,
    // installer is an index into entries, and "Setup.EXE" is found despite its upper-case
    // extension.
    const auto unpacked = unpack_zip(archive, kCap);
    ASSERT_TRUE(unpacked) << unpacked.error();
    ASSERT_EQ(unpacked->entries.size(), 3u);
    EXPECT_TRUE(unpacked->entries[0].is_folder);
    EXPECT_EQ(unpacked->entries[0].path, "app");
    EXPECT_EQ(unpacked->entries[1].path, "app/data/readme.txt");
    EXPECT_EQ(unpacked->installer, 2u);
    EXPECT_EQ(unpacked->entries[2].content, bytes("MZ program"));
    // installer_kind comes from the entry's content: "MZ program" sniffs as a Program, while the
    // .msi entry's leading bytes make it a WindowsInstaller.
    EXPECT_EQ(unpacked->installer_kind, PackageKind::Program);

    const auto msi = unpack_zip(make_zip({{"x.msi", kMsiMagic + "msi", std::nullopt, 0}}), kCap);
    ASSERT_TRUE(msi) << msi.error();
    EXPECT_EQ(msi->installer_kind, PackageKind::WindowsInstaller);
}

TEST(UpdatePackage, RefusesUnsafeArchives) {
    struct Case {
        std::string name;
        std::vector<ZipEntry> entries;
        std::string error_part;
    };
    // A valid installer beside the bad entry makes the refusal come from that entry and not from a
    // missing installer.
    const ZipEntry installer{"setup.exe", "MZ", std::nullopt, 0};
    const std::vector<Case> cases{
        {"absolute path", {{"/tmp/setup.exe", "MZ", std::nullopt, 0}}, "an absolute path"},
        {"backslash root", {{"\\setup.exe", "MZ", std::nullopt, 0}}, "an absolute path"},
        {"drive letter", {{"C:/setup.exe", "MZ", std::nullopt, 0}}, "an absolute path"},
        {"parent component", {installer, {"../x.txt", "x", std::nullopt, 0}}, "\"..\" component"},
        {"inner parent component",
         {{"a/../../setup.exe", "MZ", std::nullopt, 0}},
         "\"..\" component"},
        {"backslash parent",
         {installer, {"a\\..\\..\\x.txt", "x", std::nullopt, 0}},
         "\"..\" component"},
        {"dot component", {{"./setup.exe", "MZ", std::nullopt, 0}}, "an unsafe name"},
        {"empty component", {{"a//setup.exe", "MZ", std::nullopt, 0}}, "an unsafe name"},
        {"stream name", {{"setup.exe:payload", "MZ", std::nullopt, 0}}, "an unsafe name"},
        {"control character", {installer, {"a\nb.txt", "x", std::nullopt, 0}}, "an unsafe name"},
        {"symbolic link", {installer, unix_entry("lib.so", "/etc/passwd", 0120777)}, "a link"},
        {"linked installer", {unix_entry("setup.exe", "/bin/sh", 0120777)}, "a link"},
        {"reparse point", {installer, {"junction", "x", ZIP_OPSYS_DOS, 0x400}}, "a link"},
        {"named pipe", {installer, unix_entry("fifo", "", 0010644)}, "not a plain file"},
        {"name twice", {installer, {"SETUP.exe", "MZ", std::nullopt, 0}}, "a name given twice"},
        {"no installer", {{"readme.txt", "x", std::nullopt, 0}}, "holds no installer"},
        {"empty archive", {}, "holds no installer"},
        {"two installers",
         {installer, {"b.msi", kMsiMagic, std::nullopt, 0}},
         "more than one installer"},
        {"installer is an archive",
         {{"setup.exe", "PK\x03\x04", std::nullopt, 0}},
         "another archive"},
        {"over the cap",
         {installer, {"big.bin", std::string(kCap, 'x'), std::nullopt, 0}},
         "more than the limit"},
    };
    // Unix mode 0120777 marks a symbolic link and 0010644 a named pipe; "SETUP.exe" beside
    // "setup.exe" counts as one name given twice, so names are compared without case; big.bin
    // alone is exactly kCap bytes and the installer adds two more.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = unpack_zip(make_zip(c.entries), kCap);
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().find(c.error_part), std::string::npos) << result.error();
    }
    // Starts like a ZIP local header, so it is taken as an archive and refused with the exact
    // parsing message instead of being sniffed as a program.
    const auto damaged = unpack_zip(bytes("PK\x03\x04 not really"), kCap);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), "the update archive is not a valid ZIP archive");
}

TEST(UpdatePackage, PlacesAPackageInAFreshPrivateFolder) {
    ombrevale::test::TempDir parent;
    struct Case {
        std::string content, file_name;
        PackageKind kind;
    };
    for (const Case& c :
         {Case{"MZ program", "ombrevale-update.exe", PackageKind::Program},
          Case{kMsiMagic + "msi", "ombrevale-update.msi", PackageKind::WindowsInstaller}}) {
        SCOPED_TRACE(c.file_name);
        // Each call makes a new folder under parent, named with the "ombrevale-update-" prefix,
        // and names the installer by its kind: ".exe" for a Program, ".msi" for a
        // WindowsInstaller.
        const auto placed = place_package(bytes(c.content), parent.path(), kCap);
        ASSERT_TRUE(placed) << placed.error();
        EXPECT_EQ(placed->folder.parent_path(), parent.path());
        EXPECT_EQ(placed->folder.filename().string().rfind("ombrevale-update-", 0), 0u);
        EXPECT_EQ(mode_of(placed->folder), 0700u);
        EXPECT_EQ(placed->installer, placed->folder / c.file_name);
        EXPECT_EQ(placed->kind, c.kind);
        // Folder and installer are both 0700, and the folder holds only the installer.
        EXPECT_EQ(mode_of(placed->installer), 0700u);
        EXPECT_EQ(read_file_text(placed->installer), c.content);
        EXPECT_EQ(entries_in(placed->folder), 1u);
    }
    // Each installation gets a folder of its own.
    EXPECT_EQ(entries_in(parent.path()), 2u);
}

TEST(UpdatePackage, PlacesAnArchivesEntriesAtTheirPaths) {
    ombrevale::test::TempDir parent;
    const auto placed = place_package(make_zip({
                                          {"docs/", "", std::nullopt, 0},
                                          {"docs/notes.txt", "notes", std::nullopt, 0},
                                          {"bin/setup.exe", "#!/bin/sh\n", std::nullopt, 0},
                                      }),
                                      parent.path(), kCap);
    ASSERT_TRUE(placed) << placed.error();
    // Entries keep their archive paths inside the new folder; folders get 0700, ordinary files
    // 0600 and the installer 0700, though the archive gave no modes.
    EXPECT_EQ(placed->installer, placed->folder / "bin/setup.exe");
    EXPECT_EQ(placed->kind, PackageKind::Program);
    EXPECT_EQ(read_file_text(placed->installer), "#!/bin/sh\n");
    EXPECT_EQ(mode_of(placed->installer), 0700u);
    EXPECT_EQ(read_file_text(placed->folder / "docs/notes.txt"), "notes");
    EXPECT_EQ(mode_of(placed->folder / "docs/notes.txt"), 0600u);
    EXPECT_EQ(mode_of(placed->folder / "docs"), 0700u);
    EXPECT_EQ(mode_of(placed->folder / "bin"), 0700u);
}

TEST(UpdatePackage, WritesNothingForARefusedArchive) {
    ombrevale::test::TempDir parent;
    // The "../" path is refused before any folder is made, so parent stays empty.
    const auto placed =
        place_package(make_zip({{"../setup.exe", "MZ", std::nullopt, 0}}), parent.path(), kCap);
    ASSERT_FALSE(placed);
    EXPECT_EQ(entries_in(parent.path()), 0u);
}

TEST(UpdatePackage, RemovesItsFolderWhenAWriteFails) {
    ombrevale::test::TempDir parent;
    // "a" as a file and then as a folder: the second write cannot happen.
    const auto placed = place_package(make_zip({
                                          {"a", "file", std::nullopt, 0},
                                          {"a/setup.exe", "MZ", std::nullopt, 0},
                                      }),
                                      parent.path(), kCap);
    ASSERT_FALSE(placed);
    EXPECT_NE(placed.error().find("could not write the update package"), std::string::npos)
        << placed.error();
    // The folder made before the failed write is removed again, leaving parent empty.
    EXPECT_EQ(entries_in(parent.path()), 0u);
}

}  // namespace
}  // namespace ombrevale::shell::update
