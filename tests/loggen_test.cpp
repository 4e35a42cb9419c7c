// SPDX-License-Identifier: GPL-3.0-or-later
// ormis-loggen writes every capture the other tests, the benchmarks and the sample read; these
// run it as they do and check what they rely on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/telemetry_loading.h"
#include "test_files.h"

namespace ormis {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Runs the generator in the current folder, its standard error going to err.txt.
int RunGenerator(const std::string& args) {
  // std::system runs the command through the shell, so callers may append their own redirections,
  // as ">out.txt" does below; each run overwrites err.txt. A generator ended by a signal gives -1,
  // a status no test expects, so a crash fails the comparison instead of passing as some exit
  // code.
  const int status = std::system((std::string(ORMIS_LOGGEN) + " " + args + " 2>err.txt").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A nonzero exit is recorded as a failure, but the test goes on and reads capture.txt from the
// current folder, so later checks still report what was written.
std::string Capture(const std::string& args) {
  EXPECT_EQ(RunGenerator(args + " -o capture.txt"), 0) << args;
  return ReadBytes("capture.txt");
}

// Splits at CR LF, CR or LF; the generator writes no empty lines, so this is unambiguous.
std::vector<std::string> Lines(std::string_view bytes) {
  // A CR directly followed by LF is one terminator, and a lone CR or LF is one each: "a\r\nb\rc\n"
  // gives a, b, c. Two terminators in a row that are not CR LF, such as LF then CR, would give an
  // empty line.
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(begin, i - begin));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  // Keeps a last line that has no terminator, which is why a missing final line end must be
  // checked on the bytes and not here.
  if (begin < bytes.size()) lines.emplace_back(bytes.substr(begin));
  return lines;
}

// Splits at every single space, so "a  b" gives a, empty, b, a trailing space gives an empty last
// piece, and an empty input gives one empty piece. ClassifyDamage depends on these empty pieces to
// find kEmptyField.
std::vector<std::string> SplitBlanks(std::string_view s) {
  std::vector<std::string> pieces;
  for (std::size_t begin = 0;;) {
    const std::size_t end = std::min(s.find(' ', begin), s.size());
    pieces.emplace_back(s.substr(begin, end - begin));
    if (end == s.size()) return pieces;
    begin = end + 1;
  }
}

// Setting bit 0x20 folds the ASCII capitals 'S' and 'Y' to lower case, so "SYS", "Sys" and "sYs"
// all match. Returns the index of the first match, or npos when there is none. Any string shorter
// than three bytes gives npos.
std::size_t MarkerAnyCase(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i)
    if ((s[i] | 0x20) == 's' && (s[i + 1] | 0x20) == 'y' && (s[i + 2] | 0x20) == 's') return i;
  return std::string_view::npos;
}

// Indices count the fields after the marker: fields 5 to 16 are written as four hex digits, and
// all other fields are decimal.
bool IsHexChannel(std::size_t i) {
  return i >= 5 && i <= 16;
}

// Four upper-case hex digits, or -?digits[separator digits].
bool WellFormedField(std::string_view f, bool hex, char separator) {
  // Only upper-case hex digits are accepted, so "00ff" fails.
  if (hex) {
    return f.size() == 4 && std::all_of(f.begin(), f.end(), [](char c) {
             return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
  }
  // At most one leading minus is taken off. The part before the first separator and the part after
  // it must both be non-empty digit runs. So "-12.50" passes, "7." and ".5" fail, and "1.2.3"
  // fails because "2.3" is not all digits.
  if (!f.empty() && f[0] == '-') f.remove_prefix(1);
  const std::size_t sep = f.find(separator);
  const auto digits = [](std::string_view d) {
    return !d.empty() &&
           std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return sep == std::string_view::npos ? digits(f)
                                       : digits(f.substr(0, sep)) && digits(f.substr(sep + 1));
}

// The marker must be "SYS" in capitals followed by one space, and text before it is ignored. The
// rest must split into exactly CHANNEL_COUNT fields, and each of them must pass WellFormedField
// for its channel.
bool WellFormedFrame(std::string_view line, char separator = '.') {
  const std::size_t marker = line.find("SYS ");
  if (marker == std::string_view::npos) return false;
  const auto fields = SplitBlanks(line.substr(marker + 4));
  if (fields.size() != CHANNEL_COUNT) return false;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!WellFormedField(fields[i], IsHexChannel(i), separator)) return false;
  return true;
}

// The enumerators index the std::array<int, 6> in DamagesFramesInEveryKindAtTheChosenRate, so
// their order and count must stay in step with it.
enum class Damage { kTruncated, kEmptyField, kNotANumber, kMarkerCase, kMarkerTab, kMarkerAlone };

// The checks run in order and the first that matches decides. Letters that match only in another
// case give kMarkerCase. A marker at the very end gives kMarkerAlone, and a tab after it gives
// kMarkerTab. Fewer fields than CHANNEL_COUNT give kTruncated, then an empty field, then any 'X'
// in the line. A line without the marker gives nullopt, and so does a full line with no empty
// field and no 'X'.
std::optional<Damage> ClassifyDamage(std::string_view line) {
  const std::size_t marker = MarkerAnyCase(line);
  if (marker == std::string_view::npos) return std::nullopt;
  if (line.substr(marker, 3) != "SYS") return Damage::kMarkerCase;
  if (marker + 3 == line.size()) return Damage::kMarkerAlone;
  if (line[marker + 3] == '\t') return Damage::kMarkerTab;
  const auto fields = SplitBlanks(line.substr(marker + 4));
  if (fields.size() < CHANNEL_COUNT) return Damage::kTruncated;
  if (std::find(fields.begin(), fields.end(), "") != fields.end()) return Damage::kEmptyField;
  if (line.find('X') != std::string_view::npos) return Damage::kNotANumber;
  return std::nullopt;
}

TEST(Loggen, RegeneratesTheSampleByteForByte) {
  TempDir dir;
  // The command of samples/README.md. The sample is kept in the repository, so this also
  // catches a build whose arithmetic gives other bytes than the one that wrote it.
  EXPECT_EQ(
      Capture("--frames 120 --interval 10 --noise 2 --malformed 20 --line-ends crlf --seed 51"),
      ReadBytes(ORMIS_SAMPLE));
}

TEST(Loggen, SameOptionsGiveTheSameBytesAndTheSeedChangesBothTelemetryAndChatter) {
  TempDir dir;
  const std::string args = "--frames 300 --noise 3 --malformed 50 --line-ends mixed --seed ";
  const std::string first = Capture(args + "7");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Capture(args + "7"), first);

  // Index 0 collects every line that carries the marker in any case, damaged frames included, and
  // index 1 collects the chatter. Each line is rejoined with "\n", so only the contents are
  // compared.
  const auto split = [](const std::string& bytes) {
    std::array<std::string, 2> frameAndChatter;
    for (const std::string& line : Lines(bytes))
      frameAndChatter[MarkerAnyCase(line) == std::string::npos ? 1 : 0] += line + "\n";
    return frameAndChatter;
  };
  const auto seven = split(first), eight = split(Capture(args + "8"));
  EXPECT_NE(seven[0], eight[0]);
  EXPECT_NE(seven[1], eight[1]);
}

TEST(Loggen, WritesTheChosenLineEndsAndChatterWithoutTheMarker) {
  const struct {
    const char* ends;
    bool crlf, cr, lf;  // which terminators occur
  } cases[] = {
      {"lf", false, false, true},
      {"crlf", true, false, false},
      {"cr", false, true, false},
      {"mixed", true, true, true},
  };
  // These must match the literal "--frames 150 --noise 3" in the command below: each frame is
  // preceded by kNoise chatter lines, giving 150 * 4 = 600 lines.
  constexpr int kFrames = 150, kNoise = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ends);
    TempDir dir;
    const std::string bytes = Capture("--frames 150 --noise 3 --line-ends " + std::string(c.ends));
    int crlf = 0, cr = 0, lf = 0;
    // A CR LF pair is counted once and its LF skipped, so lone CR and LF are counted apart from
    // it. With "crlf", cr and lf must both stay zero.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++crlf;
        ++i;
      } else {
        cr += bytes[i] == '\r';
        lf += bytes[i] == '\n';
      }
    }
    EXPECT_EQ(crlf > 0, c.crlf);
    EXPECT_EQ(cr > 0, c.cr);
    EXPECT_EQ(lf > 0, c.lf);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes.back() == '\n' || bytes.back() == '\r') << "last line ended";

    const auto lines = Lines(bytes);
    ASSERT_EQ(lines.size(), std::size_t{kFrames * (kNoise + 1)});
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // With kNoise 3 the lines run chatter, chatter, chatter, frame, so the frames sit at indices
      // 3, 7, 11 and so on.
      if (i % (kNoise + 1) == kNoise) {
        EXPECT_TRUE(WellFormedFrame(lines[i])) << lines[i];
      } else {
        EXPECT_EQ(MarkerAnyCase(lines[i]), std::string::npos) << lines[i];
        EXPECT_GE(lines[i].size(), 40u) << lines[i];
        EXPECT_LE(lines[i].size(), 120u) << lines[i];
      }
    }
  }
}

