#pragma once

#include <QWidget>
#include <array>

namespace velto {

class PermissionsManager;

namespace ui {
class Label;
}

namespace shell {

class PermissionRowView;
class Surface;

// The permissions window's content: why Velto needs the two permissions, a card for each with
// its status and, while it is missing, the ways to grant it, and a heading and a footer that
// say whether everything is granted. The accessibility card also tells whether applications expose
// their text fields on the accessibility bus, and offers to have them do so; that is no permission
// and leaves the card's status and the footer alone. It follows the permission monitor, which
// checks while the view is shown, and keeps nothing.
class PermissionsView : public QWidget {
  Q_OBJECT

 public:
  explicit PermissionsView(PermissionsManager& permissionsManager, QWidget* parent = nullptr);

  PermissionRowView* card(int index) const { return cards_.at(index); }
  // Which footer shows.
  bool showsAllGranted() const;

  static constexpr QSize kContentSize{500, 472};
  static constexpr int kPadding = 24;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void render();

  PermissionsManager& permissionsManager_;
  ui::Label* title_ = nullptr;
  std::array<PermissionRowView*, 2> cards_{};
  Surface* allGranted_ = nullptr;
  QWidget* hints_ = nullptr;
};

}  // namespace shell
}  // namespace velto
