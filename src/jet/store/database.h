// An open Access database file: header, pager and catalog. One Database per file per
// process; connections share it (see openShared).
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "jet/format/header.h"
#include "jet/format/layout.h"
#include "jet/format/table_def.h"
#include "jet/page/pager.h"
#include "jet/store/catalog.h"

namespace jet {

class Database {
 public:
  struct Options {
    std::u16string password;  // the database password; "" opens a file that has none
    bool writable = false;
  };

  // Opens a file. Errors: NoSuchFile, CannotOpenFile, NotADatabase, DamagedFile,
  // Unsupported, WrongPassword.
  static std::shared_ptr<Database> open(const std::filesystem::path& path, const Options& options);
  // The same, but shares one Database between all callers that have the same file open in
  // this process; the password is checked on every call.
  static std::shared_ptr<Database> openShared(const std::filesystem::path& path, const Options& options);

  const std::filesystem::path& path() const { return path_; }
  const format::Header& header() const { return header_; }
  const format::Layout& layout() const { return *layout_; }
  format::FileVersion version() const { return header_.version; }
  uint16_t codePage() const { return header_.codePage; }
  page::Pager& pager() { return *pager_; }

  // The catalog (MSysObjects), read when first asked for.
  const Catalog& catalog();
  // The definition that starts at a TDEF page, cached.
  std::shared_ptr<const format::TableDef> tableDef(uint32_t tdefPage);
  // The bytes of a definition chain, concatenated.
  std::vector<uint8_t> tableDefBytes(uint32_t tdefPage);

 private:
  Database() = default;

  std::filesystem::path path_;
  format::Header header_;
  const format::Layout* layout_ = nullptr;
  std::unique_ptr<page::Pager> pager_;
  std::unique_ptr<Catalog> catalog_;
  std::unordered_map<uint32_t, std::shared_ptr<const format::TableDef>> defs_;
};

}  // namespace jet
