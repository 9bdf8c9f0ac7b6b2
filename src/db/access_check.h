// IsAccessInstalled: the start-up warning that Microsoft Access cannot be started here. The
// database work does not need Access (it goes through the ado layer); the message only
// warns, and the program stays usable. Whether the "Access.Application" automation server
// can be started is asked of an AccessProbe, so that tests choose the answer.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "shell/messages.h"

namespace db {

inline constexpr const char* kAccessApplication = "Access.Application";
inline constexpr const char* kAccessNotInstalled =
    "Access is not installed on this computer. You need to have it installed to use this software.";

class AccessProbe {
 public:
  virtual ~AccessProbe() = default;
  // True when an automation server of that class can be started on this computer. May
  // throw: a failure counts as absence.
  virtual bool canStart(const std::string& progId) = 0;
};

// On Linux Access can only run under Wine: it counts as installed when an MSACCESS.EXE
// lies in an Office folder of the Wine prefix ($WINEPREFIX, else ~/.wine) and a `wine`
// program is on the PATH to start it.
class WineAccessProbe : public AccessProbe {
 public:
  bool canStart(const std::string& progId) override;
};

// MSACCESS.EXE (any letter case) under <prefix>/drive_c/Program Files*/Microsoft Office*/,
// at most four folders deep; nothing when there is none or the prefix cannot be read.
std::optional<std::filesystem::path> findAccessInWinePrefix(const std::filesystem::path& prefix);

// Shows kAccessNotInstalled (style 0, the application title) when the probe cannot start
// "Access.Application" or fails. Never raises.
void IsAccessInstalled(AccessProbe& probe, shell::Messages& messages);

}  // namespace db
