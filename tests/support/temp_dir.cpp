/*
 * Creates a private, uniquely named folder for one test and deletes it, with everything in it, on
 * destruction.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace ombrevale::test {

TempDir::TempDir() {
    // TMPDIR is used only when it is an absolute path; otherwise /tmp is used.
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/ombrevale-test-XXXXXX";
    // mkdtemp replaces XXXXXX in place; a failure aborts the test program.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped so that no permissions change outside the folder. Errors are
        // ignored, so cleanup never throws.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace ombrevale::test
