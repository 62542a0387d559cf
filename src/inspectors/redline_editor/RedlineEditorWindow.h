#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/AttributedText.h"
#include "inspectors/host/DeveloperWindowHost.h"

namespace velto {

class Clipboard;
class EditCreatorView;
class EditListView;
class FinalTextView;
class OriginalTextView;
class RedlineContentView;
class RedlineHeaderView;
class RedlineViewModel;
class Scheduler;

// The text the redline editor opens: the streaming inspector's sample context without its block
// markers, or a file.
struct RedlineEditorText {
  static constexpr qint64 kMaximumFileSize = 1024 * 1024;

  AttributedText text;
  // Why the file was not used (then `text` is the sample), for one line on standard error.
  std::optional<QString> problem;

  static AttributedText sample();
  // ".rtf" is read as RTF, ".html" and ".htm" as HTML, anything else as UTF-8 text (any case of
  // the extension). A file that cannot be read, is not a regular file, is larger than
  // kMaximumFileSize or cannot be decoded gives the sample and the problem.
  static RedlineEditorText read(const std::optional<QString>& file);
};

// The redline editor's content over its own model: the header, the original text while
// "Show Original" is on, the redline, the final text while "Show Final" is on, the edit list and,
// while open, the edit creator, one under the other in the window's one scroll area.
class RedlineEditorWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kContentSize{900, 800};
  static QString title();

  RedlineEditorWindow(const AttributedText& text, Clipboard& clipboard, Scheduler& scheduler,
                      QWidget* parent = nullptr);

  RedlineViewModel& model() const { return *model_; }
  OriginalTextView& originalPanel() const { return *original_; }
  RedlineContentView& redlinePanel() const { return *redline_; }
  FinalTextView& finalPanel() const { return *final_; }
  EditListView& editList() const { return *list_; }
  EditCreatorView& creator() const { return *creator_; }

 private:
  void showDocument();
  void showPanels();
  // Scrolls the opened creator into view and gives its first field the focus.
  void bringCreatorForward();

  Scheduler& scheduler_;
  RedlineViewModel* model_;
  RedlineHeaderView* header_;
  OriginalTextView* original_;
  RedlineContentView* redline_;
  FinalTextView* final_;
  EditListView* list_;
  EditCreatorView* creator_;
};

// Opens the redline editor: each time a new window over a new model, in place of the one
// before, with the text of `--dev-redline-text` read anew (or the sample).
class RedlineEditorController {
 public:
  RedlineEditorController(Clipboard& clipboard, Scheduler& scheduler,
                          std::optional<QString> textFile);

  void showWindow();

  // The window shown last, also once the user closed it; null before the first show.
  QWidget* window() const { return host_.window(); }
  RedlineEditorWindow* content() const { return content_; }

 private:
  Clipboard& clipboard_;
  Scheduler& scheduler_;
  std::optional<QString> textFile_;
  DeveloperWindowHost host_;
  QPointer<RedlineEditorWindow> content_;
};

}  // namespace velto
