// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled half of the Python package: decoding that runs without the GIL and fills
// numpy arrays in place. The package's Python half shapes them into DataFrames.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "column_buffers.h"
#include "column_decoder.h"
#include "decoding/channel_table.h"
#include "decoding/limits.h"
#include "decoding/text_encoding.h"
#include "presentation/table_formats.h"

namespace py = pybind11;

namespace ormis {
namespace {

// A path, or a capture's content; the buffer stays alive as long as this does.
struct Source {
  // Set only for a path; Where and the OSErrors of failed reads name it.
  std::optional<std::string> path;
  // The exported view of content. Its ptr stays valid while this is held, and bytes may point
  // straight into it.
  std::optional<py::buffer_info> buffer;
  // Optional because CaptureBytes has no public default constructor and no move assignment; Open
  // move-constructs it in place with emplace.
  std::optional<CaptureBytes> bytes;
};

// errno is set so that PyErr_SetFromErrnoWithFilename picks the matching OSError subclass, ENOENT
// giving FileNotFoundError. error_already_set then carries that Python error through pybind11 as
// it is.
[[noreturn]] void RaiseOsError(int error, const std::string& path) {
  errno = error;
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  throw py::error_already_set();
}

// A path is str or bytes (the file system's own bytes, as os.fsencode gives them); content
// is any buffer of bytes. Which one the caller means is said, never guessed from the type.
void Open(const py::object& source, bool isPath, Source& s) {
  if (isPath) {
    s.path = source.cast<std::string>();
    // As open() does: a name cut at its NUL would read another file.
    if (s.path->find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    int error = 0;
    {
      // Opening waits on a slow file system; nothing else here needs the GIL.
      py::gil_scoped_release unlocked;
      // On failure the object still exists, without a descriptor, and the reason comes back
      // through error.
      s.bytes.emplace(CaptureBytes::OpenFile(*s.path, error));
    }
    // -1 is never an errno, so it is told apart before the generic OSError path.
    if (error == CaptureBytes::kNotARegularFile) {
      throw py::value_error(*s.path +
                            ": not a regular file (a pipe, a device or a socket), which cannot be "
                            "read twice: pass its bytes to ormis.decode()");
    }
    if (error != 0) RaiseOsError(error, *s.path);
    return;
  }
  s.buffer.emplace(py::buffer(source).request());
  // Bytes one after another only: a strided or reversed view would be read as the memory
  // under it, past its ends even.
  bool contiguous = s.buffer->itemsize == 1;
  py::ssize_t step = s.buffer->itemsize;
  // The walk starts at the last dimension: each dimension longer than one must step by the bytes
  // of all dimensions after it. A 3×4 array of bytes has strides 4 and 1 and passes.
  // memoryview(b)[::2] has stride 2 where 1 is needed and is refused. Dimensions of length one are
  // skipped, since their stride moves nothing.
  for (py::ssize_t d = s.buffer->ndim - 1; contiguous && d >= 0; --d) {
    const auto at = static_cast<std::size_t>(d);
    if (s.buffer->shape[at] > 1 && s.buffer->strides[at] != step) contiguous = false;
    step *= s.buffer->shape[at];
  }
  if (!contiguous)
    throw py::type_error("a capture's content must be C-contiguous bytes, not a strided view or "
                         "one of wider items");
  const auto* data = static_cast<const char*>(s.buffer->ptr);
  // itemsize is 1 here, so this is the element count; an empty buffer gives an empty capture.
  const auto size = static_cast<std::size_t>(s.buffer->size * s.buffer->itemsize);
  s.bytes.emplace(CaptureBytes::InMemory(std::string_view(data, size)));
}

// Content has no name, so its messages start with the text itself.
std::string Where(const Source& s) {
  return s.path ? *s.path + ": " : std::string();
}

NumberFormat FormatOf(const std::string& separator) {
  if (separator != "." && separator != ",")
    throw py::value_error("decimal_separator must be \".\" or \",\", not \"" + separator + "\"");
  // The comparison above leaves only one-character strings, so separator[0] is the whole
  // separator.
  return NumberFormat{separator[0]};
}

void CheckEncoding(const Source& s) {
  std::string buffer;
  std::string_view head;
  // Only the first kEncodingSample bytes of the narrowed range are looked at. view keeps errno on
  // a failed read, and bytes in memory never fail to read.
  if (!s.bytes->view(0, kEncodingSample, buffer, head)) RaiseOsError(errno, s.path.value_or(""));
  if (const std::optional<WideText> wide = LooksLikeWideText(head)) {
    throw py::value_error(Where(s) + "the log looks like " + WideTextName(*wide) +
                          "; convert it first: iconv -f " + WideTextIconvName(*wide) +
                          " -t UTF-8 LOG > LOG.txt");
  }
}

std::optional<LimitsTable> LoadLimits(const py::object& limits) {
  // None means no limits; a path is read and parsed at once.
  if (limits.is_none()) return std::nullopt;
  const LimitsParse parse = ReadLimitsFile(limits.cast<std::string>());
  if (parse.error) {
    if (parse.error->line == 0 && parse.error->reason.find("No such file") != std::string::npos)
      RaiseOsError(ENOENT, parse.error->path);
    throw py::value_error(parse.error->message());
  }
  return parse.limits;
}

ColumnSettings SettingsOf(const std::string& separator, std::int64_t maxRecords,
                          std::int64_t firstLine, std::int64_t firstRecord, unsigned jobs) {
  // Checked first, so a bad number fails before the separator is looked at.
  if (firstLine < 1 || firstRecord < 1)
    throw py::value_error("first_line and first_record start at 1");
  ColumnSettings settings;
  settings.fmt = FormatOf(separator);
  settings.maxRecords = maxRecords;
  settings.firstLine = firstLine;
  settings.firstRecord = firstRecord;
  // A jobs value of 0 means one thread, not none.
  settings.jobs = jobs > 0 ? jobs : 1;
  return settings;
}

// An array of `shape`; with `reuse`, in memory from `buffers`, given back when the array goes.
template <typename T>
py::array_t<T> ColumnArray(const std::shared_ptr<ColumnBuffers>& buffers, bool reuse,
                           std::vector<py::ssize_t> shape) {
  // Without reuse, numpy allocates and owns the memory itself.
  if (!reuse) return py::array_t<T>(std::move(shape));
  std::size_t bytes = sizeof(T);
  // The product of the shape and the item size. Zero rows give 0 bytes, which take still rounds up
  // to a 64-byte buffer.
  for (const py::ssize_t n : shape) bytes *= static_cast<std::size_t>(n);
  struct Owner {
    // A shared_ptr, so the pool stays alive as long as any array taken from it.
    std::shared_ptr<ColumnBuffers> buffers;
    void* data;
    std::size_t capacity;
  };
  auto owner = std::make_unique<Owner>(Owner{buffers, nullptr, 0});
  // capacity receives the size class that take rounded to; give needs it back to file the buffer
  // under that same class.
  owner->data = buffers->take(bytes, owner->capacity);
  if (owner->data == nullptr) throw std::bad_alloc();
  void* data = owner->data;
  // The capsule's destructor runs when numpy drops the array. It reclaims the Owner and hands the
  // buffer back, and the pool frees it if it is full.
  const py::capsule base(owner.get(), [](void* p) {
    std::unique_ptr<Owner> gone(static_cast<Owner*>(p));
    gone->buffers->give(gone->data, gone->capacity);
  });
  // Released only once the capsule holds the pointer, so from here on the capsule alone deletes
  // the Owner.
  owner.release();
  // With a base object, numpy views data without copying it and keeps the capsule until the array
  // goes.
  return py::array_t<T>(std::move(shape), static_cast<T*>(data), base);
}

py::tuple ReadColumns(const std::shared_ptr<ColumnBuffers>& buffers, const py::object& source,
                      bool isPath, const std::string& separator, std::int64_t maxRecords, std::int64_t firstLine,
                      std::int64_t firstRecord, unsigned jobs, std::size_t pieceBytes,
                      std::uint64_t offset, std::uint64_t length, const py::object& counts,
                      bool reuse) {
  ColumnSettings settings = SettingsOf(separator, maxRecords, firstLine, firstRecord, jobs);
  // 0 keeps the piece size that ColumnSettings starts with.
  if (pieceBytes > 0) settings.pieceBytes = pieceBytes;
  Source s;
  Open(source, isPath, s);
  // narrow clamps offset and length to what there is, so the default maximum length means the rest
  // of the capture.
  s.bytes->narrow(offset, length);
  // Checked after narrowing, so the sample is the start of the range, not of the file.
  CheckEncoding(s);
  const bool counted = !counts.is_none();
  std::vector<CapturePiece> pieces;
  if (counted) {
    // Counted by the caller: a single pass, each piece read once.
    const auto [lines, frames] = counts.cast<std::pair<std::int64_t, std::int64_t>>();
    if (lines < 0 || frames < 0) throw py::value_error("counts cannot be negative");
    // A single piece spans all the narrowed bytes, with the caller's counts and bases of 0. RowsOf
    // sizes the arrays from it, and DecodeCounted checks the bytes against it; its kept and hash
    // stay 0, as that path does not use them.
    pieces.push_back({0, s.bytes->size(), PieceCount{lines, frames}, 0, 0});
  } else {
    bool cut = true;
    {
      py::gil_scoped_release unlocked;
      // The first pass reads the whole capture without the GIL; a failed read is raised as OSError
      // just after.
      cut = CutCapture(*s.bytes, settings, pieces);
    }
    if (!cut) RaiseOsError(errno, s.path.value_or(""));
  }
  // Frames past max_records get no row, so the arrays are sized to what will be written.
  const std::int64_t rows = RowsOf(pieces, settings);
  // Shape (channels, rows) in C order puts row r of channel c at c × rows + r, the layout
  // DecodePiece writes through ColumnTargets.
  py::array_t<double> values = ColumnArray<double>(buffers, reuse, {CHANNEL_COUNT, rows});
  py::array_t<std::int64_t> line = ColumnArray<std::int64_t>(buffers, reuse, {rows});
  py::array_t<std::int64_t> time = ColumnArray<std::int64_t>(buffers, reuse, {rows});
  py::array_t<std::int64_t> problems = ColumnArray<std::int64_t>(buffers, reuse, {rows});
  // The raw pointers stay valid while the GIL is released, because the four arrays are held by
  // locals until the return.
  ColumnTargets to{values.mutable_data(), line.mutable_data(), time.mutable_data(),
                   problems.mutable_data()};
  ColumnDecodeResult result;
  {
    py::gil_scoped_release unlocked;
    // With the caller's counts, one thread reads each piece once; otherwise the pieces of the
    // first pass are decoded on settings.jobs threads.
    result = counted ? DecodeCounted(*s.bytes, pieces[0].count, settings, to)
                     : DecodeColumns(*s.bytes, pieces, settings, rows, to);
  }
  // The checks run in this order: a read error, a thrown failure, a changed capture, then the
  // separator, which is judged only once the rows were read consistently.
  if (result.readFailed) RaiseOsError(result.readErrno, s.path.value_or(""));
  if (result.failure) throw std::runtime_error(Where(s) + "decoding failed: " + *result.failure);
  if (result.changed)
    throw py::value_error(Where(s) + "the capture changed while it was read, or was miscounted");
  if (const std::optional<char> other = result.tally.wrongSeparator(settings.fmt)) {
    throw py::value_error(Where(s) + "no decimal field converted with \"" + separator +
                          "\"; the log was most likely written with decimal_separator=\"" +
                          std::string(1, *other) + "\"");
  }
  // These are totals of all frames, those past max_records included. On the counted path they are
  // the caller's counts, which DecodeCounted found the bytes to hold.
  PieceCount count;
  for (const CapturePiece& p : pieces) {
    count.lines += p.count.lines;
    count.frames += p.count.frames;
  }
  return py::make_tuple(values, line, time, problems, py::make_tuple(count.lines, count.frames));
}

std::string ProblemCsv(const py::object& source, bool isPath, const std::string& separator,
                       std::int64_t maxRecords, std::int64_t firstLine, std::int64_t firstRecord,
                       const py::object& limitsPath) {
  // One job, and no offset or length: the report covers the whole capture.
  const ColumnSettings settings = SettingsOf(separator, maxRecords, firstLine, firstRecord, 1);
  // Loaded before the capture is opened, so a bad limits file fails without reading the log.
  const std::optional<LimitsTable> limits = LoadLimits(limitsPath);
  Source s;
  Open(source, isPath, s);
  CheckEncoding(s);
  std::string out;
  bool ok = false;
  {
    py::gil_scoped_release unlocked;
    // &*limits points into the optional, which outlives the call.
    ok = ProblemReportCsv(*s.bytes, settings, limits ? &*limits : nullptr, out);
  }
  // ProblemReportCsv keeps errno on a read error.
  if (!ok) RaiseOsError(errno, s.path.value_or(""));
  return out;
}

std::vector<std::string> ChannelColumns() {
  // The csv header is split on commas until its first CR or LF, or its end.
  std::string header;
  AppendTableHeader(header, TableFormat::Csv);
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find_first_of(",\r\n", start);
    if (end == std::string::npos) end = header.size();
    names.push_back(header.substr(start, end - start));
    // When end equals size(), header[end] is the string's terminating NUL, which also ends the
    // loop.
    if (header[end] != ',') break;
    start = end + 1;
  }
  names.pop_back();  // "problems", which the package places itself
  return names;
}

}  // namespace
}  // namespace ormis

