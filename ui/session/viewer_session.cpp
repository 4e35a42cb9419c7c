// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/viewer_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "decoding/telemetry_loading.h"
#include "presentation/csv_export.h"
#include "presentation/output_file.h"
#include "presentation/record_report.h"
#include "ui/session/display_text.h"
#include "ui/session/recent_logs.h"
#include "ui/session/viewer_settings.h"

namespace ormis {
namespace {

// The files the viewer last wrote, as it left them, so that a later start may replace them
// too (a CSV of another range of the same log, say); the newest last.
constexpr qsizetype kWrittenKept = 32;

// "device inode size modified hHASH path", the hash in hex and the path as the system's
// bytes. Entries of earlier versions have no hash: their files are judged by their bytes.
QByteArray StampEntry(const std::string& path, const WrittenStamp& stamp) {
  return QByteArray::number(static_cast<qulonglong>(stamp.device)) + ' ' +
         QByteArray::number(static_cast<qulonglong>(stamp.inode)) + ' ' +
         QByteArray::number(static_cast<qlonglong>(stamp.size)) + ' ' +
         QByteArray::number(static_cast<qlonglong>(stamp.modifiedNs)) + " h" +
         QByteArray::number(static_cast<qulonglong>(stamp.hash), 16) + ' ' +
         QByteArray::fromStdString(path);
}

std::optional<std::pair<std::string, WrittenStamp>> ParseStampEntry(const QByteArray& entry) {
  const QList<QByteArray> parts = entry.split(' ');
  if (parts.size() < 5) return std::nullopt;
  bool ok[4] = {};
  WrittenStamp stamp;
  stamp.device = static_cast<dev_t>(parts[0].toULongLong(&ok[0]));
  stamp.inode = static_cast<ino_t>(parts[1].toULongLong(&ok[1]));
  stamp.size = static_cast<off_t>(parts[2].toLongLong(&ok[2]));
  stamp.modifiedNs = parts[3].toLongLong(&ok[3]);
  if (!(ok[0] && ok[1] && ok[2] && ok[3])) return std::nullopt;
  qsizetype pathStart = parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size() + 4;
  if (parts.size() >= 6 && parts[4].startsWith('h')) {
    bool hashOk = false;
    const qulonglong hash = parts[4].mid(1).toULongLong(&hashOk, 16);
    if (hashOk) {
      stamp.hash = hash;
      pathStart += parts[4].size() + 1;
    }
  }
  return std::pair(entry.mid(pathStart).toStdString(), stamp);
}

std::string PathOfEntry(const QByteArray& entry) {
  const auto parsed = ParseStampEntry(entry);
  return parsed ? parsed->first : std::string();
}

}  // namespace

std::string PasteBoxBytes(const QString& boxText) {
  // The box hands its lines over joined by LF, which ends a line for the loader as CR LF
  // does; a CR, typed or pasted, has already become a line break of the box.
  return boxText.toLocal8Bit().toStdString();
}

ViewerSession::ViewerSession(NumberFormat format, QObject* parent)
    : QObject(parent),
      format_(format),
      settings_(std::make_unique<ViewerSettings>()),
      recentLogs_(std::make_unique<RecentLogs>(*settings_)) {
  restoreLimits();
  for (const QByteArray& entry : settings_->writtenFiles()) {
    if (auto parsed = ParseStampEntry(entry)) writtenFiles_.insert(*parsed);
  }
}

ViewerSession::~ViewerSession() = default;

void ViewerSession::openLog(const std::string& path, std::function<void()> then) {
  ++sourceReads_;
  ++opens_;
  // A range chosen for a load still reading holds for the one that replaces it.
  startLoad(path, loadTask_ ? loadRange_ : range_, std::move(then));
}

void ViewerSession::startLoad(const std::string& path, RecordRange range,
                              std::function<void()> then) {
  followReload_ = false;
  cancelLoad();
  dropPrefetch();
  // The log followed until now must not change the store while this load reads.
  if (follow_) follow_->setPaused(true);
  loadRange_ = range;
  LoadRequest request = requestFor(path, range);
  request.afterPiece = loadPieceHook_;
  // A child, so that no worker outlives the session, even one whose deletion is pending.
  loadTask_ = new LogLoadTask(std::move(request), this);
  afterLoad_ = std::move(then);
  connect(loadTask_, &LogLoadTask::progressed, this, &ViewerSession::loadProgressed);
  connect(loadTask_, &LogLoadTask::finished, this, &ViewerSession::finishLoad);
  Q_EMIT loadStarted(DisplayText(path));
}

void ViewerSession::endLoad() {
  if (loadTask_) {
    // Its queued reports go unheard from now on; the worker stops at its next piece.
    loadTask_->disconnect(this);
    loadTask_->deleteLater();
    loadTask_ = nullptr;
  }
  afterLoad_ = nullptr;
  if (follow_) follow_->setPaused(false);
}

void ViewerSession::forgetIfGone(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    recentLogs_->remove(path);
    Q_EMIT recentLogsChanged();
  }
}

