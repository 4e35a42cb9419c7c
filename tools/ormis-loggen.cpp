// SPDX-License-Identifier: GPL-3.0-or-later
// ormis-loggen: writes a synthetic ORMIS-4 housekeeping capture for the decoder's tests,
// benchmarks and samples: frames from a small orbit model (a tumbling cube in a 95 minute
// orbit with 35% eclipse), optional ground-station chatter and damaged frames.
//
// The same options must give the same bytes everywhere, so the random numbers and the sine
// are our own, and every printed value goes through an integer first.

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kUsage =
    R"(usage: ormis-loggen [options]
Writes a synthetic ORMIS-4 telemetry capture: SYS frames, optionally with
ground-station chatter and damaged frames. The same options give the same bytes.

  --frames N                  frames to write (default 100)
  --seed S                    random seed, 0 to 2^64-1 (default 1)
  --interval SECONDS          telemetry interval, 0.001 to 86400 (default 10)
  --start SECONDS             on-board time of the first frame, 0 to 1e9 (default 0)
  --noise K                   chatter lines before each frame, 0 to 1000 (default 0)
  --malformed PERMILLE        damaged frames per 1000, 0 to 1000 (default 0)
  --line-ends lf|crlf|cr|mixed
                              line terminator (default crlf)
  --decimal-separator .|,     separator in the decimal fields (default .)
  -o, --output FILE           write to FILE instead of standard output
  -h, --help                  show this help
Options also take the form --name=VALUE.
)";

// The line ends by name; "mixed" picks one of the others for every line.
using LineEnd = std::pair<std::string_view, std::string_view>;
constexpr LineEnd kLineEnds[] = {{"lf", "\n"}, {"crlf", "\r\n"}, {"cr", "\r"}, {"mixed", ""}};

struct Options {
  std::uint64_t frames = 100;
  std::uint64_t seed = 1;
  std::int64_t intervalMs = 10000;
  std::int64_t startMs = 0;
  std::uint64_t noise = 0;
  std::uint64_t malformedPermille = 0;
  std::string_view lineEnd = "\r\n";  // empty: mixed
  char separator = '.';
  std::string output;  // empty: standard output
};

bool ParseUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end && out <= max;
}

// Seconds as a decimal number, kept in whole milliseconds so frame times add up exactly.
bool ParseMilliseconds(std::string_view text, double min, double max, std::int64_t& out) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || ptr != end || !(seconds >= min && seconds <= max))
    return false;
  out = static_cast<std::int64_t>(std::floor(seconds * 1000 + 0.5));
  return true;
}

// An empty text when the command line is fine, else what is wrong with it.
std::string ParseArguments(int argc, char** argv, Options& o, bool& help) {
  enum : int { kFrames = 256, kSeed, kInterval, kStart, kNoise, kMalformed, kEnds, kSeparator };
  static const option kLong[] = {
      {"frames", required_argument, nullptr, kFrames},
      {"seed", required_argument, nullptr, kSeed},
      {"interval", required_argument, nullptr, kInterval},
      {"start", required_argument, nullptr, kStart},
      {"noise", required_argument, nullptr, kNoise},
      {"malformed", required_argument, nullptr, kMalformed},
      {"line-ends", required_argument, nullptr, kEnds},
      {"decimal-separator", required_argument, nullptr, kSeparator},
      {"output", required_argument, nullptr, 'o'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":ho:", kLong, nullptr)) != -1;) {
    if (c == '?') {
      if (optopt == 'h') return "--help takes no value";
      if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
      return std::string("unknown option '") + argv[optind - 1] + "'";
    }
    const option* opt = kLong;
    while (opt->val != (c == ':' ? optopt : c)) ++opt;
    const std::string name = std::string("--") + opt->name;
    if (c == ':') return name + " needs a value";
    const std::string_view v = optarg != nullptr ? optarg : "";
    bool ok = true;
    switch (c) {
      case 'h':
        help = true;
        return {};
      case kFrames:  // the cap keeps frame times inside 64-bit milliseconds
        ok = ParseUnsigned(v, 1'000'000'000, o.frames);
        break;
      case kSeed:
        ok = ParseUnsigned(v, UINT64_MAX, o.seed);
        break;
      case kInterval:
        ok = ParseMilliseconds(v, 0.001, 86400, o.intervalMs) && o.intervalMs >= 1;
        break;
      case kStart:
        ok = ParseMilliseconds(v, 0, 1e9, o.startMs);
        break;
      case kNoise:
        ok = ParseUnsigned(v, 1000, o.noise);
        break;
      case kMalformed:
        ok = ParseUnsigned(v, 1000, o.malformedPermille);
        break;
      case kEnds: {
        const auto* e = std::ranges::find(kLineEnds, v, &LineEnd::first);
        ok = e != std::end(kLineEnds);
        if (ok) o.lineEnd = e->second;
        break;
      }
      case kSeparator:
        ok = v == "." || v == ",";
        if (ok) o.separator = v[0];
        break;
      case 'o':
        ok = !v.empty();
        o.output = v;
        break;
    }
    if (!ok) return name + " does not take '" + std::string(v) + "'";
  }
  if (optind < argc) return std::string("unexpected argument '") + argv[optind] + "'";
  return {};
}

