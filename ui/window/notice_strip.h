// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QString>

namespace ormis {

struct NoticeText;
class ViewerSession;

// What of `text` (notices parted by "  |  ") a strip of `width` shows: all of it where it fits,
// else the whole notices or sentences that fit and a pointer to the tooltip, never a cut word.
QString FitNotices(const QString& text, const QFont& font, int width);

// The one-line strip under the elapsed time and the count that shows the session's notices:
// what fits of them, all of them in the tooltip, and the error colour while any is a failure.
class NoticeStrip : public QLabel {
  Q_OBJECT

 public:
  explicit NoticeStrip(QWidget* parent);

  // Shows `session`'s notices from now on, and repeats its announcements.
  void follow(ViewerSession& session);
  void showNotice(const NoticeText& notice);

 Q_SIGNALS:
  // A problem was put into the strip (not repeated while it stays the same problem).
  void noticeShown(const QString& text);
};

}  // namespace ormis
