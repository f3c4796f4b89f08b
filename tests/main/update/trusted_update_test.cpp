// The update facility end to end against the tests' own HTTPS feed: the
// check, and download, verification and start of the installer (on this
// system a program; the tests' installer is a script that writes down the
// arguments it was given).
#include "main/update/trusted_update.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "main/update/https_test_server.h"
#include "main/update/update_test_support.h"
#include "main/update/zip_builder.h"
#include "primitives/address_sanitizer.h"
#include "support/temp_dir.h"

namespace ombrevale::shell::update {
namespace {

using test::HttpsTestServer;
using test::MinisignSigner;

// The running version in every test; the feeds offer newer, equal and older versions against it.
constexpr std::string_view kRunning = "1.0.76";
// The platform key under which feed() places the package; options.platform selects it.
constexpr std::string_view kPlatform = "test-x86_64";
constexpr std::string_view kFeedPath = "/updates/latest.json";
// Writes its arguments, one per line, next to the folder it was placed in.
constexpr std::string_view kInstaller =
    "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../installer-ran\"\n";

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Builds a feed whose only platform is kPlatform; notes_member is spliced in raw after the
// version, so it is either empty or starts with a comma, as in R"(,"notes":null)".
std::string feed(std::string_view version, std::string_view notes_member, std::string_view url,
                 std::string_view signature) {
    return "{\"version\":\"" + std::string(version) + "\"" + std::string(notes_member) +
           ",\"pub_date\":\"2025-01-31T10:00:00Z\",\"platforms\":{\"" + std::string(kPlatform) +
           "\":{\"url\":\"" + std::string(url) + "\",\"signature\":\"" + std::string(signature) +
           "\"}}}";
}

class TrustedUpdate : public ::testing::Test {
  protected:
    // ca_bundle makes the test server's certificate trusted, and package_parent is the temporary
    // folder each installation makes its folder in.
    TrustedUpdate() : signer(MinisignSigner::development()) {
        options.ca_bundle = HttpsTestServer::ca_bundle();
        options.platform = std::string(kPlatform);
        options.package_parent = parent.path();
        // The program's own limits fit a real network; here each is only a
        // hang guard.
        options.connect_timeout = options.feed_timeout = options.package_timeout =
            test::kTransferHangGuard;
        // "two words" checks that an argument containing a blank reaches the installer as one
        // argument.
        options.program_arguments = {"--profile", "two words"};
    }

    UpdateFacilitySettings settings() const {
        // The feed at kFeedPath, the development signer's public key, the "basicUi" install mode
        // and no certificate of the feed's own.
        return {server.url(kFeedPath), signer.public_key(), "basicUi", {}};
    }
    // Serves `package` at /package with `signature` and a feed offering 1.2.0.
    void offer(const std::vector<std::uint8_t>& package, const std::string& signature) {
        // A later route for the same path replaces the earlier one, so a test can offer again with
        // another package or signature.
        server.route("/package", {200, std::string(package.begin(), package.end()), false, {}});
        server.route(std::string(kFeedPath),
                     {200,
                      feed("1.2.0", R"(,"notes":"New.")", server.url("/package"), signature),
                      false,
                      {}});
    }
    void offer_signed(const std::vector<std::uint8_t>& package) {
        offer(package, signer.signature(package));
    }