// splitmix64, with our own mapping to ranges. Separate streams keep e.g. the telemetry
// unchanged when only --noise changes.
class Rng {
 public:
  Rng(std::uint64_t seed, std::uint64_t stream) : state_(seed ^ (0xA0761D6478BD642FULL * stream)) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // [0, n) by multiply-shift; its bias of n / 2^32 does not matter here.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    return lo + Below(static_cast<std::uint32_t>(hi - lo + 1));
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Sum of four uniforms scaled to unit variance: close enough to a bell for sensor noise.
  double Gauss() { return (Unit() + Unit() + Unit() + Unit() - 2.0) * 1.7320508075688772; }

 private:
  std::uint64_t state_;
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

double Wrap(double x) {
  return x - kTwoPi * std::floor(x / kTwoPi + 0.5);
}

// C libraries disagree on the last bit of sin(); basic arithmetic does not.
double Sine(double x) {
  x = Wrap(x);
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  double term = x, sum = x;
  for (int n = 2; n <= 16; n += 2) {  // up to x^17: error below 1e-11 on [-pi/2, pi/2]
    term *= -x * x / (n * (n + 1));
    sum += term;
  }
  return sum;
}

double Cosine(double x) {
  return Sine(x + kPi / 2);
}

constexpr double kOrbitSeconds = 95 * 60;
constexpr double kEclipseFraction = 0.35;
// The first frame comes eight minutes before eclipse entry, so a short capture sees both.
constexpr double kOrbitPhaseAtZero = (1 - kEclipseFraction) - 480 / kOrbitSeconds;
constexpr double kRpm = 60 / kTwoPi;  // rpm per rad/s
constexpr int kFieldCount = 29;

double OrbitPosition(double t) {
  return kOrbitPhaseAtZero + t / kOrbitSeconds;
}

// A frame as the integers it is printed from: see kFieldFormats.
using Frame = std::array<std::int64_t, kFieldCount>;

struct FieldFormat {
  int decimals = 0;     // the value is scaled by 10^decimals
  int minDecimals = 0;  // trailing fraction zeros are dropped down to this many
  bool hex = false;     // four hex digits of the value as 16 bits
};

// Light and temperature sensors are hex; temperatures in eighths of a degree and gyro rates
// in sixteenths of an rpm, so the printed values land on exact rounding ties like x.125.
constexpr std::array<FieldFormat, kFieldCount> kFieldFormats = [] {
  std::array<FieldFormat, kFieldCount> f{};
  f[0] = f[3] = {3, 0};  // seconds
  for (int i = 5; i <= 16; ++i) f[i].hex = true;
  f[17] = f[18] = {2, 2};  // volts
  f[19] = {1, 1};          // milliamps
  for (int i = 20; i <= 25; ++i) f[i] = {4, 0};
  for (int i = 26; i <= 28; ++i) f[i] = {2, 2};  // microtesla
  return f;
}();

using Vec3 = std::array<double, 3>;

class Spacecraft {
 public:
  Spacecraft(Rng& rng, double t) : rng_(rng) {
    spin_ = kTwoPi * rng_.Unit();
    tilt_ = kTwoPi * rng_.Unit();
    spinRate_ = (rng_.Unit() - 0.5) * 0.5 / kRpm;  // up to a quarter rpm
    tiltRate_ = (rng_.Unit() - 0.5) * 0.2 / kRpm;
    for (double& face : faceTemperature_) face = 5 + 4 * rng_.Gauss();
    inside_ = 19 + rng_.Gauss();
    for (double& offset : gyroOffset_) offset = 0.8 * rng_.Gauss();
    for (double& bias : magnetometerBias_) bias = 1.5 * rng_.Gauss();
    charge_ = 0.55 + 0.3 * rng_.Unit();
    received_ = rng_.Between(40, 440);
    nextCommand_ = rng_.Between(1, 63);
    Environment(t);
  }

