// The error report's two forms and the trap that shows them: exact texts, fixed date,
// labels of the failing statements, tests that fail entering their block.
#include <gtest/gtest.h>

#include "ado/error.h"
#include "shell/error_report.h"
#include "shell/trap.h"

namespace {

// The standard form is compared byte for byte. It is the description, then CRLF, then a fixed
// prefix joined to the label and line number, then two lone CRs before the support request.
TEST(ErrorReport, StandardFormLineByLine) {
  EXPECT_EQ(shell::standardReport("Could not find file 'x.mdb'.", "Form1.PushButton3_Click", 106),
            "Could not find file 'x.mdb'.\r\nin Vellmark11/7/2013.Form1.PushButton3_Click at line 106\r\r"
            "Please email screenshot of this message to support@quorvane.org");
}

TEST(ErrorReport, AnEmptyDescriptionLeavesTheFirstLineEmpty) {
  std::string text = shell::standardReport("", "Form3.PushButton5_Click", 100);
  // rfind with position 0 tests whether the text starts with this string. With an empty
  // description, the report opens directly on the CRLF.
  EXPECT_EQ(text.rfind("\r\nin Vellmark11/7/2013.Form3.PushButton5_Click at line 100", 0), 0u) << text;
}

TEST(ErrorReport, ShortFormKeepsTheMinusSign) {
  // The number keeps its sign: a negative code is printed as written, not as its unsigned value.
  EXPECT_EQ(shell::shortReport({"Not a valid password.", -2147217843}), "Not a valid password. (Error Number = -2147217843)");
  EXPECT_EQ(shell::shortReport({"x", 5}), "x (Error Number = 5)");
}

TEST(ErrorReport, FailureOfKeepsTheComponentsNumberAndText) {
  auto f = shell::failureOf(std::make_exception_ptr(ado::Error(-2147467259, "line one\nline two")));
  EXPECT_EQ(f.description, "line one\nline two");
  EXPECT_EQ(f.number, -2147467259);
  // For an exception that is not ado::Error, what() becomes the description. The test requires
  // only that the number is nonzero.
  auto g = shell::failureOf(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(g.description, "boom");
  EXPECT_NE(g.number, 0);
}

// A failing step or value is caught and shown as one exclamation box titled "Application Error",
// carrying that call's own line. The handler then goes on to the next call. A failing value
// returns an empty optional.
TEST(Trap, EachFailureReportsItsOwnLabelAndTheHandlerGoesOn) {
  shell::RecordingMessages shown;
  shell::Trap trap(shown, "Form2.PushButton3_Click");
  std::vector<int> ran;
  trap.step(100, [&] { ran.push_back(100); });
  trap.step(102, [&] { throw ado::Error(-1, "first"); });
  trap.step(104, [&] { ran.push_back(104); });
  auto v = trap.value(106, [&]() -> int { throw ado::Error(-2, "second"); });
  auto w = trap.value(108, [&] { return 7; });
  EXPECT_EQ(ran, (std::vector<int>{100, 104}));
  EXPECT_FALSE(v.has_value());
  EXPECT_EQ(w, 7);
  ASSERT_EQ(shown.shown.size(), 2u);
  EXPECT_EQ(shown.shown[0].text.rfind("first\r\nin Vellmark11/7/2013.Form2.PushButton3_Click at line 102\r\r", 0), 0u);
  EXPECT_EQ(shown.shown[1].text.rfind("second\r\nin Vellmark11/7/2013.Form2.PushButton3_Click at line 106\r\r", 0), 0u);
  EXPECT_EQ(shown.shown[0].style, shell::kExclamation);
  EXPECT_EQ(shown.shown[0].title, "Application Error");
  EXPECT_EQ(trap.failures(), 2);
  // label() holds the last line entered, 108, even though that call succeeded.
  EXPECT_EQ(trap.label(), 108);
}

TEST(Trap, AFailingTestEntersItsBlockAndAFurtherFailureThereReportsTheNextLabel) {
  shell::RecordingMessages shown;
  shell::Trap trap(shown, "Form1.PushButton3_Click");
  bool entered = false;
  // test() returns true when its predicate throws, so the guarded block still runs. A failure
  // inside that block reports its own line, 104.
  if (trap.test(102, [&]() -> bool { throw ado::Error(-1, "test failed"); })) {
    entered = true;
    trap.step(104, [&] { throw ado::Error(-1, "inside"); });
  }
  EXPECT_TRUE(entered);
  ASSERT_EQ(shown.shown.size(), 2u);
  EXPECT_NE(shown.shown[0].text.find("at line 102"), std::string::npos);
  EXPECT_NE(shown.shown[1].text.find("at line 104"), std::string::npos);
  // A predicate that returns false normally makes test() return false.
  EXPECT_FALSE(trap.test(106, [] { return false; }));
}

}  // namespace