void ViewerSession::cancelLoad() {
  if (!loadTask_) return;
  const std::string path = loadTask_->path();
  endLoad();
  forgetIfGone(path);
  Q_EMIT loadEnded();
}

void ViewerSession::finishLoad() {
  const std::string path = loadTask_->path();
  LoadResult result = loadTask_->takeResult();
  std::function<void()> then = std::move(afterLoad_);
  endLoad();
  settleLoad(path, std::move(result), std::move(then));
}

void ViewerSession::prefetch(RecordRange range) {
  if (logPath_.empty() || loadTask_) return;
  if (prefetchTask_ || staged_) {
    if (prefetchRange_ == range) return;
    dropPrefetch();
  }
  prefetchRange_ = range;
  // Taken in place of a load, it must follow as that load would.
  prefetchTask_ = new LogLoadTask(requestFor(logPath_, range), this);
  connect(prefetchTask_, &LogLoadTask::finished, this, &ViewerSession::takePrefetch);
}

void ViewerSession::takePrefetch() {
  LoadResult result = prefetchTask_->takeResult();
  prefetchTask_->disconnect(this);
  prefetchTask_->deleteLater();
  prefetchTask_ = nullptr;
  // A log that could not be read is told when the user asks for it, by a load of its own.
  if (!result.error) staged_ = std::move(result);
}

void ViewerSession::dropPrefetch() {
  if (prefetchTask_) {
    prefetchTask_->disconnect(this);
    prefetchTask_->deleteLater();
    prefetchTask_ = nullptr;
  }
  staged_.reset();
}

bool ViewerSession::showPrefetched(std::int64_t record, std::function<void()> then) {
  if (loadTask_ || logPath_.empty()) return false;
  if (staged_) {
    const std::int64_t first = staged_->outcome.firstKept;
    if (record < first || record >= first + staged_->store->recordCount) return false;
    LoadResult result = std::move(*staged_);
    staged_.reset();
    settleLoad(logPath_, std::move(result), std::move(then));
    return true;
  }
  if (!prefetchTask_ || prefetchRange_.kind != RecordRange::Kind::From ||
      record < prefetchRange_.first || record >= prefetchRange_.first + MAX_RECORDS) {
    return false;
  }
  // Still reading: it becomes the load under way, with its progress and its end.
  followReload_ = false;
  if (follow_) follow_->setPaused(true);
  loadTask_ = prefetchTask_;
  prefetchTask_ = nullptr;
  loadTask_->disconnect(this);
  loadRange_ = prefetchRange_;
  afterLoad_ = std::move(then);
  connect(loadTask_, &LogLoadTask::progressed, this, &ViewerSession::loadProgressed);
  connect(loadTask_, &LogLoadTask::finished, this, &ViewerSession::finishLoad);
  Q_EMIT loadStarted(DisplayText(logPath_));
  return true;
}

