#include "presentation/output_names.h"

namespace ormis {
namespace {

OutputNames ForSource(const std::string& source) {
  if (source.empty()) return {};
  const std::string stem = CutAtFirstDot(source);
  return {stem + ".info", stem + "_syst.csv", std::string()};
}

}  // namespace

std::string CutAtFirstDot(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.find('.', nameStart);
  return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

OutputNames OutputNames::ForLog(const std::string& path) {
  OutputNames names = ForSource(path);
  names.log = path;
  return names;
}

OutputNames OutputNames::ForText() {
  return ForSource("temp.txt");
}

}  // namespace ormis
