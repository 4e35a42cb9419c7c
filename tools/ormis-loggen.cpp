// ormis-loggen: writes a synthetic ORMIS-4 housekeeping capture. Frames come from a small orbit
// model (tumbling cube in a 95 minute orbit with 35% eclipse); optional ground-station chatter and
// damaged frames make it a realistic input for the decoder's tests and benchmarks.
//
// The same options must give the same bytes everywhere, so the random numbers, the trigonometry
// and all number formatting are our own; every printed value goes through an integer first.

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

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

// ---------------------------------------------------------------------------------------------
// Options

enum class LineEnds { kLf, kCrLf, kCr, kMixed };

struct Options {
  std::uint64_t frames = 100;
  std::uint64_t seed = 1;
  std::int64_t interval_ms = 10000;
  std::int64_t start_ms = 0;
  unsigned noise = 0;
  unsigned malformed_permille = 0;
  LineEnds line_ends = LineEnds::kCrLf;
  char decimal_separator = '.';
  std::string output;  // empty: standard output
};

enum class ParseResult { kRun, kHelp, kError };

template <typename T>
bool ParseUnsigned(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// Seconds as a decimal number, kept in whole milliseconds so frame times add up exactly.
bool ParseMilliseconds(std::string_view text, double min_seconds, double max_seconds,
                       std::int64_t& out) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
  if (value < min_seconds || value > max_seconds) return false;
  out = static_cast<std::int64_t>(std::floor(value * 1000 + 0.5));
  return true;
}

ParseResult ParseArguments(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") return ParseResult::kHelp;

    std::string_view name = arg;
    std::string_view value;
    bool inline_value = false;
    if (arg.starts_with("--")) {
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inline_value = true;
      }
    }
    auto take_value = [&]() {
      if (inline_value) return true;
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    auto bad_value = [&](std::string_view expected) {
      error = std::string(name) + " needs " + std::string(expected) + ", got '" +
              std::string(value) + "'";
      return ParseResult::kError;
    };

    if (name == "--frames") {
      if (!take_value()) return ParseResult::kError;
      // The cap keeps frame times inside 64-bit milliseconds; it is far beyond any disk anyway.
      if (!ParseUnsigned(value, options.frames) || options.frames > 1'000'000'000)
        return bad_value("an integer from 0 to 1000000000");
    } else if (name == "--seed") {
      if (!take_value()) return ParseResult::kError;
      if (!ParseUnsigned(value, options.seed)) return bad_value("an integer from 0 to 2^64-1");
    } else if (name == "--interval") {
      if (!take_value()) return ParseResult::kError;
      if (!ParseMilliseconds(value, 0.001, 86400, options.interval_ms) || options.interval_ms < 1)
        return bad_value("seconds from 0.001 to 86400");
    } else if (name == "--start") {
      if (!take_value()) return ParseResult::kError;
      if (!ParseMilliseconds(value, 0, 1e9, options.start_ms))
        return bad_value("seconds from 0 to 1000000000");
    } else if (name == "--noise") {
      if (!take_value()) return ParseResult::kError;
      if (!ParseUnsigned(value, options.noise) || options.noise > 1000)
        return bad_value("an integer from 0 to 1000");
    } else if (name == "--malformed") {
      if (!take_value()) return ParseResult::kError;
      if (!ParseUnsigned(value, options.malformed_permille) || options.malformed_permille > 1000)
        return bad_value("a per mille from 0 to 1000");
    } else if (name == "--line-ends") {
      if (!take_value()) return ParseResult::kError;
      if (value == "lf") {
        options.line_ends = LineEnds::kLf;
      } else if (value == "crlf") {
        options.line_ends = LineEnds::kCrLf;
      } else if (value == "cr") {
        options.line_ends = LineEnds::kCr;
      } else if (value == "mixed") {
        options.line_ends = LineEnds::kMixed;
      } else {
        return bad_value("lf, crlf, cr or mixed");
      }
    } else if (name == "--decimal-separator") {
      if (!take_value()) return ParseResult::kError;
      if (value != "." && value != ",") return bad_value("'.' or ','");
      options.decimal_separator = value[0];
    } else if (name == "-o" || name == "--output") {
      if (!take_value()) return ParseResult::kError;
      if (value.empty()) return bad_value("a file name");
      options.output = value;
    } else {
      error = "unknown argument '" + std::string(arg) + "'";
      return ParseResult::kError;
    }
  }
  return ParseResult::kRun;
}