void ViewerSession::settleLoad(const std::string& path, LoadResult result,
                               std::function<void()> then) {
  if (result.error && std::exchange(followReload_, false) && follow_) {
    // The followed log changed and could not be read again, most likely taken away in the
    // middle of a rotation: no box to click, the records stay, and Follow keeps watching.
    follow_->resume();
    followProblem_ = tr("The log could not be read again: %1. Follow keeps trying.")
                         .arg(DisplayText(result.error->message()));
    Q_EMIT noticeChanged();
    Q_EMIT loadEnded();
    return;
  }
  followReload_ = false;
  if (result.error) {
    forgetIfGone(path);
    QString message =
        tr("The log file could not be read.\n\n%1").arg(DisplayText(result.error->message()));
    if (loadedOnce_) message += tr("\n\nThe records on screen are those of the previous load.");
    Q_EMIT loadFailed(message);
    Q_EMIT loadEnded();
    return;
  }
  // The follower's load commits into the store it replaces.
  stopFollow();
  const bool rangeMoved = !(range_ == result.range);
  range_ = result.range;
  if (rangeMoved) Q_EMIT rangeChanged();
  if (result.load->following()) {
    follow_ = std::make_unique<LogFollow>(
        std::move(result.load), QFile::decodeName(QByteArray::fromStdString(path)), followPace_);
    connect(follow_.get(), &LogFollow::appended, this, &ViewerSession::takeAppended);
    // Queued: loading again replaces the follower that asks for it.
    connect(
        follow_.get(), &LogFollow::restartNeeded, this,
        [this] {
          ++sourceReads_;  // what was read of it before is of another file
          loadAgain(range_);
          followReload_ = loadTask_ != nullptr;
        },
        Qt::QueuedConnection);
    connect(follow_.get(), &LogFollow::goneChanged, this, &ViewerSession::noticeChanged);
    connect(follow_.get(), &LogFollow::failed, this,
            [this](const QString& text) { noteWorkerFailure(tr("Follow"), text); });
  }
  outputs_ = OutputNames::ForLog(path);
  logPath_ = path;
  pastedText_.clear();
  recentLogs_->add(path);
  Q_EMIT recentLogsChanged();
  Q_EMIT outputsChanged();
  commit(std::move(result.store), result.outcome);
  if (then) then();
  Q_EMIT loadEnded();
}

void ViewerSession::commit(std::unique_ptr<RecordStore> store, const LoadOutcome& outcome) {
  store_ = std::move(store);
  if (!workerFailures_.isEmpty() || !followProblem_.isEmpty()) {
    workerFailures_.clear();  // of the source before
    followProblem_.clear();
    Q_EMIT noticeChanged();
  }
  csvBytes_.reset();
  loadedOnce_ = true;
  markedLines_ = outcome.markedLines;
  shownFirst_ = outcome.firstKept;
  showLoadNotice(outcome, true);
  Q_EMIT loaded();
}

void ViewerSession::stopFollow() {
  const bool wasGone = follow_ && follow_->gone();
  follow_.reset();
  if (wasGone) Q_EMIT noticeChanged();
}

void ViewerSession::forgetSource() {
  dropPrefetch();
  stopFollow();
  logPath_.clear();
  outputs_.csvPath.clear();
  Q_EMIT outputsChanged();
}

void ViewerSession::loadText(const std::string& text) {
  // The last change wins, over a log still loading too, in the range chosen for that load.
  if (loadTask_ && !(loadRange_ == range_)) {
    range_ = loadRange_;
    Q_EMIT rangeChanged();
  }
  cancelLoad();
  dropPrefetch();
  stopFollow();
  logPath_.clear();
  pastedText_ = text;
  auto store = std::make_unique<RecordStore>();
  LoadOutcome outcome = LoadPastedText(*store, text, format_, range_);
  if (const RecordRange range = RangeShown(range_, outcome); !(range == range_)) {
    range_ = range;
    Q_EMIT rangeChanged();
    store = std::make_unique<RecordStore>();
    outcome = LoadPastedText(*store, text, format_, range_);
  }
  outputs_ = OutputNames::ForText();
  // The paste's report exists before any record of it is shown.
  writeReportStart();
  Q_EMIT outputsChanged();
  commit(std::move(store), outcome);
}

