// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/capture_overview.h"

#include <algorithm>

#include "ui/session/viewer_session.h"

namespace ormis {
namespace {

bool SameLimits(const LimitsTable& a, const LimitsTable& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(),
      [](const ChannelLimits& x, const ChannelLimits& y) { return x.bound == y.bound; });
}

}  // namespace

CaptureOverview::CaptureOverview(ViewerSession& session, QObject* parent)
    : QObject(parent), session_(session), buckets_(std::make_shared<OverviewBuckets>()) {
  connect(&session_, &ViewerSession::loaded, this, &CaptureOverview::refresh);
  connect(&session_, &ViewerSession::appended, this, &CaptureOverview::refresh);
}

CaptureOverview::~CaptureOverview() {
  stop();
}

void CaptureOverview::stop() {
  for (QObject* task : {static_cast<QObject*>(task_), static_cast<QObject*>(search_)}) {
    if (!task) continue;
    task->disconnect(this);
    task->deleteLater();
  }
  task_ = nullptr;
  search_ = nullptr;
}

void CaptureOverview::refresh() {
  const std::string& path = session_.logPath();
  const bool sameLimits = SameLimits(buckets_->limits(), session_.limits());
  if (path.empty()) {
    stop();
    path_.clear();
    auto pasted =
        std::make_shared<OverviewBuckets>(OverviewBuckets::kDefaultCapacity, session_.limits());
    AddLogText(session_.pastedText(), 0, 0, session_.format(), *pasted);
    buckets_ = std::move(pasted);
    progress_ = 1;
    Q_EMIT changed();
    return;
  }
  // A log opened anew, or rewritten under Follow, is read from its start: a pass under way
  // reads what it no longer holds, and its count would stay beside the new one.
  if (path != path_ || !sameLimits || session_.sourceReads() != sourceReads_) {
    start(0, 0);
    return;
  }
  if (task_) return;  // what the log gains is read once this pass ends
  const std::int64_t read = buckets_->records();
  if (session_.markedLines() > read) {
    start(endOffset_, read);
  } else if (session_.markedLines() < read) {
    start(0, 0);  // the log was rewritten
  }
}

void CaptureOverview::start(std::int64_t fromOffset, std::int64_t recordsBefore) {
  if (task_) {
    task_->disconnect(this);
    task_->deleteLater();
  }
  OverviewRequest request;
  request.path = session_.logPath();
  request.format = session_.format();
  request.limits = session_.limits();
  request.startOffset = fromOffset;
  request.recordsBefore = recordsBefore;
  // A followed log's last line may be half written; it is read when it has ended.
  request.wholeLinesOnly = session_.follow() != nullptr && session_.followOn();
  request.pieceSize = pieceSize_;
  request.beforePiece = beforePiece_;
  taskIsWhole_ = fromOffset == 0;
  if (taskIsWhole_ && search_) {
    // A search of the capture read before would find a record of another capture.
    search_->disconnect(this);
    search_->deleteLater();
    search_ = nullptr;
  }
  if (taskIsWhole_) {
    path_ = request.path;
    sourceReads_ = session_.sourceReads();
    buckets_ = std::make_shared<OverviewBuckets>(request.capacity, request.limits);
    progress_ = 0;
  }
  task_ = new OverviewTask(std::move(request), this);
  connect(task_, &OverviewTask::progressed, this, &CaptureOverview::progressed);
  connect(task_, &OverviewTask::finished, this, &CaptureOverview::finished);
  Q_EMIT changed();
}

void CaptureOverview::progressed(qint64 done, qint64 total) {
  if (!task_ || !taskIsWhole_) return;
  progress_ = total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total)) : 1;
  if (progress_ < 1) buckets_ = std::make_shared<OverviewBuckets>(task_->snapshot());
  Q_EMIT changed();
}

void CaptureOverview::finished() {
  OverviewResult result = task_->takeResult();
  task_->deleteLater();
  task_ = nullptr;
  if (taskIsWhole_) {
    buckets_ = std::make_shared<OverviewBuckets>(std::move(result.buckets));
  } else {
    auto grown = std::make_shared<OverviewBuckets>(*buckets_);
    grown->append(result.buckets);
    buckets_ = std::move(grown);
  }
  endOffset_ = result.endOffset;
  progress_ = 1;
  // A read error or a failure of the pass: the overview holds what came before it.
  if (result.error) session_.noteWorkerFailure(tr("The overview"), *result.error);
  Q_EMIT changed();
  // A followed log may have grown while it was read.
  if (!result.error && session_.logPath() == path_ && session_.markedLines() > buckets_->records())
    start(endOffset_, buckets_->records());
}

void CaptureOverview::findMark(const MarkQuery& query, std::int64_t from, bool forward) {
  if (search_) {
    search_->disconnect(this);
    search_->deleteLater();
    search_ = nullptr;
  }
  MarkSearchRequest request;
  request.path = session_.logPath();
  request.format = session_.format();
  request.limits = buckets_->limits();
  request.query = query;
  request.forward = forward;
  request.stretches = StretchesToSearch(*buckets_, query, from, forward);
  if (request.stretches.empty() || request.path.empty()) {
    // Pasted text is at hand and small.
    std::optional<std::int64_t> found;
    const std::string& text = session_.pastedText();
    for (const MarkSearchRequest::Stretch& s : request.stretches) {
      std::size_t at = static_cast<std::size_t>(s.offset);
      const ReadBytes read = [&](char* into, std::size_t max) {
        const std::size_t n = std::min(max, text.size() - std::min(at, text.size()));
        std::copy_n(text.data() + at, n, into);
        at += n;
        return n;
      };
      found = FindMarkedRecord(read, s.recordsBefore, request.format, request.limits, query, s.low,
                               s.high, !forward);
      if (found) break;
    }
    Q_EMIT markSearched(found);
    return;
  }
  search_ = new MarkSearchTask(std::move(request), this);
  connect(search_, &MarkSearchTask::finished, this, [this] {
    const std::optional<std::int64_t> found = search_->found();
    if (search_->failure()) session_.noteWorkerFailure(tr("The search"), *search_->failure());
    search_->deleteLater();
    search_ = nullptr;
    Q_EMIT markSearched(found);
  });
}

}  // namespace ormis
