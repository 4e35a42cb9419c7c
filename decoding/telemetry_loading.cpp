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

void DecodeMarkedLine(std::string_view line, RecordStore& store, NumberFormat fmt,
                      std::string& currentLine, LoadOutcome& outcome) {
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
  scanner_ = FrameScanner{};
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
  base_ = &state.store;
  staged_.clear();
  format_ = state.format;
  // A small file needs no megabyte of buffer.
  std::size_t want = kReadChunk;
  if (totalBytes_ >= 0 && static_cast<std::uint64_t>(totalBytes_) < kReadChunk) {
    want = std::max<std::size_t>(static_cast<std::size_t>(totalBytes_) + 1, 4096);
  }
  buffer_.resize(want);
  opened_ = true;
  return std::nullopt;
}

bool LogFileLoad::readSome(std::size_t maxBytes) {
  if (done_ || fd_ < 0) return false;
  auto onFrame = [this](std::string_view line, std::size_t marker) {
    ++outcome_.markedLines;
    if (staged_.size() >= static_cast<std::size_t>(MAX_RECORDS)) {
      ++outcome_.notKept;
      return;
    }
    // A field that does not convert keeps the value of the slot being replaced.
    staged_.push_back(base_->slot(static_cast<int>(staged_.size()) + 1));
    DecodeFrame(line.substr(marker), staged_.back(), format_);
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
      scanner_.finish(onFrame);
      done_ = true;
      close();
      return false;
    }
    scanner_.feed(std::string_view(buffer_.data(), static_cast<std::size_t>(got)), onFrame);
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
  outcome_.linesRead = scanner_.lines();
  outcome_.cutLines = scanner_.cutLines();
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    state.store.slot(static_cast<int>(i) + 1) = std::move(staged_[i]);
  }
  state.store.recordCount = static_cast<std::int16_t>(staged_.size());
  staged_.clear();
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
  FrameScanner scanner;
  auto onFrame = [&](std::string_view line, std::size_t) {
    DecodeMarkedLine(line, state.store, state.format, currentLine, outcome);
  };
  scanner.feed(text, onFrame);
  scanner.finish(onFrame);
  outcome.linesRead = scanner.lines();
  outcome.cutLines = scanner.cutLines();
  return outcome;
}

}  // namespace ormis