    Expected<std::optional<StartedInstaller>, std::string> install() {
        // try_begin gives no guard while the flag is held; with the guard,
        // download_verify_and_start releases the flag when it returns, as the in_progress checks
        // after refusals show.
        auto guard = flag.try_begin();
        if (!guard) return unexpected(std::string(kAlreadyInstallingText));
        return download_verify_and_start(settings(), kRunning, *guard, options);
    }
    // Waits for a started installer and returns the arguments it wrote down.
    std::string wait_for(const StartedInstaller& started) {
        // waitpid blocks until the script exits, so its file is complete before it is read; a pid
        // that does not match returns "not waited for", which fails any comparison.
        int status = 0;
        if (::waitpid(static_cast<pid_t>(started.process_id), &status, 0) != started.process_id)
            return "not waited for";
        // The script writes to the parent of its own folder; a single program sits in a new folder
        // directly under parent, so its file lands in parent.
        std::ifstream in(parent / "installer-ran");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The one folder an installation made.
    std::filesystem::path made_folder() const {
        // Returns the first directory under parent, or an empty path when there is none; the
        // installer-ran file is skipped because it is not a directory.
        for (const auto& entry : std::filesystem::directory_iterator(parent.path()))
            if (entry.is_directory()) return entry.path();
        return {};
    }
    // Counts directories only, so installer-ran written into parent is not counted as an
    // installation folder.
    std::size_t folders_made() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(parent.path()))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    HttpsTestServer server;
    MinisignSigner signer;
    ombrevale::test::TempDir parent;
    UpdateOptions options;
    // Shared by every install() call in a test, so a guard left held would make the next install
    // fail with kAlreadyInstallingText.
    UpdateInstallFlag flag;
};

TEST_F(TrustedUpdate, ChecksTheFeed) {
    struct Case {
        std::string name;
        HttpsTestServer::Response answer;
        std::optional<TrustedUpdateInfo> expected;
        std::string error;  // empty: a success
    };
    const std::string url = server.url("/package");
    // Equal, equal with build metadata, older, and a pre-release of the running version all give
    // no update, as does 204; "v1.0.77" loses its "v" and is newer.
    const std::vector<Case> cases{
        {"newer, with notes",
         {200, feed("1.2.0", R"(,"notes":"New.")", url, "c2ln"), false, {}},
         TrustedUpdateInfo{"1.2.0", "New."},
         ""},
        {"newer, notes absent",
         {200, feed("1.2.0", "", url, "c2ln"), false, {}},
         TrustedUpdateInfo{"1.2.0", std::nullopt},
         ""},
        {"newer, notes null",
         {200, feed("v1.0.77", R"(,"notes":null)", url, "c2ln"), false, {}},
         TrustedUpdateInfo{"1.0.77", std::nullopt},
         ""},
        {"no content", {204, "", false, {}}, std::nullopt, ""},
        {"the same version", {200, feed("1.0.76", "", url, "c2ln"), false, {}}, std::nullopt, ""},
        {"the same version with build metadata",
         {200, feed("1.0.76+rebuild.2", "", url, "c2ln"), false, {}},
         std::nullopt,
         ""},
        {"an older version", {200, feed("1.0.9", "", url, "c2ln"), false, {}}, std::nullopt, ""},
        {"a pre-release of this version",
         {200, feed("1.0.76-rc.1", "", url, "c2ln"), false, {}},
         std::nullopt,
         ""},
        {"server error",
         {500, "oops", false, {}},
         std::nullopt,
         "the update feed answered with HTTP status 500"},
        {"not found",
         {404, "", false, {}},
         std::nullopt,
         "the update feed answered with HTTP status 404"},
        {"not a description",
         {200, "<html>", false, {}},
         std::nullopt,
         "invalid release description: expected value at line 1 column 1"},
        {"too large",
         {200, std::string(kMaxReleaseDescriptionBytes + 1, ' '), true, {}},
         std::nullopt,
         "the release description is larger than the limit of 1 MiB"},
    };
    // Each case replaces the route at kFeedPath, so one server answers every case in turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(std::string(kFeedPath), c.answer);
        const auto checked = check_for_update(settings(), kRunning, options);
        if (c.error.empty()) {
            ASSERT_TRUE(checked) << checked.error();
            EXPECT_EQ(*checked, c.expected);
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), c.error);
        }
    }
    // Only the newer release needs a package for this platform.
    options.platform = "other-arch";
    server.route(std::string(kFeedPath), {200, feed("1.0.9", "", url, "c2ln"), false, {}});
    EXPECT_EQ(check_for_update(settings(), kRunning, options).value(), std::nullopt);
    server.route(std::string(kFeedPath), {200, feed("1.2.0", "", url, "c2ln"), false, {}});
    const auto missing = check_for_update(settings(), kRunning, options);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "the update feed has no package for this platform (other-arch)");
    EXPECT_EQ(server.requests_for("/package"), 0u);
}

