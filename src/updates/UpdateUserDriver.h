#pragma once

#include <QString>
#include <functional>

namespace velto {

// What an update check tells the user: one alert with a title, a message and, for a new
// release, its notes and the choice between "Download" and "Later".
struct UpdateAlert {
  enum class Kind { upToDate, updateAvailable, error };
  Kind kind = Kind::upToDate;
  QString title;
  QString message;
  QString notes;  // plain text; only for updateAvailable, and may be empty

  bool operator==(const UpdateAlert&) const = default;
};

// Shows the update checker's alerts to the user. An alert must not block: show() returns at
// once, and `answered` is called exactly once when the user has closed it.
class UpdateUserDriver {
 public:
  enum class Answer { download, dismissed };

  virtual ~UpdateUserDriver() = default;
  // `asked`: the user asked for the check (its alert takes the keys); otherwise the alert comes
  // unasked, maybe while the user types in another window, and leaves the keys there.
  virtual void show(const UpdateAlert& alert, bool asked, std::function<void(Answer)> answered) = 0;
  // Brings the open alerts to the front and gives them the focus: the user asked again.
  virtual void bringForward() = 0;
};

}  // namespace velto
