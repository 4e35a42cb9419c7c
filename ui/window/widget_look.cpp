// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/widget_look.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QKeyEvent>
#include <QStyle>
#include <QSvgRenderer>
#include <QWidget>
#include <algorithm>

// A static library's resources need an explicit initialisation, and Q_INIT_RESOURCE must be
// used outside any namespace.
static void InitViewerResources() {
  // Registers the viewer resource bundle; LogoPixmap calls this once, through a static, before it
  // reads the logo from the resources.
  Q_INIT_RESOURCE(viewer);
}

namespace ormis {

QFont SansFont(int pixelSize, bool bold) {
  QFont font;
  // Liberation Sans has Arial's metrics, the closest free match for the old sans serif;
  // the others are fallbacks found on most Linux desktops.
  font.setFamilies({"Liberation Sans", "Arial", "Nimbus Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Fixed pitch, along with the TypeWriter hint, makes Qt prefer a monospaced face when none of the
// named families is installed.
QFont MonoFont(int pixelSize) {
  QFont font;
  // Liberation Mono is metric compatible with Courier New.
  font.setFamilies({"Liberation Mono", "Courier New", "DejaVu Sans Mono"});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(pixelSize);
  return font;
}

namespace {

// Keys that the window's controls leave unused reach the window itself.
class CloseKeys : public QObject {
 public:
  // Parented to the window, so the filter is deleted with it and needs no other owner.
  explicit CloseKeys(QWidget& window) : QObject(&window), window_(window) {}

 protected:
  // Acts only on key presses that reach the window itself. Escape counts only with no modifier;
  // the platform's standard Close shortcut also counts. Returning true consumes the key once the
  // window is asked to close, and every other event passes on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) ||
          key->matches(QKeySequence::Close)) {
        window_.close();
        return true;
      }
    }
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

void CloseOnEscapeOrCtrlW(QWidget& window) {
  window.installEventFilter(new CloseKeys(window));
}

// The frame fills its own background with the window grey, and its bold 11 px caption is drawn in
// the caption grey.
QGroupBox* MakeFrame(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setObjectName(QLatin1String(name));
  frame->setGeometry(geometry);
  frame->setFont(SansFont(11, true));
  SetBackground(frame, kWindowGrey);
  SetTextColour(frame, kCaptionGrey);
  return frame;
}

QLabel* MakeBlackLabel(QWidget* parent, const QString& name, QRect geometry, const QFont& font) {
  QLabel* label = MakeLabel(parent, name, geometry, font);
  SetTextColour(label, Qt::black);
  return label;
}

void PlaceBox(QLineEdit* box, const QString& name, QRect geometry) {
  box->setObjectName(name);
  box->setGeometry(geometry);
  box->setFont(SansFont(11));
  box->setTextMargins(0, 0, 0, 0);
}

QLineEdit* MakeBox(QWidget* parent, const QString& name, QRect geometry, const QColor& base,
                   bool readOnly, const QColor& text) {
  auto* box = new QLineEdit(parent);
  PlaceBox(box, name, geometry);
  box->setReadOnly(readOnly);
  SetBoxColours(box, base, text);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, QRect geometry, const QFont& font,
                  const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// Without auto-fill, a child widget does not paint its palette's Window colour, so the colour set
// here would not show.
void SetBackground(QWidget* widget, const QColor& background) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, background);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// WindowText colours labels and captions, and Text colours editable text, so both are set for
// either kind of widget.
void SetTextColour(QWidget* widget, const QColor& text) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  widget->setPalette(palette);
}

void SetBoxColours(QWidget* widget, const QColor& base, const QColor& text) {
  QPalette palette = widget->palette();
  // Read-only and disabled boxes keep their fill: grey would look like a box without data.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, base);
    palette.setColor(group, QPalette::Text, text);
  }
  widget->setPalette(palette);
}

// The static local runs InitViewerResources only on the first call, before the renderer opens the
// resource path. The pixmap starts transparent, and the SVG is drawn over its whole rectangle, so
// the picture's aspect follows `size`.
QPixmap LogoPixmap(QSize size) {
  static const bool resourcesReady = (InitViewerResources(), true);
  (void)resourcesReady;
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QStringLiteral(":/ormis/logo.svg"));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

QIcon LogoIcon() {
  return QIcon(LogoPixmap(QSize(64, 64)));
}

// screen() can be null before the window has a native window, so the primary screen is used
// instead. Moving to the frame's top-left centres the whole frame, title bar included.
void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

// Example: a main frame with left 100 and right 899, and a 300 x 200 window. The window goes at
// left 899 + 1 + 8 = 908. If main's right is 1700 on a screen whose right is 1919, the window
// moves left of main, ending at 100 - 9 = 91. If that puts it past the screen's left, it is pushed
// to the screen's right edge instead. The size is first bounded to the area, so the vertical
// clamps always fit.
QRect BesideOnScreen(QSize size, QRect main, QRect available) {
  constexpr int kGap = 8;
  QRect placed(QPoint(main.right() + 1 + kGap, main.top()), size.boundedTo(available.size()));
  if (placed.right() > available.right()) placed.moveRight(main.left() - 1 - kGap);
  if (placed.left() < available.left()) placed.moveRight(available.right());
  if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
  if (placed.top() < available.top()) placed.moveTop(available.top());
  return placed;
}

void PlaceBeside(QWidget& window, const QWidget& main) {
  QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame's margins as the main window has them: this one has none yet before it shows.
  const QRect mainFrame = main.frameGeometry();
  const QMargins frame(main.geometry().left() - mainFrame.left(),
                       main.geometry().top() - mainFrame.top(),
                       mainFrame.right() - main.geometry().right(),
                       mainFrame.bottom() - main.geometry().bottom());
  // The window's size plus main's frame margins gives its outer frame; move() on a top-level
  // window places that frame's top-left.
  const QRect outer = BesideOnScreen(window.size().grownBy(frame), mainFrame,
                                     screen->availableGeometry());
  window.move(outer.topLeft());
}

// Example: a 1920 x 1040 area with margins (1, 30, 1, 1) gives an inner area of 1918 x 1009 at (1,
// 30). A 1000 x 1200 window becomes 1000 x 1009, placed at top 30. The result is the client
// geometry, so the frame around it stays within the area.
QRect FitOnScreen(QSize size, QMargins margins, QRect available) {
  const QRect inner = available.marginsRemoved(margins);
  QRect fitted(QPoint(), size.boundedTo(inner.size()));
  fitted.moveCenter(inner.center());
  // An odd pixel of centring must not push the frame off the top or the left.
  fitted.moveTopLeft(
      QPoint(std::max(fitted.left(), inner.left()), std::max(fitted.top(), inner.top())));
  return fitted;
}

QMargins FrameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect inner = window->geometry();
  QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                   frame.right() - inner.right(), frame.bottom() - inner.bottom());
  // Null margins mean the frame equals the client area, as before framing. The guess then adds the
  // style's title-bar height plus a border on top, and the border on every side.
  if (margins.isNull()) {
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    margins = QMargins(border, title + border, border, border);
  }
  return margins;
}

QRect PlaceOnScreen(QWidget* window, QSize size) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  // With no screen at all, the window keeps its current geometry, which is also what is returned.
  if (!screen) return window->geometry();
  const QRect placed = FitOnScreen(size, FrameMargins(window), screen->availableGeometry());
  window->setGeometry(placed);
  return placed;
}

}  // namespace ormis