// A feed with a certificate of its own, configured for the feed's host, is
// trusted on top of the system's store, and so is a package on that host.
TEST_F(TrustedUpdate, TrustsTheFeedsOwnCertificateForTheFeedsHost) {
    // The test CA is read as PEM text before ca_bundle is cleared, so the checks trust only the
    // system store and, later, this certificate.
    std::ifstream file(HttpsTestServer::ca_bundle());
    const std::string ca((std::istreambuf_iterator<char>(file)), {});
    options.ca_bundle.reset();
    offer(bytes(kInstaller), signer.signature(bytes(kInstaller)));
    UpdateFacilitySettings trusting = settings();
    // Without the feed's own certificate the test server's chain is not trusted, and the error
    // mentions the certificate.
    const auto refused = check_for_update(trusting, kRunning, options);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("certificate"), std::string::npos) << refused.error();

    trusting.certificate_pem = ca;
    const auto checked = check_for_update(trusting, kRunning, options);
    ASSERT_TRUE(checked) << checked.error();
    ASSERT_TRUE(*checked);
    EXPECT_EQ((*checked)->version, "1.2.0");
    auto guard = flag.try_begin();
    ASSERT_TRUE(guard);
    // The download uses the same settings, so the package on the feed's host is trusted through
    // the same certificate.
    const auto started = download_verify_and_start(trusting, kRunning, *guard, options);
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(*started);
    EXPECT_EQ(wait_for(**started), "/UPDATE\n/ARGS\n--profile\ntwo words\n");
}

TEST_F(TrustedUpdate, RefusesToMakeAnUpdaterFromBadSettings) {
    struct Case {
        std::string name;
        UpdateFacilitySettings settings;
        std::string version, error_part;
    };
    const std::string key = signer.public_key();
    const std::vector<Case> cases{
        {"no endpoint", {"", key, "basicUi", {}}, "1.0.76", "no update endpoint is configured"},
        {"http endpoint",
         {"http://127.0.0.1/u.json", key, "basicUi", {}},
         "1.0.76",
         "not an https address"},
        {"certificate for no host",
         {"https://[::1/u.json", key, "basicUi", "-----BEGIN CERTIFICATE-----"},
         "1.0.76",
         "has no host"},
        {"no key", {"https://127.0.0.1/u.json", "", "basicUi", {}}, "1.0.76", "update public key"},
        {"mode",
         {"https://127.0.0.1/u.json", key, "silent", {}},
         "1.0.76",
         "unknown Windows install mode"},
        {"running version",
         {"https://127.0.0.1/u.json", key, "basicUi", {}},
         "1.0",
         "running version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = Updater::make(c.settings, c.version, options);
        ASSERT_FALSE(made);
        EXPECT_NE(made.error().find(c.error_part), std::string::npos) << made.error();
    }
    // Every refusal happens before any network use, so the server saw no request.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TrustedUpdate, StartsTheVerifiedInstallerWithTheRelaunchArguments) {
    const auto package = bytes(kInstaller);
    offer_signed(package);
    const auto started = install();
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(*started);
    // The installer gets "/UPDATE", then "/ARGS" followed by the program arguments, one per line
    // as the script wrote them.
    EXPECT_EQ(wait_for(**started), "/UPDATE\n/ARGS\n--profile\ntwo words\n");
    ASSERT_EQ(folders_made(), 1u);
    std::ifstream placed(made_folder() / "ombrevale-update.exe", std::ios::binary);
    // The single program is saved byte for byte as ombrevale-update.exe in the one new folder.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(placed), {}), kInstaller);
}

TEST_F(TrustedUpdate, StartsTheInstallerOfASignedArchiveWithoutTheRelaunchPair) {
    const auto package = test::make_zip({
        {"Ombrevale/", "", std::nullopt, 0},
        {"Ombrevale/setup.exe", std::string(kInstaller), std::nullopt, 0},
        {"Ombrevale/readme.txt", "read me", std::nullopt, 0},
    });
    // Signed in plain form, which this small archive's size allows.
    offer(package, signer.signature(package, /*prehashed=*/false));
    // With relaunch off only "/UPDATE" is passed, without "/ARGS" and the program arguments.
    options.relaunch = false;
    const auto started = install();
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(*started);
    // The script writes next to its own folder: the archive's "Ombrevale".
    int status = 0;
    ASSERT_EQ(::waitpid(static_cast<pid_t>((*started)->process_id), &status, 0),
              (*started)->process_id);
    std::ifstream ran(made_folder() / "installer-ran");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ran), {}), "/UPDATE\n");
}

