// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's buckets and statistics held to a plain reading of the generator's captures:
// every record decoded by the collector, its damage from the problem list, and the min, max,
// mean and counts worked out directly over the records each bucket stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/piece_cuts.h"
#include "decoding/record_collector.h"
#include "presentation/overview_buckets.h"
#include "presentation/record_marks.h"
#include "presentation/table_formats.h"
#include "test_files.h"

namespace ormis {
namespace {

const NumberFormat kFormat{'.'};

struct PlainRecord {
  std::array<double, CHANNEL_COUNT> values{};
  RowDamage damage;
};

std::string Generate(int frames, int malformed, int seed) {
  const std::string command = std::string(ORMIS_LOGGEN) + " --frames " + std::to_string(frames) +
                              " --malformed " + std::to_string(malformed) + " --seed " +
                              std::to_string(seed) + " --noise 1 --line-ends mixed -o capture.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return testing::ReadBytes("capture.txt");
}

std::vector<PlainRecord> DecodePlainly(std::string_view text) {
  std::vector<PlainRecord> records;
  RecordCollector collector(
      [&records](const TelemetryRecord& record, const RecordCollector::FrameOrigin& origin) {
        records.push_back({record.value, RowDamageOf(origin.text.substr(origin.marker), kFormat)});
      },
      -1, kFormat);
  collector.feed(text);
  collector.finish();
  return records;
}

// Limits that some values of a few channels cross, from the values themselves.
LimitsTable LimitsCrossedBy(const std::vector<PlainRecord>& records) {
  LimitsTable limits{};
  for (int c : {6, 17, 19, 26}) {
    std::vector<double> v;
    for (const PlainRecord& r : records)
      if ((r.damage.cells >> c & 1) == 0) v.push_back(r.values[static_cast<std::size_t>(c)]);
    if (v.size() < 10) continue;
    std::sort(v.begin(), v.end());
    const auto at = [&v](double q) { return v[static_cast<std::size_t>(q * (v.size() - 1))]; };
    ChannelLimits& l = limits[static_cast<std::size_t>(c)];
    l[LimitKind::RedLow] = at(0.05);
    l[LimitKind::YellowLow] = at(0.15);
    l[LimitKind::YellowHigh] = at(0.8);
    l[LimitKind::RedHigh] = at(0.95);
  }
  return limits;
}

OverviewBuckets OnePass(std::string_view text, int capacity, const LimitsTable& limits) {
  OverviewBuckets buckets(capacity, limits);
  AddLogText(text, 0, 0, kFormat, buckets);
  return buckets;
}

void ExpectNear(double expected, double actual) {
  EXPECT_NEAR(expected, actual, 1e-9 * std::max(1.0, std::abs(expected)));
}

// Every bucket and the whole-capture summaries against the records directly.
void ExpectMatchesPlainReading(const OverviewBuckets& buckets,
                               const std::vector<PlainRecord>& records, const LimitsTable& limits) {
  const auto n = static_cast<std::int64_t>(records.size());
  ASSERT_EQ(buckets.records(), n);
  if (n == 0) {
    EXPECT_EQ(buckets.bucketCount(), 0);
    return;
  }
  // The finest grid on which the records fit.
  const auto span = [&](int level) { return ((n - 1) >> level) + 1; };
  EXPECT_LE(span(buckets.level()), buckets.capacity());
  if (buckets.level() > 0) {
    EXPECT_GT(span(buckets.level() - 1), buckets.capacity());
  }
  ASSERT_EQ(buckets.bucketCount(), span(buckets.level()));

  std::int64_t damagedFrames = 0;
  for (int i = 0; i < buckets.bucketCount(); ++i) {
    const std::int64_t first = buckets.bucketFirstRecord(i) + 1;
    const std::int64_t last = std::min(n, first + buckets.recordsPerBucket() - 1);
    EXPECT_EQ(buckets.frames(i).records, last - first + 1);
    std::int64_t damaged = 0;
    for (std::int64_t r = first; r <= last; ++r)
      damaged += records[static_cast<std::size_t>(r - 1)].damage.count > 0;
    EXPECT_EQ(buckets.frames(i).damagedFrames, damaged) << "bucket " << i;
    damagedFrames += damaged;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      ValueBucket plain;
      for (std::int64_t r = first; r <= last; ++r) {
        const PlainRecord& rec = records[static_cast<std::size_t>(r - 1)];
        if (rec.damage.cells >> c & 1) continue;
        const double v = rec.values[static_cast<std::size_t>(c)];
        plain.min = std::min(plain.min, v);
        plain.max = std::max(plain.max, v);
        plain.sum += v;
        ++plain.count;
        plain.outOfLimits +=
            EvaluateLimits(limits[static_cast<std::size_t>(c)], v).level != LimitLevel::None;
      }
      const ValueBucket& got = buckets.bucket(c, i);
      ASSERT_EQ(got.count, plain.count) << "bucket " << i << " channel " << c;
      EXPECT_EQ(got.outOfLimits, plain.outOfLimits) << "bucket " << i << " channel " << c;
      if (plain.count == 0) continue;
      EXPECT_EQ(got.min, plain.min) << "bucket " << i << " channel " << c;
      EXPECT_EQ(got.max, plain.max) << "bucket " << i << " channel " << c;
      ExpectNear(plain.sum, got.sum);
    }
  }
  EXPECT_EQ(buckets.damagedFrames(), damagedFrames);

  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    std::vector<double> v;
    std::int64_t yellow = 0, red = 0, damaged = 0;
    // The first record of the minimum and of the maximum, by number from 1.
    std::int64_t minRecord = 0, maxRecord = 0, number = 0;
    double low = 0, high = 0;
    for (const PlainRecord& rec : records) {
      ++number;
      if (rec.damage.cells >> c & 1) {
        ++damaged;
        continue;
      }
      const double x = rec.values[static_cast<std::size_t>(c)];
      if (v.empty() || x < low) {
        low = x;
        minRecord = number;
      }
      if (v.empty() || x > high) {
        high = x;
        maxRecord = number;
      }
      v.push_back(x);
      const LimitLevel level = EvaluateLimits(limits[static_cast<std::size_t>(c)], x).level;
      yellow += level == LimitLevel::Yellow;
      red += level == LimitLevel::Red;
    }
    const ChannelSummary& s = buckets.summary(c);
    ASSERT_EQ(s.count, static_cast<std::int64_t>(v.size())) << "channel " << c;
    EXPECT_EQ(s.yellow, yellow) << "channel " << c;
    EXPECT_EQ(s.red, red) << "channel " << c;
    EXPECT_EQ(s.damaged, damaged) << "channel " << c;
    if (v.empty()) continue;
    double mean = 0;
    for (double x : v) mean += x;
    mean /= static_cast<double>(v.size());
    double m2 = 0;
    for (double x : v) m2 += (x - mean) * (x - mean);
    EXPECT_EQ(s.min, *std::min_element(v.begin(), v.end()));
    EXPECT_EQ(s.max, *std::max_element(v.begin(), v.end()));
    EXPECT_EQ(s.minRecord, minRecord) << "channel " << c;
    EXPECT_EQ(s.maxRecord, maxRecord) << "channel " << c;
    ExpectNear(mean, s.mean());
    EXPECT_NEAR(std::sqrt(m2 / static_cast<double>(v.size())), s.standardDeviation(),
                1e-7 * std::max(1.0, std::abs(mean)));
  }
}

