// Case-by-case comparison: the differing case is named with its first differing line, missing
// and extra cases count, and the instance size is held against the value of the architecture.
#include "comparison.h"

#include <gtest/gtest.h>

#include "report.h"

namespace behaviour {
namespace {

// Wraps the given cases in a transcript of one library, sensor_imx586, with the given failure text
// and the transcript's second member left empty.
Transcript transcriptOf(std::vector<Case> cases, std::string failure = "") {
  return Transcript{{LibraryTranscript{"sensor_imx586", std::move(cases), std::move(failure)}},
                    std::nullopt};
}

// Each case starts with the line "<id> call -> 1" and every further line gets a two-space indent,
// so caseOf("a", {"> x"}) holds "a call -> 1" and "  > x"; that is why the expected texts below
// begin with two spaces.
Case caseOf(const std::string& id, std::vector<std::string> more = {}) {
  Case c{id, {id + " call -> 1"}};
  for (std::string& line : more) c.lines.push_back("  " + line);
  return c;
}

TEST(CompareTranscripts, SameCasesAreSame) {
  const Transcript a = transcriptOf({caseOf("a", {"list 1"}), caseOf("b")});
  // Comparing a transcript with itself gives one result per library (one here), and it counts both
  // of that library's cases.
  const auto result = compareTranscripts(a, a);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_TRUE(result[0].same());
  EXPECT_EQ(result[0].cases, 2u);
}

TEST(CompareTranscripts, NamesEachDifferingCaseWithItsFirstDifferingLine) {
  const Transcript expected = transcriptOf(
      {caseOf("a", {"list 1", "> x"}), caseOf("b", {"list 2"}), caseOf("c"), caseOf("gone")});
  const Transcript actual =
      transcriptOf({caseOf("a", {"list 1", "> y"}), caseOf("b", {"list 2", "> extra"}), caseOf("c"),
                    caseOf("new")});
  // Traced: a differs at its third line; b's actual side has an extra third line; c matches and is
  // left out; gone exists only on the expected side and new only on the actual side. The four
  // differences come in that order.
  const auto result = compareTranscripts(expected, actual);
  const auto& d = result[0].differences;
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].caseId, "a");
  EXPECT_EQ(d[0].expected, "  > x");
  EXPECT_EQ(d[0].actual, "  > y");
  EXPECT_EQ(d[1].caseId, "b");
  EXPECT_EQ(d[1].expected, "(no line)");
  EXPECT_EQ(d[2].caseId, "gone");
  EXPECT_EQ(d[2].actual, "(no such case)");
  EXPECT_EQ(d[3].caseId, "new");
  EXPECT_EQ(d[3].expected, "(no such case)");
  // Cases of either side: the differences never outnumber the cases.
  EXPECT_EQ(result[0].cases, 5u);
}

// When either side failed, a case that one side lacks is not reported. Only cases present on both
// sides are compared, and when both sides failed the failure text is the reference side's.
TEST(CompareTranscripts, AFailedRecordingOnEitherSideIsNotSameAndNamesOnlyCasesOfBoth) {
  const struct {
    const char* what;
    Transcript reference;
    Transcript other;
    std::string failure;
    std::string differing;  // the one differing case
  } rows[] = {
      {"the other side failed: not the case c it lacks",
       transcriptOf({caseOf("a"), caseOf("b", {"x"}), caseOf("c")}),
       transcriptOf({caseOf("a"), caseOf("b", {"y"})}, "worker hung"), "worker hung", "b"},
      {"the reference side failed: not the cases b and c it lacks",
       transcriptOf({caseOf("a", {"x"})}, "cannot load"),
       transcriptOf({caseOf("a", {"y"}), caseOf("b"), caseOf("c")}), "cannot load", "a"},
      {"both failed: the reference side's failure",
       transcriptOf({caseOf("a", {"x"}), caseOf("b")}, "cannot load"),
       transcriptOf({caseOf("a", {"y"}), caseOf("c")}, "worker hung"), "cannot load", "a"},
  };
  for (const auto& row : rows) {
    const auto result = compareTranscripts(row.reference, row.other);
    EXPECT_FALSE(result[0].same()) << row.what;
    EXPECT_EQ(result[0].failure, row.failure) << row.what;
    ASSERT_EQ(result[0].differences.size(), 1u) << row.what;
    EXPECT_EQ(result[0].differences[0].caseId, row.differing) << row.what;
  }
}

// The first size is the recorded one and the second the actual one. Equal sizes, or two absent
// ones, give no difference; a change names the actual size; a missing record names the
// architecture asked about.
TEST(CompareInstanceSizes, AgainstTheValueOfTheArchitecture) {
  EXPECT_FALSE(compareInstanceSizes(1055744, 1055744, "aarch64"));
  EXPECT_FALSE(compareInstanceSizes(std::nullopt, std::nullopt, "aarch64"));
  const auto changed = compareInstanceSizes(1055744, 1055752, "aarch64");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->caseId, kInstanceSizeToken);
  EXPECT_EQ(changed->actual, "instance-size 1055752");
  const auto unknown = compareInstanceSizes(std::nullopt, 1055744, "riscv");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->expected, "(none recorded for riscv)");
}

TEST(Excerpts, CutLongLinesAroundTheirFirstDifference) {
  const std::string head(300, 'a');
  // The two 601-character lines differ only at index 300. With a width of 120 the excerpt starts
  // with "..." and keeps the differing character, and the bound of 126 allows the 120 characters
  // plus a three-dot mark at each end.
  const auto [e, a] = excerpts(head + "X" + head, head + "Y" + head, 120);
  EXPECT_TRUE(e.starts_with("...")) << e;
  EXPECT_NE(e.find('X'), std::string::npos);
  EXPECT_NE(a.find('Y'), std::string::npos);
  EXPECT_LE(e.size(), 126u);
}

}  // namespace
}  // namespace behaviour
