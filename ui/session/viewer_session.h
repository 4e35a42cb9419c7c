// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "decoding/limits.h"
#include "decoding/record_collector.h"
#include "decoding/record_store.h"
#include "presentation/output_names.h"
#include "presentation/record_view.h"
#include "ui/session/log_follow.h"
#include "ui/session/log_load_task.h"
#include "ui/session/viewer_files.h"

namespace ormis {

class RecentLogs;
class ViewerSettings;

// What the notice strip shows: a line that fits, the whole text for its tooltip, and whether
// something failed (not a mere note), which takes the error colour.
struct NoticeText {
  QString brief;
  QString full;
  bool error = false;
};

// The paste box text as bytes for the loader, one line per line of the box.
std::string PasteBoxBytes(const QString& boxText);

// The viewer without its widgets: the source on screen and its store, the files written for
// it, Follow, the range of a long source, the limits, and the notices that say what went
// wrong. Log files load on a worker; the window hears of each step through the signals and
// asks the user through its own prompt, so everything here runs in tests without pixels.
class ViewerSession : public QObject {
  Q_OBJECT

 public:
  enum Output { kReportFile, kCsvFile, kOutputCount };

  explicit ViewerSession(NumberFormat format, QObject* parent = nullptr);
  ~ViewerSession() override;

  // Starts reading the log at `path` (the system's bytes) on a worker, in the range shown,
  // stopping a load still under way; `then` runs once it has committed. A log read while
  // following is on is followed from then on.
  void openLog(const std::string& path, std::function<void()> then = {});
  // No source chosen: the CSV has no name, and no log is followed; the report stays with
  // the last load.
  void forgetSource();
  // The paste box's text, loaded at once; it wins over a log still loading.
  void loadText(const std::string& text);
  // The same source again in `range`; `then` as for openLog. A source that cannot be read
  // again keeps what it shows.
  void loadAgain(RecordRange range, std::function<void()> then = {});
  // Stops the load under way; nothing of it reaches the session.
  void cancelLoad();
  // Reads `range` of the log on screen ahead, on a worker into a staged store, so that a step
  // into it later shows at once. Nothing for pasted text, while a load runs, or when that
  // range is staged or being read ahead already; a read ahead of another range is dropped.
  void prefetch(RecordRange range);
  // Shows the range read ahead when it holds the capture's record `record`: at once when it
  // has been read, or as the load under way when it is still being read (`then` as for
  // openLog). False when nothing read ahead holds it.
  bool showPrefetched(std::int64_t record, std::function<void()> then = {});
  // A range read ahead and ready to show; a read ahead still under way is not.
  bool prefetched() const { return staged_.has_value(); }
  bool loading() const { return loadTask_ != nullptr; }
  // Bytes read between two progress reports.
  void setLoadPieceSize(std::size_t bytes) { loadPieceSize_ = bytes; }
  // Runs on the load's worker after each piece, numbered from 1 (tests change the file there).
  void setLoadPieceHook(std::function<void(int piece)> hook) { loadPieceHook_ = std::move(hook); }

  // View > Follow: whether the next log loaded is followed; turned off, the log followed is
  // taken as ended, and turned on, it is read again to be followed (`then` as for openLog).
  void setFollowing(bool on, std::function<void()> then = {});
  bool followOn() const { return followOn_; }
  // The log being followed as it grows; none when following is off or the source is pasted.
  LogFollow* follow() const { return follow_.get(); }
  void setFollowPace(const FollowPace& pace) { followPace_ = pace; }

  // Rewrites the report for the record shown and the CSV export of the load, unless a file
  // the session did not write is at their names.
  void writeRecordFiles(const RecordView& shown);
  // The report a paste starts with, before any record is shown.
  void writeReportStart();

  // Takes the limits of the file at `path` and remembers it for the next start; the reason
  // when it cannot be used, and nothing changes then.
  std::optional<QString> loadLimits(const std::string& path);
  // The limits file remembered from the last run, as the system's bytes.
  std::string limitsFile() const;
  // No limits from now on, at the next start too.
  void clearLimits();
  // Limits from a file are in use.
  bool limitsInUse() const { return !limitsInUse_.isEmpty(); }

  void setSettingNotice(const QString& text);
  // A worker of the window's (the overview, a search, the problem list, Follow) stopped on a
  // failure: a failure notice until the next source is loaded. `what` names the worker.
  void noteWorkerFailure(const QString& what, const QString& text);
  // All notices in one: what was not written first, the setting for the whole run last.
  NoticeText notice() const;
  // Why the current file of `output` missed its last write; nothing when it is up to date.
  std::optional<QString> outputProblem(Output output) const;
  // The bytes last written to an output, for a copy elsewhere: what the file holds, without
  // reading it back.
  const std::string& lastWritten(Output output) const;
  // Where the current source's report and CSV go.
  QString outputsText() const;

