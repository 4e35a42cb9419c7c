// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMargins>
#include <QPixmap>
#include <QRect>
#include <QSize>

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace ormis {

// The window layout is given in twips; at 96 dots per inch 15 twips make one pixel.
constexpr int Tw(int twips) {
  return twips / 15;
}
constexpr QRect TwRect(int left, int top, int width, int height) {
  return QRect(Tw(left), Tw(top), Tw(width), Tw(height));
}

// Fonts by pixel size, so the fixed layout looks the same whatever DPI the screen reports.
// "MS Sans Serif" 8.25 pt is 11 px, "Courier New" 9 pt is 12 px.
QFont SansFont(int pixelSize, bool bold = false);
QFont MonoFont(int pixelSize);

// The window's grey, the frames' captions and the paste box.
inline const QColor kWindowGrey(224, 224, 224);
inline const QColor kCaptionGrey(64, 64, 64);
inline const QColor kPasteGrey(240, 240, 240);

// A window beside the main one (Statistics, Frame problems, About) closes with Escape and
// Ctrl+W, as such windows do, wherever its focus is.
void CloseOnEscapeOrCtrlW(QWidget& window);

// A frame at its place, with its caption in bold grey.
QGroupBox* MakeFrame(QWidget* parent, const char* name, const QString& caption, QRect geometry);
// A channel's label: black, not the grey of its frame's caption.
QLabel* MakeBlackLabel(QWidget* parent, const QString& name, QRect geometry, const QFont& font);
// A text box's name, place and font, its text against its edges.
void PlaceBox(QLineEdit* box, const QString& name, QRect geometry);
QLineEdit* MakeBox(QWidget* parent, const QString& name, QRect geometry, const QColor& base,
                   bool readOnly, const QColor& text = Qt::black);

// A label at its place, left-aligned and centred in its height, with a font of its own so
// it does not take its container's.
QLabel* MakeLabel(QWidget* parent, const QString& name, QRect geometry, const QFont& font,
                  const QString& text = QString());

void SetBackground(QWidget* widget, const QColor& background);
void SetTextColour(QWidget* widget, const QColor& text);
// Base is the colour a text box is filled with.
void SetBoxColours(QWidget* widget, const QColor& base, const QColor& text = Qt::black);

// The logo, drawn at the size of the box it fills (stretched, as a picture box does).
QPixmap LogoPixmap(QSize size);
QIcon LogoIcon();

// Centres a top-level window on its screen, once, before it is first shown.
void CentreOnScreen(QWidget* window);
// Where a window of `size` goes beside the main window's frame `main`, on the screen area
// `available` that holds it: to its right, else to its left, else over its right edge, and
// within the area.
QRect BesideOnScreen(QSize size, QRect main, QRect available);
// Moves a window beside `main`, on main's screen.
void PlaceBeside(QWidget& window, const QWidget& main);

// The geometry for a window of `size` whose frame adds `margins`: centred on `available`,
// and made smaller where it must be so that the whole frame, title bar included, is on it.
QRect FitOnScreen(QSize size, QMargins margins, QRect available);

// What the window manager's frame adds around a top-level window; before it has framed the
// window, a guess from the style's title bar.
QMargins FrameMargins(const QWidget* window);

// Places a top-level window by FitOnScreen on its screen's available area, and returns the
// geometry given. Before the window manager has framed it, the frame is guessed from the
// style's title bar.
QRect PlaceOnScreen(QWidget* window, QSize size);

}  // namespace ormis