void ViewerSession::loadAgain(RecordRange range, std::function<void()> then) {
  if (!loadedOnce_) {
    range_ = range;
    Q_EMIT rangeChanged();
    return;
  }
  if (logPath_.empty()) {
    range_ = range;
    Q_EMIT rangeChanged();
    loadText(pastedText_);
    if (then) then();
    return;
  }
  // Until the load commits, the range shown stays.
  startLoad(logPath_, range, std::move(then));
}

void ViewerSession::setFollowing(bool on, std::function<void()> then) {
  followOn_ = on;
  dropPrefetch();  // read ahead to follow, or not, as the setting was
  if (on) {
    // The load before did not keep the file open: read it again, now to follow it.
    if (!follow_ && !logPath_.empty()) loadAgain(range_, std::move(then));
    return;
  }
  if (!follow_) return;
  follow_->settle();
  // The capture is taken as ended, so a last line without its line end is a record now.
  follow_->load().stopFollowing();
  takeAppended();
  stopFollow();
}

void ViewerSession::takeAppended() {
  // What was read ahead stays: the records of its range do not change as the capture grows,
  // and its own follower reads what the file gained once it is shown.
  const LoadOutcome outcome = follow_->load().outcome();
  const std::int64_t slid = outcome.firstKept - shownFirst_;
  framesAppended_ = outcome.markedLines - markedLines_;
  markedLines_ = outcome.markedLines;
  shownFirst_ = outcome.firstKept;
  csvBytes_.reset();
  showLoadNotice(outcome, false);
  Q_EMIT appended(slid);
}

void ViewerSession::showLoadNotice(const LoadOutcome& outcome, bool announce) {
  QStringList briefs;   // for the strip, which holds one line
  QStringList details;  // for its tooltip
  bool error = false;
  const auto note = [&](const QString& brief, const QString& more = QString()) {
    briefs << brief;
    details << (more.isEmpty() ? brief : brief + QLatin1Char(' ') + more);
  };
  if (outcome.wideText && store_->recordCount == 0) {
    // Zeros beside every letter: the frames are there, unreadable, not absent.
    error = true;
    note(tr("The log looks like %1, so no frame could be read.")
             .arg(QString::fromLatin1(WideTextName(*outcome.wideText))),
         tr("Convert it to UTF-8 first, e.g. iconv -f %1 -t UTF-8 LOG > LOG.txt")
             .arg(QString::fromLatin1(WideTextIconvName(*outcome.wideText))));
  }
  if (const QString range = rangeNotice(outcome); !range.isEmpty()) note(range);
  if (follow_ && follow_->load().waitsForLineEnd()) {
    note(tr("The last line has no line end yet: it is read once it has one."),
         tr("Turn View > Follow off to take the log as ended."));
  }
  if (outcome.cutLines > 0) {
    note((outcome.cutLines == 1
              ? tr("1 line longer than %2 MiB was read only up to there.")
              : tr("%1 lines longer than %2 MiB were read only up to there.").arg(outcome.cutLines))
             .arg(FrameScanner::kMaxLine >> 20));
  }
  if (outcome.failedFields > 0) {
    // They keep the value their slot held before and would pass for data.
    const QString count = outcome.failedFields == 1
                              ? tr("1 field did not convert")
                              : tr("%1 fields did not convert").arg(outcome.failedFields);
    if (outcome.separatorHint) {
      // The log's numbers were all but lost: a failed load, not a remark on a few fields.
      error = true;
      const QChar theirs = QLatin1Char(*outcome.separatorHint);
      note(tr("%1: they use '%2' as decimal separator.").arg(count, theirs),
           tr("The viewer reads '%1': start it under a regional setting with '%2' to read them.")
               .arg(QChar(QLatin1Char(format_.decimalSeparator)), theirs));
    } else {
      note(count + QLatin1Char('.'));
    }
  }
  const NoticeText loadNotice{briefs.join(QLatin1Char(' ')), details.join(QLatin1Char(' ')), error};
  if (loadNotice.full != loadNotice_.full || loadNotice.error != loadNotice_.error) {
    loadNotice_ = loadNotice;
    Q_EMIT noticeChanged();
    if (announce && !loadNotice_.full.isEmpty()) Q_EMIT noticeShown(loadNotice_.full);
  }
}

