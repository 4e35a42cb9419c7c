// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/limits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "decoding/channel_names.h"
#include "decoding/file_error.h"
#include "decoding/number_format.h"

namespace ormis {
namespace {

// The order must match LimitKind, because KindByName turns an index here into a LimitKind and
// LimitName indexes this array by one.
constexpr std::string_view kNames[LIMIT_KIND_COUNT] = {"red low", "yellow low", "yellow high",
                                                       "red high"};
// Nobody writes a megabyte of limits for 29 channels; a bigger file is the wrong file.
constexpr std::int64_t kMaxFileSize = std::int64_t{1} << 20;

// Only space and tab are blanks here; CR and LF never reach Trim, because run splits lines on them
// first.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The user's text in an error message: quoted, one line, not too long.
std::string Quoted(std::string_view text) {
  // Bytes below 0x20 or from 0x7f on become '?', so a control byte or the bytes of a UTF-8 letter
  // cannot break the one-line message. A 50-byte text shows its first 40 bytes followed by "...".
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 || c >= 0x7f ? '?' : static_cast<char>(c);
  }
  if (text.size() > kMax) out += "...";
  return out + "\"";
}

std::string NumberText(double x) {
  char buffer[32];
  // std::to_chars without a format gives the shortest text that reads back as the same double, so
  // 7.75 prints as "7.75", not "7.750000".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

// The match is exact and case-sensitive after Trim: "Red low" or "red  low" (two blanks) is an
// unknown key.
std::optional<LimitKind> KindByName(std::string_view text) {
  for (int k = 0; k < LIMIT_KIND_COUNT; ++k) {
    if (text == kNames[k]) return static_cast<LimitKind>(k);
  }
  return std::nullopt;
}

// For example "19 (" plus the channel's trimmed name plus ")", so an error names a channel both
// ways, however the file wrote it.
std::string ChannelText(int channel) {
  return std::to_string(channel) + " (" + std::string(TrimmedChannelName(channel)) + ")";
}

// Walks the text line by line; stops at the first error.
class LimitsParser {
 public:
  LimitsParse run(std::string_view text) {
    // The UTF-8 byte-order mark is skipped only at the very start of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      // Every line is counted, comments and blank lines too, so error line numbers match those an
      // editor shows.
      ++lineNumber_;
      if (!line(Trim(text.substr(start, end - start)))) return {std::nullopt, std::move(error_)};
      start = end;
      // text[start++] steps over the line-end byte; only when that byte was CR and an LF follows
      // is the LF taken too. So "a\r\nb" is two lines, but "a\n\rb" is three, with an empty one
      // between.
      if (start < text.size() && text[start++] == '\r' && start < text.size() &&
          text[start] == '\n')
        ++start;
    }
    // An empty or comment-only text parses to a table with no bounds; ReadLimitsFile rejects that
    // case, ParseLimits does not.
    return {limits_, std::nullopt};
  }

 private:
  bool fail(std::string reason) {
    // The path stays empty here; ReadLimitsFile fills it in. Returning false lets each check end
    // with "return fail(...)".
    error_ = LimitsError{{}, lineNumber_, std::move(reason)};
    return false;
  }

  bool line(std::string_view s) {
    if (s.empty() || s.front() == '#' || s.front() == ';') return true;
    // s is not empty here, so section may read s.back().
    if (s.front() == '[') return section(s);
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) {
      return fail("expected a [channel] section, a \"key = value\" line or a comment, not " +
                  Quoted(s));
    }
    // The split is at the first '=', so a key can hold no '=' and everything after it is value
    // text.
    return entry(Trim(s.substr(0, eq)), Trim(s.substr(eq + 1)));
  }

  bool section(std::string_view s) {
    if (s.back() != ']') return fail("a section line ends with \"]\": " + Quoted(s));
    const std::string_view name = Trim(s.substr(1, s.size() - 2));
    const std::optional<int> channel = ChannelByName(name);
    if (!channel) {
      return fail("unknown channel " + Quoted(name) +
                  ": give a channel name as the viewer shows it, or an index from 0 to 28");
    }
    const auto c = static_cast<std::size_t>(*channel);
    // Line numbers start at 1, so 0 marks a channel with no section yet.
    if (sectionLine_[c] != 0) {
      return fail("channel " + ChannelText(*channel) + " has a section already, on line " +
                  std::to_string(sectionLine_[c]));
    }
    sectionLine_[c] = lineNumber_;
    // channel_ stays set until the next section line, so every key below belongs to this channel.
    channel_ = *channel;
    return true;
  }

