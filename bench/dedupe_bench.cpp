// Benchmark: a whole duplicate-removal run over ado::Connection on a generated table of
// fixed content (bench/people_table.h), once on a Jet4 .mdb and once on an ACE .accdb.
// Prints seconds per phase, rows read, duplicates removed, rows written and peak memory
// (each run in a process of its own, so that each peak is its own).
//   quorvane-dedupe-bench [--rows N] [--keep DIR] [--generate-only | --replay-only]
// (--keep leaves the files in DIR; --replay-only runs on the files a --generate-only left there.)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "ado/type_codes.h"
#include "jet/format/text.h"
#include "jet/store/new_database.h"
#include "people_table.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kScratch = "TEMP_TABLE_CREATED_BY_MORVANTH";
const std::string kNumber = "TEMP_COLUMN_CREATED_BY_MORVANTH";

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Wall-clock and processor seconds per phase (on a shared machine the second is the
// steadier figure).
struct Phases {
  struct Phase {
    std::string what;
    double wall, cpu;
  };
  std::vector<Phase> list;
  Clock::time_point t = Clock::now();
  double cpu = cpuSeconds();
  void mark(const std::string& what) {
    auto now = Clock::now();
    double c = cpuSeconds();
    list.push_back({what, std::chrono::duration<double>(now - t).count(), c - cpu});
    t = now;
    cpu = c;
  }
};

std::string connectionString(const fs::path& file) {
  std::string provider = file.extension() == ".mdb" ? "Microsoft.Jet.OLEDB.4.0" : "Microsoft.ACE.OLEDB.12.0";
  return "Provider=" + provider + ";Data Source=" + file.string();
}

// A key no two different field lists share: each text is preceded by its length.
void appendKeyPart(std::string& key, const ado::Variant& v) {
  std::u16string text = ado::toText(v);
  key += std::to_string(text.size());
  key += ':';
  key.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

void replay(const fs::path& file) {
  Phases ph;
  ado::Connection c;
  c.open(connectionString(file));
  ph.mark("open");

  c.execute("SELECT * INTO [" + kScratch + "] From [People]");
  ph.mark("SELECT * INTO scratch");

  // As the engine does it: the field scan's recordset also serves to read the candidate
  // identifier's values (every row, that one column).
  std::vector<std::string> names;
  std::string id;
  bool usable = false;
  {
    ado::Recordset rs;
    rs.open("SELECT * FROM [" + kScratch + "];", c, ado::adOpenDynamic, ado::adLockOptimistic);
    size_t column = 0;
    for (size_t i = 0; i < rs.fieldCount(); ++i) {
      names.push_back(rs.field(i).name());
      if (rs.field(i).type() == ado::adInteger) {
        id = names.back();
        column = i;
      }
    }
    ph.mark("read field names");
    usable = !id.empty();
    if (usable) {
      std::vector<int32_t> values;
      values.reserve(static_cast<size_t>(rs.recordCount()));
      for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        auto v = rs.field(column).value();
        auto* n = std::get_if<int32_t>(&v);
        if (!n) {
          usable = false;
          break;
        }
        values.push_back(*n);
      }
      std::sort(values.begin(), values.end());
      usable = usable && std::adjacent_find(values.begin(), values.end()) == values.end();
    }
    rs.close();
  }
  ph.mark("check identifier " + (id.empty() ? std::string("(none)") : id));

  if (!usable) {
    c.setProperty("Jet OLEDB:Max Locks Per File", int32_t{1000000});
    c.execute("ALTER TABLE [" + kScratch + "] ADD COLUMN [" + kNumber + "] LONG IDENTITY(1,1)");
    id = kNumber;
  }
  ph.mark("ADD COLUMN IDENTITY");

  long rowsRead = 0, removed = 0;
  {
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseServer);
    rs.open("SELECT `Name`, `City`,`" + id + "` FROM `" + kScratch + "` order by `" + id + "`", c, ado::adOpenStatic,
            ado::adLockOptimistic);
    ph.mark("open static recordset");
    long n = rs.recordCount();
    std::unordered_set<std::string> keys;
    keys.reserve(static_cast<size_t>(n));
    std::string key;
    for (long i = 0; i < n; ++i) {
      key.clear();
      appendKeyPart(key, rs.field(0).value());
      appendKeyPart(key, rs.field(1).value());
      auto number = rs.field(2).value();
      ++rowsRead;
      if (!keys.insert(key).second) {
        c.execute("delete from `" + kScratch + "` where `" + id + "`=" + jet::format::toUtf8(ado::toText(number)));
        ++removed;
      }
      rs.moveNext();
    }
    rs.close();
  }
  ph.mark("walk + DELETE duplicates");

  std::string list;
  for (const auto& n : names) {
    if (n == kNumber) continue;
    list += (list.empty() ? "[" : ", [") + n + "]";
  }
  long written = c.execute("SELECT " + list + " INTO [People2] FROM [" + kScratch + "]");
  ph.mark("SELECT ... INTO result");
  c.execute("DROP TABLE [" + kScratch + "]");
  ph.mark("DROP TABLE scratch");

  c.setCursorLocation(ado::adUseClient);
  long resultRows = 0;
  {
    ado::Recordset rs;
    rs.open("SELECT * FROM `People2`;", c, ado::adOpenKeyset, ado::adLockReadOnly);
    resultRows = rs.recordCount();
    rs.close();
  }
  ph.mark("open result recordset");
  c.close();
  ph.mark("close (last checkpoint)");

  double total = 0, totalCpu = 0;
  std::printf("%s%36s %10s %10s\n", file.filename().string().c_str(), "", "wall", "cpu");
  for (const auto& p : ph.list) {
    std::printf("  %-36s %8.3f s %8.3f s\n", p.what.c_str(), p.wall, p.cpu);
    total += p.wall;
    totalCpu += p.cpu;
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("  %-36s %8.3f s %8.3f s\n", "total", total, totalCpu);
  std::printf("  rows read %ld, duplicates removed %ld, rows written %ld (result recordset %ld)\n", rowsRead, removed,
              written, resultRows);
  std::printf("  file %.1f MiB, peak resident memory %.1f MiB\n",
              static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0), static_cast<double>(u.ru_maxrss) / 1024.0);
  std::fflush(stdout);
}

