#pragma once

#include <QWidget>

namespace velto {

class PaletteLabel;

// The text of a "You" bubble: the prompt as sent and, under it, the additional information
// that went with it.
class UserPromptView : public QWidget {
  Q_OBJECT

 public:
  explicit UserPromptView(QWidget* parent = nullptr);

  // An empty additional text leaves its line out.
  void setContent(const QString& prompt, const QString& additionalInfo = {});
  QString prompt() const;
  QString additionalInfo() const;

 private:
  PaletteLabel* prompt_ = nullptr;
  PaletteLabel* additionalInfo_ = nullptr;
};

}  // namespace velto
