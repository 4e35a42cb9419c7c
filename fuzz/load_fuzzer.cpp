// Any bytes as a pasted text, as a log file read in pieces and through the line scanner
// alone: all must agree with each other and with a plain byte-by-byte reading of the line
// rules.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "decoding/telemetry_loading.h"
#include "tests/reference_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t piece = 1 + data[0] % 17;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // A first byte from 0xF0 on puts a frame line of about the line limit before the input
  // and reads in pieces just above the limit: the input's line ends then fall on the cuts
  // between slices and between pieces, which small inputs never reach.
  std::string padded;
  if (data[0] >= 0xF0) {
    const std::size_t lead = ormis::FrameScanner::kMaxLine - 4 + (data[0] & 7);
    padded = "SYS 1 " + std::string(lead - 6, '7');
    padded.append(text);
    text = padded;
    piece = ormis::FrameScanner::kMaxLine + 1 + (data[0] >> 3 & 1);
  }

  // Kept across inputs: building a thousand slots per input would slow the search down.
  static ormis::TelemetryState pasted;
  static ormis::TelemetryState loaded;
  const ormis::LoadOutcome a = ormis::LoadPastedText(pasted, text);

  const int fd = memfd_create("log", 0);
  if (fd < 0) return 0;
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  ormis::LogFileLoad load;
  if (load.open(loaded, path)) std::abort();
  while (load.readSome(piece)) {
  }
  const ormis::LoadOutcome b = load.commit(loaded);
  ::close(fd);

  if (!b.ok() || a.linesRead != b.linesRead || a.markedLines != b.markedLines ||
      a.notKept != b.notKept || a.failedFields != b.failedFields ||
      a.separatorHint != b.separatorHint || pasted.store.recordCount != loaded.store.recordCount) {
    std::abort();
  }
  const auto reference = ormis::testing::ReferenceScan(text, ormis::FrameScanner::kMaxLine);
  if (reference.lines != a.linesRead || reference.cutLines != a.cutLines ||
      static_cast<std::int64_t>(reference.frames.size()) != a.markedLines) {
    std::abort();
  }

  // The scanner alone in the same pieces: a load reads at most 1 MiB at a time, so only
  // here do pieces exceed the line limit.
  ormis::FrameScanner scanner;
  std::size_t frames = 0;
  bool same = true;
  auto onFrame = [&](std::string_view line, std::size_t marker) {
    same = same && frames < reference.frames.size() && reference.frames[frames].line == line &&
           reference.frames[frames].marker == marker;
    ++frames;
  };
  for (std::size_t at = 0; at < text.size(); at += piece) {
    scanner.feed(text.substr(at, piece), onFrame);
  }
  scanner.finish(onFrame);
  if (!same || frames != reference.frames.size() || scanner.lines() != reference.lines ||
      scanner.cutLines() != reference.cutLines) {
    std::abort();
  }
  for (int n = 1; n <= pasted.store.recordCount; ++n) {
    std::string upper = reference.frames[static_cast<std::size_t>(n - 1)].line;
    ormis::UpperCaseAscii(upper);
    const std::string expected =
        upper.substr(reference.frames[static_cast<std::size_t>(n - 1)].marker);
    if (pasted.store.slot(n).sysText != expected || loaded.store.slot(n).sysText != expected) {
      std::abort();
    }
  }
  return 0;
}