struct CaptureCase {
  const char* name;
  int frames;
  int malformed;  // per 1000
  int capacity;
};

class OverviewOfCapture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(OverviewOfCapture, BucketsAndSummariesMatchAPlainReading) {
  const CaptureCase& c = GetParam();
  testing::TempDir dir;
  const std::string text = Generate(c.frames, c.malformed, 7);
  const std::vector<PlainRecord> records = DecodePlainly(text);
  // Some damaged frames lose their marker's blank and are no records.
  if (c.malformed == 0) {
    ASSERT_EQ(static_cast<int>(records.size()), c.frames);
  }
  const LimitsTable limits = LimitsCrossedBy(records);
  const OverviewBuckets buckets = OnePass(text, c.capacity, limits);
  ExpectMatchesPlainReading(buckets, records, limits);
  if (c.frames >= 1000) {
    // The limits and the damage are crossed for real, not vacuously matched at zero.
    EXPECT_GT(buckets.summary(17).yellow, 0);
    EXPECT_GT(buckets.summary(17).red, 0);
    if (c.malformed > 0) {
      EXPECT_GT(buckets.damagedFrames(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Captures, OverviewOfCapture,
    ::testing::Values(CaptureCase{"Empty", 0, 0, 2048}, CaptureCase{"OneRecord", 1, 0, 2048},
                      CaptureCase{"FewerRecordsThanBuckets", 5, 0, 2048},
                      CaptureCase{"ExactlyFull", 16, 0, 16}, CaptureCase{"OneOverFull", 17, 0, 16},
                      CaptureCase{"ManyMerges", 3000, 0, 16},
                      CaptureCase{"OddCapacity", 2500, 0, 7}, CaptureCase{"Damaged", 3000, 250, 64},
                      CaptureCase{"AllDamaged", 50, 1000, 8}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

// Pieces cut at line starts, each read apart as a worker would, appended in order.
TEST(OverviewPieces, AppendedInOrderTheyEqualOnePass) {
  testing::TempDir dir;
  const std::string text = Generate(5000, 120, 3);
  const std::vector<PlainRecord> records = DecodePlainly(text);
  const LimitsTable limits = LimitsCrossedBy(records);
  const OverviewBuckets whole = OnePass(text, 32, limits);

  std::mt19937 random(5);
  for (int round = 0; round < 8; ++round) {
    // Cuts at line starts, some pieces tiny and some holding no frame at all.
    std::vector<std::size_t> cuts{0};
    while (cuts.back() < text.size()) {
      const std::size_t want =
          cuts.back() + std::uniform_int_distribution<std::size_t>(1, 60000)(random);
      std::size_t cut = text.size();
      if (want < text.size()) {
        const std::size_t line = LastLineCut(std::string_view(text).substr(0, want));
        cut = line == std::string_view::npos || line <= cuts.back() ? want : line;
        if (LastLineCut(std::string_view(text).substr(0, cut)) != cut) cut = text.size();
      }
      cuts.push_back(cut);
    }
    std::vector<OverviewBuckets> pieces;
    std::int64_t before = 0;
    for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
      const std::string_view piece = std::string_view(text).substr(cuts[p], cuts[p + 1] - cuts[p]);
      pieces.emplace_back(32, limits);
      before +=
          AddLogText(piece, static_cast<std::int64_t>(cuts[p]), before, kFormat, pieces.back())
              .records;
    }
    ASSERT_EQ(before, static_cast<std::int64_t>(records.size()));
    // In order one by one, and as a tree of pairs: the merge is associative.
    OverviewBuckets oneByOne(32, limits);
    for (const OverviewBuckets& piece : pieces) oneByOne.append(piece);
    while (pieces.size() > 1) {
      std::vector<OverviewBuckets> next;
      for (std::size_t i = 0; i < pieces.size(); i += 2) {
        next.push_back(pieces[i]);
        if (i + 1 < pieces.size()) next.back().append(pieces[i + 1]);
      }
      pieces = std::move(next);
    }
    // As the workers do: each piece on the grid of the pass so far.
    OverviewBuckets onTheGrid(32, limits);
    before = 0;
    for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
      const std::string_view piece = std::string_view(text).substr(cuts[p], cuts[p + 1] - cuts[p]);
      OverviewBuckets own(32, limits, onTheGrid.level());
      before += AddLogText(piece, static_cast<std::int64_t>(cuts[p]), before, kFormat, own).records;
      onTheGrid.append(own);
    }
    for (const OverviewBuckets* merged : {&oneByOne, &pieces.front(), &onTheGrid}) {
      ASSERT_EQ(merged->level(), whole.level());
      ASSERT_EQ(merged->bucketCount(), whole.bucketCount());
      ExpectMatchesPlainReading(*merged, records, limits);
    }
  }
}

ReadBytes ReaderOf(std::string_view text) {
  return [text, at = std::size_t{0}](char* into, std::size_t max) mutable {
    const std::size_t n = std::min(max, text.size() - at);
    std::copy_n(text.data() + at, n, into);
    at += n;
    return n;
  };
}

// The search the next and previous keys run: from any bucket's place in the log, the first
// and last marked record of a stretch are the ones a plain look at every record finds.
TEST(MarkedRecords, FoundFromEachBucketsPlaceAsAPlainLookFindsThem) {
  testing::TempDir dir;
  const std::string text = Generate(3000, 40, 11);
  const std::vector<PlainRecord> records = DecodePlainly(text);
  const LimitsTable limits = LimitsCrossedBy(records);
  // Pieces of the log, so the buckets' places are not all at its start.
  OverviewBuckets buckets(64, limits);
  std::int64_t before = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t cut = LastLineCut(std::string_view(text).substr(0, at + 40000));
    if (at + 40000 >= text.size()) cut = text.size();
    before += AddLogText(std::string_view(text).substr(at, cut - at), static_cast<std::int64_t>(at),
                         before, kFormat, buckets)
                  .records;
    at = cut;
  }
  const std::vector<MarkQuery> queries{{MarkQuery::Kind::OutOfLimits, 1u << 17},
                                       {MarkQuery::Kind::OutOfLimits, (1u << 6) | (1u << 19)},
                                       {MarkQuery::Kind::OutOfLimits, 1u << 3},
                                       {MarkQuery::Kind::Damaged, 0}};
  for (const MarkQuery& query : queries) {
    for (int i = 0; i < buckets.bucketCount(); i += 5) {
      const std::int64_t low = buckets.bucketFirstRecord(i) + 1;
      const std::int64_t high =
          std::min<std::int64_t>(static_cast<std::int64_t>(records.size()), low + 40);
      std::optional<std::int64_t> first, last;
      for (std::int64_t r = low; r <= high; ++r) {
        const PlainRecord& rec = records[static_cast<std::size_t>(r - 1)];
        if (!IsMarked(query, limits, rec.values, rec.damage)) continue;
        if (!first) first = r;
        last = r;
      }
      EXPECT_EQ(BucketHoldsMark(buckets, i, query) || !first.has_value(), true);
      const FrameBucket& place = buckets.frames(i);
      const std::string_view from =
          std::string_view(text).substr(static_cast<std::size_t>(place.anchorOffset));
      EXPECT_EQ(FindMarkedRecord(ReaderOf(from), place.anchorRecords, kFormat, limits, query, low,
                                 high, false),
                first);
      EXPECT_EQ(FindMarkedRecord(ReaderOf(from), place.anchorRecords, kFormat, limits, query, low,
                                 high, true),
                last);
    }
  }
  // Channel 3 has no limits: nothing is ever out of them.
  EXPECT_FALSE(BucketHoldsMark(buckets, 0, queries[2]));
}

}  // namespace
}  // namespace ormis
