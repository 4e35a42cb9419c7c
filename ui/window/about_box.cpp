// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/about_box.h"

#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QShowEvent>

#include "ormis_version.h"
#include "ui/window/widget_look.h"

namespace ormis {
namespace {

// Builds the label through MakeLabel and then paints it white, so the label's own area matches the
// white box it sits in.
QLabel* MakeWhiteLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                       const QFont& font) {
  QLabel* label = MakeLabel(parent, QLatin1String(name), geometry, font, text);
  SetBackground(label, Qt::white);
  return label;
}

// Styled as a link so the addresses stand out; nothing opens on a click.
void LookLikeLink(QLabel* label) {
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  // Pure blue on the white background, together with the underline set above.
  SetTextColour(label, QColor(0, 0, 255));
}

}  // namespace

QString VersionLine() {
  return QStringLiteral("Version ") + QLatin1String(kVersion) + QStringLiteral("    (") +
         QLatin1String(kReleaseDay) + QStringLiteral(")");
}

// Both texts are decoded as UTF-8; an empty one leaves its line out of the box.
AboutContacts BuiltContacts() {
  return AboutContacts{QString::fromUtf8(kHomepage), QString::fromUtf8(kContactAddress)};
}

// CustomizeWindowHint drops the default title-bar buttons, so only the title, system menu and
// close button listed here are shown.
AboutBox::AboutBox(QWidget* parent, const AboutContacts& contacts)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  // A box without buttons: the keyboard's way to close it.
  CloseOnEscapeOrCtrlW(*this);
  setWindowTitle(QStringLiteral(" Info"));
  setFixedSize(Tw(5925), Tw(2865));
  SetBackground(this, Qt::white);
  setFont(SansFont(11));

  QLabel* title = MakeWhiteLabel(this, "Label1", QLatin1String(kAboutTitle),
                                 TwRect(120, 120, 5655, 375), SansFont(18, true));
  SetTextColour(title, QColor(0, 0, 64));
  MakeWhiteLabel(this, "Label3", QLatin1String(kAboutCredit), TwRect(120, 600, 3015, 255),
                 SansFont(11));
  QLabel* shortName = MakeWhiteLabel(this, "Label8", QLatin1String(kAboutShortName),
                                     TwRect(120, 960, 735, 255), SansFont(11, true));
  SetTextColour(shortName, Qt::black);

  // The version label is the frame's child, so its rectangle is measured from the frame's corner,
  // not the box's.
  auto* versionFrame = new QGroupBox(this);
  versionFrame->setObjectName(QStringLiteral("Frame1"));
  versionFrame->setGeometry(TwRect(120, 1320, 3495, 615));
  SetBackground(versionFrame, Qt::white);
  QLabel* version = MakeWhiteLabel(versionFrame, "Label2", VersionLine(),
                                   TwRect(120, 240, 3255, 255), SansFont(11));
  version->setAlignment(Qt::AlignCenter);

  // A line left out leaves its place empty, so the box keeps its layout.
  if (!contacts.homepage.isEmpty()) {
    MakeWhiteLabel(this, "Label6", QStringLiteral("Homepage:"), TwRect(120, 2160, 855, 255),
                   SansFont(11));
    QString shown = contacts.homepage;
    shown.remove(QRegularExpression(QStringLiteral("^https?://")));
    LookLikeLink(
        MakeWhiteLabel(this, "Label4", shown, TwRect(1080, 2160, 1815, 255), SansFont(11)));
  }
  if (!contacts.email.isEmpty()) {
    MakeWhiteLabel(this, "Label7", QStringLiteral("e-mail:"), TwRect(120, 2520, 615, 255),
                   SansFont(11));
    LookLikeLink(MakeWhiteLabel(this, "Label5", contacts.email, TwRect(1080, 2520, 1815, 255),
                                SansFont(11)));
  }

  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("Image1"));
  logo->setGeometry(TwRect(3840, 840, 1935, 1905));
  // The geometry is set first, so the pixmap is made for the label's final size.
  logo->setPixmap(LogoPixmap(logo->size()));
}

void AboutBox::showEvent(QShowEvent* event) {
  // Centred on the first show only: a box shown again stays where the user left it.
  if (!centred_) {
    centred_ = true;
    CentreOnScreen(this);
  }
  QWidget::showEvent(event);
}

}  // namespace ormis
