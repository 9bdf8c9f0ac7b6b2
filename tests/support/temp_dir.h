// A temporary folder removed with everything in it when the object goes away.
#pragma once
#include <filesystem>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Copies a file into the folder and returns the copy's path (made writable).
  std::filesystem::path copyIn(const std::filesystem::path& source, const std::string& name = {});

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
