// SPDX-License-Identifier: GPL-3.0-or-later
// The problem list judged against the decoder itself on the generator's damaged frames: the
// channels it says keep their earlier value are exactly those the decoder leaves alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/frame_problems.h"
#include "decoding/frame_scanner.h"
#include "decoding/sys_line_decoder.h"
#include "test_files.h"

namespace ormis {
namespace {

std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
      ++start;
  }
  return lines;
}

// What the generator writes for a sound field: four upper-case hex digits, or
// -?digits[separator digits].
bool WellFormed(std::string_view f, bool hex, char separator) {
  const auto digits = [](std::string_view d, bool allowHex) {
    return !d.empty() && std::all_of(d.begin(), d.end(), [&](char c) {
      return (c >= '0' && c <= '9') || (allowHex && c >= 'A' && c <= 'F');
    });
  };
  if (hex) return f.size() == 4 && digits(f, true);
  if (!f.empty() && f[0] == '-') f.remove_prefix(1);
  const std::size_t sep = f.find(separator);
  if (sep == std::string_view::npos) return digits(f, false);
  return digits(f.substr(0, sep), false) && digits(f.substr(sep + 1), false);
}

bool WellFormedFrame(std::string_view fromMarker, char separator) {
  std::string_view rest = fromMarker.substr(4);
  int channel = 0;
  for (;; ++channel) {
    const std::size_t blank = std::min(rest.find(' '), rest.size());
    if (channel >= CHANNEL_COUNT ||
        !WellFormed(rest.substr(0, blank), FieldKindOf(channel) != FieldKind::Decimal, separator))
      return false;
    if (blank == rest.size()) break;
    rest.remove_prefix(blank + 1);
  }
  return channel == CHANNEL_COUNT - 1;
}

class GeneratedFrames : public ::testing::TestWithParam<char> {};

TEST_P(GeneratedFrames, ProblemsAgreeWithWhatTheDecoderDoes) {
  const char separator = GetParam();
  const NumberFormat fmt{separator};
  testing::TempDir dir;
  const std::string command = std::string(ORMIS_LOGGEN) +
                              " --frames 4000 --malformed 300 --seed 12 --line-ends mixed" +
                              " --decimal-separator " + separator + " -o capture.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string capture = testing::ReadBytes("capture.txt");

  const double sentinel = std::numeric_limits<double>::quiet_NaN();
  int frames = 0, damaged = 0, decimalFailures = 0, hexProblems = 0, missing = 0, misaligned = 0;
  for (std::string_view line : Lines(capture)) {
    const std::size_t marker = FindMarker(line);
    if (marker == std::string_view::npos) continue;
    const std::string_view fromMarker = line.substr(marker);
    ++frames;
    TelemetryRecord record;
    record.value.fill(sentinel);
    DecodeSysLineOverSlot(fromMarker, record, fmt);
    std::uint32_t kept = 0;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (std::isnan(record.value[static_cast<std::size_t>(c)])) kept |= std::uint32_t{1} << c;

    const FrameProblems problems = ListFieldProblems(fromMarker, fmt);
    ASSERT_EQ(problems.keptEarlier, kept) << line;
    // A misaligned frame has no field to trust; in any other, the damaged fields the decoder
    // read all the same are hex ones.
    if (problems.misaligned) {
      ASSERT_EQ(problems.channels, kEveryChannel) << line;
      ++misaligned;
    } else {
      for (int c = 0; c < CHANNEL_COUNT; ++c) {
        if ((problems.channels & ~kept) >> c & 1) {
          ASSERT_NE(FieldKindOf(c), FieldKind::Decimal) << line;
        }
      }
    }
    // On the generator's frames, a problem-free frame is exactly a well-formed one.
    ASSERT_EQ(problems.empty() && !problems.misaligned, WellFormedFrame(fromMarker, separator))
        << line;

    damaged += !problems.empty();
    for (const FieldProblem& p : problems) {
      if (p.kind == FieldProblemKind::Missing) {
        ++missing;
      } else if (FieldKindOf(p.channel) == FieldKind::Decimal) {
        ++decimalFailures;
      } else {
        ++hexProblems;
      }
    }
  }
  // Every kind of damage the generator makes to fields is there to be compared. A third of
  // the damage takes the marker away, and with it the frame.
  EXPECT_GT(frames, 3500);
  EXPECT_GT(damaged, 100);
  EXPECT_GT(decimalFailures, 50);
  EXPECT_GT(hexProblems, 10);
  EXPECT_GT(missing, 50);
  EXPECT_GT(misaligned, 20);
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, GeneratedFrames, ::testing::Values('.', ','));

}  // namespace
}  // namespace ormis