QString ViewerSession::rangeNotice(const LoadOutcome& outcome) const {
  if (outcome.notKept <= 0) return QString();
  const std::int64_t shown = outcome.markedLines - outcome.notKept;
  if (range_.kind == RecordRange::Kind::First) {
    return tr("%1 marked lines: only the first %2 are kept, %3 are not.")
        .arg(outcome.markedLines)
        .arg(MAX_RECORDS)
        .arg(outcome.notKept);
  }
  if (shown == 0) {
    return tr("No records from %1 on: there are %2 marked lines.")
        .arg(outcome.firstKept)
        .arg(outcome.markedLines);
  }
  return tr("Records %1\u2013%2 of %3 marked lines shown, %4 outside.")
      .arg(outcome.firstKept)
      .arg(outcome.firstKept + shown - 1)
      .arg(outcome.markedLines)
      .arg(outcome.notKept);
}

LoadRequest ViewerSession::requestFor(const std::string& path, RecordRange range) const {
  LoadRequest request;
  request.path = path;
  request.format = format_;
  request.range = range;
  request.follow = followOn_;
  request.pieceSize = loadPieceSize_;
  return request;
}

void ViewerSession::writeRecordFiles(const RecordView& shown) {
  writeOutput(kReportFile, std::make_shared<const std::string>(RecordReportText(shown)));
  if (!csvBytes_)
    csvBytes_ = std::make_shared<const std::string>(CsvText(store_->records(), format_));
  // Written again at every record shown, as designed: a CSV removed meanwhile comes back.
  writeOutput(kCsvFile, csvBytes_);
}

void ViewerSession::writeReportStart() {
  writeOutput(kReportFile, std::make_shared<const std::string>(RecordReportStartText()));
}

const std::string& ViewerSession::lastWritten(Output output) const {
  static const std::string kNone;
  return lastWritten_[output] ? *lastWritten_[output] : kNone;
}

void ViewerSession::writeOutput(Output output, std::shared_ptr<const std::string> shared) {
  const std::string& bytes = *shared;
  const std::string& path = output == kCsvFile ? outputs_.csvPath : outputs_.reportPath;
  if (path.empty()) {
    noteOutput(output, std::nullopt);
    return;
  }
  const auto written = writtenFiles_.find(path);
  std::optional<FileError> error = KeepsForeignFile(
      path, output == kCsvFile ? ViewerFile::Csv : ViewerFile::Report, bytes,
      written == writtenFiles_.end() ? std::nullopt : std::optional(written->second));
  // The viewer chose the name: a link or a FIFO planted there is refused, never written
  // through or waited on.
  AtomicFile::Options chosen;
  chosen.chosenName = true;
  if (!error) error = WriteOutputFile(path, bytes, outputs_.log, chosen);
  if (!error) {
    lastWritten_[output] = std::move(shared);  // shared, not copied: the CSV goes out at every step
    if (const std::optional<WrittenStamp> stamp = StampOf(path, bytes)) {
      writtenFiles_[path] = *stamp;
      keepWritten(path, *stamp);
    }
  }
  noteOutput(output, error);
}

void ViewerSession::keepWritten(const std::string& path, const WrittenStamp& stamp) {
  std::vector<QByteArray> kept;
  for (QByteArray& entry : settings_->writtenFiles()) {
    if (PathOfEntry(entry) != path) kept.push_back(std::move(entry));
  }
  kept.push_back(StampEntry(path, stamp));
  const auto over = static_cast<std::ptrdiff_t>(kept.size()) - kWrittenKept;
  if (over > 0) kept.erase(kept.begin(), kept.begin() + over);
  settings_->setWrittenFiles(kept);
}

void ViewerSession::noteOutput(Output output, const std::optional<FileError>& error) {
  OutputProblem& problem = outputProblems_[output];
  if (!error) {
    // A write that worked: the next failure is news again.
    if (problem.reported) {
      problem = OutputProblem();
      Q_EMIT noticeChanged();
    }
    return;
  }
  if (problem.reported) return;
  problem.reported = true;
  problem.text = tr("Not written: %1").arg(DisplayText(error->message()));
  Q_EMIT noticeChanged();
  Q_EMIT noticeShown(problem.text);
}

