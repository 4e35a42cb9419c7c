#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;

namespace ormis {

inline constexpr char kVersionNumber[] = ORMIS_VERSION;
inline constexpr char kVersionDate[] = "29 Sep 2009";
inline constexpr char kAboutTitle[] = "ORMIS-4 (Vantre) Telemetry Decoder";
inline constexpr char kAboutCredit[] = "ORMIS-4 Ground Software Team";
inline constexpr char kAboutShortName[] = "OGST";
inline constexpr char kAboutHomepage[] = "ormis4.example.org";
inline constexpr char kAboutEmail[] = "ogst@example.org";

// "Version 1.1    (29 Sep 2009)", four blanks before the date.
QString VersionLine();

// The About box: title, credit, version line and contact lines; no behaviour of its own.
class Form2 : public QWidget {
  Q_OBJECT

 public:
  explicit Form2(QWidget* parent = nullptr);

  QLabel* Label1;  // title
  QLabel* Label3;  // credit
  QLabel* Label8;  // short identifier
  QGroupBox* Frame1;
  QLabel* Label2;  // version line, inside Frame1
  QLabel* Label6;
  QLabel* Label4;  // homepage
  QLabel* Label7;
  QLabel* Label5;  // e-mail
  QLabel* Image1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool centred_ = false;
};

}  // namespace ormis