  // Moves on by dt seconds, to on-board time t.
  void Advance(double t, double dt) {
    spin_ = Wrap(spin_ + spinRate_ * dt);
    tilt_ = Wrap(tilt_ + tiltRate_ * dt);
    // The rates wander a little, so the tumble never repeats.
    const double walk = 0.002 / kRpm * std::sqrt(dt / 10);
    spinRate_ = std::clamp(spinRate_ + walk * rng_.Gauss(), -0.8 / kRpm, 0.8 / kRpm);
    tiltRate_ = std::clamp(tiltRate_ + walk * rng_.Gauss(), -0.3 / kRpm, 0.3 / kRpm);
    Environment(t);

    // Faces relax toward the temperature their sunlight supports; the inside lags more.
    for (int i = 0; i < 6; ++i) {
      const double target = -18 + 80 * incidence_[i] + (sunlit_ ? 6 : 0);
      faceTemperature_[i] += dt / (1500 + dt) * (target - faceTemperature_[i]);
    }
    inside_ += dt / (4000 + dt) * ((sunlit_ ? 23 : 15) - inside_);
    charge_ = std::clamp(charge_ + currentMa_ * dt / 3600 / 2600, 0.0, 1.0);  // a 2600 mAh battery

    // Payload modes are short excursions from the idle mode 0.
    if (mode_ == 0 && rng_.Unit() < 0.006) mode_ = rng_.Between(1, 2);
    if (mode_ != 0 && rng_.Unit() < 0.05) mode_ = 0;
    if (rng_.Unit() < 0.03) {
      received_ += rng_.Between(1, 3);
      nextCommand_ = rng_.Below(5) == 0 ? 0 : rng_.Between(1, 63);
    }
  }

  Frame Read(std::int64_t timeMs, std::int64_t intervalMs) {
    Frame f{timeMs, nextCommand_, received_, intervalMs, mode_};
    for (int i = 0; i < 6; ++i) {
      // Dark sensors read their offset plus noise, so some come back just below zero.
      f[5 + 2 * i] = std::llround(
          std::clamp(30000 * incidence_[i] + 12 + 50 * rng_.Gauss(), -32768.0, 32767.0));
      const std::int64_t eighths = std::llround((faceTemperature_[i] + 0.15 * rng_.Gauss()) * 8);
      f[6 + 2 * i] = std::clamp<std::int64_t>(eighths * 32, -32768, 32767);  // 8.8 fixed point
    }
    const double battery = 6.7 + 1.45 * charge_ + currentMa_ * 0.00012 + 0.004 * rng_.Gauss();
    f[17] = std::llround(battery * 100);
    f[18] = std::llround((battery + (sunlit_ ? 0.14 : -0.06) + 0.004 * rng_.Gauss()) * 100);
    f[19] = std::llround(currentMa_ * 10);

    // Body rates of the spin about z followed by the tilt about the new x.
    const std::array<double, 3> rates{tiltRate_, spinRate_ * Sine(tilt_),
                                      spinRate_ * Cosine(tilt_)};
    const Vec3 field = ToBody(field_);
    for (int i = 0; i < 3; ++i) {
      f[20 + i] = std::llround((rates[i] * kRpm + 0.02 * rng_.Gauss()) * 16) * 625;
      f[23 + i] = std::llround((inside_ + gyroOffset_[i] + 0.06 * rng_.Gauss()) * 8) * 1250;
      f[26 + i] = std::llround((field[i] + magnetometerBias_[i] + 0.15 * rng_.Gauss()) * 100);
    }
    return f;
  }

