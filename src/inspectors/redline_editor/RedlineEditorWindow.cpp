/*
 * Loads the text the redline editor starts from and assembles the editor window around a new view
 * model. RedlineEditorText::read takes an optional file path and returns a usable text in every
 * case, falling back to a sample together with a one-line problem. The controller prints that
 * problem to standard error, builds a RedlineEditorWindow and hands it to the developer window
 * host. The window stacks its panels in one column and keeps them in step with the model in two
 * ways. Document changes are pushed into the three text panels by showDocument, and the show flags
 * drive panel visibility through showPanels.
 */
#include "inspectors/redline_editor/RedlineEditorWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <cstdio>
#include <expected>

#include "chat_model/RedlineDocument.h"
#include "core/AttributedTextFormats.h"
#include "core/Rtf.h"
#include "core/Scheduler.h"
#include "inspectors/redline_editor/EditCreatorView.h"
#include "inspectors/redline_editor/EditListView.h"
#include "inspectors/redline_editor/RedlineDisplayViews.h"
#include "inspectors/redline_editor/RedlineViewModel.h"
#include "inspectors/streaming/StreamingDebugViewModel.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Text bytes: UTF-8 unless a byte-order mark names another encoding; nothing when they do not
// decode.
std::optional<QString> decodeText(const QByteArray& bytes) {
  // Without a recognised byte-order mark no encoding is found, and UTF-8 is used.
  const auto encoding = QStringConverter::encodingForData(bytes);
  QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8),
                         QStringDecoder::Flag::Stateless);
  // The whole file is decoded in one call, and hasError then reports any invalid sequence in it.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  // A leading U+FEFF is removed so it never becomes the document's first character.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// The file's text, or why there is none.
std::expected<AttributedText, QString> readFile(const QString& path) {
  const QFileInfo info(path);
  // These checks run before opening, so an oversized file is refused without being read.
  if (!info.exists()) return std::unexpected(u"there is no such file"_s);
  if (!info.isFile()) return std::unexpected(u"it is not a regular file"_s);
  if (info.size() > RedlineEditorText::kMaximumFileSize)
    return std::unexpected(u"it is larger than 1 MiB"_s);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
  // Reads one byte more than the cap, so a file that grew after the size check is still caught:
  // with a cap of 1048576, up to 1048577 bytes are read.
  const QByteArray bytes = file.read(RedlineEditorText::kMaximumFileSize + 1);
  if (file.error() != QFileDevice::NoError) return std::unexpected(file.errorString());
  if (bytes.size() > RedlineEditorText::kMaximumFileSize)
    return std::unexpected(u"it is larger than 1 MiB"_s);

  // Lower-cased, so "Notes.RTF" is read as RTF; only the part after the last dot counts.
  const QString suffix = info.suffix().toLower();
  if (suffix == u"rtf"_s) {
    // RTF is parsed from the raw bytes, without the text decoding the other formats go through.
    Result<AttributedText> text = rtf::read(bytes);
    if (!text) return std::unexpected(text.error().description());
    return *std::move(text);
  }
  const std::optional<QString> text = decodeText(bytes);
  if (!text) return std::unexpected(u"it is not UTF-8 text"_s);
  if (suffix == u"html"_s || suffix == u"htm"_s) return formats::fromHtml(*text);
  return formats::fromPlainText(*text);
}

}  // namespace

AttributedText RedlineEditorText::sample() {
  QString text = StreamingDebugViewModel::kSampleContext;
  // Built once. It removes each block marker and the single space after it if there is one:
  // "<<id:12>> Hello" becomes "Hello".
  static const QRegularExpression marker(u"<<id:\\d+>> ?"_s);
  text.remove(marker);
  return formats::fromPlainText(text);
}

RedlineEditorText RedlineEditorText::read(const std::optional<QString>& file) {
  // No file given is not a problem: just the sample.
  if (!file) return {.text = sample(), .problem = std::nullopt};
  auto text = readFile(*file);
  if (text) return {.text = *std::move(text), .problem = std::nullopt};
  // Example line: velto: --dev-redline-text: "a.txt" is not used (there is no such file); the
  // redline editor shows its sample text.
  return {.text = sample(),
          .problem =
              u"velto: --dev-redline-text: \"%1\" is not used (%2); the redline editor "
              "shows its sample text"_s.arg(*file, text.error())};
}