// ---------------------------------------------------------------------------------------------
// Random numbers: xoshiro256** seeded through splitmix64, with our own mapping to ranges.

std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class Rng {
 public:
  // Separate streams keep e.g. the telemetry values unchanged when only --noise changes.
  Rng(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t mix = seed ^ (0xA0761D6478BD642FULL * (stream + 1));
    for (auto& word : state_) word = SplitMix64(mix);
  }

  std::uint64_t Next() {
    const std::uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = std::rotl(state_[3], 45);
    return result;
  }

  // [0, n) by multiply-shift; its bias of n / 2^32 does not matter here.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    return lo + Below(static_cast<std::uint32_t>(hi - lo + 1));
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  // Sum of four uniforms, scaled to unit variance: close enough to a bell for sensor noise.
  double Gauss() {
    const double sum = Unit() + Unit() + Unit() + Unit();
    return (sum - 2.0) * 1.7320508075688772;
  }

 private:
  std::array<std::uint64_t, 4> state_{};
};

// ---------------------------------------------------------------------------------------------
// Arithmetic that is the same on every platform

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// C libraries disagree on the last bit of sin(); basic arithmetic does not.
double Sine(double x) {
  x -= kTwoPi * std::floor(x / kTwoPi + 0.5);
  if (x > kPi / 2) {
    x = kPi - x;
  } else if (x < -kPi / 2) {
    x = -kPi - x;
  }
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 2; n <= 16; n += 2) {  // up to x^17: error below 1e-11 on [-pi/2, pi/2]
    term *= -x2 / (n * (n + 1));
    sum += term;
  }
  return sum;
}

double Cosine(double x) {
  return Sine(x + kPi / 2);
}

std::int64_t Round(double x) {
  return static_cast<std::int64_t>(std::floor(x + 0.5));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

double Clamp(double x, double lo, double hi) {
  return x < lo ? lo : (x > hi ? hi : x);
}

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// Attitude as a unit quaternion taking body coordinates to inertial ones.
struct Quaternion {
  double w = 1, x = 0, y = 0, z = 0;
};

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Quaternion Normalized(const Quaternion& q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / n, q.x / n, q.y / n, q.z / n};
}

// Inertial vector seen from the body: the transpose of the attitude's rotation matrix.
Vec3 ToBody(const Quaternion& q, const Vec3& v) {
  const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return {(1 - 2 * (yy + zz)) * v.x + 2 * (xy + wz) * v.y + 2 * (xz - wy) * v.z,
          2 * (xy - wz) * v.x + (1 - 2 * (xx + zz)) * v.y + 2 * (yz + wx) * v.z,
          2 * (xz + wy) * v.x + 2 * (yz - wx) * v.y + (1 - 2 * (xx + yy)) * v.z};
}

// ---------------------------------------------------------------------------------------------
// Spacecraft model

constexpr double kOrbitSeconds = 95 * 60;
constexpr double kEclipseFraction = 0.35;
// The first frame comes eight minutes before eclipse entry, so a short capture sees both.
constexpr double kOrbitPhaseAtZero = (1 - kEclipseFraction) - 480 / kOrbitSeconds;
constexpr double kRpmPerRadPerSecond = 60 / kTwoPi;

constexpr int kFieldCount = 29;

// One frame's readings, already in the integer units they are printed in.
struct Frame {
  std::int64_t time_ms = 0;
  int next_command = 0;
  int received_commands = 0;
  int sensor_mode = 0;
  std::array<std::int16_t, 6> light{};
  std::array<std::int16_t, 6> temperature{};  // signed 8.8 fixed point
  int battery_centivolts = 0;
  int bus_centivolts = 0;
  int battery_deci_milliamps = 0;
  std::array<int, 3> gyro_sixteenth_rpm{};
  std::array<int, 3> gyro_temperature_eighths{};
  std::array<int, 3> magnetometer_centi_microtesla{};
};

double OrbitPosition(double t) {
  return kOrbitPhaseAtZero + t / kOrbitSeconds;
}

