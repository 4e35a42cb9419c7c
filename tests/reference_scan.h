// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain, byte-at-a-time reading of the line rules, to check the fast scanner against.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ormis::testing {

// The first "SYS " in any case of its letters, or npos, compared letter by letter.
inline std::size_t ReferenceMarker(std::string_view line) {
  auto is = [](char c, char upper) { return c == upper || c == upper + ('a' - 'A'); };
  for (std::size_t i = 0; i + 4 <= line.size(); ++i) {
    if (is(line[i], 'S') && is(line[i + 1], 'Y') && is(line[i + 2], 'S') && line[i + 3] == ' ') {
      return i;
    }
  }
  return std::string_view::npos;
}

struct ReferenceFrame {
  std::string line;
  std::size_t marker;
  std::int64_t number = 0;  // the line's number, from 1
  bool cut = false;
  bool operator==(const ReferenceFrame&) const = default;
};

// In a line without the marker: the first "SYS" in any case that follows the line's start or
// a byte that is no letter or digit, and is followed by a control byte or ends the line; the
// letters and that byte, or nothing.
inline std::string ReferenceBareMarker(std::string_view line) {
  auto is = [](char c, char upper) { return c == upper || c == upper + ('a' - 'A'); };
  auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  for (std::size_t i = 0; i + 3 <= line.size(); ++i) {
    if (!is(line[i], 'S') || !is(line[i + 1], 'Y') || !is(line[i + 2], 'S')) continue;
    if (i > 0 && alnum(line[i - 1])) continue;
    if (i + 3 == line.size()) return std::string(line.substr(i));
    if (static_cast<unsigned char>(line[i + 3]) < 0x20) return std::string(line.substr(i, 4));
  }
  return {};
}

struct ReferenceBare {
  std::int64_t number = 0;
  std::string marker;
  bool operator==(const ReferenceBare&) const = default;
};

struct ReferenceScanResult {
  std::int64_t lines = 0;
  std::int64_t cutLines = 0;
  std::vector<ReferenceFrame> frames;
  std::vector<ReferenceBare> bare;
};

inline ReferenceScanResult ReferenceScan(std::string_view text, std::size_t maxLine,
                                         bool mayBeCut = true) {
  ReferenceScanResult result;
  std::string line;
  bool any = false;
  auto endLine = [&](bool atTextEnd) {
    ++result.lines;
    const bool cut = line.size() > maxLine;
    if (cut) {
      ++result.cutLines;
      line.resize(maxLine);
    }
    const std::size_t marker = ReferenceMarker(line);
    if (marker != std::string::npos) {
      // A cut, or the text's end without a line end, takes the field it touches: the frame
      // ends at the blank before it (or keeps its marker's blank).
      std::string kept = line;
      if ((cut || (atTextEnd && mayBeCut)) && kept.back() != ' ') {
        std::size_t blank = kept.size();
        while (kept[blank - 1] != ' ') --blank;
        kept.resize(blank - 1 > marker + 3 ? blank - 1 : marker + 4);
      }
      result.frames.push_back({kept, marker, result.lines, cut});
    } else if (std::string bare = ReferenceBareMarker(line); !bare.empty()) {
      result.bare.push_back({result.lines, std::move(bare)});
    }
    line.clear();
    any = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      endLine(false);
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      any = true;
    }
  }
  if (any) endLine(true);
  return result;
}

}  // namespace ormis::testing