 private:
  Vec3 ToBody(const Vec3& v) const {
    const double cs = Cosine(spin_), ss = Sine(spin_), ct = Cosine(tilt_), st = Sine(tilt_);
    const double x = cs * v[0] + ss * v[1], y = cs * v[1] - ss * v[0];
    return {x, ct * y + st * v[2], ct * v[2] - st * y};
  }

  // Sun on the faces, magnetic field and power balance at on-board time t.
  void Environment(double t) {
    const double position = OrbitPosition(t);
    sunlit_ = position - std::floor(position) < 1 - kEclipseFraction;
    const Vec3 sun = ToBody({1, 0, 0});
    const std::array<double, 6> facing{sun[0], -sun[0], sun[1], -sun[1], sun[2], -sun[2]};
    double litArea = 0;
    for (int i = 0; i < 6; ++i) {
      incidence_[i] = sunlit_ && facing[i] > 0 ? facing[i] : 0;
      litArea += incidence_[i];
    }
    // A dipole seen from a near-polar orbit: 26 uT over the equator, 52 over the poles.
    const double u = kTwoPi * position;
    const double x = Cosine(u), y = Sine(u) * -0.1288, z = Sine(u) * 0.9917;
    field_ = {-78 * z * x, -78 * z * y, -26 * (3 * z * z - 1)};
    currentMa_ = 520 * litArea - (310 + (mode_ != 0 ? 70 : 0) + 4 * rng_.Gauss());
  }

  Rng& rng_;
  double spin_, tilt_, spinRate_, tiltRate_;  // radians and rad/s
  std::array<double, 6> faceTemperature_{}, incidence_{};
  std::array<double, 3> gyroOffset_{}, magnetometerBias_{};
  Vec3 field_{};
  double inside_, charge_, currentMa_ = 0;
  bool sunlit_ = false;
  std::int64_t mode_ = 0, received_, nextCommand_;
};

void AppendInteger(std::string& out, std::int64_t v) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

void AppendHex(std::string& out, std::uint32_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) out += "0123456789ABCDEF"[(v >> (4 * i)) & 0xF];
}

// scaled / 10^decimals, trailing fraction zeros dropped down to minDecimals.
void AppendDecimal(std::string& out, std::int64_t scaled, int decimals, int minDecimals,
                   char separator) {
  if (scaled < 0) out += '-';
  std::uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::uint64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  AppendInteger(out, static_cast<std::int64_t>(magnitude / unit));
  std::uint64_t fraction = magnitude % unit;
  for (; decimals > minDecimals && fraction % 10 == 0; --decimals) fraction /= 10;
  if (decimals == 0) return;
  out += separator;
  const std::size_t at = out.size();
  out.append(static_cast<std::size_t>(decimals), '0');
  for (std::size_t i = out.size(); i > at; fraction /= 10)
    out[--i] = static_cast<char>('0' + fraction % 10);
}

// The station's stamp: the ground clock in ISO 8601 UTC, 2026-12-01T10:00:00Z at on-board
// time 0 plus 1.2 s of downlink, and the station, which hands over once an orbit.
void AppendStation(std::string& out, std::int64_t onboardMs) {
  using namespace std::chrono;
  const sys_seconds time =
      sys_days(2026y / December / 1) + 10h + floor<seconds>(milliseconds(onboardMs + 1200));
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(time - day);
  const std::pair<char, long> parts[] = {{'-', static_cast<unsigned>(date.month())},
                                         {'-', static_cast<unsigned>(date.day())},
                                         {'T', clock.hours().count()},
                                         {':', clock.minutes().count()},
                                         {':', clock.seconds().count()}};
  AppendInteger(out, static_cast<int>(date.year()));
  for (const auto& [separator, value] : parts) {
    out += separator;
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
  }
  const double orbit = std::floor(OrbitPosition(static_cast<double>(onboardMs) / 1000));
  out += "Z GS";
  out += static_cast<char>('1' + static_cast<int>(orbit - 3 * std::floor(orbit / 3)));
  out += ' ';
}

constexpr bool HasMarkerAnyCase(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i)
    if ((s[i] | 0x20) == 's' && (s[i + 1] | 0x20) == 'y' && (s[i + 2] | 0x20) == 's') return true;
  return false;
}

