// Runs ormis-loggen and checks what the decoder's tests rely on: stable bytes per seed, frame
// layout, chatter that never carries the marker, the chosen line ends, the damage kinds and the
// shape of the telemetry (eclipses, negative readings, rounding ties).
//
// usage: loggen_check PATH_TO_ORMIS_LOGGEN SCRATCH_DIR

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

// Set by main from its arguments before any check runs; every helper below reads these.
std::string g_generator;
std::filesystem::path g_scratch;
// Raised by Check and turned into the exit status at the end.
int g_failures = 0;

// Records a failure and carries on, so one run reports every broken expectation rather than only
// the first.
void Check(bool ok, const std::string& what) {
  if (ok) return;
  ++g_failures;
  std::cerr << "FAILED: " << what << '\n';
}

// Binary mode keeps CR and CR LF bytes untouched for the line-end checks; a missing file reads as
// an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The generator path and both redirect targets are quoted so paths with spaces survive, but args
// are pasted as is and must already be shell-ready. On POSIX the system() status is decoded to the
// exit code, or -1 when the child did not exit normally.
int RunGenerator(const std::string& args, const std::string& name) {
  const auto out = g_scratch / (name + ".out");
  const auto err = g_scratch / (name + ".err");
  const std::string command =
      "\"" + g_generator + "\" " + args + " >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
  const int status = std::system(command.c_str());
#ifdef _WIN32
  return status;
#else
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::string Generate(const std::string& args, const std::string& name) {
  const auto file = g_scratch / (name + ".txt");
  // Removing the old output first makes a generator that writes nothing yield an empty string
  // instead of stale bytes from an earlier run.
  std::filesystem::remove(file);
  const int status = RunGenerator(args + " -o \"" + file.string() + "\"", name);
  Check(status == 0, name + ": ormis-loggen " + args + " exited with " + std::to_string(status));
  return ReadFile(file);
}

// Splits on CR LF, CR or LF; the generator never writes empty lines, so this is unambiguous.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.push_back(bytes.substr(begin, i - begin));
    // CR followed by LF is one terminator; skipping the LF keeps it from producing an empty line.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  // Keeps a final line that has no terminator.
  if (begin < bytes.size()) lines.push_back(bytes.substr(begin));
  return lines;
}

// Splits at every single space, so a doubled, leading or trailing space yields an empty piece: "a
// b" gives "a", "", "b". Classify relies on this to spot an empty field.
std::vector<std::string_view> SplitBlanks(std::string_view s) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ' ') {
      pieces.push_back(s.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return pieces;
}

// ASCII-only and independent of the locale: 'S' (83) becomes 's' (115).
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Matches "sys" in any mix of cases, such as "Sys" or "sYS"; strings shorter than three bytes
// never match.
bool ContainsMarkerAnyCase(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i)
    if (Lower(s[i]) == 's' && Lower(s[i + 1]) == 'y' && Lower(s[i + 2]) == 's') return true;
  return false;
}

