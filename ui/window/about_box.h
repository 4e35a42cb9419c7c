// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace ormis {

inline constexpr char kAboutTitle[] = "ORMIS-4 (Vantre) Telemetry Decoder";
inline constexpr char kAboutCredit[] = "ORMIS-4 Ground Software Team";
inline constexpr char kAboutShortName[] = "OGST";

// The contact lines of the About box; a line whose text is empty is left out.
struct AboutContacts {
  QString homepage;  // shown without its "https://"
  QString email;
};
// The ones the build was configured with.
AboutContacts BuiltContacts();

// "Version 1.1    (29 Sep 2009)", four blanks before the date.
QString VersionLine();

// The About box: title, credit, version line and contact lines; no behaviour of its own.
class AboutBox : public QWidget {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr, const AboutContacts& contacts = BuiltContacts());

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool centred_ = false;
};

}  // namespace ormis