bool Sunlit(double t) {
  const double position = OrbitPosition(t);
  return position - std::floor(position) < 1 - kEclipseFraction;
}

class Spacecraft {
 public:
  // t: on-board seconds of the first frame.
  Spacecraft(Rng& rng, double t) : rng_(rng) {
    attitude_ = Normalized({rng_.Gauss(), rng_.Gauss(), rng_.Gauss(), rng_.Gauss()});
    for (double* axis : {&rate_.x, &rate_.y, &rate_.z})
      *axis = (rng_.Unit() - 0.5) * 0.5 / kRpmPerRadPerSecond;  // up to a quarter rpm
    for (double& t : face_temperature_) t = 5 + 4 * rng_.Gauss();
    internal_temperature_ = 19 + rng_.Gauss();
    for (double& offset : gyro_temperature_offset_) offset = 0.8 * rng_.Gauss();
    for (double* axis : {&magnetometer_bias_.x, &magnetometer_bias_.y, &magnetometer_bias_.z})
      *axis = 1.5 * rng_.Gauss();
    state_of_charge_ = 0.55 + 0.3 * rng_.Unit();
    received_commands_ = static_cast<int>(rng_.Between(40, 440));
    next_command_ = static_cast<int>(rng_.Between(1, 63));
    Environment(t);
  }

  // Moves the state on by dt seconds, to on-board time t.
  void Advance(double t, double dt) {
    Rotate(dt);
    // The tumble wanders a little so that it never repeats exactly.
    const double walk = 0.002 / kRpmPerRadPerSecond * std::sqrt(dt / 10);
    constexpr double kMaxRate = 0.8 / kRpmPerRadPerSecond;
    for (double* axis : {&rate_.x, &rate_.y, &rate_.z}) {
      *axis += walk * rng_.Gauss();
      if (*axis > kMaxRate) *axis = 2 * kMaxRate - *axis;
      if (*axis < -kMaxRate) *axis = -2 * kMaxRate - *axis;
    }
    Environment(t);

    // Faces relax toward the temperature their illumination supports; the inside lags more.
    const double face_step = dt / (1500 + dt);
    for (int i = 0; i < 6; ++i) {
      const double equilibrium = -18 + 80 * incidence_[i] + (sunlit_ ? 6 : 0);
      face_temperature_[i] += face_step * (equilibrium - face_temperature_[i]);
    }
    const double inside_step = dt / (4000 + dt);
    internal_temperature_ += inside_step * ((sunlit_ ? 23 : 15) - internal_temperature_);

    constexpr double kCapacityMilliampHours = 2600;
    state_of_charge_ =
        Clamp(state_of_charge_ + current_ma_ * dt / 3600 / kCapacityMilliampHours, 0, 1);

    // Payload modes are short excursions from the idle mode 0.
    if (sensor_mode_ == 0) {
      if (rng_.Chance(0.006)) sensor_mode_ = static_cast<int>(rng_.Between(1, 2));
    } else if (rng_.Chance(0.05)) {
      sensor_mode_ = 0;
    }
    if (rng_.Chance(0.03)) {
      received_commands_ += static_cast<int>(rng_.Between(1, 3));
      next_command_ = rng_.Below(5) == 0 ? 0 : static_cast<int>(rng_.Between(1, 63));
    }
  }

