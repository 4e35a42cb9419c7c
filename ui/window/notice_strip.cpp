// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/notice_strip.h"

#include "ui/session/viewer_session.h"
#include "ui/window/widget_look.h"

namespace ormis {
namespace {

const QColor kErrorRed(190, 0, 0);

// A note is plain text on the window's grey; a failure (a file not written, a log that could
// not be read or whose numbers did not read) is white on red, so red means a failure alone.
void ShowNoticeLook(QLabel* strip, bool error) {
  if (strip->autoFillBackground() == error) return;
  strip->setAutoFillBackground(error);
  QPalette palette = strip->palette();
  palette.setColor(QPalette::Window, error ? kErrorRed : kWindowGrey);
  palette.setColor(QPalette::WindowText, error ? QColor(Qt::white) : QColor(Qt::black));
  strip->setPalette(palette);
}

}  // namespace

QString FitNotices(const QString& text, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString more = NoticeStrip::tr(" (more: point here)");
  // The longest start that fits with the pointer to the rest, ended where a notice or a
  // sentence ends, else after a word.
  qsizetype wholeEnd = -1;
  qsizetype wordEnd = -1;
  for (qsizetype at = text.indexOf(QLatin1Char(' ')); at > 0;
       at = text.indexOf(QLatin1Char(' '), at + 1)) {
    QString head = text.left(at).trimmed();
    const bool notice = head.endsWith(QLatin1Char('|'));
    if (notice) head = head.chopped(1).trimmed();
    if (head.isEmpty()) continue;
    if (metrics.horizontalAdvance(head + more) > width) break;
    wordEnd = at;
    if (notice || head.endsWith(QLatin1Char('.')) || head.endsWith(QLatin1Char(':'))) wholeEnd = at;
  }
  const qsizetype end = wholeEnd > 0 ? wholeEnd : wordEnd;
  if (end <= 0) return more.trimmed();
  QString head = text.left(end).trimmed();
  if (head.endsWith(QLatin1Char('|'))) head = head.chopped(1).trimmed();
  return head + more;
}

NoticeStrip::NoticeStrip(QWidget* parent) : QLabel(parent) {
  // The free strip under the elapsed time and the count, across columns B and C.
  setObjectName(QStringLiteral("Notice"));
  setGeometry(TwRect(3840, 660, 7335, 255));
  setFont(SansFont(11));
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetTextColour(this, Qt::black);
}

void NoticeStrip::follow(ViewerSession& session) {
  connect(&session, &ViewerSession::noticeChanged, this,
          [this, &session] { showNotice(session.notice()); });
  connect(&session, &ViewerSession::noticeShown, this, &NoticeStrip::noticeShown);
  showNotice(session.notice());
}

void NoticeStrip::showNotice(const NoticeText& notice) {
  ShowNoticeLook(this, notice.error);
  setText(FitNotices(notice.brief, font(), width()));
  setToolTip(notice.full);
}

}  // namespace ormis
