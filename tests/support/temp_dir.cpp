/*
 * Makes a uniquely named folder under the system temporary folder, removes it and its contents on
 * destruction, ignoring errors, and copies files in.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "quorvane-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so tmpl then names the created folder.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::copyIn(const fs::path& source, const std::string& name) {
  fs::path target = path_ / (name.empty() ? source.filename() : fs::path(name));
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  // Adding owner read and write keeps the other bits, so a read-only source still gives a writable
  // copy.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return target;
}

}  // namespace testsupport
