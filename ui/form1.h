#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "decoding/record_collector.h"
#include "decoding/record_store.h"
#include "presentation/output_names.h"

class QAction;
class QChartView;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace ormis {

class Form2;
class QtChartSurface;
class RecordNavigator;
class UserPrompt;

// The paste box text as bytes for the loader, one line per line of the box.
std::string PasteBoxBytes(const QString& boxText);

// "#" position " / " maximum.
QString PositionText(int position, int maximum);

// The main window: paste box, the 29 channel rows, the record navigator and the chart.
// It owns the decoded state and turns every user action into calls of the core.
class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  Form1(NumberFormat format, UserPrompt& prompt, QWidget* parent = nullptr);
  // The user's regional setting as read at start; its warning stays in the notice strip.
  Form1(const RegionalNumberFormat& numbers, UserPrompt& prompt, QWidget* parent = nullptr);
  ~Form1() override;

  // The click of radio `index`; the load completion calls it for channel 0.
  void SelectChannel(int index);
  // Puts record n on screen and rewrites the report and the CSV export.
  void ShowRecord(int n);
  void PlotChannel(int channel);
  // File > Open with `path` chosen; an empty path is a cancelled dialog.
  void OpenLog(const QString& path);
  // The same for a name given as the system's bytes, which need not be UTF-8.
  void OpenLogFile(const std::string& path);

  const RecordStore& store() const { return store_; }
  const OutputNames& outputs() const { return outputs_; }
  RecordNavigator& navigator() { return *navigator_; }
  QtChartSurface& chart() { return *chart_; }
  Form2* aboutBox() const { return form2_.get(); }
  // Bytes read between two looks at the progress dialog.
  void setLoadPieceSize(std::size_t bytes) { loadPieceSize_ = bytes; }

  QMenu* MnuFile;
  QAction* MenuFileOpen;
  QAction* MenuFileExit;
  QAction* MnuInfo;
  QFrame* Line1;
  QPlainTextEdit* Text3;
  QPushButton* Command1;
  QLabel* Image1;
  QLineEdit* Text6;
  QGroupBox* Frame2;
  QLineEdit* Text4;
  QLabel* Label4;
  QGroupBox* Frame3;
  QGroupBox* Frame1;
  QChartView* MSChart1;
  QLineEdit* Text7;
  QLineEdit* Text2;
  QScrollBar* HScroll1;
  std::array<QRadioButton*, CHANNEL_COUNT> Option1;
  std::array<QLabel*, CHANNEL_COUNT> Label1;
  std::array<QLineEdit*, CHANNEL_COUNT> Text1;
  std::array<QLabel*, CHANNEL_COUNT> Label2;
  // Problems the user must know of: outputs not written, records not kept, fields that did
  // not convert, a regional setting that could not be used.
  QLabel* Notice;

 Q_SIGNALS:
  // A problem was put into the notice line (not repeated while it stays the same problem).
  void noticeShown(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum Output { kReportFile, kCsvFile, kOutputCount };
  struct NoticeText {
    QString brief;  // what fits the strip
    QString full;   // with the advice, for the tooltip
  };
  struct OutputProblem {
    bool reported = false;
    QString text;
  };

  void buildMenus();
  void buildControls();
  void buildChannelRows();

  void Form_Load();
  void MenuFileOpen_Click();
  void MenuFileExit_Click();
  void MnuInfo_Click();
  void Command1_Click();
  void Text3_Change();
  void HScroll1_Change(int position);
  void CompleteLoad(const LoadOutcome& outcome);

  // Reads the log in pieces; false when it could not be read or the user cancelled.
  bool ReadLog(const std::string& path, LoadOutcome& outcome);
  void noteOutput(Output output, const std::optional<FileError>& error);
  void refreshNotice();

  NumberFormat format_;
  RecordStore store_;
  OutputNames outputs_;  // where the shown record's report and the CSV go
  UserPrompt& prompt_;
  std::unique_ptr<QtChartSurface> chart_;
  RecordNavigator* navigator_ = nullptr;
  std::unique_ptr<Form2> form2_;
  std::array<OutputProblem, kOutputCount> outputProblems_;
  QString settingNotice_;  // the regional setting could not be used as it stands
  NoticeText loadNotice_;  // what the latest load could not take in
  std::size_t loadPieceSize_ = std::size_t{4} << 20;
  bool centred_ = false;
};

}  // namespace ormis
