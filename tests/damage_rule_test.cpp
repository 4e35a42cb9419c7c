// SPDX-License-Identifier: GPL-3.0-or-later
// One damage rule: every reader of a frame takes the decoder's answer to which fields are
// damaged. tests/damage_cases.txt holds frames, each with the channels it must find damaged
// written before its marker; the same file drives the table formats and the Python module in
// tests/damage_rule_end_to_end.py.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/frame_problems.h"
#include "decoding/record_collector.h"
#include "decoding/sys_line_decoder.h"
#include "presentation/csv_export.h"
#include "presentation/overview_buckets.h"
#include "presentation/record_marks.h"
#include "presentation/table_formats.h"
#include "test_files.h"

namespace ormis {
namespace {

constexpr NumberFormat kDot{'.'};

struct DamageCase {
  std::string text;        // the line as it stands in the file
  std::string fromMarker;  // from "SYS " on
  std::uint32_t damaged = 0;
  bool misaligned = false;
};

// "none", "all", or channels and ranges such as "3-28" or "27,28".
std::uint32_t ParseChannels(std::string_view words) {
  if (words == "none") return 0;
  if (words == "all") return kEveryChannel;
  std::uint32_t mask = 0;
  while (!words.empty()) {
    const std::string_view item = words.substr(0, words.find(','));
    words.remove_prefix(std::min(words.size(), item.size() + 1));
    const std::size_t dash = item.find('-');
    const int first = std::stoi(std::string(item.substr(0, dash)));
    const int last =
        dash == std::string_view::npos ? first : std::stoi(std::string(item.substr(dash + 1)));
    for (int c = first; c <= last; ++c) mask |= std::uint32_t{1} << c;
  }
  return mask;
}

std::vector<DamageCase> ReadCases() {
  const std::string bytes = testing::ReadBytes(ORMIS_TEST_DATA "/damage_cases.txt");
  std::vector<DamageCase> cases;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    at = end + 2;
    const std::size_t marker = line.find("SYS ");
    if (marker == std::string::npos) continue;
    DamageCase c;
    c.text = line;
    c.fromMarker = line.substr(marker);
    const std::string expect = line.substr(line.find('=') + 1, line.find(' ') - line.find('=') - 1);
    c.damaged = ParseChannels(expect);
    c.misaligned = expect == "all";
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(DamageRule, EveryReaderOfAFrameFindsTheSameDamagedFields) {
  const std::vector<DamageCase> cases = ReadCases();
  ASSERT_GE(cases.size(), 15u);
  for (const DamageCase& c : cases) {
    const std::string_view fields = std::string_view(c.fromMarker).substr(kSysMarker.size());
    for (const ScanLevel level : {ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2}) {
      std::array<double, CHANNEL_COUNT> values{};
      const FieldConversion conversion = DecodeSysFields(fields, values, kDot, 0, level);
      EXPECT_EQ(conversion.damaged(), c.damaged) << c.text;
      EXPECT_EQ(conversion.misaligned, c.misaligned) << c.text;
      const RowDamage row = RowDamageOf(conversion);
      EXPECT_EQ(row.cells, c.damaged) << c.text;
      EXPECT_EQ(row.count, std::popcount(c.damaged) + (c.misaligned ? 1 : 0)) << c.text;
    }
    // The problem report, the classic row's own field reader and the damage of a row read
    // from the text: the same channels.
    const FrameProblems problems = ListFieldProblems(c.fromMarker, kDot);
    EXPECT_EQ(problems.channels, c.damaged) << c.text;
    EXPECT_EQ(problems.misaligned, c.misaligned) << c.text;
    std::array<double, CHANNEL_COUNT> values{};
    EXPECT_EQ(RowDamageOf(c.fromMarker, kDot), RowDamageOf(DecodeSysFields(fields, values, kDot)))
        << c.text;
    std::string row;
    EXPECT_EQ(AppendCsvRowOfFields(row, fields, kDot).damaged(), c.damaged) << c.text;
  }
}

// What a misaligned frame names in a channel belongs to another: the statistics of the range
// shown and of the whole capture take no damaged value, and count each as damaged.
TEST(DamageRule, StatisticsAndOverviewTakeNoDamagedValue) {
  const std::vector<DamageCase> cases = ReadCases();
  std::string capture;
  std::array<double, CHANNEL_COUNT> lowest, highest;
  lowest.fill(INFINITY);
  highest.fill(-INFINITY);
  std::array<std::int64_t, CHANNEL_COUNT> sound{}, damaged{};
  std::int64_t damagedFrames = 0;
  for (const DamageCase& c : cases) {
    capture += c.text + "\r\n";
    std::array<double, CHANNEL_COUNT> values{};
    DecodeSysFields(std::string_view(c.fromMarker).substr(kSysMarker.size()), values, kDot);
    damagedFrames += c.damaged != 0;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      const auto i = static_cast<std::size_t>(ch);
      if (c.damaged >> ch & 1) {
        ++damaged[i];
        continue;
      }
      ++sound[i];
      lowest[i] = std::min(lowest[i], values[i]);
      highest[i] = std::max(highest[i], values[i]);
    }
  }
  OverviewBuckets buckets;
  AddLogText(capture, 0, 0, kDot, buckets);
  RecordStore store;
  LoadPastedText(store, capture, kDot, RecordRange{});
  ASSERT_EQ(store.recordCount, static_cast<int>(cases.size()));
  const auto shown = SummarizeRecords(store.records(), LimitsTable{}, kDot);
  EXPECT_EQ(buckets.damagedFrames(), damagedFrames);
  for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    for (const ChannelSummary& summary : {buckets.summary(ch), shown[i]}) {
      EXPECT_EQ(summary.count, sound[i]) << "channel " << ch;
      EXPECT_EQ(summary.damaged, damaged[i]) << "channel " << ch;
      EXPECT_EQ(summary.min, lowest[i]) << "channel " << ch;
      EXPECT_EQ(summary.max, highest[i]) << "channel " << ch;
    }
  }
  // Battery Voltage reads 7.9 in every sound frame; a shifted one would bring 534.5 or 980.
  EXPECT_EQ(buckets.summary(17).max, 7.9);
}

}  // namespace
}  // namespace ormis
