#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <vector>

#include "decoding/telemetry_loading.h"
#include "presentation/csv_export.h"
#include "presentation/record_report.h"
#include "presentation/record_view.h"
#include "ui/channel_plot.h"
#include "ui/file_names.h"
#include "ui/form2.h"
#include "ui/qt_chart_surface.h"
#include "ui/record_navigator.h"
#include "ui/user_prompt.h"
#include "ui/widget_look.h"

namespace ormis {
namespace {

const QColor kBoxWhite(255, 255, 255);
const QColor kSelectedYellow(255, 255, 192);

QString FromBytes(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Clears a radio without a click. Qt refuses to uncheck the checked radio of an exclusive
// group, so the group is lifted for the moment it takes.
void UncheckRadio(QRadioButton* radio) {
  if (!radio->isChecked()) return;
  radio->setAutoExclusive(false);
  radio->setChecked(false);
  radio->setAutoExclusive(true);
}

}  // namespace

std::string PasteBoxBytes(const QString& boxText) {
  // The box hands its lines over joined by LF, which ends a line for the loader as CR LF
  // does; a CR, typed or pasted, has already become a line break of the box.
  return boxText.toLocal8Bit().toStdString();
}

QString PositionText(int position, int maximum) {
  return QStringLiteral("#%1 / %2").arg(position).arg(maximum);
}

Form1::Form1(NumberFormat format, UserPrompt& prompt, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      format_(format),
      prompt_(prompt) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("ORMIS-4 (VANTRE) Telemetry Decoder"));
  setWindowIcon(LogoIcon());
  buildMenus();
  buildControls();

  chart_ = std::make_unique<QtChartSurface>(MSChart1, format_);
  navigator_ = new RecordNavigator(HScroll1, 1, 1, 1);
  HScroll1->setEnabled(false);
  Option1[0]->setChecked(true);

  Form_Load();