  Frame Read(std::int64_t time_ms) {
    Frame f;
    f.time_ms = time_ms;
    f.next_command = next_command_;
    f.received_commands = received_commands_;
    f.sensor_mode = sensor_mode_;
    for (int i = 0; i < 6; ++i) {
      // Dark sensors read their offset plus noise, so some come back just below zero.
      const double counts = 30000 * incidence_[i] + 12 + 50 * rng_.Gauss();
      f.light[i] = static_cast<std::int16_t>(Round(Clamp(counts, -32768, 32767)));
      // Eighths of a degree: the printed hundredths then land on exact ties like x.125.
      const double eighths = Round((face_temperature_[i] + 0.15 * rng_.Gauss()) * 8);
      f.temperature[i] = static_cast<std::int16_t>(Clamp(eighths * 32, -32768, 32767));
    }
    const double battery_volts =
        6.7 + 1.45 * state_of_charge_ + current_ma_ * 0.00012 + 0.004 * rng_.Gauss();
    const double bus_volts = battery_volts + (sunlit_ ? 0.14 : -0.06) + 0.004 * rng_.Gauss();
    f.battery_centivolts = static_cast<int>(Round(battery_volts * 100));
    f.bus_centivolts = static_cast<int>(Round(bus_volts * 100));
    f.battery_deci_milliamps = static_cast<int>(Round(current_ma_ * 10));

    const std::array<double, 3> rates{rate_.x, rate_.y, rate_.z};
    const Vec3 field = ToBody(attitude_, magnetic_field_);
    const std::array<double, 3> field_body{field.x + magnetometer_bias_.x,
                                           field.y + magnetometer_bias_.y,
                                           field.z + magnetometer_bias_.z};
    for (int i = 0; i < 3; ++i) {
      // Sixteenths of an rpm give exact ties at the third decimal, e.g. 0.0625.
      const double rpm = rates[i] * kRpmPerRadPerSecond + 0.02 * rng_.Gauss();
      f.gyro_sixteenth_rpm[i] = static_cast<int>(Round(rpm * 16));
      const double celsius =
          internal_temperature_ + gyro_temperature_offset_[i] + 0.06 * rng_.Gauss();
      f.gyro_temperature_eighths[i] = static_cast<int>(Round(celsius * 8));
      const double microtesla = field_body[i] + 0.15 * rng_.Gauss();
      f.magnetometer_centi_microtesla[i] = static_cast<int>(Round(microtesla * 100));
    }
    return f;
  }

 private:
  void Rotate(double dt) {
    const double speed = std::sqrt(rate_.x * rate_.x + rate_.y * rate_.y + rate_.z * rate_.z);
    if (speed == 0) return;
    const double half_angle = speed * dt / 2;
    const double s = Sine(half_angle) / speed;
    attitude_ = Normalized(
        Multiply(attitude_, {Cosine(half_angle), rate_.x * s, rate_.y * s, rate_.z * s}));
  }

  // Sun on the faces, magnetic field and power balance at on-board time t.
  void Environment(double t) {
    sunlit_ = Sunlit(t);
    const Vec3 sun = ToBody(attitude_, {1, 0, 0});
    const std::array<double, 6> facing{sun.x, -sun.x, sun.y, -sun.y, sun.z, -sun.z};
    double lit_area = 0;
    for (int i = 0; i < 6; ++i) {
      incidence_[i] = sunlit_ && facing[i] > 0 ? facing[i] : 0;
      lit_area += incidence_[i];
    }

    // Dipole field seen along a near-polar orbit: between about 26 and 52 uT.
    const double u = kTwoPi * OrbitPosition(t);
    constexpr double kCosInclination = -0.1288, kSinInclination = 0.9917;
    const Vec3 r{Cosine(u), Sine(u) * kCosInclination, Sine(u) * kSinInclination};
    constexpr double kEquatorialField = 26;
    magnetic_field_ = {-kEquatorialField * 3 * r.z * r.x, -kEquatorialField * 3 * r.z * r.y,
                       -kEquatorialField * (3 * r.z * r.z - 1)};

    const double load_ma = 310 + (sensor_mode_ != 0 ? 70 : 0) + 4 * rng_.Gauss();
    current_ma_ = 520 * lit_area - load_ma;
    if (current_ma_ > 0 && state_of_charge_ > 0.92)  // charger tapers near full
      current_ma_ *= (1 - state_of_charge_) / 0.08;
  }

  Rng& rng_;
  Quaternion attitude_;
  Vec3 rate_;  // rad/s, body axes
  std::array<double, 6> face_temperature_{};
  std::array<double, 6> incidence_{};
  std::array<double, 3> gyro_temperature_offset_{};
  Vec3 magnetometer_bias_;
  Vec3 magnetic_field_;
  double internal_temperature_ = 0;
  double state_of_charge_ = 0;
  double current_ma_ = 0;
  bool sunlit_ = false;
  int sensor_mode_ = 0;
  int received_commands_ = 0;
  int next_command_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Output

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::array<std::uint64_t, 5> kPowersOfTen{1, 10, 100, 1000, 10000};

// Appends to a buffer that the caller keeps big enough for one line.
class LineWriter {
 public:
  explicit LineWriter(char* cursor) : p_(cursor) {}
  char* cursor() const { return p_; }
  void set_cursor(char* p) { p_ = p; }