PYBIND11_MODULE(_ormis, m) {
  using namespace ormis;
  namespace a = pybind11::literals;
  m.doc() = "Compiled decoding for the ormis package; use the functions of ormis instead.";
  // A block's worth of columns and more, for a worker that decodes block after block.
  auto buffers = std::make_shared<ColumnBuffers>(std::size_t{256} << 20);
  m.def(
      "read_columns",
      [buffers](const py::object& source, bool isPath, const std::string& separator,
                std::int64_t maxRecords, std::int64_t firstLine, std::int64_t firstRecord,
                unsigned jobs, std::size_t pieceBytes, std::uint64_t offset, std::uint64_t length,
                const py::object& counts, bool reuse) {
        return ReadColumns(buffers, source, isPath, separator, maxRecords, firstLine,
                           firstRecord, jobs, pieceBytes, offset, length, counts, reuse);
      },
      py::arg("source"), py::arg("is_path"), py::arg("decimal_separator"), py::arg("max_records"),
      py::arg("first_line"), py::arg("first_record"), py::arg("jobs"), py::arg("piece_bytes") = 0,
      py::arg("offset") = 0, py::arg("length") = std::numeric_limits<std::uint64_t>::max(),
      py::arg("counts") = py::none(), py::arg("reuse") = false,
      "(values[29, n], line, capture_time ns or INT64_MIN, problems, (lines, frames)) of a "
      "path or bytes, or of length bytes of them from offset on, a line start; counts: "
      "their (lines, frames), when known, to read them once on one thread; reuse: the "
      "arrays' memory is kept when they go, for the next call that reuses.");
  m.def("problem_csv", &ProblemCsv, py::arg("source"), py::arg("is_path"),
        py::arg("decimal_separator"),
        py::arg("max_records"), py::arg("first_line"), py::arg("first_record"), py::arg("limits"),
        "The problem report in the csv format, as text.");
  m.def(
      "count_lines_and_frames",
      [](py::buffer data) {
        // The caller's buffer is read in place, without a copy, while the GIL is released.
        const py::buffer_info info = data.request();
        const std::string_view text(static_cast<const char*>(info.ptr),
                                    static_cast<std::size_t>(info.size * info.itemsize));
        PieceCount count;
        {
          py::gil_scoped_release unlocked;
          count = CountLinesAndFrames(text);
        }
        return py::make_tuple(count.lines, count.frames);
      },
      py::arg("data"), "(lines, frames) of a piece that starts at a line start.");
  m.def(
      "count_range",
      [](const std::string& path, std::uint64_t offset, std::uint64_t length) {
        int error = 0;
        std::optional<CaptureBytes> bytes;
        {
          // Opened here rather than through Open, so the error for a non-file gives no advice to
          // pass bytes.
          py::gil_scoped_release unlocked;
          bytes.emplace(CaptureBytes::OpenFile(path, error));
        }
        if (error == CaptureBytes::kNotARegularFile) {
          throw py::value_error(path + ": not a regular file (a pipe, a device or a socket)");
        }
        if (error != 0) RaiseOsError(error, path);
        PieceCount count;
        bool ok = false;
        {
          py::gil_scoped_release unlocked;
          // A range that runs past the end of the file counts only the bytes that are there.
          ok = CountRange(*bytes, offset, length, count);
        }
        if (!ok) RaiseOsError(errno, path);
        return py::make_tuple(count.lines, count.frames);
      },
      py::arg("path"), py::arg("offset"), py::arg("length"),
      "(lines, frames) of length bytes of a file from offset on, a line start; read without "
      "holding them all.");
  m.def(
      "first_line_start",
      [](py::buffer data) -> std::optional<std::size_t> {
        const py::buffer_info info = data.request();
        const std::size_t at =
            FirstLineStart(std::string_view(static_cast<const char*>(info.ptr),
                                            static_cast<std::size_t>(info.size * info.itemsize)));
        // npos, meaning no settled line end, becomes None.
        if (at == std::string_view::npos) return std::nullopt;
        return at;
      },
      py::arg("data"),
      "Where the first line of data ends and the next begins; None when data does not settle "
      "it (no line end, or a CR as its last byte).");
  m.def("channel_columns", &ChannelColumns, "The channel columns of the csv format, in order.");
  m.def(
      "check_limits", [](const py::object& path) { LoadLimits(path); }, py::arg("path"),
      "Raises ValueError with the file and line when a limits file cannot be used.");
}
