// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/frame_problems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/problem_report.h"

namespace ormis {
namespace {

// The two decimal separators the tests parse with; a decimal field written with the other one is
// not a number, as the "7,80" and "7.80" cases below show.
constexpr NumberFormat kDot{'.'};
constexpr NumberFormat kComma{','};
using P = FieldProblemKind;

// The sample's first frame, field by field.
std::vector<std::string> GoodFields() {
  // Fields for channels 0 to 28 in order: channels 0..4 and 17..28 are decimal and 5..16 are
  // four-digit hex, so editing one entry damages exactly one channel.
  return {"0",    "48",     "67",     "10",   "0",      "0007", "FCA0", "1A5D", "06E0",  "FFC4",
          "0200", "3F53",   "FD40",   "5F84", "05A0",   "001C", "0980", "7.80", "7.94",  "504.9",
          "0",    "-0.125", "-0.125", "20.5", "18.625", "19",   "2.07", "2.40", "-30.96"};
}

// The marker brings its own blank, and later fields are joined by single blanks, so an empty
// vector gives the bare marker and an empty entry gives two blanks in a row.
std::string Frame(const std::vector<std::string>& fields, const char* marker = "SYS ") {
  std::string frame = marker;
  for (std::size_t i = 0; i < fields.size(); ++i) frame += (i ? " " : "") + fields[i];
  return frame;
}

// One problem the list must hold, at the same position as in this vector.
struct Expected {
  int channel;
  P kind;
  std::string field;
};

// Checks the problems in list order, not as a set, and also requires the channel mask to hold
// exactly the expected channels; for channels 2 and 6 that is (1 << 2) | (1 << 6) = 0x44.
void ExpectProblems(const std::string& frame, NumberFormat fmt,
                    const std::vector<Expected>& expected) {
  const FrameProblems problems = ListFieldProblems(frame, fmt);
  // Asserted rather than expected so that item[i] below is never read past the list's count.
  ASSERT_EQ(problems.count, static_cast<int>(expected.size())) << frame;
  std::uint32_t channels = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FieldProblem& p = problems.item[i];
    EXPECT_EQ(p.channel, expected[i].channel) << frame;
    EXPECT_EQ(p.kind, expected[i].kind) << frame << " channel " << p.channel;
    EXPECT_EQ(p.field, expected[i].field) << frame << " channel " << p.channel;
    // Channels run up to 28, so every shift stays inside 32 bits.
    channels |= std::uint32_t{1} << expected[i].channel;
  }
  EXPECT_EQ(problems.channels, channels) << frame;
}

// The marker matches in any letter case, and a trailing blank adds an empty 30th field that is not
// reported.
TEST(FrameProblems, AWholeFrameHasNone) {
  ExpectProblems(Frame(GoodFields()), kDot, {});
  ExpectProblems(Frame(GoodFields(), "sYs "), kDot, {});
  ExpectProblems(Frame(GoodFields()) + " ", kDot, {});  // a 30th, empty field
  std::vector<std::string> comma = GoodFields();
  // Only the first '.' is replaced; no good field holds more than one.
  for (std::string& f : comma)
    if (f.find('.') != std::string::npos) f[f.find('.')] = ',';
  ExpectProblems(Frame(comma), kComma, {});
}

// Each case damages one channel of an otherwise good frame and expects one problem carrying the
// raw text. A decimal that overflows, or underflows to zero, is out of range. A hex value above
// FFFFFFFF is out of range, and a sign or a '.' makes a hex field not a number.
TEST(FrameProblems, FieldsTheDecoderCannotReadOrThatAreDamaged) {
  const struct {
    int channel;
    std::string field;
    NumberFormat fmt;
    P kind;
  } cases[] = {
      {0, "", kDot, P::NotANumber},
      {19, "504.9X", kDot, P::NotANumber},
      {17, "7,80", kDot, P::NotANumber},
      {17, "7.80", kComma, P::NotANumber},
      {17, "0X10", kDot, P::NotANumber},
      {28, "inf", kDot, P::NotANumber},
      {17, "FCA0", kDot, P::NotANumber},  // a hex field shifted onto a decimal channel
      {17, "1E400", kDot, P::OutOfRange},
      {17, "-1E400", kDot, P::OutOfRange},
      {17, "1E-400", kDot, P::OutOfRange},  // would read as 0
      {5, "", kDot, P::NotANumber},
      {6, "12G4", kDot, P::NotANumber},
      {7, "-1", kDot, P::NotANumber},
      {8, "7.80", kDot, P::NotANumber},  // a decimal field shifted onto a hex channel
      {9, "123456789", kDot, P::OutOfRange},
      {16, "FFFFFFFFFFFF", kDot, P::OutOfRange},
  };
  for (const auto& c : cases) {
    std::vector<std::string> fields = GoodFields();
    fields[static_cast<std::size_t>(c.channel)] = c.field;
    // Under kComma the other decimal fields must use ',' too, or they would be reported as well;
    // the case's own field keeps its text, so "7.80" stays the one bad field.
    if (c.fmt.decimalSeparator == ',') {
      for (std::size_t i = 17; i < fields.size(); ++i)
        if (static_cast<int>(i) != c.channel && fields[i].find('.') != std::string::npos)
          fields[i][fields[i].find('.')] = ',';
    }
    ExpectProblems(Frame(fields), c.fmt, {{c.channel, c.kind, c.field}});
  }
}

// A hex field may be lower case, shorter than four digits, or longer as long as its value fits:
// "000000000000FFFF" is 16 digits but only FFFF.
TEST(FrameProblems, HexFieldsThatStillFitAreFine) {
  for (const char* field : {"0000", "ffff", "0a3f", "FFFFFFFF", "000000000000FFFF", "1"}) {
    std::vector<std::string> fields = GoodFields();
    fields[11] = field;
    ExpectProblems(Frame(fields), kDot, {});
  }
}

TEST(FrameProblems, FieldsAfterTheEndAreMissing) {
  std::vector<std::string> twenty = GoodFields();
  // This keeps channels 0..19, so channels 20..28 are each reported missing with an empty field.
  twenty.resize(20);
  std::vector<Expected> missing;
  for (int c = 20; c < CHANNEL_COUNT; ++c) missing.push_back({c, P::Missing, ""});
  ExpectProblems(Frame(twenty), kDot, missing);

  std::vector<Expected> all;
  for (int c = 0; c < CHANNEL_COUNT; ++c) all.push_back({c, P::Missing, ""});
  // The marker without its blank still gives all 29 channels as missing.
  ExpectProblems("SYS ", kDot, all);
  ExpectProblems("SYS", kDot, all);

  // A blank after the marker's own: two empty fields, then nothing.
  std::vector<Expected> blank = {{0, P::NotANumber, ""}, {1, P::NotANumber, ""}};
  for (int c = 2; c < CHANNEL_COUNT; ++c) blank.push_back({c, P::Missing, ""});
  ExpectProblems("SYS  ", kDot, blank);
}

// After the insertion, channel 9 reads "" and channels 10..28 read the old fields 9..27. The one
// field that crosses from hex onto a decimal channel is "0980", which is all digits and reads as
// the decimal 980, so only the empty field shows.
TEST(FrameProblems, ABlankInsertedAmongHexFieldsShowsAlthoughNoDecimalFails) {
  std::vector<std::string> fields = GoodFields();
  fields.insert(fields.begin() + 9, "");  // fields 9 to 28 shift by one, the last drops out
  const FrameProblems problems = ListFieldProblems(Frame(fields), kDot);
  ASSERT_EQ(problems.count, 1);
  EXPECT_EQ(problems.item[0].channel, 9);
  EXPECT_EQ(problems.item[0].kind, P::NotANumber);
  // A listed problem therefore does not mean the slot kept its earlier value.
  EXPECT_EQ(problems.keptEarlier, 0u) << "the decoder reads the empty hex field as 0";
}

// A blank that splits a field in two shifts every later field; each may still read well, so
// only the count of fields shows it. Trailing blanks are harmless.
TEST(FrameProblems, MoreFieldsThanChannelsAreCountedTrailingBlanksAside) {
  // Only blanks at the very end are dropped. "  7 " after a whole frame gives an empty field and
  // "7", which makes 31 fields.
  const struct {
    const char* name;
    std::string frame;
    int fields;
  } cases[] = {
      {"whole", Frame(GoodFields()), 29},
      {"trailing blanks", Frame(GoodFields()) + "   ", 29},
      {"one more", Frame(GoodFields()) + " 7", 30},
      {"two more after blanks", Frame(GoodFields()) + "  7 ", 31},
      {"cut", "SYS 1 2", 2},
      {"an empty field inside", "SYS 1  3", 3},
  };
  for (const auto& c : cases) {
    const FrameProblems problems = ListFieldProblems(c.frame, kDot);
    EXPECT_EQ(problems.fields, c.fields) << c.name;
    // Overlong means more fields than channels; 29 fields is not overlong.
    EXPECT_EQ(problems.overlong(), c.fields > CHANNEL_COUNT) << c.name;
    // Too many fields: none can be trusted by its place, and the frame counts once more.
    EXPECT_EQ(problems.misaligned, c.fields > CHANNEL_COUNT) << c.name;
    // An overlong frame's damage is every channel plus one for the frame: 30 fields give 29 + 1 =
    // 30, whatever the count of listed problems.
    EXPECT_EQ(problems.damage(), c.fields > CHANNEL_COUNT ? CHANNEL_COUNT + 1 : problems.count)
        << c.name;
  }
  std::vector<std::string> split = GoodFields();
  // The inner blank makes 30 fields, and each field still converts, so no field problem is listed.
  split[20] = "1.5 2";  // a blank inside a decimal field: every field reads
  TelemetryRecord decoded;
  ProblemCounts counts;
  std::string out;
  // The frame becomes a single line row with empty channel, name and field columns. It is counted
  // among lines, not fields.
  ForEachFrameProblemRow(8, 3, Frame(split), false, decoded, nullptr, kDot, counts,
                         [&out](const ProblemRow& row) { AppendProblemRow(out, row); });
  EXPECT_EQ(out, "8;3;;;;30 fields, 29 expected\r\n");
  EXPECT_EQ(counts.lines, 1);
  EXPECT_EQ(counts.fields, 0);
}

// Two fields hold "x" and resize(27) drops channels 27 and 28.
TEST(FrameProblems, KeptEarlierMarksTheSlotsTheDecoderLeavesAlone) {
  std::vector<std::string> fields = GoodFields();
  fields[2] = std::string("x");
  fields[6] = std::string("x");
  fields.resize(27);
  const FrameProblems problems = ListFieldProblems(Frame(fields), kDot);
  // Every damaged channel is listed: 2, 6, 27 and 28.
  EXPECT_EQ(problems.channels, (1u << 2) | (1u << 6) | (1u << 27) | (1u << 28));
  // Channel 6 is hex and the decoder still writes it, so only the decimal channel 2 and the two
  // missing ones keep their earlier values.
  EXPECT_EQ(problems.keptEarlier, (1u << 2) | (1u << 27) | (1u << 28));
}

// The field points into the frame's own bytes rather than into a copy, so the frame must outlive
// the problem list.
TEST(FrameProblems, TheRawFieldIsAViewIntoTheFrame) {
  std::vector<std::string> fields = GoodFields();
  fields[3] = "1O";
  const std::string frame = Frame(fields);
  const FrameProblems problems = ListFieldProblems(frame, kDot);
  ASSERT_EQ(problems.count, 1);
  // find(" 1O ") lands on the blank before the field, hence the +1.
  EXPECT_EQ(problems.item[0].field.data(), frame.data() + frame.find(" 1O ") + 1);
}

// ';', '"', control bytes, bytes from 0x7F up and a lone backslash are written as upper-case \xHH.
// A backslash is doubled, so the raw text "C:\x41" cannot be read back as an escape, and every row
// stays printable ASCII.
TEST(ProblemReport, EscapesTheFieldSoARowStaysOneLineThatNeedsNoQuoting) {
  const struct {
    std::string raw;
    std::string escaped;
  } cases[] = {
      {"", ""},
      {"504.9X", "504.9X"},
      {"a;b", "a\\x3Bb"},
      {"\"7\"", "\\x227\\x22"},
      {"C:\\x41", "C:\\\\x41"},
      {"\t", "\\x09"},
      {std::string("\0", 1), "\\x00"},
      {"\x1f\x7f", "\\x1F\\x7F"},
      {"\xc3\xa9", "\\xC3\\xA9"},
      {"\xff", "\\xFF"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendEscapedField(out, c.raw);
    EXPECT_EQ(out, c.escaped);
  }
}

// One frame's rows come in a fixed order: the line-cut row, then field problems in channel order,
// then limit violations. Only channels whose fields converted are judged, and they are judged on
// the decoded values: channel 6 shows 90.25, not its hex text.
TEST(ProblemReport, RowsOfAFrameInTheReportsOrder) {
  std::vector<std::string> fields = GoodFields();
  fields[19] = "504;9";
  fields.resize(27);
  TelemetryRecord decoded;
  decoded.value[6] = 90.25;
  decoded.value[17] = 7.7;
  decoded.value[19] = -316.5;  // its field did not convert: not judged
  // Channel 19 has a yellow low of 0, but its value -316.5 is not reported, because its field
  // failed.
  const LimitsParse limits = ParseLimits(
      "[Battery Current]\nyellow low = 0\n[Battery Voltage]\nred low = 7.71\n"
      "[Temp Sensor 1]\nred high = 85\n");
  ASSERT_TRUE(limits.limits);
  std::string out;
  AppendProblemHeader(out);
  ProblemCounts counts;
  const auto append = [&out](const ProblemRow& row) { AppendProblemRow(out, row); };
  // Passing true adds the "line cut at 1 MiB" row ahead of the frame's other rows.
  ForEachFrameProblemRow(14, 5, Frame(fields), true, decoded, &*limits.limits, kDot, counts,
                         append);
  // A sound frame with no limits adds no rows.
  ForEachFrameProblemRow(15, 6, Frame(GoodFields()), false, decoded, nullptr, kDot, counts, append);
  // The tab after the marker is escaped as \x09 in the field column.
  ForEachBareMarkerRow(3016, "SYS\t", counts, append);
  // A cut line beyond the record limit gives two rows, the cut row first.
  ForEachBeyondLimitRow(3017, true, counts, append);
  ForEachBeyondLimitRow(3018, false, counts, append);
  EXPECT_EQ(out,
            "line;record;channel;name;field;reason\r\n"
            "14;5;;;;line cut at 1 MiB\r\n"
            "14;5;19;Battery Current;504\\x3B9;not a number\r\n"
            "14;5;27;Magnetometer Y Axis;;missing field (fewer than 29)\r\n"
            "14;5;28;Magnetometer Z Axis;;missing field (fewer than 29)\r\n"
            "14;5;6;Temp Sensor 1;90.25;above red high 85\r\n"
            "14;5;17;Battery Voltage;7.7;below red low 7.71\r\n"
            "3016;;;;SYS\\x09;marker not followed by a blank\r\n"
            "3017;;;;;line cut at 1 MiB\r\n"
            "3017;;;;;marked line beyond --max-records\r\n"
            "3018;;;;;marked line beyond --max-records\r\n");
  // The three field rows are channels 19, 27 and 28; violations are counted apart from them.
  EXPECT_EQ(counts.fields, 3);
  // The five line rows are the cut at 14, the bare marker at 3016, the cut and the beyond row at
  // 3017, and the beyond row at 3018.
  EXPECT_EQ(counts.lines, 5);
  EXPECT_EQ(counts.violations, 2);
}

// The report for other programs: each format's own quoting over one escaping of the raw field,
// and the limit in fields of its own; the classic report is what it was.
TEST(ProblemReport, FollowsEachTableFormatsConventions) {
  // A verdict is its level, the bound crossed, and the threshold value.
  const LimitVerdict redHigh{LimitLevel::Red, LimitKind::RedHigh, 7.81};
  const LimitVerdict yellowLow{LimitLevel::Yellow, LimitKind::YellowLow, -0.5};
  // Record 0 and channel -1 mean "none": they print as empty columns, or as null in JSON Lines.
  const ProblemRow rows[] = {
      {12, 3, 17, "7,8\"0\t\\\xff", "not a number"},
      {13, 4, 0, "9.5", "above red high 7.81", redHigh},
      {14, 5, 28, "-1", "below yellow low -0.5", yellowLow},
      {15, 0, -1, {}, "marked line beyond --max-records"},
  };
  // The raw field is escaped once in every format, but '"' becomes \x22 only in the classic
  // report; the others leave it to their own quoting. CSV wraps the field and doubles the quote,
  // while TSV leaves it bare. JSON Lines has no header, and it escapes the already-escaped
  // backslashes again. Only the classic report uses ';', and both it and CSV end rows with CR LF.
  const struct {
    std::optional<TableFormat> format;
    const char* header;
    const char* lines[4];
  } cases[] = {
      {TableFormat::Csv,
       "line,record,channel,name,field,reason,level,bound,threshold\r\n",
       {"12,3,17,Battery Voltage,\"7,8\"\"0\\x09\\\\\\xFF\",not a number,,,\r\n",
        "13,4,0,Time,9.5,above red high 7.81,red,high,7.81\r\n",
        "14,5,28,Magnetometer Z Axis,-1,below yellow low -0.5,yellow,low,-0.5\r\n",
        "15,,,,,marked line beyond --max-records,,,\r\n"}},
      {TableFormat::Tsv,
       "line\trecord\tchannel\tname\tfield\treason\tlevel\tbound\tthreshold\n",
       {"12\t3\t17\tBattery Voltage\t7,8\"0\\x09\\\\\\xFF\tnot a number\t\t\t\n",
        "13\t4\t0\tTime\t9.5\tabove red high 7.81\tred\thigh\t7.81\n",
        "14\t5\t28\tMagnetometer Z Axis\t-1\tbelow yellow low -0.5\tyellow\tlow\t-0.5\n",
        "15\t\t\t\t\tmarked line beyond --max-records\t\t\t\n"}},
      {TableFormat::Jsonl,
       "",
       {"{\"line\":12,\"record\":3,\"channel\":17,\"name\":\"Battery Voltage\","
        "\"field\":\"7,8\\\"0\\\\x09\\\\\\\\\\\\xFF\",\"reason\":\"not a number\","
        "\"level\":null,\"bound\":null,\"threshold\":null}\n",
        "{\"line\":13,\"record\":4,\"channel\":0,\"name\":\"Time\",\"field\":\"9.5\","
        "\"reason\":\"above red high 7.81\",\"level\":\"red\",\"bound\":\"high\","
        "\"threshold\":7.81}\n",
        "{\"line\":14,\"record\":5,\"channel\":28,\"name\":\"Magnetometer Z "
        "Axis\",\"field\":\"-1\","
        "\"reason\":\"below yellow low -0.5\",\"level\":\"yellow\",\"bound\":\"low\","
        "\"threshold\":-0.5}\n",
        "{\"line\":15,\"record\":null,\"channel\":null,\"name\":null,\"field\":\"\","
        "\"reason\":\"marked line beyond --max-records\",\"level\":null,\"bound\":null,"
        "\"threshold\":null}\n"}},
      {std::nullopt,
       "line;record;channel;name;field;reason\r\n",
       {"12;3;17;Battery Voltage;7,8\\x220\\x09\\\\\\xFF;not a number\r\n",
        "13;4;0;Time;9.5;above red high 7.81\r\n",
        "14;5;28;Magnetometer Z Axis;-1;below yellow low -0.5\r\n",
        "15;;;;;marked line beyond --max-records\r\n"}},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendProblemHeader(out, c.format);
    std::string want = c.header;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      AppendProblemRow(out, rows[i], c.format);
      want += c.lines[i];
    }
    // A missing format is shown as -1 in a failure message.
    EXPECT_EQ(out, want) << (c.format ? static_cast<int>(*c.format) : -1);
  }
}

}  // namespace
}  // namespace ormis