  void Text(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void Char(char c) { *p_++ = c; }
  void Integer(std::int64_t v) { p_ = std::to_chars(p_, p_ + 24, v).ptr; }
  void Hex(std::uint32_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) *p_++ = kHexDigits[(v >> (4 * i)) & 0xF];
  }
  // scaled / 10^decimals, dropping trailing fraction zeros down to min_decimals.
  void Decimal(std::int64_t scaled, int decimals, int min_decimals, char separator) {
    if (scaled < 0) *p_++ = '-';
    const std::uint64_t magnitude =
        scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    const std::uint64_t unit = kPowersOfTen[decimals];
    p_ = std::to_chars(p_, p_ + 24, magnitude / unit).ptr;
    std::uint64_t fraction = magnitude % unit;
    int digits = decimals;
    while (digits > min_decimals && fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    if (digits == 0) return;
    *p_++ = separator;
    for (int i = digits - 1; i >= 0; --i) {
      p_[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    p_ += digits;
  }
  void LineEnd(LineEnds ends, Rng& rng) {
    LineEnds chosen = ends;
    if (ends == LineEnds::kMixed) {
      constexpr LineEnds kChoices[] = {LineEnds::kLf, LineEnds::kCrLf, LineEnds::kCr};
      chosen = kChoices[rng.Below(3)];
    }
    if (chosen != LineEnds::kLf) *p_++ = '\r';
    if (chosen != LineEnds::kCr) *p_++ = '\n';
  }

 private:
  char* p_;
};

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Text for chatter lines. Rejecting "sys" inside a piece and any piece that begins with 's' or
// 'y' means no concatenation with other pieces or numbers (digits, '.', '-', A-F) can spell the
// frame marker in any case; a literal that breaks the rule does not compile.
struct NoiseText {
  consteval NoiseText(const char* text) : text(text) {
    const std::string_view s(text);
    if (!s.empty() && (Lower(s[0]) == 's' || Lower(s[0]) == 'y'))
      throw "chatter text must not begin with s or y";
    for (std::size_t i = 0; i + 2 < s.size(); ++i)
      if (Lower(s[i]) == 's' && Lower(s[i + 1]) == 'y' && Lower(s[i + 2]) == 's')
        throw "chatter text must not contain the frame marker";
    for (char c : s)
      if (c == '\r' || c == '\n') throw "chatter text must stay on one line";
  }
  std::string_view text;
};

// The only way to write chatter: pieces checked above, numbers and upper-case hex.
class NoiseWriter {
 public:
  explicit NoiseWriter(LineWriter& w) : w_(w) {}
  void Text(NoiseText t) { w_.Text(t.text); }
  void Integer(std::int64_t v) { w_.Integer(v); }
  void Hex(std::uint32_t v, int digits) { w_.Hex(v, digits); }
  void Decimal(std::int64_t scaled, int decimals) { w_.Decimal(scaled, decimals, decimals, '.'); }

 private:
  LineWriter& w_;
};

[[maybe_unused]] bool ContainsMarkerAnyCase(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i)
    if (Lower(s[i]) == 's' && Lower(s[i + 1]) == 'y' && Lower(s[i + 2]) == 's') return true;
  return false;
}

// Ground-station clock at the first frame: 2026-12-01T10:00:00Z.
constexpr std::int64_t kGroundEpoch = 20788LL * 86400 + 10 * 3600;
constexpr std::int64_t kDownlinkLatencyMs = 1200;

void TwoDigits(LineWriter& w, int v) {
  w.Char(static_cast<char>('0' + v / 10));
  w.Char(static_cast<char>('0' + v % 10));
}

// ISO 8601 UTC, days to civil date after H. Hinnant's algorithm.
void Timestamp(LineWriter& w, std::int64_t unix_seconds) {
  const std::int64_t days = FloorDiv(unix_seconds, 86400);
  const std::int64_t second_of_day = unix_seconds - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  w.Integer(year);
  w.Char('-');
  TwoDigits(w, month);
  w.Char('-');
  TwoDigits(w, day);
  w.Char('T');
  TwoDigits(w, static_cast<int>(second_of_day / 3600));
  w.Char(':');
  TwoDigits(w, static_cast<int>(second_of_day / 60 % 60));
  w.Char(':');
  TwoDigits(w, static_cast<int>(second_of_day % 60));
  w.Char('Z');
}

std::int64_t GroundSeconds(std::int64_t onboard_ms) {
  return kGroundEpoch + FloorDiv(onboard_ms + kDownlinkLatencyMs, 1000);
}

std::int64_t OrbitNumber(std::int64_t onboard_ms) {
  return static_cast<std::int64_t>(
      std::floor(OrbitPosition(static_cast<double>(onboard_ms) / 1000)));
}

// The pass hands over between three stations, one per orbit.
int Station(std::int64_t onboard_ms) {
  return 1 + static_cast<int>((OrbitNumber(onboard_ms) % 3 + 3) % 3);
}

constexpr std::array<NoiseText, 7> kOperatorNotes{
    "# operator: rotator recalibrated after wind alarm, tracking resumed",
    "# pass planned, max elevation 41 deg, uplink window 6 min",
    "# low noise amplifier warm, gain nominal",
    "# operator: uplink power reduced to 20 W for this pass",
    "# frame counter rolled over, ground clock checked against GPS",
    "# Doppler correction on, tuning step 10 Hz, filter 15 kHz wide, AGC slow, decoder ready",
    "# ------------------------------------------ end of pass "
    "------------------------------------------",
};

// One line of ground-station chatter, 40 to 120 bytes without its line end.
void WriteChatter(LineWriter& line, std::int64_t onboard_ms, Rng& rng) {
  NoiseWriter w(line);
  // Weighted: the tracking and link lines are the common ones.
  constexpr std::array<int, 10> kWeights{1, 1, 3, 3, 3, 1, 2, 3, 1, 1};
  std::uint32_t pick = rng.Below(19);
  int kind = 0;
  while (pick >= static_cast<std::uint32_t>(kWeights[kind])) pick -= kWeights[kind++];

  if (kind == 9) {
    w.Text(kOperatorNotes[rng.Below(kOperatorNotes.size())]);
    return;
  }
  Timestamp(line, GroundSeconds(onboard_ms));
  w.Text(" GS");
  w.Integer(Station(onboard_ms));
  w.Text(" ");
  switch (kind) {
    case 0:
    case 1:
      w.Text(kind == 0 ? NoiseText("AOS ORMIS-4 az ") : NoiseText("LOS ORMIS-4 az "));
      w.Decimal(rng.Below(3600), 1);
      w.Text(" el ");
      w.Decimal(rng.Below(100), 1);
      w.Text(" orbit ");
      w.Integer(OrbitNumber(onboard_ms));
      break;
    case 2:
      w.Text("DOPPLER ");
      w.Decimal(rng.Between(-100000, 100000), 1);
      w.Text(" Hz rate ");
      w.Decimal(rng.Between(-12000, 12000), 2);
      w.Text(" Hz/s at 437.250 MHz");
      break;
    case 3:
      w.Text("RSSI ");
      w.Decimal(rng.Between(-1250, -900), 1);
      w.Text(" dBm SNR ");
      w.Decimal(rng.Below(251), 1);
      w.Text(" dB AGC 0x");
      w.Hex(rng.Below(4096), 3);
      break;
    case 4: {
      w.Text("CRC OK 0x");
      w.Hex(rng.Below(65536), 4);
      w.Text(" len ");
      w.Integer(rng.Between(32, 255));
      w.Text(" RAW");
      for (std::uint32_t n = rng.Below(24); n > 0; --n) {
        w.Text(" ");
        w.Hex(rng.Below(256), 2);
      }
      break;
    }
    case 5: {
      const std::uint32_t expected = rng.Below(65536);
      w.Text("CRC FAIL expected 0x");
      w.Hex(expected, 4);
      w.Text(" got 0x");
      w.Hex(expected ^ (1u << rng.Below(16)), 4);
      w.Text(" frame dropped");
      break;
    }
    case 6:
      w.Text("FRAME SYNC word 1ACFFC1D lock ");
      w.Integer(rng.Below(1000000));
      w.Text(" bit slips ");
      w.Integer(rng.Below(4));
      break;
    case 7:
      w.Text("TRACK az ");
      w.Decimal(rng.Below(36000), 2);
      w.Text(" el ");
      w.Decimal(rng.Below(9001), 2);
      w.Text(" range ");
      w.Decimal(rng.Between(5000, 30000), 1);
      w.Text(" km rr ");
      w.Decimal(rng.Between(-7500, 7500), 3);
      w.Text(" km/s");
      break;
    default:
      w.Text("PING mcc ");
      w.Integer(rng.Between(8, 250));
      w.Text(" ms loss ");
      w.Integer(rng.Below(3));
      w.Text(" percent");
      break;
  }
}

// Where each field of a frame line sits, relative to the start of the line.
struct FrameLayout {
  std::size_t marker = 0;
  std::array<std::size_t, kFieldCount> begin{};
  std::array<std::size_t, kFieldCount> end{};
};

void WriteFrame(LineWriter& w, const Frame& f, std::int64_t interval_ms, char separator, Rng& rng,
                FrameLayout& layout) {
  char* const line = w.cursor();
  // Most frames carry the receiving station's stamp; some captures strip it.
  const std::uint32_t header = rng.Below(100);
  if (header < 92) {
    Timestamp(w, GroundSeconds(f.time_ms));
    w.Text(" GS");
    w.Integer(Station(f.time_ms));
    w.Text(header < 86 ? " RX " : " RX len=223 ");
  }
  layout.marker = static_cast<std::size_t>(w.cursor() - line);
  w.Text("SYS");

  int field = 0;
  auto next = [&]() {
    if (field > 0) layout.end[field - 1] = static_cast<std::size_t>(w.cursor() - line);
    w.Char(' ');
    layout.begin[field++] = static_cast<std::size_t>(w.cursor() - line);
  };
  next();
  w.Decimal(f.time_ms, 3, 0, separator);
  next();
  w.Integer(f.next_command);
  next();
  w.Integer(f.received_commands);
  next();
  w.Decimal(interval_ms, 3, 0, separator);
  next();
  w.Integer(f.sensor_mode);
  for (int i = 0; i < 6; ++i) {
    next();
    w.Hex(static_cast<std::uint16_t>(f.light[i]), 4);
    next();
    w.Hex(static_cast<std::uint16_t>(f.temperature[i]), 4);
  }
  next();
  w.Decimal(f.battery_centivolts, 2, 2, separator);
  next();
  w.Decimal(f.bus_centivolts, 2, 2, separator);
  next();
  w.Decimal(f.battery_deci_milliamps, 1, 1, separator);
  for (int v : f.gyro_sixteenth_rpm) {
    next();
    w.Decimal(v * 625LL, 4, 0, separator);
  }
  for (int v : f.gyro_temperature_eighths) {
    next();
    w.Decimal(v * 1250LL, 4, 0, separator);
  }
  for (int v : f.magnetometer_centi_microtesla) {
    next();
    w.Decimal(v, 2, 2, separator);
  }
  layout.end[field - 1] = static_cast<std::size_t>(w.cursor() - line);
  assert(field == kFieldCount);
}

enum class Damage { kTruncated, kDoubledBlank, kNotANumber, kMarkerCase, kMarkerTab, kMarkerAlone };

constexpr std::array<int, 17> kDecimalFields{0,  1,  2,  3,  4,  17, 18, 19, 20,
                                             21, 22, 23, 24, 25, 26, 27, 28};

// Damages the frame line that ends at the writer's cursor, the way a bad receiver or a careless
// log tool would.
void DamageFrame(LineWriter& w, const FrameLayout& layout, Rng& rng) {
  char* const end = w.cursor();
  char* const line = end - layout.end[kFieldCount - 1];
  char* const marker = line + layout.marker;
  switch (static_cast<Damage>(rng.Below(6))) {
    case Damage::kTruncated:  // fewer than 29 fields
      w.set_cursor(line + layout.end[rng.Below(kFieldCount - 1)]);
      break;
    case Damage::kDoubledBlank: {  // an empty field
      char* at = line + layout.begin[rng.Below(kFieldCount)];
      std::memmove(at + 1, at, static_cast<std::size_t>(end - at));
      *at = ' ';
      w.set_cursor(end + 1);
      break;
    }
    case Damage::kNotANumber:  // e.g. 7.2X
      line[layout.end[kDecimalFields[rng.Below(kDecimalFields.size())]] - 1] = 'X';
      break;
    case Damage::kMarkerCase: {  // sys, Sys, sYS, ...: any mix but all upper
      const std::uint32_t lower = 1 + rng.Below(7);
      for (int i = 0; i < 3; ++i)
        if (lower & (1u << i)) marker[i] = Lower(marker[i]);
      break;
    }
    case Damage::kMarkerTab:
      marker[3] = '\t';
      break;
    case Damage::kMarkerAlone:  // "SYS" ends the line
      w.set_cursor(marker + 3);
      break;
  }
}

class Output {
 public:
  explicit Output(std::FILE* file) : file_(file), buffer_(kSize) {}
  char* begin() { return buffer_.data(); }
  // Flushes when fewer than kLineRoom bytes are left, so any one line fits.
  char* MakeRoom(char* cursor) {
    if (buffer_.data() + kSize - cursor >= kLineRoom) return cursor;
    Flush(cursor);
    return buffer_.data();
  }
  void Flush(char* cursor) {
    const std::size_t n = static_cast<std::size_t>(cursor - buffer_.data());
    if (ok_ && std::fwrite(buffer_.data(), 1, n, file_) != n) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  static constexpr std::size_t kSize = 8 << 20;
  static constexpr std::ptrdiff_t kLineRoom = 4096;
  std::FILE* file_;
  std::vector<char> buffer_;
  bool ok_ = true;
};

bool Generate(const Options& options, std::FILE* file) {
  Rng physics(options.seed, 1);
  Rng headers(options.seed, 2);
  Rng chatter(options.seed, 3);
  Rng damage(options.seed, 4);
  Rng line_ends(options.seed, 5);
  Spacecraft craft(physics, static_cast<double>(options.start_ms) / 1000);
  Output out(file);
  LineWriter w(out.begin());
  FrameLayout layout;
  const double interval = static_cast<double>(options.interval_ms) / 1000;

  for (std::uint64_t i = 0; i < options.frames && out.ok(); ++i) {
    const std::int64_t time_ms =
        options.start_ms + static_cast<std::int64_t>(i) * options.interval_ms;
    if (i > 0) craft.Advance(static_cast<double>(time_ms) / 1000, interval);
    const Frame frame = craft.Read(time_ms);

    for (unsigned k = 0; k < options.noise; ++k) {
      w.set_cursor(out.MakeRoom(w.cursor()));
      // Chatter is spread over the interval before its frame.
      const std::int64_t at_ms = time_ms - (options.noise - k) * options.interval_ms /
                                               static_cast<std::int64_t>(options.noise + 1);
      [[maybe_unused]] char* const begin = w.cursor();
      WriteChatter(w, at_ms, chatter);
      assert(!ContainsMarkerAnyCase({begin, static_cast<std::size_t>(w.cursor() - begin)}));
      w.LineEnd(options.line_ends, line_ends);
    }

    w.set_cursor(out.MakeRoom(w.cursor()));
    WriteFrame(w, frame, options.interval_ms, options.decimal_separator, headers, layout);
    if (damage.Below(1000) < options.malformed_permille) DamageFrame(w, layout, damage);
    w.LineEnd(options.line_ends, line_ends);
  }
  out.Flush(w.cursor());
  return out.ok();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  switch (ParseArguments(argc, argv, options, error)) {
    case ParseResult::kHelp:
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    case ParseResult::kError:
      std::fprintf(stderr, "ormis-loggen: %s\n(try --help)\n", error.c_str());
      return 2;
    case ParseResult::kRun:
      break;
  }

  std::FILE* file = stdout;
  if (!options.output.empty()) {
    file = std::fopen(options.output.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "ormis-loggen: cannot open '%s' for writing\n", options.output.c_str());
      return 1;
    }
  } else {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // line ends are ours to choose
#endif
  }

  bool ok = Generate(options, file);
  ok = (std::fflush(file) == 0) && ok;
  if (file != stdout) ok = (std::fclose(file) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "ormis-loggen: write failed%s%s\n", options.output.empty() ? "" : ": ",
                 options.output.c_str());
    return 1;
  }
  return 0;
}