// What the decoder reads from a capture does not depend on its chatter or its separator.
TEST(Loggen, OurLoaderReadsTheFramesAsWrittenWithEitherSeparator) {
  TempDir dir;
  const std::string args = "--frames 40 --start 100.5 --interval 0.25 --line-ends lf";
  const std::string dot = Capture(args);
  const std::string comma = Capture(args + " --noise 4 --decimal-separator ,");

  std::vector<std::string> commaFrames;
  for (const std::string& line : Lines(comma)) {
    if (line.find("SYS ") == std::string::npos) continue;
    EXPECT_TRUE(WellFormedFrame(line, ',')) << line;
    // A frame written with commas must have no '.' after its marker, or the replace below could
    // not be told apart from a dot the generator wrote.
    EXPECT_EQ(line.find('.', line.find("SYS ")), std::string::npos) << line;
    commaFrames.push_back(line);
  }
  std::string commaAsDot;
  for (std::string line : commaFrames) {
    std::replace(line.begin(), line.end(), ',', '.');
    commaAsDot += line + "\n";
  }
  EXPECT_EQ(commaAsDot, dot);

  RecordStore dotStore, commaStore;
  testing::WriteBytes("dot.txt", dot);
  testing::WriteBytes("comma.txt", comma);
  ASSERT_TRUE(LoadLogFile(dotStore, "dot.txt", {'.'}).ok());
  ASSERT_TRUE(LoadLogFile(commaStore, "comma.txt", {','}).ok());
  ASSERT_EQ(dotStore.recordCount, 40);
  ASSERT_EQ(commaStore.recordCount, 40);
  // Records are numbered from 1. Value 0 is the time, start plus interval times (n - 1): record 3
  // gives 100.5 + 0.5 = 101. These sums of quarters are exact in binary, so the equality is exact.
  // Value 3 holds the interval.
  for (int n = 1; n <= 40; ++n) {
    const auto& values = dotStore.slot(n).value;
    EXPECT_EQ(values[0], 100.5 + 0.25 * (n - 1)) << "time of record " << n;
    EXPECT_EQ(values[3], 0.25) << "interval of record " << n;
    EXPECT_EQ(commaStore.slot(n).value, values) << "record " << n;
  }
}

