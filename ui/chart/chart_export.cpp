// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chart/chart_export.h"

#include <QChartView>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace ormis {
namespace {

// The PNG has this many device pixels per logical pixel of the view.
constexpr int kPngScale = 2;

QString Failure(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

// The scene as the viewport shows it, into `target` of the view's size in logical pixels.
void Render(const QChartView& view, QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The viewport rectangle mapped into the scene is the part of the scene now visible, so the
  // current zoom is what gets exported.
  const QRect shown = view.viewport()->rect();
  // The visible scene area is drawn into a target of the viewport's logical size. For PNG, the
  // image's device pixel ratio scales this up to the larger pixel grid.
  view.scene()->render(&painter, QRectF(QPointF(0, 0), shown.size()),
                       view.mapToScene(shown).boundingRect());
}

std::optional<QString> Commit(QSaveFile& file, const QString& path) {
  // Only commit puts the written file in place of path. If it fails, any earlier file at path
  // stays as it was.
  if (!file.commit()) return Failure(path, file.errorString());
  return std::nullopt;
}

}  // namespace

std::optional<QString> ExportChartPng(const QChartView& view, const QString& path) {
  const QSize size = view.viewport()->size();
  QImage image(size * kPngScale, QImage::Format_ARGB32_Premultiplied);
  // With the ratio set, painting in logical coordinates fills the whole doubled image.
  image.setDevicePixelRatio(kPngScale);
  // The pixels are filled with opaque white first, so the exported picture has a white background.
  image.fill(Qt::white);
  {
    // The painter is scoped so it finishes painting before the image is handed to the writer.
    QPainter painter(&image);
    Render(view, painter);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Failure(path, file.errorString());
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    // Cancelling makes the following commit fail, so a partly written PNG never replaces the
    // target.
    file.cancelWriting();
    // A device error says more than the writer's generic one.
    return Failure(
        path, file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString());
  }
  return Commit(file, path);
}

std::optional<QString> ExportChartSvg(const QChartView& view, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Failure(path, file.errorString());
  const QSize size = view.viewport()->size();
  QSvgGenerator svg;
  svg.setOutputDevice(&file);
  svg.setSize(size);
  svg.setResolution(96);  // the CSS pixel, so browsers and editors show it at the view's size
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(QStringLiteral("ORMIS-4 telemetry chart"));
  {
    // The painter ends at the close of this scope, so everything it drew has gone to the file
    // before the error check below.
    QPainter painter;
    if (!painter.begin(&svg)) {
      file.cancelWriting();
      return Failure(path, file.errorString());
    }
    Render(view, painter);
  }
  // Write failures of the generator are checked through the file device's error state.
  if (file.error() != QFileDevice::NoError) {
    file.cancelWriting();
    return Failure(path, file.errorString());
  }
  return Commit(file, path);
}

}  // namespace ormis