QString RedlineEditorWindow::title() {
  return u"Redline Edits Demo"_s;
}

RedlineEditorWindow::RedlineEditorWindow(const AttributedText& text, Clipboard& clipboard,
                                         Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      scheduler_(scheduler),
      model_(new RedlineViewModel(RedlineDocument(text), this)) {
  setObjectName(u"redlineEditor"_s);
  RedlineViewModel& model = *model_;
  // The panels are made without a parent; adding them to the column below makes them the window's
  // children.
  header_ = new RedlineHeaderView(model);
  original_ = new OriginalTextView(clipboard, scheduler);
  redline_ = new RedlineContentView(model, clipboard, scheduler);
  final_ = new FinalTextView(clipboard, scheduler);
  list_ = new EditListView(model);
  creator_ = new EditCreatorView(model);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(20);
  // The casts give the initializer list one element type.
  for (QWidget* part : {static_cast<QWidget*>(header_), static_cast<QWidget*>(original_),
                        static_cast<QWidget*>(redline_), static_cast<QWidget*>(final_),
                        static_cast<QWidget*>(list_), static_cast<QWidget*>(creator_)}) {
    column->addWidget(part);
  }
  column->addStretch();

  connect(&model, &RedlineViewModel::redlineDocumentChanged, this, [this] { showDocument(); });
  for (auto changed : {&RedlineViewModel::showOriginalChanged, &RedlineViewModel::showFinalChanged,
                       &RedlineViewModel::showEditCreatorChanged}) {
    connect(&model, changed, this, [this] { showPanels(); });
  }
  // The creator opens at the end of the content: once laid out, it is brought into view.
  connect(&model, &RedlineViewModel::showEditCreatorChanged, this, [this](bool show) {
    // Posted rather than called, so scrolling happens after the layout has made room for the
    // creator. The creator may be closed again before the call runs, which bringCreatorForward
    // checks.
    if (show) scheduler_.post(this, [this] { bringCreatorForward(); });
  });
  // Both run once so the panels start from the model's state.
  showDocument();
  showPanels();
}

void RedlineEditorWindow::showDocument() {
  const auto& document = model_->redlineDocument();
  // Each panel takes its own copy of the same optional document.
  original_->setDocument(document);
  redline_->setDocument(document);
  final_->setDocument(document);
}

void RedlineEditorWindow::showPanels() {
  original_->setVisible(model_->showOriginal());
  final_->setVisible(model_->showFinal());
  creator_->setVisible(model_->showEditCreator());
}

void RedlineEditorWindow::bringCreatorForward() {
  if (!creator_->isVisible()) return;
  // Climbs the ancestors to the nearest scroll area; if there is none, nothing scrolls but the
  // focus is still given.
  for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(above)) {
      scroll->ensureWidgetVisible(creator_, 0, 0);
      break;
    }
  }
  creator_->focusFirstField();
}

RedlineEditorController::RedlineEditorController(Clipboard& clipboard, Scheduler& scheduler,
                                                 std::optional<QString> textFile)
    : clipboard_(clipboard), scheduler_(scheduler), textFile_(std::move(textFile)) {}

void RedlineEditorController::showWindow() {
  // Read again at every show, so changes to the file take effect in the next window.
  const RedlineEditorText text = RedlineEditorText::read(textFile_);
  if (text.problem) std::fprintf(stderr, "%s\n", text.problem->toUtf8().constData());
  auto* content = new RedlineEditorWindow(text.text, clipboard_, scheduler_);
  // content_ is a QPointer, so it becomes null once this window is destroyed.
  content_ = content;
  host_.show(makeDeveloperWindow(content, RedlineEditorWindow::title(),
                                 RedlineEditorWindow::kContentSize));
}

}  // namespace velto