  const RecordStore& store() const { return *store_; }
  const OutputNames& outputs() const { return outputs_; }
  RecordRange range() const { return range_; }
  // The log on screen, as the system's bytes; empty for pasted text.
  const std::string& logPath() const { return logPath_; }
  const std::string& pastedText() const { return pastedText_; }
  std::int64_t markedLines() const { return markedLines_; }
  // The frames the last append of a followed log brought (bytes may bring none).
  std::int64_t framesAppended() const { return framesAppended_; }
  // Counts the times the log was opened anew, by the user or because a followed log shrank
  // or was rewritten: what was read of it before is no longer what it holds. Loads of
  // another range of the same log do not count.
  std::int64_t sourceReads() const { return sourceReads_; }
  // Counts the logs the user opened (the same one again included). A load that is not one
  // of them (another range, Follow turned on or off, a rewrite read again) shows the same
  // log, and the window keeps what it plots.
  std::int64_t opens() const { return opens_; }
  std::int64_t shownFirst() const { return shownFirst_; }
  const LimitsTable& limits() const { return limits_; }
  NumberFormat format() const { return format_; }
  bool loadedOnce() const { return loadedOnce_; }
  RecentLogs& recentLogs() { return *recentLogs_; }

 Q_SIGNALS:
  // A log file load began; its progress, in bytes (total -1 when unknown).
  void loadStarted(const QString& path);
  void loadProgressed(qint64 bytesRead, qint64 totalBytes);
  // A log file could not be read; `message` says why, for the user.
  void loadFailed(const QString& message);
  // A log file load has ended: committed, failed or cancelled.
  void loadEnded();
  // A source is in the store (a log file or the paste box).
  void loaded();
  // The source changed its name or went: where its files go changed.
  void outputsChanged();
  // A followed log gained records; `slid` is how far the range's start moved.
  void appended(std::int64_t slid);
  void rangeChanged();
  void recentLogsChanged();
  void noticeChanged();
  // A problem was put into the notices (not repeated while it stays the same problem).
  void noticeShown(const QString& text);

 private:
  struct OutputProblem {
    bool reported = false;
    QString text;
  };

  void startLoad(const std::string& path, RecordRange range, std::function<void()> then);
  void finishLoad();
  // Ends following, and with it a notice that the log was gone.
  void stopFollow();
  // What a load of `path` found: an error told, or its store on screen.
  void settleLoad(const std::string& path, LoadResult result, std::function<void()> then);
  void takePrefetch();
  void dropPrefetch();
  // Lets the load's task go, its worker stopped.
  void endLoad();
  void forgetIfGone(const std::string& path);
  void commit(std::unique_ptr<RecordStore> store, const LoadOutcome& outcome);
  void takeAppended();
  void showLoadNotice(const LoadOutcome& outcome, bool announce);
  QString rangeNotice(const LoadOutcome& outcome) const;
  // A log file load of `range` with this session's settings.
  LoadRequest requestFor(const std::string& path, RecordRange range) const;
  void writeOutput(Output output, std::shared_ptr<const std::string> bytes);
  // Keeps the stamp of a file just written in the settings, for the next start.
  void keepWritten(const std::string& path, const WrittenStamp& stamp);
  void noteOutput(Output output, const std::optional<FileError>& error);
  void restoreLimits();

  NumberFormat format_;
  std::unique_ptr<ViewerSettings> settings_;
  std::unique_ptr<RecentLogs> recentLogs_;
  // Each load fills a store of its own, so no value of an earlier load can pass for one of
  // this load's; the store on screen is replaced when a load commits.
  std::unique_ptr<RecordStore> store_ = std::make_unique<RecordStore>();
  OutputNames outputs_;  // where the shown record's report and the CSV go
  // The CSV of the store as it stands: it does not change with the record shown.
  std::shared_ptr<const std::string> csvBytes_;
  std::array<std::shared_ptr<const std::string>, kOutputCount> lastWritten_;  // what each last got
  RecordRange range_;    // which records of a long source are shown
  std::string logPath_;  // the log on screen, as the system's bytes; empty for pasted text
  std::string pastedText_;
  std::int64_t markedLines_ = 0;  // in the source on screen
  std::int64_t framesAppended_ = 0;
  std::int64_t sourceReads_ = 0;
  std::int64_t opens_ = 0;
  std::int64_t shownFirst_ = 1;   // the marked line in slot 1
  std::unique_ptr<LogFollow> follow_;
  FollowPace followPace_;
  bool followOn_ = true;
  LimitsTable limits_{};  // none until a limits file is loaded
  std::array<OutputProblem, kOutputCount> outputProblems_;
  // The files the viewer wrote, as it left them, in this session or (from the settings) an
  // earlier one: it may replace those whatever they hold.
  std::unordered_map<std::string, WrittenStamp> writtenFiles_;
  QString settingNotice_;       // the regional setting could not be used as it stands
  QStringList workerFailures_;  // of the source on screen
  bool followReload_ = false;   // the load under way was asked for by Follow
  QString followProblem_;       // why Follow's last load again failed
  NoticeText loadNotice_;       // what the latest load could not take in
  QString limitsNotice_;        // the remembered limits file could not be used
  QString limitsInUse_;         // the path of the limits file in use, for the notice line
  std::size_t loadPieceSize_ = std::size_t{4} << 20;
  std::function<void(int)> loadPieceHook_;
  LogLoadTask* loadTask_ = nullptr;  // the load under way, a child deleted through the loop
  RecordRange loadRange_;            // the range the load under way reads
  std::function<void()> afterLoad_;  // what the load under way does once committed
  // A neighbouring range of the log on screen read ahead: the read under way, a child like
  // loadTask_, or what it found, staged until a step takes it or anything else is loaded.
  LogLoadTask* prefetchTask_ = nullptr;
  RecordRange prefetchRange_;
  std::optional<LoadResult> staged_;
  bool loadedOnce_ = false;
};

}  // namespace ormis
