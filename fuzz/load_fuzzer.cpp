// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a pasted text, as a log file read in pieces and through the line scanner
// alone with a small line limit: all must agree with each other and with a plain
// byte-by-byte reading of the line rules.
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
  const std::size_t piece = 1 + data[0] % 17;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Kept across inputs: building a thousand slots per input would slow the search down.
  static ormis::RecordStore pasted;
  static ormis::RecordStore captured;
  static ormis::RecordStore loaded;
  const ormis::NumberFormat fmt{'.'};
  ormis::LoadPastedText(pasted, text, fmt);
  // The same bytes as a capture held in memory, fed at once: the file's load must agree.
  ormis::LoadOutcome a;
  {
    ormis::RecordCollector collector(captured, fmt);
    collector.feed(text);
    collector.finish();
    collector.commit();
    a = collector.outcome();
  }

  const int fd = memfd_create("log", 0);
  if (fd < 0) return 0;
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  ormis::LogFileLoad load(loaded, fmt);
  if (load.open(path)) std::abort();
  while (load.readSome(piece)) {
  }
  const ormis::LoadOutcome b = load.commit();
  ::close(fd);

  if (!b.ok() || a.linesRead != b.linesRead || a.markedLines != b.markedLines ||
      a.notKept != b.notKept || a.failedFields != b.failedFields ||
      a.separatorHint != b.separatorHint || captured.recordCount != loaded.recordCount ||
      pasted.recordCount != loaded.recordCount) {
    std::abort();
  }
  const auto reference = ormis::testing::ReferenceScan(text, ormis::FrameScanner::kMaxLine);
  if (reference.lines != a.linesRead || reference.cutLines != a.cutLines ||
      static_cast<std::int64_t>(reference.frames.size()) != a.markedLines) {
    std::abort();
  }

  // The scanner alone with a line limit of 1 to 16 bytes, in pieces of up to 16 bytes more:
  // pieces larger than the limit are scanned in slices, and line ends fall on the cuts
  // between slices and between pieces, which the loads' 1 MiB limit leaves out of reach.
  const std::size_t limit = 1 + (data[0] & 15);
  const std::size_t bigPiece = limit + 1 + (data[0] >> 4);
  const auto limited = ormis::testing::ReferenceScan(text, limit);
  ormis::FrameScanner scanner(limit);
  std::size_t frames = 0;
  bool same = true;
  auto onFrame = [&](std::string_view line, std::size_t marker) {
    same = same && frames < limited.frames.size() && limited.frames[frames].line == line &&
           limited.frames[frames].marker == marker;
    ++frames;
  };
  for (std::size_t at = 0; at < text.size(); at += bigPiece) {
    scanner.feed(text.substr(at, bigPiece), onFrame);
  }
  scanner.finish(onFrame);
  if (!same || frames != limited.frames.size() || scanner.lines() != limited.lines ||
      scanner.cutLines() != limited.cutLines) {
    std::abort();
  }

  // Pasted text ends whole: its last field is kept where a capture's end may have cut it.
  const auto whole = ormis::testing::ReferenceScan(text, ormis::FrameScanner::kMaxLine, false);
  auto expected = [](const ormis::testing::ReferenceScanResult& scan, int n) {
    const auto& frame = scan.frames[static_cast<std::size_t>(n - 1)];
    std::string upper = frame.line;
    ormis::UpperCaseAscii(upper);
    return upper.substr(frame.marker);
  };
  for (int n = 1; n <= loaded.recordCount; ++n) {
    if (captured.slot(n).sysText != expected(reference, n) ||
        loaded.slot(n).sysText != expected(reference, n) ||
        pasted.slot(n).sysText != expected(whole, n)) {
      std::abort();
    }
  }
  return 0;
}
