#include "engine/duplicate_removal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>

#include "ado/connection.h"
#include "ado/error.h"
#include "ado/recordset.h"
#include "ado/type_codes.h"
#include "db/values.h"
#include "engine/judged_ahead.h"
#include "engine/walk_key.h"
#include "engine/run_room.h"
#include "engine/seen_keys.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "shell/trap.h"

namespace engine {

namespace {

constexpr int32_t kObjectMissing = 91;  // "Object variable or With block variable not set"

// Words Jet SQL would read as part of the statement rather than as a column name.
constexpr std::array<const char*, 40> kReservedWords = {
    "ADD",    "ALL",    "ALTER",  "AND",   "ANY",    "AS",      "ASC",      "BETWEEN", "BY",    "COLUMN",
    "CREATE", "DELETE", "DESC",   "DISTINCT", "DROP", "EXISTS", "FROM",     "GROUP",   "HAVING", "IN",
    "INDEX",  "INNER",  "INSERT", "INTO",  "IS",     "JOIN",    "LEFT",     "LIKE",    "NOT",   "NULL",
    "ON",     "OR",     "ORDER",  "RIGHT", "SELECT", "SET",     "TABLE",    "TOP",     "UPDATE", "WHERE"};

bool isPlainName(const std::string& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return std::find(kReservedWords.begin(), kReservedWords.end(), upper) == kReservedWords.end();
}

// Allows one run at a time on the one user-interface thread: a click on "Start Creating"
// while the run yields to the event loop must not start a second run inside the first.
class RunGuard {
 public:
  RunGuard() : entered_(!running_) {
    if (entered_) running_ = true;
  }
  ~RunGuard() {
    if (entered_) running_ = false;
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  bool entered() const { return entered_; }

 private:
  static inline bool running_ = false;
  bool entered_;
};

template <typename T>
T& require(const std::unique_ptr<T>& p) {
  if (!p) throw ado::Error(kObjectMissing, "Object variable or With block variable not set");
  return *p;
}
template <typename T>
T& require(const std::shared_ptr<T>& p) {
  if (!p) throw ado::Error(kObjectMissing, "Object variable or With block variable not set");
  return *p;
}

// Holds the checkpoints of catalog changes on the run's connection (see
// jet::Database::holdCheckpoints) until release() or the end of the run, however it ends.
class CheckpointHold {
 public:
  CheckpointHold() = default;
  CheckpointHold(const CheckpointHold&) = delete;
  CheckpointHold& operator=(const CheckpointHold&) = delete;
  ~CheckpointHold() { release(); }
  void hold(ado::Connection* cn) {
    if (!cn || !cn->isOpen()) return;
    db_ = cn->database();
    db_->holdCheckpoints(true);
  }
  void release() {
    if (db_) db_->holdCheckpoints(false);
    db_.reset();
  }

