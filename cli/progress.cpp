#include "cli/progress.h"

#include <unistd.h>

#include <string>

namespace ormis {

Progress::Progress(std::int64_t totalBytes)
    : enabled_(::isatty(STDERR_FILENO) == 1), total_(totalBytes), start_(Clock::now()) {}

void Progress::update(std::int64_t bytes, std::int64_t records) {
  if (!enabled_ || ++calls_ % 64 != 0) return;
  const auto now = Clock::now();
  if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) {
    return;
  }
  last_ = now;
  std::string line = "\rormis-decode: " + std::to_string(records) + " records, " +
                     std::to_string(bytes >> 20) + " MiB read";
  if (total_ > 0) line += " (" + std::to_string(bytes * 100 / total_) + "%)";
  line += "   ";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  shown_ = true;
}

void Progress::clear() {
  if (shown_) (void)!::write(STDERR_FILENO, "\r\033[K", 4);
}

}  // namespace ormis