// Exactly four digits, and only uppercase A to F; a lowercase hex digit fails.
bool IsHexField(std::string_view s) {
  return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

// -?digits[sep digits], converted to a double.
std::optional<double> DecimalField(std::string_view s, char separator) {
  // Only the first separator becomes '.', so "1,2,3" with ',' turns into "1.2,3" and fails the
  // digit test. "-12,5" becomes "-12.5", while "5,", ",5", a lone "-" and a leading '+' are all
  // rejected.
  std::string text(s);
  const std::size_t sep = text.find(separator);
  if (sep != std::string::npos) text[sep] = '.';
  std::size_t digits_from = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::string_view body = std::string_view(text).substr(digits_from);
  const std::size_t dot = body.find('.');
  const auto all_digits = [](std::string_view d) {
    return !d.empty() &&
           std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dot == std::string_view::npos
          ? !all_digits(body)
          : !all_digits(body.substr(0, dot)) || !all_digits(body.substr(dot + 1)))
    return std::nullopt;
  double value = 0;
  // The rewritten text always uses '.', so from_chars gives the same value whatever the locale.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

constexpr int kFieldCount = 29;

// Fields 5 to 16, twelve in all, are hex; CheckTelemetry reads them as six pairs of light and raw
// temperature.
bool IsHexChannel(int i) {
  return i >= 5 && i <= 16;
}

// Two's complement: "FFFF" is 65535 and becomes -1, "8000" becomes -32768, and "7FFF" stays 32767.
double Signed16(std::string_view hex) {
  unsigned value = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  return value >= 0x8000 ? static_cast<double>(value) - 65536 : value;
}

// The 29 values of a well-formed frame line (hex channels as signed 16-bit), or nothing.
std::optional<std::vector<double>> WellFormedFrame(std::string_view line, char separator = '.') {
  // Any text before the marker is ignored; the fields start after "SYS " and one space, so a tab
  // after the marker finds no match.
  const std::size_t marker = line.find("SYS ");
  if (marker == std::string_view::npos) return std::nullopt;
  const auto fields = SplitBlanks(line.substr(marker + 4));
  if (fields.size() != kFieldCount) return std::nullopt;
  std::vector<double> values;
  for (int i = 0; i < kFieldCount; ++i) {
    if (IsHexChannel(i)) {
      if (!IsHexField(fields[i])) return std::nullopt;
      values.push_back(Signed16(fields[i]));
    } else {
      const auto value = DecimalField(fields[i], separator);
      if (!value) return std::nullopt;
      values.push_back(*value);
    }
  }
  return values;
}

// Every line is chatter or a frame; chatter never spells the marker and stays 40 to 120 bytes.
void CheckLayoutAndLineEnds() {
  struct Case {
    const char* ends;
    int crlf, cr, lf;  // which terminators must occur (1) or must not (0)
  };
  constexpr std::array<Case, 4> kCases{{
      {"lf", 0, 0, 1},
      {"crlf", 1, 0, 0},
      {"cr", 0, 1, 0},
      {"mixed", 1, 1, 1},
  }};
  constexpr int kFrames = 150, kNoise = 3;
  for (const Case& c : kCases) {
    const std::string name = std::string("layout_") + c.ends;
    const std::string bytes = Generate("--frames " + std::to_string(kFrames) + " --noise " +
                                           std::to_string(kNoise) + " --line-ends " + c.ends,
                                       name);
    // A CR directly followed by LF is counted once as CR LF and is not counted again as a lone CR.
    int crlf = 0, cr = 0, lf = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++crlf;
        ++i;
      } else if (bytes[i] == '\r') {
        ++cr;
      } else if (bytes[i] == '\n') {
        ++lf;
      }
    }
    // "mixed" must show all three kinds of terminator, and every other mode exactly one.
    Check((crlf > 0) == (c.crlf == 1) && (cr > 0) == (c.cr == 1) && (lf > 0) == (c.lf == 1),
          name + ": terminators crlf=" + std::to_string(crlf) + " cr=" + std::to_string(cr) +
              " lf=" + std::to_string(lf));
    Check(!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'),
          name + ": last line is terminated");

    const auto lines = Lines(bytes);
    // Each frame follows kNoise chatter lines, so 150 frames give 150 × 4 = 600 lines, and every
    // fourth line (index 3, 7, 11, ...) is the frame.
    Check(lines.size() == kFrames * (kNoise + 1),
          name + ": line count " + std::to_string(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string where = name + " line " + std::to_string(i + 1) + ": ";
      if (i % (kNoise + 1) == kNoise) {
        Check(WellFormedFrame(lines[i]).has_value(), where + "not a 29-field frame");
      } else {
        Check(!ContainsMarkerAnyCase(lines[i]), where + "chatter contains the marker");
        Check(lines[i].size() >= 40 && lines[i].size() <= 120,
              where + "chatter length " + std::to_string(lines[i].size()));
      }
    }
  }
}

void CheckDeterminism() {
  // The runs differ only in the seed, so any difference in output comes from the seed alone.
  const std::string args = "--frames 300 --noise 3 --malformed 50 --line-ends mixed --seed ";
  const std::string first = Generate(args + "7", "seed7_a");
  const std::string again = Generate(args + "7", "seed7_b");
  const std::string other = Generate(args + "8", "seed8");
  Check(!first.empty(), "seed 7 wrote something");
  Check(first == again, "seed 7 gives the same bytes twice");
  // Chatter and telemetry must both follow the seed.
  const auto chatter = [](std::string_view bytes) {
    std::string text;
    for (auto line : Lines(bytes))
      if (!ContainsMarkerAnyCase(line)) text.append(line).push_back('\n');
    return text;
  };
  Check(chatter(first) != chatter(other), "seeds 7 and 8 give different chatter");
  const auto telemetry = [](std::string_view bytes) {
    std::string text;
    // Relies on every line holding "SYS "; the runs below pass no --noise, so every line is a
    // frame.
    for (auto line : Lines(bytes)) text.append(line.substr(line.find("SYS "))).push_back('\n');
    return text;
  };
  Check(telemetry(Generate("--frames 50 --seed 7", "frames7")) !=
            telemetry(Generate("--frames 50 --seed 8", "frames8")),
        "seeds 7 and 8 give different telemetry");
}

// Frame times, the comma separator, and frames that stay the same whatever chatter surrounds them.
void CheckTimesAndSeparator() {
  // Both runs share the start, interval and frame count; they differ only in chatter and
  // separator.
  const std::string args = "--frames 40 --start 100.5 --interval 0.25 --line-ends lf";
  const auto comma_bytes = Generate(args + " --noise 4 --decimal-separator ,", "comma");
  const auto dot_bytes = Generate(args, "dot");
  std::vector<std::string> comma_frames, dot_frames;
  for (auto line : Lines(comma_bytes))
    if (line.find("SYS ") != std::string_view::npos) comma_frames.emplace_back(line);
  // With no --noise every line of the dot run is taken to be a frame.
  for (auto line : Lines(dot_bytes)) dot_frames.emplace_back(line);
  Check(comma_frames.size() == 40 && dot_frames.size() == 40, "40 frames each");

  bool comma_seen = false;
  for (std::size_t i = 0; i < comma_frames.size(); ++i) {
    const std::string& line = comma_frames[i];
    const auto values = WellFormedFrame(line, ',');
    Check(values.has_value(), "comma frame " + std::to_string(i) + " is well formed: " + line);
    if (!values) continue;
    // Frame i is stamped at start + i × interval; frame 4, for example, is at 101.5. Field 3
    // carries the interval. Exact equality is sound because 100.5 and multiples of 0.25 are exact
    // in binary.
    Check((*values)[0] == 100.5 + 0.25 * static_cast<double>(i) && (*values)[3] == 0.25,
          "time and interval of frame " + std::to_string(i) + ": " + line);
    const std::string fields = line.substr(line.find("SYS "));
    Check(fields.find('.') == std::string::npos, "no '.' with --decimal-separator ,: " + line);
    // At least one frame must actually print a comma, or the separator would be untested.
    comma_seen = comma_seen || fields.find(',') != std::string::npos;
    std::string as_dot = line;
    // Turning the commas back into dots must reproduce the dot run's line exactly, prefix
    // included. This shows four chatter lines per frame change nothing in the frame.
    std::replace(as_dot.begin(), as_dot.end(), ',', '.');
    Check(i < dot_frames.size() && as_dot == dot_frames[i],
          "frame " + std::to_string(i) + " independent of separator and chatter");
  }
  Check(comma_seen, "comma separator used");
}

// Two full orbits: lit and dark phases, power balance, negative readings and rounding ties.
void CheckTelemetry() {
  const std::string bytes = Generate("--frames 1140 --line-ends lf --seed 11", "telemetry");
  const auto lines = Lines(bytes);
  int dark = 0, lit = 0, negative_light = 0, negative_temperature = 0, temperature_ties = 0;
  int gyro_ties = 0, negative_gyro = 0, mode_zero = 0, mode_other = 0;
  bool temperatures_in_eighths = true, gyro_in_sixteenths = true, current_follows_sun = true;
  bool plausible_power = true, commands_rise_only = true, plausible_field = true;
  double first_commands = -1, last_commands = -1;
  for (auto line : lines) {
    const auto v = WellFormedFrame(line);
    Check(v.has_value(), "telemetry frame well formed");
    if (!v) continue;
    const auto& f = *v;
    double brightest = -1e9;
    // The hex channels in pairs: light at 5, 7, ..., 15 and raw temperature at 6, 8, ..., 16.
    for (int i = 0; i < 6; ++i) {
      const double light = f[5 + 2 * i], raw_temperature = f[6 + 2 * i];
      brightest = std::max(brightest, light);
      negative_light += light < 0;
      negative_temperature += raw_temperature < 0;
      // Raw temperature divided by 32 counts eighths. For example, 96 is 3 eighths, prints as
      // 0.375 and counts as a tie because 3 is odd.
      temperatures_in_eighths = temperatures_in_eighths && std::fmod(raw_temperature, 32) == 0;
      // An odd number of eighths prints as x.125, x.375, ...: a tie at two decimals.
      temperature_ties += std::fmod(raw_temperature / 32, 2) != 0;
    }
    // Sunlit means the brightest sensor is above 10000; a dark frame must stay below 1000, and
    // anything between fails.
    const bool sunlit = brightest > 10000;
    (sunlit ? lit : dark) += 1;
    Check(sunlit || brightest < 1000, "light is either clearly lit or dark");
    // Field 19 must be positive exactly in sunlit frames.
    current_follows_sun = current_follows_sun && (f[19] > 0) == sunlit;
    plausible_power = plausible_power && f[17] > 6.5 && f[17] < 8.4 && f[18] > 6.4 && f[18] < 8.6;
    for (int i = 20; i < 23; ++i) {
      // Rates must be whole sixteenths: 0.1875 × 16 = 3 passes, while 0.1 fails.
      gyro_in_sixteenths = gyro_in_sixteenths && f[i] * 16 == std::floor(f[i] * 16);
      gyro_ties += std::fmod(f[i] * 16, 2) != 0;  // e.g. 0.0625: a tie at three decimals
      negative_gyro += f[i] < 0;
    }
    // Euclidean length of fields 26 to 28.
    const double field = std::sqrt(f[26] * f[26] + f[27] * f[27] + f[28] * f[28]);
    plausible_field = plausible_field && field > 15 && field < 65;
    (f[4] == 0 ? mode_zero : mode_other) += 1;
    Check(f[4] == 0 || f[4] == 1 || f[4] == 2, "sensor mode is 0, 1 or 2");
    // The -1 starting values let the first frame set first_commands and pass the rise check.
    if (first_commands < 0) first_commands = f[2];
    commands_rise_only = commands_rise_only && f[2] >= last_commands;
    last_commands = f[2];
  }
  // Using at least 1 as the divisor keeps the share finite when no frame parsed.
  const double dark_share = static_cast<double>(dark) / std::max<double>(1, dark + lit);
  Check(dark_share > 0.30 && dark_share < 0.40,
        "about 35% eclipse, got " + std::to_string(dark_share));
  Check(current_follows_sun, "battery charges in sun and discharges in eclipse");
  Check(plausible_power, "battery and bus voltages in range");
  Check(plausible_field, "magnetic field strength in range");
  Check(negative_light > 0, "some dark light sensors read negative");
  Check(temperatures_in_eighths, "temperatures are whole eighths of a degree");
  Check(negative_temperature > 0 && temperature_ties > 0, "negative temperatures and ties occur");
  Check(gyro_in_sixteenths && gyro_ties > 0 && negative_gyro > 0,
        "gyro rates are sixteenths of an rpm, with ties and negatives");
  // Mode 0 must outnumber the other modes more than tenfold, yet the others must still appear.
  Check(mode_zero > 10 * mode_other && mode_other > 0, "sensor mode mostly 0, sometimes not");
  Check(commands_rise_only && last_commands > first_commands,
        "received commands rise now and then");
}

// The enumerators index seen in CheckMalformed, so their order and count of six must match that
// array.
enum class Damage { kTruncated, kEmptyField, kNotANumber, kMarkerCase, kMarkerTab, kMarkerAlone };

// Finds the first "sys" in any case, then tests in this order: wrong case, marker ending the line,
// tab after the marker, fewer than 29 fields, an empty field, an 'X' in a field. A line passing
// all of these returns nothing, as a line with no marker does.
std::optional<Damage> Classify(std::string_view line) {
  std::size_t marker = std::string_view::npos;
  for (std::size_t i = 0; i + 2 < line.size() && marker == std::string_view::npos; ++i)
    if (ContainsMarkerAnyCase(line.substr(i, 3))) marker = i;
  if (marker == std::string_view::npos) return std::nullopt;
  if (line.substr(marker, 3) != "SYS") return Damage::kMarkerCase;
  if (marker + 3 == line.size()) return Damage::kMarkerAlone;
  if (line[marker + 3] == '\t') return Damage::kMarkerTab;
  const auto fields = SplitBlanks(line.substr(marker + 4));
  // Only too few fields counts as truncation; extra fields fall through to the later tests.
  if (fields.size() < kFieldCount) return Damage::kTruncated;
  if (std::find(fields.begin(), fields.end(), std::string_view()) != fields.end())
    return Damage::kEmptyField;
  for (auto field : fields)
    if (field.find('X') != std::string_view::npos) return Damage::kNotANumber;
  return std::nullopt;
}

void CheckMalformed() {
  // At 1000 per mille every frame is damaged; with no --noise there is no chatter.
  const std::string all_bytes =
      Generate("--frames 600 --malformed 1000 --line-ends lf", "damaged_all");
  const auto all = Lines(all_bytes);
  Check(all.size() == 600, "damaged frames stay one line each");
  std::array<int, 6> seen{};
  for (auto line : all) {
    Check(!WellFormedFrame(line), "damaged frame is not well formed: " + std::string(line));
    const auto kind = Classify(line);
    Check(kind.has_value(), "damage recognised: " + std::string(line));
    if (kind) ++seen[static_cast<int>(*kind)];
  }
  // Each of the six kinds must appear more than 50 times among the 600 lines.
  for (int n : seen) Check(n > 50, "every kind of damage occurs often at 1000 per mille");

  const std::string some_bytes =
      Generate("--frames 3000 --malformed 100 --seed 5 --line-ends lf", "damaged_some");
  const auto some = Lines(some_bytes);
  const auto good = std::count_if(some.begin(), some.end(),
                                  [](auto line) { return WellFormedFrame(line).has_value(); });
  // At 100 per mille, about 300 of 3000 frames are damaged, leaving about 2700 good; the window
  // allows ±100.
  Check(good > 2600 && good < 2800, "about 100 per mille damaged, good=" + std::to_string(good));
}

void CheckUsage() {
  struct Case {
    const char* args;
    int status;
  };
  // Status 2 marks a rejected command line. The seed case is one more than the largest 64-bit
  // unsigned value, and the frames case is one past a billion.
  constexpr std::array<Case, 15> kCases{{
      {"--help", 0},
      {"--frames=2 --line-ends=lf --decimal-separator=,", 0},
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
      {"--verbose", 2},
      {"stray", 2},
  }};
  for (const Case& c : kCases) {
    // Every case writes to "usage", so each run overwrites usage.err just before its message is
    // checked.
    const int status = RunGenerator(c.args, "usage");
    Check(status == c.status, std::string("exit status of '") + c.args + "' is " +
                                  std::to_string(status) + ", want " + std::to_string(c.status));
    if (c.status == 2)
      Check(ReadFile(g_scratch / "usage.err").find("ormis-loggen:") != std::string::npos,
            std::string("error message for '") + c.args + "'");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: loggen_check PATH_TO_ORMIS_LOGGEN SCRATCH_DIR\n";
    return 2;
  }
  g_generator = argv[1];
  g_scratch = argv[2];
  std::filesystem::create_directories(g_scratch);

  // Each check only counts its failures, so all of them run even after an earlier one fails.
  CheckDeterminism();
  CheckLayoutAndLineEnds();
  CheckTimesAndSeparator();
  CheckTelemetry();
  CheckMalformed();
  CheckUsage();

  std::cout << (g_failures == 0 ? "loggen: all checks passed\n" : "loggen: checks failed\n");
  // Exit 0 only when no Check failed.
  return g_failures == 0 ? 0 : 1;
}
