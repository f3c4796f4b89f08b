// A fresh private folder under $TMPDIR (or /tmp) for one test, removed with
// everything in it when the object is destroyed.
#pragma once

#include <filesystem>

namespace ombrevale::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace ombrevale::test
