// Benchmark: a whole duplicate-removal run over ado::Connection on a generated table of
// fixed content (bench/people_table.h), once on a Jet4 .mdb and once on an ACE .accdb.
// Prints seconds, memory and bytes read and written per phase, rows read, duplicates removed,
// rows written and peak memory (each run in a process of its own, so that each peak is its own).
//   quorvane-dedupe-bench [--rows N] [--repeat K] [--keep DIR] [--generate-only | --replay-only]
// (--keep leaves the files in DIR; --replay-only runs on the files a --generate-only left there;
// the whole command-line run is timed K times on each file, 3 unless told.)
//
// On a given file (an .xz is unpacked into the temporary folder first) it replays the same
// statements on a copy, then times the whole `quorvane-cli dedupe` process on fresh copies:
//   quorvane-dedupe-bench --file F[.xz] [--table T] [--key A,B] [--repeat K] [--cli PATH]
// The command-line runs print wall and processor seconds, peak resident memory and rows per
// second, each run and then the best and the median (the machine may be shared: say its load).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ado/connection.h"
#include "ado/recordset.h"
#include "ado/type_codes.h"
#include "engine/judged_ahead.h"
#include "engine/walk_key.h"
#include "engine/run_room.h"
#include "engine/seen_keys.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/new_database.h"
#include "shell/heap_setup.h"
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

// Two numeric fields of a Linux /proc file of "name: value" lines (0 where one is missing).
std::pair<double, double> procFields(const char* path, const std::string& first, const std::string& second) {
  std::ifstream in(path);
  std::string line;
  double a = 0, b = 0;
  while (std::getline(in, line)) {
    if (line.rfind(first, 0) == 0) a = std::stod(line.substr(first.size()));
    if (line.rfind(second, 0) == 0) b = std::stod(line.substr(second.size()));
  }
  return {a, b};
}

// Resident memory now and at its peak so far, in MiB.
std::pair<double, double> residentMiB() {
  auto [now, peak] = procFields("/proc/self/status", "VmRSS:", "VmHWM:");  // in KiB
  return {now / 1024.0, peak / 1024.0};
}

// MiB this process has read and written through system calls so far (rchar and wchar:
// page-cache copies included, whether or not they reach disk).
std::pair<double, double> ioMiB() {
  auto [read, written] = procFields("/proc/self/io", "rchar:", "wchar:");  // in bytes
  return {read / (1024.0 * 1024.0), written / (1024.0 * 1024.0)};
}

// Wall-clock and processor seconds per phase (on a shared machine the second is the
// steadier figure), resident memory at its end and at the peak so far, and the bytes the
// phase read and wrote (a page written ahead and read back counts each time).
struct Phases {
  struct Phase {
    std::string what;
    double wall, cpu, rss, peak, dirty, read, written;
  };
  std::function<size_t()> dirtyPages = [] { return size_t{0}; };
  std::vector<Phase> list;
  Clock::time_point t = Clock::now();
  double cpu = cpuSeconds();
  std::pair<double, double> io = ioMiB();
  void mark(const std::string& what) {
    auto now = Clock::now();
    double c = cpuSeconds();
    auto [rss, peak] = residentMiB();
    auto [read, written] = ioMiB();
    list.push_back({what, std::chrono::duration<double>(now - t).count(), c - cpu, rss, peak,
                    static_cast<double>(dirtyPages()) * 4096.0 / (1024.0 * 1024.0), read - io.first,
                    written - io.second});
    t = now;
    cpu = c;
    io = {read, written};
  }
};

std::string connectionString(const fs::path& file) {
  std::string provider = file.extension() == ".mdb" ? "Microsoft.Jet.OLEDB.4.0" : "Microsoft.ACE.OLEDB.12.0";
  return "Provider=" + provider + ";Data Source=" + file.string();
}

// The statements' table and comparison fields (the generated table's by default).
struct Target {
  std::string table = "People";
  std::vector<std::string> keys{"Name", "City"};
};

