// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/output_names.h"

namespace ormis {
namespace {

OutputNames ForStem(std::string stem) {
  if (stem.empty()) return {};
  return {stem + ".info", stem + "_syst.csv", std::string(), std::move(stem)};
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string CutAtFirstDot(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.find('.', nameStart);
  // A name that starts with its dot would be cut to nothing: the outputs of .pass1.txt would
  // be named _syst.csv and .info, or none at all. Such a name is kept whole.
  if (dot == std::string_view::npos || dot == nameStart) return std::string(path);
  return std::string(path.substr(0, dot));
}

OutputNames OutputNames::ForLog(const std::string& path) {
  OutputNames names = ForStem(CutAtFirstDot(path));
  names.log = path;
  return names;
}

OutputNames OutputNames::ForText() {
  return ForStem(CutAtFirstDot("temp.txt"));
}

OutputNames OutputNames::in(const std::string& folder) const {
  if (stem.empty()) return *this;
  const std::string separator = !folder.empty() && folder.back() == '/' ? "" : "/";
  OutputNames names = ForStem(folder + separator + NameOf(stem));
  names.log = log;
  return names;
}

std::string OutputNames::tablePath(TableFormat format) const {
  if (stem.empty()) return {};
  switch (format) {
    case TableFormat::Csv:
      return stem + ".csv";
    case TableFormat::Tsv:
      return stem + ".tsv";
    case TableFormat::Jsonl:
      return stem + ".jsonl";
  }
  return {};
}

std::string OutputNames::chartPath() const {
  return log.empty() ? std::string("chart.png") : stem + "_chart.png";
}

}  // namespace ormis
