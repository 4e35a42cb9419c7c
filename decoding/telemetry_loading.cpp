#include "decoding/telemetry_loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "decoding/sys_line_decoder.h"

namespace ormis {
namespace {

constexpr std::size_t kReadChunk = 1 << 20;

std::string ReportPathFor(std::string_view path) {
  return CutAtFirstDot(path) + ".info";
}

}  // namespace

std::string CutAtFirstDot(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.find('.', nameStart);
  return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

void ApplyLineRule(std::string_view line, RecordStore& store, NumberFormat fmt,
                   std::string& currentLine, LoadOutcome& outcome) {
  ++outcome.linesRead;
  if (FindSysMarker(line) == std::string_view::npos) return;
  ++outcome.markedLines;
  currentLine.assign(line);
  UpperCaseAscii(currentLine);
  if (!DecodeSysLine(currentLine, store, fmt)) ++outcome.notKept;
}

LogFileLoad::~LogFileLoad() {
  close();
}

void LogFileLoad::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<FileError> LogFileLoad::open(const TelemetryState& state, const std::string& path) {
  close();
  path_ = path;
  outcome_ = LoadOutcome{};
  bytesRead_ = 0;
  totalBytes_ = -1;
  done_ = false;
  opened_ = false;
  splitter_ = LineSplitter{};
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return FileError{path, std::strerror(errno)};
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    FileError error{path, std::strerror(errno)};
    close();
    return error;
  }
  if (S_ISDIR(st.st_mode)) {
    close();
    return FileError{path, std::strerror(EISDIR)};
  }
  if (S_ISREG(st.st_mode)) totalBytes_ = st.st_size;
  staged_ = state.store;
  staged_.recordCount = 0;
  format_ = state.format;
  buffer_.resize(kReadChunk);
  opened_ = true;
  return std::nullopt;
}

bool LogFileLoad::readSome(std::size_t maxBytes) {
  if (done_ || fd_ < 0) return false;
  auto onLine = [this](std::string_view line) {
    ApplyLineRule(line, staged_, format_, currentLine_, outcome_);
  };
  std::size_t budget = maxBytes;
  while (budget > 0) {
    const ssize_t got = ::read(fd_, buffer_.data(), std::min(buffer_.size(), budget));
    if (got < 0) {
      if (errno == EINTR) continue;
      outcome_.error = FileError{path_, std::strerror(errno)};
      done_ = true;
      close();
      return false;
    }
    if (got == 0) {
      splitter_.finish(onLine);
      done_ = true;
      close();
      return false;
    }
    splitter_.feed(std::string_view(buffer_.data(), static_cast<std::size_t>(got)), onLine);
    bytesRead_ += got;
    budget -= static_cast<std::size_t>(got);
  }
  return true;
}

LoadOutcome LogFileLoad::commit(TelemetryState& state) {
  while (readSome(kReadChunk * 16)) {
  }
  if (!opened_) {
    LoadOutcome outcome;
    outcome.error = FileError{path_, "no file was opened"};
    return outcome;
  }
  opened_ = false;
  if (outcome_.error) return outcome_;
  outcome_.cutLines = splitter_.cutLines();
  state.store = std::move(staged_);
  staged_ = RecordStore{};
  state.sourceName = path_;
  state.reportPath = ReportPathFor(path_);
  state.loadedLog = path_;
  return outcome_;
}

LoadOutcome LoadLogFile(TelemetryState& state, const std::string& path) {
  LogFileLoad load;
  if (auto error = load.open(state, path)) {
    LoadOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
  }
  return load.commit(state);
}

LoadOutcome LoadPastedText(TelemetryState& state, std::string_view text) {
  LoadOutcome outcome;
  state.reportPath = "temp.info";
  state.sourceName = "temp.txt";
  state.loadedLog.clear();
  state.store.recordCount = 0;
  std::string currentLine;
  LineSplitter splitter;
  auto onLine = [&](std::string_view line) {
    ApplyLineRule(line, state.store, state.format, currentLine, outcome);
  };
  splitter.feed(text, onLine);
  splitter.finish(onLine);
  outcome.cutLines = splitter.cutLines();
  return outcome;
}

}  // namespace ormis