TEST_F(TrustedUpdate, StartsNothingUnlessTheSignatureVerifies) {
    const auto package = bytes(kInstaller);
    // A signer made from another byte, so its key id differs from the trusted one.
    const auto other_key = MinisignSigner::from_byte(7);
    struct Case {
        std::string name, signature, error_part;
        bool downloads;
    };
    // Only the two cases with a readable signature fetch the package; a signature that is not
    // minisign or not Base64 is refused before the download.
    const std::vector<Case> cases{
        {"another key id", other_key.signature(package), "signed with another key", true},
        {"signature of other bytes", signer.signature(bytes("#!/bin/sh\nexit 0\n")),
         "the update package's signature is not valid", true},
        {"not a signature", test::base64_of("untrusted comment: x\n"), "not a minisign signature",
         false},
        {"not Base64", "%%%", "the update signature is not standard Base64", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's counts add up across cases, so each case measures the change from its own
        // start.
        const std::size_t downloads = server.requests_for("/package");
        offer(package, c.signature);
        const auto started = install();
        ASSERT_FALSE(started);
        EXPECT_NE(started.error().find(c.error_part), std::string::npos) << started.error();
        EXPECT_EQ(server.requests_for("/package") - downloads, c.downloads ? 1u : 0u);
        // Refused before or after the download, the installation leaves no folder, runs nothing
        // and releases the flag.
        EXPECT_EQ(folders_made(), 0u);
        EXPECT_FALSE(std::filesystem::exists(parent / "installer-ran"));
        EXPECT_FALSE(flag.in_progress());
    }
}

TEST_F(TrustedUpdate, RefusesAnUnsafeArchiveOrAWindowsInstallerHere) {
    const auto unsafe =
        test::make_zip({{"../setup.exe", std::string(kInstaller), std::nullopt, 0}});
    // The signature verifies, then unpacking refuses the "../" path with its exact message and no
    // folder is left.
    offer_signed(unsafe);
    const auto refused = install();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the update archive holds a \"..\" component: \"../setup.exe\"");
    EXPECT_EQ(folders_made(), 0u);

    // These leading bytes sniff as a Windows Installer package, which this system refuses to
    // start.
    offer_signed(bytes(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi"));
    const auto msi = install();
    ASSERT_FALSE(msi);
    EXPECT_EQ(msi.error(), "a Windows Installer package cannot be installed on this system");
    EXPECT_EQ(folders_made(), 0u);
}

TEST_F(TrustedUpdate, CapsTheDownload) {
    // A 100-byte cap against the script plus 101 '#' bytes, so the package is over the cap
    // whatever the script's length.
    options.max_package_bytes = 100;
    const auto package = bytes(std::string(kInstaller) + std::string(101, '#'));
    offer_signed(package);
    const auto refused = install();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the update package is larger than the limit of 100 bytes");
    EXPECT_EQ(folders_made(), 0u);
    // The default cap is 512 MiB.
    EXPECT_EQ(size_t{512} << 20, kMaxPackageBytes);
}

// The process's resident memory now and at its peak, in bytes.
std::size_t status_bytes(std::string_view field) {
    // /proc/self/status gives these fields in kB, so the value is multiplied by 1024; stoull skips
    // the blanks after the field name, and a missing field or file gives 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stoull(line.substr(field.size())) * 1024;
    return 0;
}

TEST_F(TrustedUpdate, StreamsAPackageAtTheCapToItsFileInBoundedMemory) {
    // 512 MiB without a length, generated by the server as it goes.
    std::string block = std::string(kInstaller);
    // Each 1 MiB block starts with the script and is padded with '#' to its full size.
    block.resize(std::size_t{1} << 20, '#');
    // 512 MiB over 1 MiB gives 512 repeats, so the body is exactly kMaxPackageBytes: at the cap,
    // not over it.
    const std::size_t repeat = kMaxPackageBytes / block.size();
    MinisignHasher hasher;
    // Hashing the blocks the server will send gives the prehash, which signature_of_hash signs
    // without holding 512 MiB in memory.
    for (std::size_t i = 0; i < repeat; ++i) hasher.update(test::bytes_of(block));
    const auto hash = hasher.final();
    // The fifth field has the server send the block repeat times.
    server.route("/package", {200, block, true, {}, repeat});
    server.route(std::string(kFeedPath),
                 {200,
                  feed("1.2.0", "", server.url("/package"), signer.signature_of_hash(hash)),
                  false,
                  {}});
    // Half a gigabyte through TLS takes minutes in a sanitized build on a
    // busy machine; the test runner's limit of ten stops a real stall.
    options.package_timeout = std::chrono::minutes(9);
    std::optional<InstallerCommand> recorded;
    // Recording the command in place of starting it means the 512 MiB file is never run.
    options.start_installer = [&](const InstallerCommand& command) {
        recorded = command;
        return Expected<StartedInstaller, std::string>(StartedInstaller{});
    };

    // Resets the peak to the present (Linux: "5" to clear_refs).
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t before = status_bytes("VmRSS:");
    const auto started = install();
    // VmHWM is the peak since the reset, so peak minus before is what the installation added.
    const std::size_t peak = status_bytes("VmHWM:");
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(*started && recorded);
    const std::size_t growth = peak > before ? peak - before : 0;
    std::printf("[ memory  ] a %zu MiB package raised the peak by %.1f MiB\n",
                kMaxPackageBytes >> 20, static_cast<double>(growth) / (1 << 20));
    // AddressSanitizer holds freed memory in quarantine and adds its own
    // shadow, so resident memory says nothing about the code there.
    if (!kUnderAddressSanitizer) {
        // Less than 64 MiB of growth for a 512 MiB package shows it went to its file without being
        // held whole in memory.
        EXPECT_LT(growth, std::size_t{64} << 20);
    }

    const std::filesystem::path installer = made_folder() / "ombrevale-update.exe";
    // The recorded program is the placed file, with the full size and 0700 permissions, and no
    // ombrevale-update.download file is left beside it.
    EXPECT_EQ(recorded->program, installer.string());
    EXPECT_EQ(std::filesystem::file_size(installer), kMaxPackageBytes);
    EXPECT_EQ(std::filesystem::status(installer).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_FALSE(std::filesystem::exists(made_folder() / "ombrevale-update.download"));
}

TEST_F(TrustedUpdate, HoldsAPackageUnderAPlainSignatureToASmallerSize) {
    std::string block(std::size_t{1} << 20, '#');
    // 32 plus one blocks of 1 MiB go past the 32 MiB limit for a plain signature, so the size
    // refuses the package and the signature over "x" never decides the outcome.
    server.route("/package", {200, block, true, {}, (kMaxPlainSignedPackageBytes >> 20) + 1});
    server.route(std::string(kFeedPath), {200,
                                          feed("1.2.0", "", server.url("/package"),
                                               signer.signature(bytes("x"), /*prehashed=*/false)),
                                          false,
                                          {}});
    const auto refused = install();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "the update package is larger than the limit of 32 MiB for a package whose "
              "signature is not prehashed");
    EXPECT_EQ(folders_made(), 0u);
}

TEST_F(TrustedUpdate, AnswersNoNewerReleaseOrAFailedDownload) {
    server.route(std::string(kFeedPath), {204, "", false, {}});
    const auto nothing = install();
    // No newer release is a success holding no started installer.
    ASSERT_TRUE(nothing) << nothing.error();
    EXPECT_FALSE(*nothing);

    // The signature is read before the download: a readable one, then a 404.
    server.route(
        std::string(kFeedPath),
        {200, feed("1.2.0", "", server.url("/gone"), signer.signature(bytes("x"))), false, {}});
    const auto gone = install();
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "could not download the update package: HTTP status 404");
    // A failed download releases the flag too.
    EXPECT_FALSE(flag.in_progress());
}

}  // namespace
}  // namespace ombrevale::shell::update