// A random number in a chatter line: lo to hi scaled by 10^decimals, or hex digits.
struct Number {
  std::int64_t lo = 0, hi = 0;
  int decimals = 0, hexDigits = 0;
};

// Chatter after the station stamp; each '@' is the next number. Numbers hold no s or y, so
// no line can spell the frame marker unless its text does, which the assert below refuses.
struct Chatter {
  std::string_view text;
  std::array<Number, 4> numbers{};
};

constexpr Chatter kChatter[] = {
    {"AOS ORMIS-4 az @ el @", {{{0, 3599, 1}, {0, 99, 1}}}},
    {"LOS ORMIS-4 az @ el @", {{{0, 3599, 1}, {0, 99, 1}}}},
    {"DOPPLER @ Hz rate @ Hz/s at 437.250 MHz", {{{-100000, 100000, 1}, {-12000, 12000, 2}}}},
    {"RSSI @ dBm SNR @ dB AGC 0x@", {{{-1250, -900, 1}, {0, 250, 1}, {0, 4095, 0, 3}}}},
    {"CRC OK 0x@ len @ RAW @ @",
     {{{0, 65535, 0, 4}, {32, 255}, {0, 65535, 0, 4}, {0, 65535, 0, 4}}}},
    {"CRC FAIL expected 0x@ got 0x@ frame dropped", {{{0, 65535, 0, 4}, {0, 65535, 0, 4}}}},
    {"FRAME SYNC word 1ACFFC1D lock @ bit slips @", {{{0, 999999}, {0, 3}}}},
    {"TRACK az @ el @ range @ km rr @ km/s",
     {{{0, 35999, 2}, {0, 9000, 2}, {5000, 30000, 1}, {-7500, 7500, 3}}}},
    {"PING mcc @ ms loss @ percent", {{{8, 250}, {0, 2}}}},
};

// Operator notes stand alone, without the station stamp.
constexpr std::string_view kNotes[] = {
    "# operator: rotator recalibrated after wind alarm, tracking resumed",
    "# pass planned, max elevation 41 deg, uplink window 6 min",
    "# low noise amplifier warm, gain nominal",
    "# frame counter rolled over, ground clock checked against GPS",
    "# ------------------------------------------ end of pass ---------------------------------",
};

// Each text is free of the marker and has a number for every '@'.
constexpr bool Valid(const Chatter& c) {
  std::size_t k = 0;
  for (char ch : c.text) {
    if (ch != '@') continue;
    if (k == c.numbers.size() || c.numbers[k].hi <= c.numbers[k].lo) return false;
    ++k;
  }
  return !HasMarkerAnyCase(c.text);
}
static_assert(std::ranges::all_of(kChatter, Valid) &&
              std::ranges::none_of(kNotes, HasMarkerAnyCase));

void AppendChatter(std::string& out, std::int64_t onboardMs, Rng& rng) {
  const std::uint32_t pick = rng.Below(static_cast<std::uint32_t>(std::size(kChatter) + 1));
  if (pick == std::size(kChatter)) {
    out += kNotes[rng.Below(static_cast<std::uint32_t>(std::size(kNotes)))];
    return;
  }
  AppendStation(out, onboardMs);
  const Chatter& c = kChatter[pick];
  std::string_view rest = c.text;
  for (const Number& number : c.numbers) {
    const std::size_t at = rest.find('@');
    if (at == std::string_view::npos) break;
    out += rest.substr(0, at);
    rest.remove_prefix(at + 1);
    const std::int64_t value = rng.Between(number.lo, number.hi);
    if (number.hexDigits > 0) {
      AppendHex(out, static_cast<std::uint32_t>(value), number.hexDigits);
    } else {
      AppendDecimal(out, value, number.decimals, number.decimals, '.');
    }
  }
  out += rest;
}

