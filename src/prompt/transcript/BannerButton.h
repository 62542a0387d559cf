#pragma once

#include <QAbstractButton>
#include <QStringList>

namespace velto {

namespace ui {
class KeyboardShortcutIndicator;
class SymbolLabel;
}  // namespace ui
class PaletteLabel;

// An action of the status banner: a symbol, a caption and the key hint, without the platform's
// button chrome. Primary buttons (Apply, Open) are filled; the others are outlined. The key hint
// is a drawing only: the window handles the keys.
class BannerButton : public QAbstractButton {
  Q_OBJECT

 public:
  BannerButton(const QString& iconName, const QString& label, const QStringList& keys, bool primary,
               QWidget* parent = nullptr);

  const QString& iconName() const { return iconName_; }
  const QStringList& keys() const { return keys_; }
  bool isPrimary() const { return primary_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuildHint();

  QString iconName_;
  QStringList keys_;
  bool primary_;
  ui::SymbolLabel* icon_ = nullptr;
  PaletteLabel* label_ = nullptr;
  ui::KeyboardShortcutIndicator* hint_ = nullptr;
};

}  // namespace velto