// Two orbits as our decoder sees them: sun and eclipse, the power they bring, the body's
// tumble, and the readings that test the number forms (negatives, rounding ties).
TEST(Loggen, TelemetryFollowsTheOrbit) {
  TempDir dir;
  const std::string bytes = Capture("--frames 950 --interval 12 --line-ends lf --seed 11");
  RecordStore store;
  testing::WriteBytes("orbit.txt", bytes);
  ASSERT_TRUE(LoadLogFile(store, "orbit.txt", {'.'}).ok());
  ASSERT_EQ(store.recordCount, 950);

  int dark = 0, modeOther = 0, temperatureTies = 0, gyroTies = 0;
  double darkVolts = 0, litVolts = 0, coldest = 1e9, slowestGyro = 1e9;
  bool currentFollowsSun = true, plausible = true, eighths = true, sixteenths = true;
  for (int n = 1; n <= 950; ++n) {
    const auto& v = store.slot(n).value;
    double brightest = 0;
    // The odd fields from 5 to 15 are the six light channels. The brightest decides sunlight, and
    // readings between 1000 and 10000 make the run implausible, so there is a clear gap between
    // sun and eclipse.
    for (int i = 5; i <= 15; i += 2) brightest = std::max(brightest, v[i]);
    const bool lit = brightest > 10000;
    plausible = plausible && (lit || brightest < 1000);
    dark += !lit;
    (lit ? litVolts : darkVolts) += v[17];
    // Field 19 must be positive in exactly the lit frames. Fields 17 and 18 must stay within the
    // voltage bounds on the next line, and field 17 is summed separately for lit and dark frames.
    currentFollowsSun = currentFollowsSun && (v[19] > 0) == lit;
    plausible = plausible && v[17] > 6.5 && v[17] < 8.4 && v[18] > 6.4 && v[18] < 8.6;
    for (int i = 6; i <= 16; i += 2) {
      coldest = std::min(coldest, v[i]);
      // The temperatures in the even fields from 6 to 16 must be whole eighths, and the gyro
      // fields from 20 to 22 whole sixteenths below.
      eighths = eighths && v[i] * 8 == std::floor(v[i] * 8);
      temperatureTies += std::fmod(v[i] * 8, 2) != 0;  // x.125, x.375: ties at two decimals
    }
    for (int i = 20; i <= 22; ++i) {
      slowestGyro = std::min(slowestGyro, v[i]);
      sixteenths = sixteenths && v[i] * 16 == std::floor(v[i] * 16);
      gyroTies += std::fmod(v[i] * 16, 2) != 0;  // 0.0625: a tie at three decimals
    }
    // Fields 26 to 28 are one vector, and its length must lie between 15 and 65.
    const double field = std::sqrt(v[26] * v[26] + v[27] * v[27] + v[28] * v[28]);
    plausible = plausible && field > 15 && field < 65;
    plausible = plausible && (v[4] == 0 || v[4] == 1 || v[4] == 2);
    modeOther += v[4] != 0;
    if (n > 1) plausible = plausible && v[2] >= store.slot(n - 1).value[2];
  }
  EXPECT_TRUE(plausible);
  EXPECT_NEAR(dark / 950.0, 0.35, 0.05) << "eclipse share";
  EXPECT_TRUE(currentFollowsSun) << "the battery charges in sunlight only";
  EXPECT_LT(darkVolts / dark, litVolts / (950 - dark)) << "the voltage dips in eclipse";
  EXPECT_TRUE(eighths && sixteenths);
  EXPECT_LT(coldest, 0);
  EXPECT_GT(temperatureTies, 0);
  EXPECT_LT(slowestGyro, 0);
  EXPECT_GT(gyroTies, 0);
  EXPECT_GT(modeOther, 0);
  EXPECT_LT(modeOther, 950 / 4) << "the sensor mode is mostly 0";
  EXPECT_GT(store.slot(950).value[2], store.slot(1).value[2]) << "commands arrive";
  // Dark light sensors read a little below zero now and then, which the decoder shows as a
  // magnitude: hex 8000 and above.
  int negativeLight = 0;
  for (const std::string& line : Lines(bytes)) {
    // No chatter or damage option is given, so each line is taken as a frame. A first hex digit of
    // 8 or more means the value is 0x8000 or above.
    const auto fields = SplitBlanks(line.substr(line.find("SYS ") + 4));
    for (std::size_t i = 5; i <= 15; i += 2) negativeLight += fields[i][0] >= '8';
  }
  EXPECT_GT(negativeLight, 0);
}

