// The room check before the run: a run the file has no room for is refused before any
// statement, with the file left byte for byte as it was; the estimate is never below what a
// run really adds to the file, and does not refuse a run that has room. The format's 2 GB
// limit is lowered for these small files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "jet/error.h"
#include "run_fixture.h"
#include "support/temp_dir.h"

using enginetest::Job;
using enginetest::RecordingView;

namespace {

// A table of 300 rows over many pages (each row's note is stored on long-value pages):
// with an AutoNumber field, or with none, so that the run numbers its copy.
std::vector<std::string> tableStatements(bool identifier) {
  std::vector<std::string> s{identifier ? "CREATE TABLE T (ID COUNTER, Name TEXT(40), City TEXT(40), Note MEMO)"
                                        : "CREATE TABLE T (Name TEXT(40), City TEXT(40), Note MEMO)"};
  const std::string note(300, 'n');
  for (int i = 0; i < 300; ++i)
    s.push_back("INSERT INTO T (Name, City, Note) VALUES ('name " + std::to_string(i % 200) + "', 'city', '" + note + "')");
  return s;
}

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RoomCase {
  testsupport::TempDir dir;
  Job job;
  RecordingView view;
  explicit RoomCase(bool identifier) {
    job.file = dir.path() / "db.accdb";
    job.table = "T";
    job.keys = {"Name", "City"};
    job.newName = "T2";
    enginetest::makeDatabase(job.file, tableStatements(identifier));
    enginetest::prepare(job);
  }
  engine::RunSummary run(uint64_t limit) {
    job.inputs.fileSizeLimit = limit;
    return engine::runDuplicateRemoval(job.inputs, view);
  }
};

TEST(RunRoom, ARunPastTheLimitIsRefusedBeforeAnyStatementWithTheFileUnchanged) {
  RoomCase c(true);
  const std::string before = bytesOf(c.job.file);
  auto s = c.run(before.size() + 4096);
  EXPECT_FALSE(s.ran);
  EXPECT_EQ(s.failures, 0);
  EXPECT_EQ(c.job.log, std::vector<std::string>{});  // not one statement, not one cursor setting
  EXPECT_EQ(bytesOf(c.job.file), before);
  EXPECT_EQ(c.view.pointers, std::vector<int>{});  // the window was not even made busy
  ASSERT_EQ(c.view.recorded.shown.size(), 1u);
  const std::string& text = c.view.recorded.shown[0].text;
  EXPECT_NE(text.find("The table \"T\" is too large"), std::string::npos) << text;
  EXPECT_NE(text.find("(300 rows)"), std::string::npos) << text;
  EXPECT_NE(text.find("past the "), std::string::npos) << text;
  EXPECT_NE(text.find("(Error Number = " + std::to_string(jet::errorNumber(jet::ErrorKind::DiskFull)) + ")"),
            std::string::npos)
      << text;
}

TEST(RunRoom, TheEstimateCoversWhatARunAddsAndLetsARunWithRoomGoAhead) {
  for (bool identifier : {true, false}) {
    SCOPED_TRACE(identifier ? "walked by its AutoNumber field" : "numbered afresh");
    // What a run really makes of the file.
    RoomCase measured(identifier);
    auto done = measured.run(jet::kLargestFile);
    ASSERT_TRUE(done.ran);
    ASSERT_EQ(done.failures, 0);
    EXPECT_EQ(done.duplicatesRemoved, 100);
    const uint64_t after = std::filesystem::file_size(measured.job.file);

    // A limit the run would pass is foreseen.
    RoomCase tight(identifier);
    const std::string before = bytesOf(tight.job.file);
    EXPECT_FALSE(tight.run(after - 1).ran);
    EXPECT_EQ(bytesOf(tight.job.file), before);

    // The estimate stays within twice the file a run leaves: such a limit lets it run.
    RoomCase roomy(identifier);
    auto s = roomy.run(2 * after);
    EXPECT_TRUE(s.ran);
    EXPECT_EQ(s.failures, 0);
    EXPECT_EQ(s.duplicatesRemoved, 100);
  }
}

}  // namespace