  connect(MenuFileOpen, &QAction::triggered, this, &Form1::MenuFileOpen_Click);
  connect(MenuFileExit, &QAction::triggered, this, &Form1::MenuFileExit_Click);
  connect(MnuInfo, &QAction::triggered, this, &Form1::MnuInfo_Click);
  connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
  // textChanged is emitted before setPlainText returns, and once per change.
  connect(Text3, &QPlainTextEdit::textChanged, this, &Form1::Text3_Change);
  connect(navigator_, &RecordNavigator::positionChanged, this, &Form1::HScroll1_Change);
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    // clicked, not toggled: a radio cleared by the program must not select its channel.
    connect(Option1[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { SelectChannel(i); });
  }
}

Form1::Form1(const RegionalNumberFormat& numbers, UserPrompt& prompt, QWidget* parent)
    : Form1(numbers.format, prompt, parent) {
  settingNotice_ = DisplayText(numbers.warning);
  refreshNotice();
}

Form1::~Form1() = default;

void Form1::showEvent(QShowEvent* event) {
  if (!centred_) {
    centred_ = true;
    CentreOnScreen(this);
  }
  QMainWindow::showEvent(event);
}

void Form1::Form_Load() {
  for (std::size_t i = 0; i < Label1.size(); ++i) {
    Label1[i]->setText(FromBytes(kChannelTable[i].name));
    Label2[i]->setText(FromBytes(kChannelTable[i].unit));
  }
  for (std::size_t i = 0; i <= 3; ++i) Text1[i]->clear();
}

void Form1::MenuFileOpen_Click() {
  OpenLog(prompt_.askOpenPath(this).value_or(QString()));
}

void Form1::OpenLog(const QString& path) {
  OpenLogFile(QFile::encodeName(path).toStdString());
}

void Form1::OpenLogFile(const std::string& path) {
  // A log that cannot be read, or a cancelled load, leaves the window as it was.
  const QString previousText7 = Text7->text();
  std::array<QString, 4> previousBoxes;
  for (std::size_t i = 0; i < previousBoxes.size(); ++i) previousBoxes[i] = Text1[i]->text();

  Form_Load();
  Text7->setText(DisplayText(path));
  if (path.empty()) {
    // No source is chosen, so the CSV has no name; the report stays with the last load.
    outputs_.csvPath.clear();
    return;
  }

  setCursor(Qt::WaitCursor);
  LoadOutcome outcome;
  if (!ReadLog(path, outcome)) {
    unsetCursor();
    Text7->setText(previousText7);
    for (std::size_t i = 0; i < previousBoxes.size(); ++i) Text1[i]->setText(previousBoxes[i]);
    return;
  }
  outputs_ = OutputNames::ForLog(path);
  CompleteLoad(outcome);
}

bool Form1::ReadLog(const std::string& path, LoadOutcome& outcome) {
  LogFileLoad load(store_, format_);
  std::optional<FileError> error = load.open(path);
  if (!error) {
    const std::unique_ptr<LoadProgress> progress = prompt_.startLoad(this, DisplayText(path));
    while (load.readSome(loadPieceSize_)) {
      // Nothing is committed yet, so leaving here keeps the previous load.
      if (!progress->update(load.bytesRead(), load.totalBytes())) return false;
    }
    outcome = load.commit();
    error = outcome.error;
  }
  if (error) {
    prompt_.showLoadError(this, tr("The log file could not be read.\n\n%1\n\n"
                                   "The records on screen are those of the previous load.")
                                    .arg(DisplayText(error->message())));
    return false;
  }
  return true;
}

void Form1::MenuFileExit_Click() {
  QApplication::closeAllWindows();
  QApplication::quit();
}

void Form1::MnuInfo_Click() {
  if (!form2_) form2_ = std::make_unique<Form2>();
  form2_->show();
  form2_->raise();
  form2_->activateWindow();
}

void Form1::Command1_Click() {
  Text3->setPlainText(QString());
}

void Form1::Text3_Change() {
  const LoadOutcome outcome = LoadPastedText(store_, PasteBoxBytes(Text3->toPlainText()), format_);
  outputs_ = OutputNames::ForText();
  noteOutput(kReportFile, StartRecordReport(outputs_.reportPath, outputs_.log));
  CompleteLoad(outcome);
}

void Form1::CompleteLoad(const LoadOutcome& outcome) {
  HScroll1->setEnabled(true);
  unsetCursor();
  QStringList briefs;   // for the strip, which holds one line
  QStringList details;  // for its tooltip
  const auto note = [&](const QString& brief, const QString& more = QString()) {
    briefs << brief;
    details << (more.isEmpty() ? brief : brief + QLatin1Char(' ') + more);
  };
  if (outcome.notKept > 0) {
    note(tr("%1 marked lines: only the first %2 are kept, %3 are not.")
             .arg(outcome.markedLines)
             .arg(MAX_RECORDS)
             .arg(outcome.notKept));
  }
  if (outcome.cutLines > 0) {
    note(tr("%1 lines longer than %2 MiB were read only up to there.")
             .arg(outcome.cutLines)
             .arg(FrameScanner::kMaxLine >> 20));
  }
  if (outcome.failedFields > 0) {
    // They keep the value their slot held before and would pass for data.
    const QString count = outcome.failedFields == 1
                              ? tr("1 field did not convert")
                              : tr("%1 fields did not convert").arg(outcome.failedFields);
    if (outcome.separatorHint) {
      const QChar theirs = QLatin1Char(*outcome.separatorHint);
      note(tr("%1: they use '%2' as decimal separator.").arg(count, theirs),
           tr("The viewer reads '%1': start it under a regional setting with '%2' to read them.")
               .arg(QChar(QLatin1Char(format_.decimalSeparator)), theirs));
    } else {
      note(count + QLatin1Char('.'));
    }
  }
  const NoticeText loadNotice{briefs.join(QLatin1Char(' ')), details.join(QLatin1Char(' '))};
  if (loadNotice.full != loadNotice_.full) {
    loadNotice_ = loadNotice;
    refreshNotice();
    if (!loadNotice_.full.isEmpty()) Q_EMIT noticeShown(loadNotice_.full);
  }
  // Not a click on radio 0: it stays as it is while all the others are cleared.
  SelectChannel(0);
  Label4->setText(QStringLiteral("SYST: %1").arg(store_.recordCount));
}

void Form1::SelectChannel(int index) {
  for (std::size_t i = 0; i < Text1.size(); ++i) {
    SetBoxColours(Text1[i], static_cast<int>(i) == index ? kSelectedYellow : kBoxWhite);
  }
  for (std::size_t i = 0; i < Option1.size(); ++i) {
    if (static_cast<int>(i) != index) UncheckRadio(Option1[i]);
  }
  navigator_->setMaximum(store_.recordCount);
  Text2->setText(PositionText(navigator_->position(), navigator_->maximum()));
  if (navigator_->position() > 0) ShowRecord(navigator_->position());
  PlotChannel(index);
}

void Form1::HScroll1_Change(int position) {
  Text2->setText(PositionText(position, store_.recordCount));
  if (position > 0) ShowRecord(position);
}

void Form1::ShowRecord(int n) {
  const RecordView view = MakeRecordView(store_.slot(n), format_);
  for (std::size_t i = 0; i < Text1.size(); ++i) Text1[i]->setText(FromBytes(view.valueText[i]));
  Text4->setText(FromBytes(view.elapsedText));
  Text6->setText(FromBytes(view.sysText));
  Text6->setCursorPosition(0);
  noteOutput(kReportFile, WriteRecordReport(outputs_.reportPath, view, outputs_.log));
  noteOutput(kCsvFile, WriteCsvExport(outputs_.csvPath, store_.records(), format_, outputs_.log));
}

void Form1::PlotChannel(int channel) {
  Frame1->setTitle(FromBytes(kChannelTable[static_cast<std::size_t>(channel)].name));
  FillChannelChart(*chart_, store_, channel);
}

void Form1::noteOutput(Output output, const std::optional<FileError>& error) {
  OutputProblem& problem = outputProblems_[output];
  if (!error) {
    // A write that worked: the next failure is news again.
    if (problem.reported) {
      problem = OutputProblem();
      refreshNotice();
    }
    return;
  }
  if (problem.reported) return;
  problem.reported = true;
  problem.text = tr("Not written: %1").arg(DisplayText(error->message()));
  refreshNotice();
  Q_EMIT noticeShown(problem.text);
}

void Form1::refreshNotice() {
  // What was not written comes first, the setting that holds for the whole run last.
  std::vector<NoticeText> notices;
  for (const OutputProblem& problem : outputProblems_) {
    if (problem.reported) notices.push_back({problem.text, problem.text});
  }
  notices.push_back(loadNotice_);
  notices.push_back({settingNotice_, settingNotice_});
  QStringList briefs;
  QStringList details;
  for (const NoticeText& notice : notices) {
    if (notice.full.isEmpty()) continue;
    briefs << notice.brief;
    details << notice.full;
  }
  Notice->setText(
      QFontMetrics(Notice->font())
          .elidedText(briefs.join(QStringLiteral("  |  ")), Qt::ElideMiddle, Notice->width()));
  Notice->setToolTip(details.join(QLatin1Char('\n')));
}

}  // namespace ormis
