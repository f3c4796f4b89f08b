// The installer command lines, as one table, and starting a program.
#include "main/update/installer_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "main/update/installer_start.h"
#include "support/temp_dir.h"

namespace ombrevale::shell::update {
namespace {

// A system folder with no trailing backslash. It is joined with a backslash before msiexec.exe.
constexpr std::string_view kSystem = "C:\\Windows\\system32";
constexpr std::string_view kMsi =
    "C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\u-1\\ombrevale-update.msi";
constexpr std::string_view kExe = "C:\\Temp\\u-1\\ombrevale-update.exe";

TEST(InstallerCommand, BuildsTheWindowsCommandLines) {
    struct Case {
        std::string name;
        InstallerRequest request;
        std::string program, parameters;
        std::vector<std::string> arguments;
    };
    // Builds a Windows Installer request. The lambda arguments fill the aggregate in this order:
    // package kind, package path, system folder, mode, extra arguments, relaunch flag, own
    // arguments.
    auto msi = [](bool relaunch, std::vector<std::string> own,
                  InstallMode mode = InstallMode::BasicUi, std::vector<std::string> extra = {}) {
        return InstallerRequest{PackageKind::WindowsInstaller,
                                std::string(kMsi),
                                std::string(kSystem),
                                mode,
                                std::move(extra),
                                relaunch,
                                std::move(own)};
    };
    // A program package gets an empty system folder. Only the msi cases build a path to msiexec.
    auto exe = [](bool relaunch, std::vector<std::string> own,
                  std::vector<std::string> extra = {}) {
        return InstallerRequest{PackageKind::Program, std::string(kExe), "",
                                InstallMode::BasicUi, std::move(extra),  relaunch,
                                std::move(own)};
    };
    const std::string msiexec = "C:\\Windows\\system32\\msiexec.exe";
    const std::string quoted_msi = "\"" + std::string(kMsi) + "\"";
    // Each case checks both the single parameters string and the argument list built from one
    // request. Own arguments count only with relaunch. In LAUNCHAPPARGS they are quoted into one
    // command line first, and inside the quoted property value each quote is then doubled. So "two
    // words" becomes ""two words"". Configured arguments follow the mode and /promptrestart and
    // are quoted one by one.
    const std::vector<Case> cases{
        {"msi, no relaunch",
         msi(false, {"--ignored"}),
         msiexec,
         "/i " + quoted_msi + " /qb+ /promptrestart",
         {"/i", std::string(kMsi), "/qb+", "/promptrestart"}},
        {"msi, relaunch without arguments",
         msi(true, {}),
         msiexec,
         "/i " + quoted_msi + " /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"",
         {"/i", std::string(kMsi), "/qb+", "/promptrestart", "AUTOLAUNCHAPP=True",
          "LAUNCHAPPARGS="}},
        {"msi, relaunch with arguments to escape",
         msi(true, {"--plain", "two words", "say \"hi\"", "", "C:\\my dir\\"}),
         msiexec,
         "/i " + quoted_msi +
             " /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--plain \"\"two words\"\" "
             "\"\"say \\\"\"hi\\\"\"\"\" \"\"\"\" \"\"C:\\my dir\\\\\"\"\"",
         {"/i", std::string(kMsi), "/qb+", "/promptrestart", "AUTOLAUNCHAPP=True",
          "LAUNCHAPPARGS=--plain \"two words\" \"say \\\"hi\\\"\" \"\" \"C:\\my dir\\\\\""}},
        {"msi, passive, configured arguments",
         msi(false, {}, InstallMode::Passive, {"ALLUSERS=1", "TARGET=C:\\Program Files"}),
         msiexec,
         "/i " + quoted_msi + " /passive /promptrestart ALLUSERS=1 \"TARGET=C:\\Program Files\"",
         {"/i", std::string(kMsi), "/passive", "/promptrestart", "ALLUSERS=1",
          "TARGET=C:\\Program Files"}},
        {"msi, quiet, system folder with a final backslash",
         [&] {
             auto request = msi(false, {}, InstallMode::Quiet);
             // With a trailing backslash, no second one is added before msiexec.exe.
             request.system_folder = "D:\\WINDOWS\\System32\\";
             return request;
         }(),
         "D:\\WINDOWS\\System32\\msiexec.exe",
         "/i " + quoted_msi + " /quiet /promptrestart",
         {"/i", std::string(kMsi), "/quiet", "/promptrestart"}},
        {"program, no relaunch",
         exe(false, {"--ignored"}),
         std::string(kExe),
         "/UPDATE",
         {"/UPDATE"}},
        {"program, relaunch",
         exe(true, {"--plain", "two words", "a\\\"b"}),
         std::string(kExe),
         "/UPDATE /ARGS --plain \"two words\" \"a\\\\\\\"b\"",
         {"/UPDATE", "/ARGS", "--plain", "two words", "a\\\"b"}},
        {"program, relaunch and configured arguments",
         exe(true, {"-x"}, {"/S", "/D=C:\\A B"}),
         std::string(kExe),
         "/UPDATE /ARGS -x /S \"/D=C:\\A B\"",
         {"/UPDATE", "/ARGS", "-x", "/S", "/D=C:\\A B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to succeed before program, parameters and arguments are compared.
        const auto command = installer_command(c.request);
        ASSERT_TRUE(command) << command.error();
        EXPECT_EQ(command->program, c.program);
        EXPECT_EQ(command->parameters, c.parameters);
        EXPECT_EQ(command->arguments, c.arguments);
    }
}

// Each of these folders is refused with the same message. Among them are an empty or relative
// path, a rooted path without a drive, a bare drive, a drive-relative path, and three leading
// backslashes. A \\host\c$ share counts as a known folder. A Zip package has no installer command.
TEST(InstallerCommand, NeverStartsMsiexecByABareName) {
    for (std::string folder :
         {"", "system32", "Windows\\system32", "\\Windows", "C:", "C:system32", "\\\\\\x"}) {
        SCOPED_TRACE(folder);
        InstallerRequest request{PackageKind::WindowsInstaller,
                                 std::string(kMsi),
                                 folder,
                                 InstallMode::BasicUi,
                                 {},
                                 true,
                                 {}};
        const auto command = installer_command(request);
        ASSERT_FALSE(command);
        EXPECT_EQ(command.error(), "the Windows system folder is unknown");
    }
    InstallerRequest share{PackageKind::WindowsInstaller,
                           std::string(kMsi),
                           "\\\\host\\c$\\Windows",
                           InstallMode::BasicUi,
                           {},
                           false,
                           {}};
    EXPECT_TRUE(installer_command(share));
    InstallerRequest archive{PackageKind::Zip, "x.zip", "", InstallMode::BasicUi, {}, false, {}};
    EXPECT_FALSE(installer_command(archive));
}

// An argument is quoted only when it is empty or holds a space, tab or quote. Backslashes are
// doubled only before a quote or the closing quote. So x\"y has its one backslash plus quote
// turned into three plus quote, giving "x\\\"y".
TEST(InstallerCommand, QuotesArgumentsAsCommandLineToArgvWReadsThem) {
    struct Case {
        std::string argument, quoted;
    };
    const std::vector<Case> cases{
        {"plain", "plain"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {"a\"b", "\"a\\\"b\""},
        {"C:\\dir\\file", "C:\\dir\\file"},      // no quotes needed: backslashes stay
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // doubled before the closing quote
        {"x\\\"y", "\"x\\\\\\\"y\""},            // 1 backslash + quote: 3 + quote
        {"\\\\server\\share x", "\"\\\\server\\share x\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;
}

// Mode names are matched exactly, so "BasicUI" differs from "basicUi" and is rejected with the
// quoted name.
TEST(InstallerCommand, ReadsTheConfiguredInstallModes) {
    EXPECT_EQ(*parse_install_mode("basicUi"), InstallMode::BasicUi);
    EXPECT_EQ(*parse_install_mode("passive"), InstallMode::Passive);
    EXPECT_EQ(*parse_install_mode("quiet"), InstallMode::Quiet);
    const auto unknown = parse_install_mode("BasicUI");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "unknown Windows install mode \"BasicUI\"");
}

TEST(InstallerStart, StartsAProgramWithItsArgumentsAndNoShell) {
    ombrevale::test::TempDir folder;
    const auto script = folder / "installer";
    const auto marker = folder / "started";
    {
        std::ofstream out(script);
        // The script writes each argument it receives in brackets to "started" beside itself. This
        // shows how the arguments were split.
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname "
               "\"$0\")/started\"\n";
    }
    // owner_all makes the script readable, writable and executable by its owner only.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // "$HOME;`id`" arrives unchanged, so the arguments are passed as a list and not expanded by a
    // shell.
    const InstallerCommand command{script.string(), {"/UPDATE", "two words", "$HOME;`id`"}, ""};
    const auto started = start_installer(command);
    ASSERT_TRUE(started) << started.error();
    int status = 0;
    // The returned process id is a child of this test, so waitpid can collect it and check that
    // the script exited with 0.
    ASSERT_EQ(::waitpid(static_cast<pid_t>(started->process_id), &status, 0), started->process_id);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(marker);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "[/UPDATE][two words][$HOME;`id`]");

    // A missing program fails at start, with the system's error text added to the fixed message.
    const auto missing = start_installer(InstallerCommand{(folder / "absent").string(), {}, ""});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "could not start the update installer: No such file or directory");
}

}  // namespace
}  // namespace ombrevale::shell::update
