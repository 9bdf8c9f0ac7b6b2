// RunView: everything the duplicate-removal run does to its window, as a port. The result
// page implements it with its widgets; the command-line tool with a progress bar on
// standard error; tests record it. The run calls it on its own thread, between statements.
#pragma once
#include <memory>
#include <string>

#include "shell/messages.h"

namespace ado {
class Recordset;
}

namespace engine {

enum MousePointer : int { kDefaultPointer = 0, kBusyPointer = 11 };
enum WindowState : int { kWindowNormal = 0, kWindowMinimized = 1, kWindowMaximized = 2 };

class RunView {
 public:
  virtual ~RunView() = default;
  virtual void setCaption(const std::string& caption) = 0;
  virtual void setPointer(int pointer) = 0;
  virtual void setProgressMaximum(long maximum) = 0;
  virtual void setProgressValue(long value) = 0;
  // Binds the grid to the recordset (which stays open as long as the grid holds it).
  virtual void showRecordset(std::shared_ptr<ado::Recordset> recordset) = 0;
  virtual int windowState() const = 0;
  virtual void setWindowState(int state) = 0;
  virtual shell::Messages& messages() = 0;
  // Lets pending window events run. Called per row and per field: it must cost next to
  // nothing when called again within a few milliseconds.
  virtual void yield() = 0;
  // True once the window has been closed (the program is ending). Asked after every yield:
  // the run then stops where it is and sends no further statement.
  virtual bool closed() const { return false; }
};

}  // namespace engine
