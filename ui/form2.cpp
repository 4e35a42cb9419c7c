/*
 * Builds a fixed-size About window on a white background with a title, a credit line, a short
 * identifier, a framed and centred version line, homepage and e-mail lines drawn to look like
 * links, and a logo image. The helpers in the unnamed namespace give labels their white background
 * and link look. VersionLine supplies the framed text. The window centres itself on the screen the
 * first time it is shown.
 */
#include "ui/form2.h"

#include <QGroupBox>
#include <QLabel>
#include <QShowEvent>

#include "ormis_version.h"
#include "ui/widget_look.h"

namespace ormis {
namespace {

// Wraps MakeLabel so that each text on this window also gets the white background the window
// itself is given.
QLabel* MakeWhiteLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                       const QFont& font) {
  QLabel* label = MakeLabel(parent, QLatin1String(name), geometry, font, text);
  SetBackground(label, Qt::white);
  return label;
}

// Looks like a link, as the About box always had; clicking it does nothing.
void LookLikeLink(QLabel* label) {
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  SetTextColour(label, QColor(0, 0, 255));
}

}  // namespace

QString VersionLine() {
  return QStringLiteral("Version ") + QLatin1String(kVersion) + QStringLiteral("    (") +
         QLatin1String(kReleaseDay) + QStringLiteral(")");
}

// With CustomizeWindowHint only the listed hints take effect, so the title bar offers the system
// menu and a close button.
Form2::Form2(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral(" Info"));
  setFixedSize(Tw(5925), Tw(2865));
  SetBackground(this, Qt::white);
  setFont(SansFont(11));

  Label1 = MakeWhiteLabel(this, "Label1", QLatin1String(kAboutTitle), TwRect(120, 120, 5655, 375),
                          SansFont(18, true));
  SetTextColour(Label1, QColor(0, 0, 64));
  Label3 = MakeWhiteLabel(this, "Label3", QLatin1String(kAboutCredit), TwRect(120, 600, 3015, 255),
                          SansFont(11));
  Label8 = MakeWhiteLabel(this, "Label8", QLatin1String(kAboutShortName),
                          TwRect(120, 960, 735, 255), SansFont(11, true));
  SetTextColour(Label8, Qt::black);

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(TwRect(120, 1320, 3495, 615));
  SetBackground(Frame1, Qt::white);
  // Its rectangle is relative to Frame1, its parent, and its text stays empty until the end of the
  // constructor.
  Label2 = MakeWhiteLabel(Frame1, "Label2", QString(), TwRect(120, 240, 3255, 255), SansFont(11));
  Label2->setAlignment(Qt::AlignCenter);

  Label6 = MakeWhiteLabel(this, "Label6", QStringLiteral("Homepage:"), TwRect(120, 2160, 855, 255),
                          SansFont(11));
  Label4 = MakeWhiteLabel(this, "Label4", QLatin1String(kAboutHomepage),
                          TwRect(1080, 2160, 1815, 255), SansFont(11));
  LookLikeLink(Label4);
  Label7 = MakeWhiteLabel(this, "Label7", QStringLiteral("e-mail:"), TwRect(120, 2520, 615, 255),
                          SansFont(11));
  Label5 = MakeWhiteLabel(this, "Label5", QLatin1String(kAboutEmail), TwRect(1080, 2520, 1815, 255),
                          SansFont(11));
  LookLikeLink(Label5);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(TwRect(3840, 840, 1935, 1905));
  // The pixmap is asked for at the label's size, so the geometry must be set before this line.
  Image1->setPixmap(LogoPixmap(Image1->size()));

  // What the About box did when it loaded.
  Label2->setText(VersionLine());
}

void Form2::showEvent(QShowEvent* event) {
  // Only the first show centres the window; later shows leave it wherever it was moved.
  if (!centred_) {
    centred_ = true;
    CentreOnScreen(this);
  }
  QWidget::showEvent(event);
}

}  // namespace ormis