// Runs `f` in a child process; false when it failed.
template <typename F>
bool inChild(F&& f) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int rc = 0;
    try {
      f();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "failed: %s\n", e.what());
      rc = 1;
    }
    std::fflush(stdout);
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::PeopleOptions options;
  fs::path keep;
  bool generate = true, run = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) options.rows = std::stoul(argv[++i]);
    else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = argv[++i];
    else if (!std::strcmp(argv[i], "--generate-only")) run = false;
    else if (!std::strcmp(argv[i], "--replay-only")) generate = false;
    else {
      std::fprintf(stderr, "usage: quorvane-dedupe-bench [--rows N] [--keep DIR] [--generate-only | --replay-only]\n");
      return 2;
    }
  }
  fs::path dir = keep.empty() ? fs::temp_directory_path() / ("quorvane-dedupe-bench-" + std::to_string(getpid())) : keep;
  if (!generate && keep.empty()) {
    std::fprintf(stderr, "--replay-only needs --keep DIR\n");
    return 2;
  }
  if (generate) fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<fs::path> files{dir / "people.mdb", dir / "people.accdb"};
  bool ok = true;
  for (const auto& f : files) {
    if (!generate) break;
    ok = ok && inChild([&] {
      auto t = Clock::now();
      jet::createDatabase(f, *jet::versionForExtension(f));
      bench::makePeopleTable(f, options);
      std::printf("%s: %zu rows generated in %.3f s\n", f.filename().string().c_str(), options.rows,
                  std::chrono::duration<double>(Clock::now() - t).count());
    });
  }
  for (const auto& f : files) ok = ok && (!run || inChild([&] { replay(f); }));
  if (keep.empty()) fs::remove_all(dir);
  return ok ? 0 : 1;
}
