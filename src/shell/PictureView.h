#pragma once

#include <QString>
#include <QWidget>

#include "ui/ImageAssets.h"

namespace velto::shell {

// One of the shell's pictures, drawn over the widget's whole area in the appearance the views
// follow; a panel may lay its content over it.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  PictureView(QString imageName, ui::ImageAssets::ContentMode mode, QWidget* parent = nullptr);

  const QString& imageName() const { return imageName_; }
  ui::ImageAssets::ContentMode mode() const { return mode_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString imageName_;
  ui::ImageAssets::ContentMode mode_;
};

}  // namespace velto::shell