  bool entry(std::string_view key, std::string_view valueText) {
    const std::optional<LimitKind> kind = KindByName(key);
    if (!kind) {
      return fail("unknown key " + Quoted(key) +
                  ": the keys are red low, yellow low, yellow high and red high");
    }
    const std::string name(LimitName(*kind));
    // The key name is checked before the section, so an unknown key is reported as such even
    // outside any section.
    if (channel_ < 0)
      return fail(name + " stands before any [channel] section: which channel is it for?");
    if (valueText.empty()) return fail(name + " has no value");
    double value = 0;
    // NumberFormat{'.'} fixes the decimal point to '.' whatever the user's regional setting.
    const std::errc ec = ParseDecimal(valueText, value, NumberFormat{'.'}).ec;
    if (ec == std::errc::result_out_of_range) {
      return fail(name + ": " + Quoted(valueText) + " is too large or too small for a limit");
    }
    if (ec != std::errc()) {
      return fail(name + ": " + Quoted(valueText) +
                  " is not a number (write numbers with \".\", like 7.25 or -1E3)");
    }
    const auto c = static_cast<std::size_t>(channel_);
    const auto k = static_cast<std::size_t>(*kind);
    // A repeated key is reported before its order is checked, even when its value would also be
    // out of order.
    if (keyLine_[c][k] != 0) {
      return fail(name + " is given twice for channel " + ChannelText(channel_) +
                  ", first on line " + std::to_string(keyLine_[c][k]));
    }
    // Each new limit is checked against those already given, so the error names the line
    // that broke the order.
    ChannelLimits& limits = limits_[c];
    // The comparisons are strict, so equal limits are allowed. For example, with red low 7.71
    // already set, yellow low 7.70 fails as "yellow low 7.7 is below red low 7.71: yellow limits
    // lie inside the red ones".
    for (std::size_t other = 0; other < LIMIT_KIND_COUNT; ++other) {
      if (!limits.bound[other]) continue;
      const double o = *limits.bound[other];
      if ((other < k && o > value) || (other > k && o < value)) {
        return fail(name + " " + NumberText(value) + " is " + (other < k ? "below " : "above ") +
                    std::string(kNames[other]) + " " + NumberText(o) + KindOrderHint(k, other));
      }
    }
    limits[*kind] = value;
    keyLine_[c][k] = lineNumber_;
    return true;
  }

  static std::string KindOrderHint(std::size_t a, std::size_t b) {
    // Red kinds are indices 0 and 3. A mixed red/yellow pair gets the inside hint; a pair of the
    // same colour must be a low and a high.
    const auto isRed = [](std::size_t k) { return k == 0 || k == LIMIT_KIND_COUNT - 1; };
    if (isRed(a) != isRed(b)) return ": yellow limits lie inside the red ones";
    return ": a low limit cannot be above the high one";
  }

  LimitsTable limits_{};
  std::array<int, CHANNEL_COUNT> sectionLine_{};
  std::array<std::array<int, LIMIT_KIND_COUNT>, CHANNEL_COUNT> keyLine_{};
  // -1 means no section has been read yet.
  int channel_ = -1;
  int lineNumber_ = 0;
  LimitsError error_;
};

}  // namespace

std::string_view LimitName(LimitKind kind) noexcept {
  return kNames[static_cast<std::size_t>(kind)];
}

LimitVerdict EvaluateLimits(const ChannelLimits& limits, double value) noexcept {
  using K = LimitKind;
  const struct {
    K kind;
    LimitLevel level;
    bool low;
  } order[] = {{K::RedLow, LimitLevel::Red, true},
               {K::RedHigh, LimitLevel::Red, false},
               {K::YellowLow, LimitLevel::Yellow, true},
               {K::YellowHigh, LimitLevel::Yellow, false}};
  // The first limit crossed wins, in the order red low, red high, yellow low, yellow high. With
  // red low 7.71 and yellow low 7.75, a value of 7.72 passes red low, then fails yellow low and is
  // Yellow. A NaN makes every comparison false, so it gets None.
  for (const auto& o : order) {
    const std::optional<double>& limit = limits[o.kind];
    if (limit && (o.low ? value < *limit : value > *limit)) return {o.level, o.kind, *limit};
  }
  return {};
}

LimitViolations ListLimitViolations(const LimitsTable& limits,
                                    const std::array<double, CHANNEL_COUNT>& values,
                                    std::uint32_t skipChannels) noexcept {
  LimitViolations out;
  for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
    // Bit i of skipChannels skips channel i. count grows at most once per channel, so it never
    // passes the size of item.
    if ((skipChannels >> channel & 1) != 0) continue;
    const auto c = static_cast<std::size_t>(channel);
    const LimitVerdict verdict = EvaluateLimits(limits[c], values[c]);
    if (verdict.level != LimitLevel::None)
      out.item[static_cast<std::size_t>(out.count++)] = {channel, values[c], verdict};
  }
  return out;
}

std::string LimitsError::message() const {
  std::string out = path;
  if (line > 0) out += (out.empty() ? "line " : ":") + std::to_string(line);
  if (!out.empty()) out += ": ";
  return out + reason;
}

LimitsParse ParseLimits(std::string_view text) {
  return LimitsParser{}.run(text);
}

LimitsParse ReadLimitsFile(const std::string& path) {
  const auto failure = [&](std::string reason) {
    return LimitsParse{std::nullopt, LimitsError{path, 0, std::move(reason)}};
  };
  // Non-blocking, so naming a FIFO gives an error instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failure(ErrorText(errno));
  std::string text;
  std::string reason;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    reason = ErrorText(errno);
  } else if (S_ISDIR(st.st_mode)) {
    reason = ErrorText(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
  } else {
    // Read to its end, not to the size the file claims: a file of the kernel's (such as
    // /proc/self/status) says 0 and holds text.
    text.resize(static_cast<std::size_t>(kMaxFileSize) + 1);
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      // A read cut short by a signal before any data arrived is simply retried.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = ErrorText(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (reason.empty() && got > static_cast<std::size_t>(kMaxFileSize))
      reason = "larger than 1 MiB, too large for a limits file";
  }
  ::close(fd);
  if (!reason.empty()) return failure(std::move(reason));
  LimitsParse result = ParseLimits(text);
  if (result.error) {
    // A parse error carries only a line number until the path is added here.
    result.error->path = path;
    return result;
  }
  // A file named to check values against that holds no limit checks nothing: most likely not
  // the file meant.
  const bool anyLimit =
      std::any_of(result.limits->begin(), result.limits->end(), [](const ChannelLimits& c) {
        return std::any_of(c.bound.begin(), c.bound.end(),
                           [](const auto& b) { return b.has_value(); });
      });
  if (!anyLimit) return failure("holds no limit: name at least one channel's bound");
  return result;
}

}  // namespace ormis