 private:
  std::shared_ptr<jet::Database> db_;
};

// True when the database itself holds a table of that name (names compare as Access
// compares them), whether or not the table page lists it.
bool databaseHolds(ado::Connection& connection, const std::string& name) {
  auto rowset = connection.openSchema(ado::adSchemaTables);
  auto wanted = jet::format::fromUtf8(name);
  while (!rowset->eof()) {
    if (db::SameTableName(ado::toText(rowset->field("TABLE_NAME").value()), wanted)) return true;
    rowset->moveNext();
  }
  return false;
}

// The refusal of a run the file has no room for; nothing when it fits, and nothing when the
// database cannot be read here (the run's own statements then report what is wrong).
std::optional<std::string> roomRefusalFor(const RunInputs& in) {
  try {
    ado::Connection cn;
    cn.setMode(ado::adModeRead);
    cn.open(in.connectionString());
    auto estimate = estimateRoom(*cn.database(), in.chosenTable, in.fileSizeLimit);
    if (!estimate) return std::nullopt;
    return roomRefusal(*estimate, in.chosenTable, in.fileSizeLimit);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

bool valuesAreDistinct(ado::Recordset& rs, size_t column, RunView& view) {
  std::vector<int32_t> values;
  rs.moveFirst();
  for (size_t row = 0; !rs.eof(); ++row, rs.moveNext()) {
    if ((row & 4095) == 0) {
      view.yield();
      if (view.closed()) return false;
    }
    ado::Variant v = rs.field(column).value();
    const auto* x = std::get_if<int32_t>(&v);
    if (!x) return false;
    values.push_back(*x);
  }
  return noValueTwice(values);
}

bool noValueTwice(std::vector<int32_t>& values) {
  std::sort(values.begin(), values.end());
  return std::adjacent_find(values.begin(), values.end()) == values.end();
}

std::string orderByName(const std::string& identifier) {
  if (isPlainName(identifier)) return identifier;
  std::string quoted = "`";
  for (char c : identifier) quoted += c;  // a back-quote cannot stand in an Access name
  return quoted + "`";
}

RunSummary runDuplicateRemoval(const RunInputs& in, RunView& view) {
  RunSummary summary;
  RunGuard guard;
  if (!guard.entered()) return summary;
  shell::Messages& messages = view.messages();
  const std::string scratch = kScratchTable;

  // Names that would make the run destroy what it works on: a chosen table of the scratch
  // table's name would be dropped as a scratch table left behind; a new name equal to the
  // chosen table would drop it before it is copied, one equal to the scratch table's would
  // be dropped with the scratch table.
  if (db::SameTableName(jet::format::fromUtf8(in.chosenTable), jet::format::fromUtf8(scratch))) {
    messages.show("The table \"" + in.chosenTable +
                      "\" cannot have its duplicates removed: the run uses that name for its scratch table and would "
                      "drop it. Please rename the table in Access and choose it again.",
                  shell::kExclamation, "");
    return summary;
  }
  {
    std::string name;
    try {
      name = in.newName();
    } catch (...) {
    }
    auto proposed = jet::format::fromUtf8(name);
    if (db::SameTableName(proposed, jet::format::fromUtf8(in.chosenTable))) {
      messages.show("The new table needs a name of its own: \"" + name +
                        "\" is the table whose duplicates are being removed. Please enter another name.",
                    shell::kExclamation, "");
      return summary;
    }
    if (db::SameTableName(proposed, jet::format::fromUtf8(scratch))) {
      messages.show("\"" + name + "\" is the name of the scratch table used while duplicates are removed. Please enter another name.",
                    shell::kExclamation, "");
      return summary;
    }
  }
  if (auto refusal = roomRefusalFor(in)) {
    messages.show(*refusal, shell::kExclamation, "");
    return summary;
  }
  summary.ran = true;

  shell::Trap trap(messages, "Form4.PushButton4_Click");
  std::unique_ptr<ado::Connection> cn;
  std::shared_ptr<ado::Recordset> rs;
  trap.step(100, [&] { cn = std::make_unique<ado::Connection>(); });
  trap.step(102, [&] { rs = std::make_shared<ado::Recordset>(); });
  if (cn && in.onCall) cn->setCallObserver(in.onCall);
  auto execute = [&](const std::string& sql) { return require(cn).execute(sql); };
  // A yield under the trap; true when the window was closed meanwhile.
  auto yieldClosed = [&](int label) {
    trap.step(label, [&] { view.yield(); });
    return view.closed();
  };
  auto stopped = [&] {
    summary.closed = true;
    summary.failures = trap.failures();
    return summary;
  };

  trap.step(106, [&] { view.setPointer(kBusyPointer); });
  trap.step(108, [&] { require(cn).setMode(ado::adModeReadWrite); });
  trap.step(110, [&] { require(cn).open(in.connectionString()); });
  // The scratch table is the run's own: no other program needs to see it made, numbered,
  // thinned out and dropped. Its catalog changes wait for the checkpoint of its drop, so its
  // pages reach the file once (ahead of that checkpoint, without journal images) and a run
  // cut short leaves the file as it was.
  CheckpointHold held;
  held.hold(cn.get());

  if (trap.test(112, [&] { return db::IsTableListed(in.newName(), in.listedTables()); }))
    trap.step(114, [&] { execute("DROP TABLE [" + in.newName() + "]"); });
  // A scratch table left by an interrupted run is dropped even when the list does not show
  // it: otherwise the copy below fails and the run works on the old rows.
  if (trap.test(116, [&] { return db::IsTableListed(scratch, in.listedTables()) || databaseHolds(require(cn), scratch); }))
    trap.step(118, [&] { execute("DROP TABLE [" + scratch + "]"); });
  RoomForNewTable room;
  room.setAside(cn.get(), in.chosenTable);
  trap.step(120, [&] { execute("SELECT * INTO [" + scratch + "] From [" + in.chosenTable + "]"); });

  // The field scan: the last Long Integer field is the identifier.
  trap.step(122, [&] { require(rs).open("SELECT * FROM [" + scratch + "];", require(cn), ado::adOpenDynamic, ado::adLockOptimistic); });
  std::string identifier;
  bool found = false;
  size_t identifierIndex = 0;
  trap.step(124, [&] { found = false; });
  auto fieldCount = trap.value(126, [&] { return require(rs).fieldCount(); });
  for (size_t i = 0; i < fieldCount.value_or(0); ++i) {
    if (yieldClosed(128)) return stopped();
    if (trap.test(130, [&] { return require(rs).field(i).type() == ado::adInteger; })) {
      trap.step(132, [&] {
        identifier = require(rs).field(i).name();
        identifierIndex = i;
      });
      trap.step(134, [&] { found = true; });
    }
  }
  // A Long Integer field that repeats a value or holds a Null cannot name single rows: the
  // deletes below would remove the surviving row of a group with its duplicates. The
  // scratch table is then numbered afresh instead.
  trap.step(136, [&] {
    if (found && !valuesAreDistinct(require(rs), identifierIndex, view)) found = false;
  });
  if (view.closed()) return stopped();
  trap.step(138, [&] { require(rs).close(); });

  if (trap.test(140, [&] { return !found; })) {
    trap.step(142, [&] { identifier = kScratchColumn; });
    trap.step(144, [&] { require(cn).setProperty("Jet OLEDB:Max Locks Per File", ado::Variant{int32_t{1000000000}}); });
    trap.step(146, [&] {
      execute("ALTER TABLE [" + scratch + "] ADD COLUMN [" + identifier + "] LONG IDENTITY(1,1)");
    });
  }
  summary.identifier = identifier;
  const RunHooks& hooks = in.hooks;
  HookContext hook{trap, cn.get(), execute, scratch, identifier};
  if (hooks.beforeWalk) hooks.beforeWalk(hook);

  // The ordered walk over a static snapshot: rows deleted below stay in it.
  SeenKeys seen;
  trap.step(148, [&] { seen.release(); });
  trap.step(150, [&] { require(rs).setCursorLocation(ado::adUseServer); });
  trap.step(152, [&] {
    require(rs).open("SELECT " + in.keyFieldList + ",`" + identifier + "` FROM `" + scratch + "` order by " +
                         orderByName(identifier) + (hooks.walkDescending ? " DESC" : ""),
                     require(cn), ado::adOpenStatic, ado::adLockOptimistic);
  });
  long n = 0;
  trap.step(158, [&] {
    n = require(rs).recordCount();
    seen.reserve(static_cast<size_t>(std::max(n, 0L)));
  });
  trap.step(160, [&] { view.setProgressMaximum(n); });
  const std::string ofN = " of " + std::to_string(n);
  // A plain run's rows are judged ahead on a second thread (judged_ahead.h). Hooks that give
  // keys of their own or look at each row keep the walk on one thread.
  std::optional<JudgedAhead> ahead;
  if (rs && rs->isSnapshot() && rs->fieldCount() > 0 && !hooks.keyValue && !hooks.onRow) {
    try {
      ahead.emplace(*rs, rs->fieldCount() - 1, seen);
    } catch (const std::exception&) {
      ahead.reset();  // no thread to be had: the walk judges its rows itself
    }
  }
  WalkKey key;
  std::string caption;  // one buffer for every row's caption
  std::string deletion;  // and for every row's DELETE statement
  const std::string deletionHead = "delete from `" + scratch + "` where `" + identifier + "`=";
  for (long j = 0; j < n; ++j) {
    trap.step(164, [&] { view.setProgressValue(j + 1); });
    trap.step(166, [&] {
      caption.assign("Processing ");
      caption += std::to_string(j + 1);
      caption += ofN;
      view.setCaption(caption);
    });
    if (yieldClosed(168)) return stopped();
    const int failuresBefore = trap.failures();
    // The verdict of the thread ahead stands only while this row's steps all go through.
    auto stepsWent = [&] { return trap.failures() == failuresBefore; };
    std::optional<bool> verdict;
    if (ahead && ahead->running()) {
      verdict = ahead->duplicate(static_cast<size_t>(j));
      if (!verdict) ahead->stopAt(static_cast<size_t>(j));
    }
    trap.step(170, [&] { key.clear(); });
    auto keyFields = trap.value(172, [&] { return require(rs).fieldCount(); });
    for (size_t k = 0; k + 1 < keyFields.value_or(0); ++k) {
      if (yieldClosed(174)) return stopped();
      trap.step(176, [&] {
        // The thread read this row's fields without fault: they are read again only if the
        // key is used (a step of this row fails).
        if (verdict && key.note(static_cast<size_t>(j), k)) return;
        ado::Variant value = require(rs).field(k).value();
        key.append(rs.get(), hooks.keyValue ? hooks.keyValue(k, value) : value);
      });
    }
    std::optional<bool> judged;
    if (verdict) {
      if (stepsWent()) judged = verdict;
      else ahead->stopAt(static_cast<size_t>(j));
    }
    bool duplicate = trap.test(182, [&] { return judged ? *judged : seen.contains(key.packed(rs.get())); });
    // A failed test counts as a duplicate whose key is not kept: the thread's set must not
    // keep it either.
    if (judged && !stepsWent()) {
      ahead->stopAt(static_cast<size_t>(j));
      judged.reset();
    }
    if (duplicate) {
      trap.step(184, [&] {
        ado::Recordset& r = require(rs);
        ado::Variant id = r.field(r.fieldCount() - 1).value();
        deletion.assign(deletionHead);
        if (const auto* number = std::get_if<int32_t>(&id)) deletion += std::to_string(*number);
        else deletion += jet::format::toUtf8(ado::toText(id));
        execute(deletion);
        ++summary.duplicatesRemoved;
      });
    } else {
      trap.step(186, [&] {
        if (!judged) seen.addNew(key.packed(rs.get()));  // else the thread ahead has added it
      });
      if (judged && !stepsWent()) ahead->stopAt(static_cast<size_t>(j));
    }
    if (hooks.onRow && rs) hooks.onRow(hook, *rs, duplicate);
    const int failuresBeforeMove = trap.failures();
    trap.step(188, [&] { require(rs).moveNext(); });
    // A walk that could not move reads the same row again: the thread's rows no longer match.
    if (ahead && ahead->running() && trap.failures() != failuresBeforeMove) ahead->stopAt(static_cast<size_t>(j) + 1);
    ++summary.rowsRead;
  }
  ahead.reset();
  if (hooks.afterWalk && rs) hooks.afterWalk(hook, *rs);
  trap.step(192, [&] { require(rs).close(); });
  trap.step(194, [&] { seen.release(); });
  trap.step(196, [&] { view.setCaption(shell::kAppTitle); });

  room.release();
  trap.step(198, [&] { execute("SELECT " + in.allFieldList + " INTO [" + in.newName() + "] FROM [" + scratch + "]"); });
  held.release();
  trap.step(200, [&] { execute("DROP TABLE [" + scratch + "]"); });
  if (hooks.afterCopy) hooks.afterCopy(hook);

  trap.step(202, [&] { require(cn).setCursorLocation(ado::adUseClient); });
  trap.step(204, [&] { require(rs).open("SELECT * FROM `" + in.newName() + "`;", require(cn), ado::adOpenKeyset, ado::adLockReadOnly); });
  trap.step(206, [&] {
    view.showRecordset(rs);
    summary.rowsWritten = require(rs).recordCount();
  });

  if (trap.test(208, [&] { return view.windowState() == kWindowMinimized; }))
    trap.step(208, [&] { view.setWindowState(kWindowNormal); });
  trap.step(210, [&] { view.setPointer(kDefaultPointer); });
  trap.step(211, [&] { view.setProgressValue(0); });
  trap.step(216, [&] { messages.show("Done."); });
  summary.failures = trap.failures();
  return summary;
}

}  // namespace engine
