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
                      std::string& currentLine, LoadOutcome& outcome, FieldTally& tally) {
  ++outcome.markedLines;
  currentLine.assign(line);
  UpperCaseAscii(currentLine);
  const std::optional<FieldConversion> conversion = DecodeSysLine(currentLine, store, fmt);
  if (!conversion) {
    ++outcome.notKept;
    return;
  }
  const std::size_t marker = FindSysMarker(currentLine);
  if (marker != std::string::npos) {
    tally.add(std::string_view(currentLine).substr(marker + SYS_MARKER.size()), *conversion, fmt);
  }
}

std::optional<std::string> LogReader::start(int fd) {
  fd_ = fd;
  size_ = -1;
  read_ = 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::string(std::strerror(errno));
  if (S_ISREG(st.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    size_ = std::max<std::int64_t>(0, st.st_size - (at > 0 ? at : 0));
  }
  return std::nullopt;
}

std::optional<std::string> LogReader::read(char* into, std::size_t max, std::size_t& got) {
  got = 0;
  if (size_ >= 0) {
    max = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(max), size_ - read_));
  }
  if (max == 0) return std::nullopt;
  ssize_t n;
  do {
    n = ::read(fd_, into, max);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::string(std::strerror(errno));
  if (n == 0 && size_ >= 0) {
    return "the file was cut short while it was read: it ended after " + std::to_string(read_) +
           " of its " + std::to_string(size_) + " bytes";
  }
  read_ += n;
  got = static_cast<std::size_t>(n);
  return std::nullopt;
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
  tally_ = FieldTally{};
  reader_ = LogReader{};
  bytesRead_ = 0;
  done_ = false;
  opened_ = false;
  scanner_ = FrameScanner{};
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd_ < 0) {
    const int openError = errno;
    // A socket cannot be opened at all; say what it is rather than "No such device".
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      return FileError{path, "not a regular file"};
    }
    return FileError{path, std::strerror(openError)};
  }
  std::optional<FileError> error;
  if (::fstat(fd_, &st) != 0) {
    error = FileError{path, std::strerror(errno)};
  } else if (S_ISDIR(st.st_mode)) {
    error = FileError{path, std::strerror(EISDIR)};
  } else if (!S_ISREG(st.st_mode)) {
    error = FileError{path, "not a regular file"};
  } else if (const int flags = ::fcntl(fd_, F_GETFL);
             flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = FileError{path, std::strerror(errno)};
  } else if (auto reason = reader_.start(fd_)) {
    error = FileError{path, std::move(*reason)};
  }
  if (error) {
    close();
    return error;
  }
  base_ = &state.store;
  staged_.clear();
  format_ = state.format;
  // A small file needs no megabyte of buffer.
  std::size_t want = kReadChunk;
  if (static_cast<std::uint64_t>(reader_.size()) < kReadChunk) {
    want = std::max<std::size_t>(static_cast<std::size_t>(reader_.size()) + 1, 4096);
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
    TelemetryRecord& record = staged_.back();
    const FieldConversion conversion = DecodeFrame(line.substr(marker), record, format_);
    tally_.add(std::string_view(record.sysText).substr(SYS_MARKER.size()), conversion, format_);
  };
  std::size_t budget = maxBytes;
  while (budget > 0) {
    std::size_t got = 0;
    if (auto reason = reader_.read(buffer_.data(), std::min(buffer_.size(), budget), got)) {
      outcome_.error = FileError{path_, std::move(*reason)};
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
    scanner_.feed(std::string_view(buffer_.data(), got), onFrame);
    bytesRead_ += static_cast<std::int64_t>(got);
    budget -= got;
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
  outcome_.failedFields = tally_.failedFields;
  outcome_.separatorHint = tally_.separatorHint(format_);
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
  FieldTally tally;
  FrameScanner scanner;
  auto onFrame = [&](std::string_view line, std::size_t) {
    DecodeMarkedLine(line, state.store, state.format, currentLine, outcome, tally);
  };
  scanner.feed(text, onFrame);
  scanner.finish(onFrame);
  outcome.linesRead = scanner.lines();
  outcome.cutLines = scanner.cutLines();
  outcome.failedFields = tally.failedFields;
  outcome.separatorHint = tally.separatorHint(state.format);
  return outcome;
}

}  // namespace ormis
