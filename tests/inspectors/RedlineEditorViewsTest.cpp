/*
 * Tests the redline editor's widgets through a RedlineEditorWindow shown in a developer window,
 * with an in-memory clipboard and a FakeScheduler. The tests work the window as a user would: they
 * click buttons found by object name, type into fields and then read rows, counts and panels. Any
 * timed effect, such as the copied note or scrolling to the creator, waits on the fake scheduler
 * until the test advances it. Other tests check the widgets after the RedlineViewModel is changed
 * directly. The last two tests cover how RedlineEditorText reads a file or falls back to the
 * sample text, and how RedlineEditorController replaces its window on each open.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "Artifacts.h"
#include "FakeScheduler.h"
#include "TestSupport.h"
#include "chat_model/AttributedTextClipboard.h"
#include "core/AttributedTextFormats.h"
#include "inspectors/host/AttributedTextView.h"
#include "inspectors/host/CopiedNote.h"
#include "inspectors/host/TextParts.h"
#include "inspectors/redline_editor/EditCreatorView.h"
#include "inspectors/redline_editor/EditListView.h"
#include "inspectors/redline_editor/RedlineDisplayViews.h"
#include "inspectors/redline_editor/RedlineEditorWindow.h"
#include "inspectors/redline_editor/RedlineViewModel.h"
#include "platform/sim/MemoryClipboard.h"
#include "ui/Label.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using ui::Palette;

// 11 UTF-16 units, so an insert may go anywhere from 0 to 11.
const QString kText = u"Hello world"_s;

class RedlineEditorViewsTest : public testing::Test {
 protected:
  // Showing the frame and waiting for it makes isVisible reflect what is really on screen.
  void SetUp() override {
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }

  // Searches the editor window unless another widget is given. A missing part records a failure
  // and returns null.
  template <class Widget = QWidget>
  Widget* part(const char* name, QWidget* within = nullptr) {
    auto* found = (within ? within : &window)->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QPushButton* button(const char* name, QWidget* within = nullptr) {
    return part<QPushButton>(name, within);
  }
  // Refuses to click what a user could not click: a hidden or disabled control fails the test
  // instead of being pressed.
  void click(QAbstractButton* target) {
    ASSERT_TRUE(target->isVisible() && target->isEnabled()) << target->objectName().toStdString();
    QTest::mouseClick(target, Qt::LeftButton);
  }
  // Clears the field and types with real keys, so the field's edit handling updates the model as
  // it would for a user.
  void type(const char* field, const QString& text) {
    QLineEdit* edit = part<QLineEdit>(field);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  QList<EditRowView*> rows() const { return window.editList().rows(); }
  QString symbolOf(EditRowView* row) const {
    return row->decisionButton().property("symbol").toString();
  }

  // Grabs the widget in light and then dark, and ends in light so later tests start there.
  void save(QWidget* shown, const QString& name) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      Palette::setCurrent(appearance);
      QCoreApplication::processEvents();
      EXPECT_TRUE(
          test::saveArtifact(shown->grab().toImage(),
                             name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s)));
    }
    Palette::setCurrent(Appearance::light);
  }

  // Declared before the window, which takes both by reference. Members are destroyed in reverse
  // order, so the frame goes before the scheduler and the clipboard.
  MemoryClipboard clipboard;
  test::FakeScheduler scheduler;
  // The content in its window, as the editor opens it.
  RedlineEditorWindow* content =
      new RedlineEditorWindow(AttributedText(kText), clipboard, scheduler);
  // The frame is built from content, and window and model are then bound to that same content.
  std::unique_ptr<QWidget> frame{makeDeveloperWindow(content, RedlineEditorWindow::title(),
                                                     RedlineEditorWindow::kContentSize)};
  RedlineEditorWindow& window = *content;
  RedlineViewModel& model = window.model();
};

TEST_F(RedlineEditorViewsTest, TheHintAndCreateEditFollowTheInputs) {
  // The form opens on remove, which needs a search text before Create Edit is enabled.
  QPushButton* create = button("createEdit");
  click(button("openCreator"));
  EXPECT_TRUE(window.creator().isVisible());
  EXPECT_FALSE(create->isEnabled()) << "remove without a search text";
  type("removeSearch", u" "_s);
  EXPECT_EQ(model.searchText(), u" "_s);
  // The search text is taken as typed: a single space counts and is not trimmed away.
  EXPECT_TRUE(create->isEnabled()) << "a blank is a search text";

  click(button("kind-insert"));
  EXPECT_TRUE(part("insertFields")->isVisible());
  EXPECT_FALSE(part("removeFields")->isVisible());
  // The hint runs from 0 to the text's length.
  EXPECT_EQ(part<QLabel>("positionHint")->text(), u"(0 to 11)"_s);
  EXPECT_EQ(part("insertPosition")->width(), EditCreatorView::kPositionWidth);
  type("insertText", u"!"_s);
  // 12 is past the end of the 11-unit text: the model keeps 12 but Create Edit is disabled.
  type("insertPosition", u"12"_s);
  EXPECT_EQ(model.insertPosition(), 12) << "never clamped";
  EXPECT_FALSE(create->isEnabled());
  type("insertPosition", u"11"_s);
  EXPECT_TRUE(create->isEnabled());
  // Text that is not a number leaves the model's position at 11, while the field keeps what was
  // typed.
  type("insertPosition", u"x"_s);
  EXPECT_EQ(model.insertPosition(), 11) << "no number leaves the model as it is";
  EXPECT_EQ(part<QLineEdit>("insertPosition")->text(), u"x"_s) << "the typing stays";

  click(button("kind-remove"));
  // Switching kind only hides the other fields; their text stays.
  EXPECT_EQ(part<QLineEdit>("removeSearch")->text(), u" "_s) << "a hidden group keeps its text";

  // A model with no document gives a length of 0, so the hint reads "(0 to 0)".
  RedlineViewModel empty;
  empty.setEditType(EditType::insert);
  EditCreatorView creator(empty);
  EXPECT_EQ(part<QLabel>("positionHint", &creator)->text(), u"(0 to 0)"_s);
}

// Cancel only closes: reopened, the form shows the inputs and the red message it had. A
// successful create then clears the fields and closes; the kind stays.
TEST_F(RedlineEditorViewsTest, CancelKeepsAFailedSearchAndCreateClearsTheForm) {
  click(button("openCreator"));
  click(button("kind-replace"));
  // "World" does not match "Hello world" but "world" does below, so the search is case-sensitive.
  type("replaceSearch", u"World"_s);
  type("replaceText", u"there"_s);
  click(button("createEdit"));
  QLabel* error = part<QLabel>("errorMessage");
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), u"Text not found in document"_s);

  // Cancel hides the form without clearing it, so on reopening the inputs and the error are still
  // there.
  click(button("cancel"));
  EXPECT_FALSE(window.creator().isVisible());
  click(button("openCreator"));
  EXPECT_EQ(part<QLineEdit>("replaceSearch")->text(), u"World"_s);
  EXPECT_EQ(part<QLineEdit>("replaceText")->text(), u"there"_s);
  EXPECT_TRUE(error->isVisible());

  type("replaceSearch", u"world"_s);
  // A successful create hides the error and the form, empties the text fields, sets the position
  // back to "0" and keeps the kind.
  click(button("createEdit"));
  EXPECT_FALSE(window.creator().isVisible());
  EXPECT_FALSE(error->isVisible());
  EXPECT_TRUE(part<QLineEdit>("replaceSearch")->text().isEmpty());
  EXPECT_TRUE(part<QLineEdit>("replaceText")->text().isEmpty());
  EXPECT_EQ(part<QLineEdit>("insertPosition")->text(), u"0"_s);
  EXPECT_EQ(model.editType(), EditType::replace);
  ASSERT_EQ(rows().size(), 1);
  EXPECT_EQ(part<QLabel>("kind", rows()[0])->text(), u"Replace"_s);
  // A replace summary is written as original → replacement.
  EXPECT_EQ(rows()[0]->summary().text(), u"world → there"_s);
}

// A new insert shows the green accepted symbol at once, a new remove the grey pending one.
TEST_F(RedlineEditorViewsTest, NewEditsShowTheirDecision) {
  // The remove is created first, so it is row 0 and pending. The insert follows as row 1, already
  // accepted.
  click(button("openCreator"));
  type("removeSearch", u"world"_s);
  click(button("createEdit"));
  click(button("openCreator"));
  click(button("kind-insert"));
  type("insertPosition", u"5"_s);
  type("insertText", u","_s);
  click(button("createEdit"));

  ASSERT_EQ(rows().size(), 2);
  EXPECT_EQ(symbolOf(rows()[0]), u"questionmark.circle"_s);
  EXPECT_EQ(symbolOf(rows()[1]), u"checkmark.circle.fill"_s);
  EXPECT_EQ(part<QLabel>("counts")->text(), u"1 accepted, 0 rejected, 1 pending"_s);
}

// Rows act on their edit by id: after the middle of three is deleted, the last row's toggle
// steps the third edit. Three toggles leave three entries for Undo, which walks them back until
// it is disabled.
TEST_F(RedlineEditorViewsTest, RowsDeleteAndToggleTheirOwnEditAndUndoWalksBack) {
  // Three removes, one per word, with ranges from findCanonical over kText.
  RedlineDocument document{AttributedText(kText)};
  for (const QString& word : {u"Hello"_s, u"o"_s, u"world"_s}) {
    TextEdit edit;
    edit.type = EditType::remove;
    edit.range = *findCanonical(kText, word);
    edit.originalText = word;
    document.edits.append(edit);
  }
  // Kept so rows can be matched to edits by id after a deletion.
  const QList<TextEdit> edits = document.edits;
  model.setRedlineDocument(document);
  ASSERT_EQ(rows().size(), 3);
  QPushButton* undo = button("undo");
  EXPECT_FALSE(undo->isEnabled());

  // Deleting row 1 leaves the edits with ids 0 and 2, so each row keeps its own edit instead of
  // its position.
  click(&rows()[1]->deleteButton());
  ASSERT_EQ(rows().size(), 2);
  EXPECT_EQ(rows()[0]->edit().id, edits[0].id);
  EXPECT_EQ(rows()[1]->edit().id, edits[2].id);

  // pending → accepted → rejected → pending: the edit ends where it began, but each step adds to
  // the undo stack.
  for (int i = 0; i < 3; ++i)
    click(&rows()[1]->decisionButton());
  EXPECT_TRUE(model.edits()[1].pending());
  EXPECT_EQ(model.redlineDocument()->undoStack.size(), 3);
  EXPECT_TRUE(model.edits()[0].pending()) << "the first edit is untouched";

  // Each undo steps one decision back: rejected, then accepted, then pending, after which Undo is
  // disabled.
  click(undo);
  EXPECT_EQ(symbolOf(rows()[1]), u"xmark.circle.fill"_s);
  click(undo);
  EXPECT_EQ(symbolOf(rows()[1]), u"checkmark.circle.fill"_s);
  click(undo);
  EXPECT_EQ(symbolOf(rows()[1]), u"questionmark.circle"_s);
  EXPECT_FALSE(undo->isEnabled());

  // Accept All and Reject All record nothing for Undo.
  click(button("acceptAll"));
  EXPECT_EQ(part<QLabel>("counts")->text(), u"2 accepted, 0 rejected, 0 pending"_s);
  click(button("rejectAll"));
  EXPECT_EQ(part<QLabel>("counts")->text(), u"0 accepted, 2 rejected, 0 pending"_s);
  EXPECT_FALSE(undo->isEnabled());
}

TEST_F(RedlineEditorViewsTest, ALongSummaryIsCutAtTheEnd) {
  TextEdit edit;
  edit.type = EditType::replace;
  edit.range = {0, 5};
  edit.originalText = u"Hello"_s;
  // 200 characters is far wider than the row, so the shown summary is cut.
  edit.replacementText = QString(200, u'x');
  model.setRedlineDocument(RedlineDocument(AttributedText(kText), {edit}, {}));
  ASSERT_EQ(rows().size(), 1);
  ui::Label& summary = rows()[0]->summary();
  // text() keeps the whole summary; only shownText() is shortened.
  EXPECT_EQ(summary.text(), u"Hello → "_s + QString(200, u'x'));
  EXPECT_TRUE(summary.shownText().startsWith(u"Hello → x"_s));
  EXPECT_TRUE(summary.shownText().endsWith(u"…"_s)) << summary.shownText().toStdString();
  // The kind label has a fixed width however long the summary is.
  EXPECT_EQ(part("kind", rows()[0])->width(), EditRowView::kKindWidth);
}

// Two accepted, one rejected, one pending: the counts, the final text of the two accepted, and
// each Copy puts its own text on the clipboard in every form and flashes its own note.
TEST_F(RedlineEditorViewsTest, CountsFinalTextAndCopies) {
  const QString text = u"one two three four"_s;
  RedlineDocument document{AttributedText(text)};
  const struct {
    QString word;
    std::optional<bool> decision;
  } decided[] = {
      {u"one "_s, true}, {u"two "_s, false}, {u"three "_s, std::nullopt}, {u"four"_s, true}};
  for (const auto& d : decided) {
    TextEdit edit;
    edit.type = EditType::remove;
    edit.range = *findCanonical(text, d.word);
    edit.originalText = d.word;
    edit.isAccepted = d.decision;
    document.edits.append(edit);
  }
  model.setRedlineDocument(document);
  click(part<QCheckBox>("showFinal"));
  EXPECT_EQ(part<QLabel>("counts")->text(), u"2 accepted, 1 rejected, 1 pending"_s);
  // Only the accepted removes apply: "one two three four" loses "one " and "four", which leaves
  // "two three ".
  EXPECT_EQ(window.finalPanel().textView().toPlainText(), u"two three "_s);

  struct Copy {
    CopyControl* control;
    AttributedText text;
  };
  // The redline panel copies the rendered redline and the final panel copies the final text.
  const Copy copies[] = {
      {&window.redlinePanel().copyControl(), document.renderRedline()},
      {&window.finalPanel().copyControl(), document.finalAttributedText()},
  };
  for (const Copy& copy : copies) {
    click(&copy.control->button());
    // The clipboard holds exactly the item clipboardItem builds for that text, with plain text,
    // RTF and HTML among its formats.
    EXPECT_EQ(clipboard.save().representations, clipboardItem(copy.text));
    for (const QString& format : {u"text/plain"_s, u"text/rtf"_s, u"text/html"_s})
      EXPECT_TRUE(clipboard.formats().contains(format)) << format.toStdString();
    EXPECT_TRUE(copy.control->note().isShowing());
    // Advancing the fake clock by kShownFor hides the note without any real waiting.
    scheduler.advance(CopiedNote::kShownFor);
    EXPECT_FALSE(copy.control->note().isShowing());
  }
  // Each panel has its own note, and the original panel's was never set off.
  EXPECT_FALSE(window.originalPanel().copyControl().note().isShowing());

  // The final panel follows a decision at once.
  click(&rows()[2]->decisionButton());
  EXPECT_EQ(window.finalPanel().textView().toPlainText(), u"two "_s);
}

TEST_F(RedlineEditorViewsTest, ThePanelsFollowTheFlagsAndTheDocument) {
  // By default only the redline panel shows; the original panel, the final panel and the creator
  // are hidden.
  EXPECT_FALSE(window.originalPanel().isVisible());
  EXPECT_FALSE(window.finalPanel().isVisible());
  EXPECT_FALSE(window.creator().isVisible());
  EXPECT_TRUE(window.redlinePanel().isVisible());
  EXPECT_EQ(window.redlinePanel().textView().toPlainText(), kText);

  // Opened below the fold, the creator is scrolled into view with its first field focused.
  frame->resize(RedlineEditorWindow::kContentSize.width(), 300);
  // Activates the window so that focus can land in the creator.
  frame->activateWindow();
  click(button("openCreator"));
  // The scrolling and the focus wait on the fake scheduler, so they happen only when its pending
  // work runs.
  scheduler.runPending();
  EXPECT_FALSE(window.creator().visibleRegion().isEmpty());
  EXPECT_TRUE(part("removeSearch")->hasFocus());
  click(button("cancel"));

  click(part<QCheckBox>("showOriginal"));
  EXPECT_TRUE(model.showOriginal());
  EXPECT_TRUE(window.originalPanel().isVisible());
  EXPECT_EQ(window.originalPanel().textView().toPlainText(), kText);
  // A short text's box is as tall as the text; a long one's stops at 200 and scrolls.
  QCoreApplication::processEvents();
  AttributedTextView& original = window.originalPanel().textView();
  EXPECT_FALSE(original.verticalScrollBar()->isVisible());
  EXPECT_LT(original.height(), 100);
  // 40 line breaks are taller than the cap, so the box stops at kMaximumTextHeight and shows a
  // scroll bar.
  model.setRedlineDocument(RedlineDocument(AttributedText(QString(40, u'\n'))));
  QCoreApplication::processEvents();
  EXPECT_TRUE(original.verticalScrollBar()->isVisible());
  EXPECT_LE(original.parentWidget()->height(), RedlineTextPanel::kMaximumTextHeight);
  // The flags can also be set on the model: the checkboxes and the panels follow.
  model.setShowFinal(true);
  EXPECT_TRUE(part<QCheckBox>("showFinal")->isChecked());
  EXPECT_TRUE(window.finalPanel().isVisible());
  model.setShowOriginal(false);
  EXPECT_FALSE(part<QCheckBox>("showOriginal")->isChecked());
  EXPECT_FALSE(window.originalPanel().isVisible());

  // Without a document: titles only, the empty redline, no copy and no counts.
  model.setShowOriginal(true);
  // With no document, each panel keeps only its title, the empty redline shows, and there are no
  // rows, counts or copy buttons.
  model.setRedlineDocument(std::nullopt);
  EXPECT_TRUE(part("emptyRedline")->isVisible());
  EXPECT_FALSE(window.redlinePanel().textView().isVisible());
  EXPECT_FALSE(part("counts")->isVisible());
  EXPECT_FALSE(window.redlinePanel().copyControl().isVisible());
  EXPECT_FALSE(window.originalPanel().copyControl().isVisible());
  EXPECT_FALSE(window.finalPanel().textView().isVisible());
  EXPECT_TRUE(window.editList().rows().isEmpty());
  // Reject All is still visible and enabled with no document, and pressing it must not fail.
  click(button("rejectAll"));
  // Restores the full size before the empty state is saved as a picture.
  frame->resize(RedlineEditorWindow::kContentSize);
  QCoreApplication::processEvents();
  save(frame.get(), u"redline-editor-empty"_s);
}

TEST_F(RedlineEditorViewsTest, Screenshot) {
  // An emoji and a CRLF line break in one text, to show how edits lie over units of more than one.
  const QString text = u"Ties 😀 at one offset,\r\nand a second line that runs on."_s;
  RedlineViewModel& m = model;
  m.setRedlineDocument(RedlineDocument(AttributedText(text)));
  const auto make = [&m](EditType type, const QString& search, const QString& replacement,
                         int position) {
    m.setEditType(type);
    m.setSearchText(search);
    m.setReplacementText(replacement);
    m.setInsertPosition(position);
    m.createEdit();
  };
  // Two inserts at the same offset 5, to show two edits that share a position.
  make(EditType::insert, {}, u"first "_s, 5);
  make(EditType::insert, {}, u"second "_s, 5);
  make(EditType::remove, u" at one offset"_s, {}, 0);
  make(EditType::replace, u"runs on"_s, u"ends"_s, 0);
  ASSERT_EQ(m.edits().size(), 4);
  // From the decision cycle: the remove goes pending → accepted, and the replace goes through
  // accepted to rejected. Both inserts started accepted.
  m.toggleEdit(m.edits()[2].id);
  m.toggleEdit(m.edits()[3].id);
  m.toggleEdit(m.edits()[3].id);
  m.setShowOriginal(true);
  m.setShowFinal(true);
  m.setShowEditCreator(true);
  // A search for "nowhere" fails, so the picture shows the creator with its error message.
  m.setEditType(EditType::replace);
  m.setSearchText(u"nowhere"_s);
  m.createEdit();

  // The whole content at once, without scrolling.
  frame->resize(RedlineEditorWindow::kContentSize.width(),
                std::max(RedlineEditorWindow::kContentSize.height(), window.sizeHint().height()));
  QCoreApplication::processEvents();
  save(frame.get(), u"redline-editor"_s);
}

// The text of --dev-redline-text by the file's kind; a file that cannot be used gives the
// sample and one line saying why.
TEST(RedlineEditorText, ReadsTheFileOrFallsBackToTheSample) {
  QTemporaryDir folder;
  // Writes the bytes into the temporary folder and returns the path, for use as a case's file.
  const auto write = [&folder](const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  const QString sample =
      u"This is a sample text that needs improvement. It has some issues with clarity and could "
      "be more concise.\nThis is another paragraph that might need some work."_s;
  EXPECT_EQ(RedlineEditorText::sample().text(), sample);

  struct Case {
    QString file;
    std::optional<QString> text;  // none: the sample, with a problem naming this reason
    QString reason;
  };
  // The kind comes from the extension in any case ("HTM"). Text files keep CRLF and emoji. A file
  // with no extension is read as text, and its bytes before "no extension" do not appear in the
  // result. A missing path, a folder, a file one byte over the limit, text that is not UTF-8 and
  // bad RTF each give the sample instead.
  const Case cases[] = {
      {write(u"a.rtf"_s, "{\\rtf1\\ansi {\\b Bold} text\\par}"), u"Bold text\n"_s, {}},
      {write(u"b.HTM"_s, "<p>Hi <b>there</b></p>"), u"Hi there"_s, {}},
      {write(u"c.txt"_s, "caf\xc3\xa9\r\n\xf0\x9f\x98\x80"), u"café\r\n😀"_s, {}},
      {write(u"d"_s, "\xef\xbb\xbfno extension"), u"no extension"_s, {}},
      {folder.filePath(u"missing.txt"_s), std::nullopt, u"no such file"_s},
      {folder.path(), std::nullopt, u"not a regular file"_s},
      {write(u"big.txt"_s, QByteArray(RedlineEditorText::kMaximumFileSize + 1, 'a')), std::nullopt,
       u"larger than 1 MiB"_s},
      {write(u"latin1.txt"_s, "caf\xe9"), std::nullopt, u"not UTF-8"_s},
      {write(u"bad.rtf"_s, "not rtf"), std::nullopt, u"RTF"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.file).toStdString());
    const RedlineEditorText read = RedlineEditorText::read(c.file);
    if (c.text) {
      EXPECT_EQ(read.text.text(), *c.text);
      EXPECT_FALSE(read.problem.has_value()) << read.problem->toStdString();
      continue;
    }
    // A failure still gives usable text: the sample, with a problem that names the file and the
    // reason on one line.
    EXPECT_EQ(read.text.text(), sample);
    ASSERT_TRUE(read.problem.has_value());
    EXPECT_TRUE(read.problem->contains(c.file)) << read.problem->toStdString();
    EXPECT_TRUE(read.problem->contains(c.reason)) << read.problem->toStdString();
    EXPECT_FALSE(read.problem->contains(u'\n'));
  }
  // A file of exactly kMaximumFileSize is read, so only larger files are refused.
  const RedlineEditorText exact = RedlineEditorText::read(
      write(u"exact.txt"_s, QByteArray(RedlineEditorText::kMaximumFileSize, 'a')));
  EXPECT_FALSE(exact.problem.has_value()) << "1 MiB itself is allowed";
  // With no path, the sample is used.
  EXPECT_EQ(RedlineEditorText::read(std::nullopt).text.text(), sample);
}

// Each open is a new window over a new model with the file read anew, in place of the one
// before, titled and sized as the editor, within the screen.
TEST(RedlineEditorController, OpensANewWindowEachTime) {
  QTemporaryDir folder;
  const QString path = folder.filePath(u"text.txt"_s);
  const auto write = [&path](const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  // The file's first content, so the second open can be seen to read the file again.
  write("first");
  MemoryClipboard clipboard;
  test::FakeScheduler scheduler;
  RedlineEditorController controller(clipboard, scheduler, path);
  controller.showWindow();
  // A QPointer becomes null once that window is deleted, which is how its replacement is detected.
  QPointer<QWidget> first = controller.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
  EXPECT_EQ(first->windowTitle(), u"Redline Edits Demo"_s);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // The whole frame, border included, fits in the screen's available area.
  EXPECT_TRUE(available.contains(first->frameGeometry()));
  EXPECT_EQ(controller.content()->minimumSize(), RedlineEditorWindow::kContentSize)
      << "900 × 800, scrolled when the screen is smaller";
  EXPECT_EQ(controller.content()->model().redlineDocument()->originalText, u"first"_s);
  // A flag changed on the first model, which the second window must not inherit.
  controller.content()->model().setShowFinal(true);

  write("second");
  controller.showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
  // The first window is deleted once its replacement opens, and its content reads "second" with
  // showFinal back at false.
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
  EXPECT_EQ(controller.content()->model().redlineDocument()->originalText, u"second"_s);
  EXPECT_FALSE(controller.content()->model().showFinal()) << "a new model";
}

}  // namespace
}  // namespace velto
