// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/notice_strip.h"

#include "ui/viewer_session.h"
#include "ui/widget_look.h"

namespace ormis {
namespace {

const QColor kNoteRed(170, 0, 0);
const QColor kErrorRed(190, 0, 0);

// A note is dark red on the window's grey; a failure (a file not written, a log whose numbers
// did not read) is white on red, so it is not taken for a note.
void ShowNoticeLook(QLabel* strip, bool error) {
  if (strip->autoFillBackground() == error) return;
  strip->setAutoFillBackground(error);
  QPalette palette = strip->palette();
  palette.setColor(QPalette::Window, error ? kErrorRed : kWindowGrey);
  palette.setColor(QPalette::WindowText, error ? QColor(Qt::white) : kNoteRed);
  strip->setPalette(palette);
}

}  // namespace

NoticeStrip::NoticeStrip(QWidget* parent) : QLabel(parent) {
  // The free strip under the elapsed time and the count, across columns B and C.
  setObjectName(QStringLiteral("Notice"));
  setGeometry(TwRect(3840, 660, 7335, 255));
  setFont(SansFont(11));
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetTextColour(this, kNoteRed);
}

void NoticeStrip::follow(ViewerSession& session) {
  connect(&session, &ViewerSession::noticeChanged, this,
          [this, &session] { showNotice(session.notice()); });
  connect(&session, &ViewerSession::noticeShown, this, &NoticeStrip::noticeShown);
  showNotice(session.notice());
}

void NoticeStrip::showNotice(const NoticeText& notice) {
  ShowNoticeLook(this, notice.error);
  setText(ElideAtWord(notice.brief, font(), width()));
  setToolTip(notice.full);
}

}  // namespace ormis