TEST(Loggen, DamagesFramesInEveryKindAtTheChosenRate) {
  TempDir dir;
  // The damage rate is per thousand frames: 1000 damages every frame, and 100 damages about 300 of
  // 3000, so 2600 to 2800 good frames are expected. No chatter is asked for, so the line count
  // equals the frame count.
  const auto all = Lines(Capture("--frames 600 --malformed 1000 --line-ends lf"));
  ASSERT_EQ(all.size(), 600u) << "a damaged frame stays one line";
  std::array<int, 6> seen{};
  for (const std::string& line : all) {
    EXPECT_FALSE(WellFormedFrame(line)) << line;
    const auto kind = ClassifyDamage(line);
    ASSERT_TRUE(kind.has_value()) << line;
    ++seen[static_cast<std::size_t>(*kind)];
  }
  // With six kinds spread over 600 frames, each kind would get about 100 on an even split, so more
  // than 50 leaves room for chance.
  for (int n : seen) EXPECT_GT(n, 50);

  const auto some = Lines(Capture("--frames 3000 --malformed 100 --seed 5 --line-ends lf"));
  const auto good = std::count_if(some.begin(), some.end(),
                                  [](const std::string& line) { return WellFormedFrame(line); });
  EXPECT_GT(good, 2600);
  EXPECT_LT(good, 2800);
}

TEST(Loggen, RefusesBadCommandLinesWithStatusTwo) {
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"--frames=2 --line-ends=lf --decimal-separator=, -o /dev/null", 0},
      {"--frames", 2},
      {"--frames -1", 2},
      {"--frames 1x", 2},
      {"--frames 1000000001", 2},
      {"--seed 18446744073709551616", 2},
      {"--interval 0", 2},
      {"--start -5", 2},
      {"--noise 1001", 2},
      {"--malformed 1001", 2},
      {"--line-ends dos", 2},
      {"--decimal-separator x", 2},
      {"--output=", 2},
      {"--verbose", 2},
      {"-x", 2},
      {"--help=yes", 2},
      {"stray", 2},
  };
  TempDir dir;
  // Help text goes to standard output and must list "--frames N"; the status must be 0.
  ASSERT_EQ(RunGenerator("--help >out.txt"), 0);
  EXPECT_NE(ReadBytes("out.txt").find("--frames N"), std::string::npos);
  for (const auto& c : cases) {
    // Each run overwrites out.txt and err.txt, so the checks below see only this case's output.
    // The "=" forms of the first case must be accepted. A refusal must put an "ormis-loggen: "
    // message on standard error and write nothing to standard output.
    EXPECT_EQ(RunGenerator(std::string(c.args) + " >out.txt"), c.status) << c.args;
    if (c.status == 2) {
      EXPECT_NE(ReadBytes("err.txt").find("ormis-loggen: "), std::string::npos) << c.args;
      EXPECT_EQ(ReadBytes("out.txt"), "") << c.args;
    }
  }
}

}  // namespace
}  // namespace ormis
