// Creating a new, empty database file: the header, the global free map, the engine's system
// tables (and on ACE the complex-column tables) with their catalog and access-control rows
// and index pages, laid out the way the engine lays out a file it creates.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "jet/format/layout.h"

namespace jet {

// The pages of a new file, page 0 first. Pure: the creation date (an OLE date) is the only
// input that varies. Unsupported for versions we cannot create (Jet3, ACE16 and later).
std::vector<std::vector<uint8_t>> newDatabasePages(format::FileVersion version, double creationDate);

// Writes a new file at `path` (created now, code page 1252, collation 0x0409) and syncs it.
// Refuses a path that exists (CannotOpenFile); on a failed write the partial file is removed.
void createDatabase(const std::filesystem::path& path, format::FileVersion version);

// The version a file name asks for: .mdb Jet4, .accdb ACE14 (Access 2010 and later);
// nothing for other extensions.
std::optional<format::FileVersion> versionForExtension(const std::filesystem::path& path);

}  // namespace jet