// The run's statements on a copy of the file, each phase timed.
void replay(const fs::path& file, const Target& target) {
  Phases ph;
  ado::Connection c;
  c.open(connectionString(file));
  c.database()->holdCheckpoints(true);  // as the run holds them until it drops its scratch table
  ph.dirtyPages = [&c] { return c.database() ? c.database()->pager().dirtyPages() : 0; };
  ph.mark("open");

  engine::RoomForNewTable room;  // as the run sets room aside for the new table
  room.setAside(&c, target.table);
  c.execute("SELECT * INTO [" + kScratch + "] From [" + target.table + "]");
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
      // As the run reads it: row by row, stopping at the first value that is not a number
      // (the cursor scans as it moves, so rows past that one are never read).
      std::vector<int32_t> values;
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
    std::string keyList;
    for (const auto& k : target.keys) keyList += (keyList.empty() ? "`" : ", `") + k + "`";
    rs.open("SELECT " + keyList + ",`" + id + "` FROM `" + kScratch + "` order by `" + id + "`", c, ado::adOpenStatic,
            ado::adLockOptimistic);
    ph.mark("open static recordset");
    long n = rs.recordCount();
    // The run's own key, set of seen keys and rows judged ahead on a second thread, so this
    // phase costs what the run's walk does.
    engine::SeenKeys keys;
    keys.reserve(static_cast<size_t>(n));
    engine::JudgedAhead ahead(rs, target.keys.size(), keys);
    engine::WalkKey key;
    for (long i = 0; i < n; ++i) {
      std::optional<bool> judged;
      if (ahead.running()) {
        judged = ahead.duplicate(static_cast<size_t>(i));
        if (!judged) ahead.stopAt(static_cast<size_t>(i));
      }
      key.clear();
      for (size_t k = 0; k < target.keys.size(); ++k)
        if (!judged || !key.note(static_cast<size_t>(i), k)) key.append(&rs, rs.field(k).value());
      auto number = rs.field(target.keys.size()).value();
      ++rowsRead;
      if (judged ? !*judged : !keys.contains(key.packed(&rs))) {
        if (!judged) keys.addNew(key.packed(&rs));
      } else {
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
  const std::string result = target.table + "2";
  room.release();
  long written = c.execute("SELECT " + list + " INTO [" + result + "] FROM [" + kScratch + "]");
  ph.mark("SELECT ... INTO result");
  c.database()->holdCheckpoints(false);
  c.execute("DROP TABLE [" + kScratch + "]");
  ph.mark("DROP TABLE scratch");

  c.setCursorLocation(ado::adUseClient);
  long resultRows = 0;
  {
    ado::Recordset rs;
    rs.open("SELECT * FROM `" + result + "`;", c, ado::adOpenKeyset, ado::adLockReadOnly);
    resultRows = rs.recordCount();
    rs.close();
  }
  ph.mark("open result recordset");
  ph.dirtyPages = [] { return size_t{0}; };
  c.close();
  ph.mark("close (last checkpoint)");

  double total = 0, totalCpu = 0;
  std::printf("%-38s %10s %10s %10s %10s %10s %10s %10s\n", file.filename().string().c_str(), "wall", "cpu", "MiB",
              "peak MiB", "dirty MiB", "read MiB", "wrote MiB");
  for (const auto& p : ph.list) {
    std::printf("  %-36s %8.3f s %8.3f s %10.1f %10.1f %10.1f %10.1f %10.1f\n", p.what.c_str(), p.wall, p.cpu, p.rss,
                p.peak, p.dirty, p.read, p.written);
    total += p.wall;
    totalCpu += p.cpu;
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("  %-36s %8.3f s %8.3f s  %9.0f rows/s\n", "total", total, totalCpu,
              total > 0 ? static_cast<double>(rowsRead) / total : 0.0);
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

// One whole `quorvane-cli dedupe` process on a file: its wall and processor seconds, peak
// resident memory and closing line.
struct CliRun {
  double wall = 0, cpu = 0, peakMiB = 0;
  long rowsRead = 0;
  bool ok = false;
};

CliRun runCli(const fs::path& cli, const fs::path& file, const Target& target, const fs::path& out) {
  std::string keys;
  for (const auto& k : target.keys) keys += (keys.empty() ? "" : ",") + k;
  std::vector<std::string> args{cli.string(), "dedupe", file.string(), "--table", target.table, "--key", keys};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  CliRun r;
  auto t = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  r.wall = std::chrono::duration<double>(Clock::now() - t).count();
  auto sec = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; };
  r.cpu = sec(u.ru_utime) + sec(u.ru_stime);
  r.peakMiB = static_cast<double>(u.ru_maxrss) / 1024.0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(out);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  std::sscanf(last.c_str(), "rows read %ld", &r.rowsRead);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A copy of a database as a user's file is when a run starts: on disk. A copy still in the
// page cache would be written back during the timed run (its final sync writes the whole
// file, not only what the run changed).
void copyToDisk(const fs::path& source, const fs::path& copy) {
  fs::copy_file(source, copy);
  int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot write " + copy.string() + " to disk");
  }
  ::close(fd);
}

// The whole command-line run, `repeat` times, each on a fresh copy of `source`.
bool timeCli(const fs::path& cli, const fs::path& source, const Target& target, int repeat, const fs::path& dir) {
  std::printf("quorvane-cli dedupe %s --table %s (whole process, fresh copy each run)\n", source.filename().string().c_str(),
              target.table.c_str());
  std::vector<double> walls, cpus, peaks;
  bool ok = true;
  for (int i = 0; i < repeat; ++i) {
    fs::path copy = dir / ("cli-run" + source.extension().string());
    fs::remove(copy);
    copyToDisk(source, copy);
    CliRun r = runCli(cli, copy, target, dir / "cli-out.txt");
    ok = ok && r.ok;
    std::printf("  run %d: %7.3f s wall %7.3f s cpu  peak %6.1f MiB  %9.0f rows/s%s\n", i + 1, r.wall, r.cpu, r.peakMiB,
                r.wall > 0 ? static_cast<double>(r.rowsRead) / r.wall : 0.0, r.ok ? "" : "  (failed)");
    std::fflush(stdout);
    walls.push_back(r.wall);
    cpus.push_back(r.cpu);
    peaks.push_back(r.peakMiB);
    fs::remove(copy);
  }
  if (walls.empty()) return ok;
  std::printf("  best   %7.3f s wall %7.3f s cpu  peak %6.1f MiB\n", *std::min_element(walls.begin(), walls.end()),
              *std::min_element(cpus.begin(), cpus.end()), *std::min_element(peaks.begin(), peaks.end()));
  std::printf("  median %7.3f s wall %7.3f s cpu  peak %6.1f MiB\n", median(walls), median(cpus), median(peaks));
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("  load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  return ok;
}

// The file to work on: an .xz is unpacked into `dir` (never beside the source).
fs::path unpacked(const fs::path& source, const fs::path& dir) {
  if (source.extension() != ".xz") return source;
  fs::path out = dir / source.stem();
  std::string command = "xz -dc '" + source.string() + "' > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot unpack " + source.string());
  return out;
}

std::vector<std::string> splitKeys(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    out.push_back(text.substr(start, comma - start));
  out.push_back(text.substr(start));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  shell::setUpHeap(argv);  // as the programs do: the replay's phases are theirs
  bench::PeopleOptions options;
  fs::path keep, source, cli = QUORVANE_CLI_PATH;
  Target target;
  int repeat = 3;
  bool generate = true, run = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) options.rows = std::stoul(argv[++i]);
    else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) source = argv[++i];
    else if (!std::strcmp(argv[i], "--table") && i + 1 < argc) target.table = argv[++i];
    else if (!std::strcmp(argv[i], "--key") && i + 1 < argc) target.keys = splitKeys(argv[++i]);
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::stoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--cli") && i + 1 < argc) cli = argv[++i];
    else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = argv[++i];
    else if (!std::strcmp(argv[i], "--generate-only")) run = false;
    else if (!std::strcmp(argv[i], "--replay-only")) generate = false;
    else {
      std::fprintf(stderr,
                   "usage: quorvane-dedupe-bench [--rows N] [--repeat K] [--keep DIR] [--generate-only | --replay-only]\n"
                   "       quorvane-dedupe-bench --file F[.xz] [--table T] [--key A,B] [--repeat K] [--cli PATH]\n");
      return 2;
    }
  }
  if (!source.empty()) {
    fs::path dir = fs::temp_directory_path() / ("quorvane-dedupe-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    bool ok = true;
    try {
      fs::path file = unpacked(source, dir);
      fs::path copy = dir / ("replay" + file.extension().string());
      copyToDisk(file, copy);
      ok = inChild([&] { replay(copy, target); });
      fs::remove(copy);
      ok = timeCli(cli, file, target, repeat, dir) && ok;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "failed: %s\n", e.what());
      ok = false;
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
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
      double wall = std::chrono::duration<double>(Clock::now() - t).count();
      std::printf("%s: %zu rows generated in %.3f s (%.0f rows/s), file %.1f MiB\n", f.filename().string().c_str(),
                  options.rows, wall, wall > 0 ? static_cast<double>(options.rows) / wall : 0.0,
                  static_cast<double>(fs::file_size(f)) / (1024.0 * 1024.0));
    });
  }
  // The command line first: each of its runs works on a copy of the file as generated.
  for (const auto& f : files) ok = ok && (!run || timeCli(cli, f, target, repeat, dir));
  for (const auto& f : files) ok = ok && (!run || inChild([&] { replay(f, target); }));
  if (keep.empty()) fs::remove_all(dir);
  return ok ? 0 : 1;
}