std::optional<QString> ViewerSession::outputProblem(Output output) const {
  const OutputProblem& problem = outputProblems_[output];
  if (!problem.reported) return std::nullopt;
  return problem.text;
}

QString ViewerSession::outputsText() const {
  const QString report = QDir::current().absoluteFilePath(DisplayText(outputs_.reportPath));
  return tr("%1, %2").arg(report, QFileInfo(DisplayText(outputs_.csvPath)).fileName());
}

void ViewerSession::noteWorkerFailure(const QString& what, const QString& text) {
  const QString notice = tr("%1 stopped: %2").arg(what, text);
  if (workerFailures_.contains(notice)) return;
  workerFailures_ << notice;
  Q_EMIT noticeChanged();
  Q_EMIT noticeShown(notice);
}

void ViewerSession::setSettingNotice(const QString& text) {
  settingNotice_ = text;
  Q_EMIT noticeChanged();
}

NoticeText ViewerSession::notice() const {
  // What was not written comes first, the setting that holds for the whole run last.
  std::vector<NoticeText> notices;
  for (const OutputProblem& problem : outputProblems_) {
    if (problem.reported) notices.push_back({problem.text, problem.text, true});
  }
  for (const QString& failure : workerFailures_) notices.push_back({failure, failure, true});
  if (!followProblem_.isEmpty()) notices.push_back({followProblem_, followProblem_, true});
  notices.push_back(loadNotice_);
  if (follow_ && follow_->gone()) {
    // Not a failure: a log rotated or written anew comes back under its name.
    notices.push_back({tr("The log is gone: Follow waits for it to be written again."),
                       tr("No file is named %1 now: Follow waits for it to be written again.")
                           .arg(DisplayText(logPath_))});
  }
  notices.push_back({limitsNotice_, limitsNotice_});
  if (!limitsInUse_.isEmpty()) {
    // A box turns yellow or red by these: the user must know whose limits they are.
    notices.push_back({tr("Limits: %1").arg(QFileInfo(limitsInUse_).fileName()),
                       tr("Limits in use: %1").arg(limitsInUse_)});
  }
  notices.push_back({settingNotice_, settingNotice_});
  QStringList briefs;
  QStringList details;
  bool error = false;
  for (const NoticeText& notice : notices) {
    if (notice.full.isEmpty()) continue;
    briefs << notice.brief;
    details << notice.full;
    error = error || notice.error;
  }
  return {briefs.join(QStringLiteral("  |  ")), details.join(QLatin1Char('\n')), error};
}

std::optional<QString> ViewerSession::loadLimits(const std::string& path) {
  const LimitsParse parsed = ReadLimitsFile(path);
  if (!parsed.limits) {
    const std::string reason = parsed.error ? parsed.error->message() : path;
    return tr("The limits file was not loaded; the limits in use stay as they were.\n\n%1")
        .arg(DisplayText(reason));
  }
  limits_ = *parsed.limits;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::string kept = error ? path : absolute.string();
  settings_->setLimitsFile(kept);
  limitsNotice_.clear();
  limitsInUse_ = DisplayText(kept);
  Q_EMIT noticeChanged();
  return std::nullopt;
}

void ViewerSession::clearLimits() {
  limits_ = LimitsTable{};
  settings_->clearLimitsFile();
  limitsNotice_.clear();
  limitsInUse_.clear();
  Q_EMIT noticeChanged();
}

std::string ViewerSession::limitsFile() const {
  return settings_->limitsFile();
}

void ViewerSession::restoreLimits() {
  const std::string path = limitsFile();
  if (path.empty()) return;
  const LimitsParse parsed = ReadLimitsFile(path);
  if (!parsed.limits) {
    // Kept for the next start: the file may be on a drive that is not there today.
    limitsNotice_ =
        tr("Limits not loaded: %1").arg(DisplayText(parsed.error ? parsed.error->message() : path));
    return;
  }
  limits_ = *parsed.limits;
  limitsInUse_ = DisplayText(path);
}

}  // namespace ormis