// Appends the frame line and notes where its marker and fields end.
void AppendFrame(std::string& out, const Frame& f, char separator, Rng& rng, std::size_t& marker,
                 std::array<std::size_t, kFieldCount>& fieldEnd) {
  // Most frames carry the receiving station's stamp; some captures strip it.
  const std::uint32_t header = rng.Below(100);
  if (header < 92) {
    AppendStation(out, f[0]);
    out += header < 86 ? "RX " : "RX len=223 ";
  }
  marker = out.size();
  out += "SYS";
  for (int i = 0; i < kFieldCount; ++i) {
    out += ' ';
    const FieldFormat& format = kFieldFormats[i];
    if (format.hex) {
      AppendHex(out, static_cast<std::uint16_t>(f[i]), 4);
    } else {
      AppendDecimal(out, f[i], format.decimals, format.minDecimals, separator);
    }
    fieldEnd[i] = out.size();
  }
}

// Damages the frame line at the end of `out` the way a bad receiver or a careless log tool
// would: truncated, an empty field, a field that is not a number, the marker in lower case,
// a tab after the marker, or the marker alone.
void DamageFrame(std::string& out, std::size_t marker,
                 const std::array<std::size_t, kFieldCount>& fieldEnd, Rng& rng) {
  switch (rng.Below(6)) {
    case 0:
      out.resize(fieldEnd[rng.Below(kFieldCount - 1)]);
      break;
    case 1: {
      const std::uint32_t field = rng.Below(kFieldCount);
      out.insert(field == 0 ? marker + 4 : fieldEnd[field - 1] + 1, 1, ' ');
      break;
    }
    case 2: {
      std::uint32_t field = rng.Below(kFieldCount);
      while (kFieldFormats[field].hex) field = rng.Below(kFieldCount);
      out[fieldEnd[field] - 1] = 'X';
      break;
    }
    case 3: {
      const std::uint32_t lower = 1 + rng.Below(7);  // any mix but all upper
      for (int i = 0; i < 3; ++i)
        if (lower & (1u << i)) out[marker + i] |= 0x20;
      break;
    }
    case 4:
      out[marker + 3] = '\t';
      break;
    default:
      out.resize(marker + 3);
      break;
  }
}

bool Generate(const Options& o, std::FILE* file) {
  Rng physics(o.seed, 1), headers(o.seed, 2), chatter(o.seed, 3), damage(o.seed, 4),
      lineEnds(o.seed, 5);
  const auto lineEnd = [&] {
    return o.lineEnd.empty() ? kLineEnds[lineEnds.Below(3)].second : o.lineEnd;
  };
  Spacecraft craft(physics, static_cast<double>(o.startMs) / 1000);
  const auto noise = static_cast<std::int64_t>(o.noise);
  std::string out;
  std::size_t marker = 0;
  std::array<std::size_t, kFieldCount> fieldEnd{};
  bool ok = true;
  for (std::uint64_t i = 0; i < o.frames && ok; ++i) {
    const std::int64_t timeMs = o.startMs + static_cast<std::int64_t>(i) * o.intervalMs;
    if (i > 0)
      craft.Advance(static_cast<double>(timeMs) / 1000, static_cast<double>(o.intervalMs) / 1000);
    const Frame frame = craft.Read(timeMs, o.intervalMs);
    // Chatter is spread over the interval before its frame.
    for (std::int64_t k = 0; k < noise; ++k) {
      AppendChatter(out, timeMs - (noise - k) * o.intervalMs / (noise + 1), chatter);
      out += lineEnd();
    }
    AppendFrame(out, frame, o.separator, headers, marker, fieldEnd);
    if (damage.Below(1000) < o.malformedPermille) DamageFrame(out, marker, fieldEnd, damage);
    out += lineEnd();
    if (out.size() >= (1u << 20) || i + 1 == o.frames) {
      ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
      out.clear();
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (const std::string error = ParseArguments(argc, argv, options, help); !error.empty()) {
    std::fprintf(stderr, "ormis-loggen: %s\n(try --help)\n", error.c_str());
    return 2;
  }
  if (help) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  std::FILE* file = options.output.empty() ? stdout : std::fopen(options.output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "ormis-loggen: cannot open '%s' for writing\n", options.output.c_str());
    return 1;
  }
  bool ok = Generate(options, file);
  ok = std::fflush(file) == 0 && ok;
  if (file != stdout) ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "ormis-loggen: write failed%s%s\n", options.output.empty() ? "" : ": ",
                 options.output.c_str());
    return 1;
  }
  return 0;
}
