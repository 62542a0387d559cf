#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextEdit>
#include <QThreadPool>
#include <QVBoxLayout>

#include "Artifacts.h"
#include "Contrast.h"
#include "ReviewFixture.h"
#include "TestSupport.h"
#include "core/AttributedTextFormats.h"
#include "core/NotificationNames.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "prompt/review/EditReviewViewModel.h"
#include "prompt/review/InputRedlineView.h"
#include "ui/FloatingWindow.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

class InputRedlineViewTest : public test::ReviewFixture {
 protected:
  // The preview in a window of its own, laid out and measured; its clicks move the review as
  // the prompt window's flow does.
  std::unique_ptr<InputRedlineView> shownPreview(int width = 480) {
    auto view = std::make_unique<InputRedlineView>(session, scheduler);
    QObject::connect(view.get(), &InputRedlineView::editClicked, view.get(),
                     [this](qsizetype index) {
                       clicked.append(index);
                       session->setCurrentEditIndex(index);
                     });
    view->resize(width, 300);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    return view;
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      scheduler.runPending();
    }
  }

  // Clicks just inside the left or the right edge of the character at a document position.
  void clickCharacter(InputRedlineView& view, int position, int length, bool rightEdge) {
    QTextEdit* text = view.textView();
    QTextCursor at(text->document());
    at.setPosition(position);
    QTextCursor after(text->document());
    after.setPosition(position + length);
    const QRect left = text->cursorRect(at);
    const QRect right = text->cursorRect(after);
    const QPoint point(rightEdge ? right.left() - 2 : left.left() + 2, left.center().y());
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point);
  }

  // The preview of the review under way, whose second edit is a huge one (see below).
  void checkHugeEdit(const QString& name, bool afterSpaces) {
    session->setCurrentEditIndex(0);
    RecordingWindowPlacement placement;
    placement.setCompositor(true);
    ui::FloatingWindow prompt(placement);
    prompt.resize(600, 240);
    auto* view = new InputRedlineView(session, scheduler);
    QTextDocument* document = view->textView()->document();
    EXPECT_LE(document->characterCount(), InputRedlineView::kPieceLength + 100)
        << "the first frame: the edit's beginning";
    QList<int> pieces;
    QObject::connect(document, &QTextDocument::contentsChange,
                     [&pieces](int, int, int added) { pieces.append(added); });
    scheduler.runPending();
    ASSERT_GT(pieces.size(), 5) << "a piece per turn";
    for (const int added : pieces) {
      EXPECT_LE(added, InputRedlineView::kPieceLength + 2) << "what one turn writes";
    }

    const auto whole = formats::toTextDocument(session->currentRedlineDocument()->renderRedline(),
                                               formats::ColorUse::display);
    QString expected;
    QSet<qsizetype> paragraphEnds;
    for (QTextBlock block = whole->begin(); block.isValid(); block = block.next()) {
      expected += block.text();
      paragraphEnds.insert(expected.size());
    }
    QString shown;
    int longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      longest = std::max(longest, block.length() - 1);
      shown += block.text();
      // A block that a long paragraph goes on after ends after a space when there are spaces.
      if (afterSpaces && !paragraphEnds.contains(shown.size())) {
        EXPECT_TRUE(block.text().endsWith(u' '));
      }
    }
    EXPECT_LE(longest, InputRedlineView::kLongestBlock) << "what one layout takes";
    EXPECT_EQ(shown, expected) << "the redline's characters, none added or lost";
    EXPECT_GT(document->blockCount(), whole->blockCount()) << "the long paragraph goes on";
    EXPECT_EQ(view->textView()->extraSelections().size(), 1)
        << "one highlight across the blocks, not one per block (each would lay its block out)";

    prompt.setContentWidget(view);
    prompt.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        scheduler.runPending();
      }
      const QString suffix = appearance == Appearance::dark ? u"dark"_s : u"light"_s;
      // The top of it: the window is as tall as the whole text.
      EXPECT_TRUE(test::saveArtifact(prompt.grab(QRect(0, 0, 600, 360)).toImage(),
                                     u"redline-preview-"_s + name + u"-"_s + suffix));
    }
    ui::Palette::setCurrent(Appearance::light);
  }

  QList<qsizetype> clicked;  // the indexes of the edits clicked
};

// Where a text shows in the preview's document (positions of the document, not of the text).
std::pair<int, int> find(const QTextDocument& document, const QString& text) {
  const QTextCursor found = document.find(text);
  EXPECT_FALSE(found.isNull()) << text.toStdString() << " is not shown";
  return {found.selectionStart(), found.selectionEnd()};
}

int lastCharacterLength(const QString& text) {
  return text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1;
}

// A click on the first or the last character of the removed or the inserted text of an edit makes
// it the current one, and on the next turn the review panel's view model shows it; beside emoji and
// across CR LF (one paragraph break, shown as one) too.
TEST_F(InputRedlineViewTest, AClickIntoAnEditSelectsIt) {
  struct Case {
    const char* name;
    QString document;
    int block;
    QString removed;
    QString inserted;
  };
  const Case cases[] = {
      {"plain", u"One teh\nTwo wrold\nThree end"_s, 3, u"Three end"_s, u"Three ends"_s},
      {"emoji", u"Hi 😀\n👋 bye\nend"_s, 2, u"👋 bye"_s, u"👋 goodbye 😀"_s},
      {"CR LF", u"one\r\ntwo\r\nthree"_s, 2, u"two"_s, u"TWO"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session->setCurrentRedlineDocument(std::nullopt);
    capture(c.document);
    ASSERT_NO_FATAL_FAILURE(
        review({replaceBlock(1, u"first"_s), replaceBlock(c.block, c.inserted)}));
    const auto view = shownPreview();
    EditReviewViewModel model(session);
    const QTextDocument& document = *view->textView()->document();
    EXPECT_EQ(document.blockCount(), 3);
    for (const QString& shown : {c.removed, c.inserted}) {
      const auto [start, end] = find(document, shown);
      for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "last character of " + shown.toStdString()
                          : "first character of " + shown.toStdString());
        session->setCurrentEditIndex(0);
        clicked.clear();
        const int length = last ? lastCharacterLength(shown) : (shown[0].isHighSurrogate() ? 2 : 1);
        clickCharacter(*view, last ? end - length : start, length, last);
        EXPECT_EQ(clicked, QList<qsizetype>{1}) << "told once, at once";
        EXPECT_EQ(session->currentEditIndex(), 1);
        ASSERT_TRUE(model.currentEdit());
        EXPECT_EQ(model.currentEdit()->id, session->currentRedlineDocument()->edits[1].id);
      }
    }
  }
}
// Past the end of a line, below the text, on text no edit changed, or into a document without
// edits: nothing is selected.
TEST_F(InputRedlineViewTest, AClickOutsideEveryEditSelectsNothing) {
  ASSERT_NO_FATAL_FAILURE(
      review({replaceBlock(1, u"One the"_s), replaceBlock(3, u"Three ends"_s)}));
  session->setCurrentEditIndex(1);
  const auto view = shownPreview();
  QTextEdit* text = view->textView();
  const QTextDocument& document = *text->document();
  const auto [unmarked, unmarkedEnd] = find(document, u"Two wrold"_s);
  QTextCursor end(text->document());
  end.movePosition(QTextCursor::End);
  const QRect last = text->cursorRect(end);
  const QPoint points[] = {
      last.center() + QPoint(30, 0),                               // past the end
      QPoint(last.center().x(), text->height() - 2),               // below the text
      QPoint(text->cursorRect(end).left() + 2, last.top() - 200),  // above it, off the text
  };
  for (const QPoint& point : points) {
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point);
  }
  clickCharacter(*view, unmarked, 1, false);
  clickCharacter(*view, unmarkedEnd - 1, 1, true);
  scheduler.runPending();
  EXPECT_EQ(session->currentEditIndex(), 1);
  EXPECT_TRUE(clicked.isEmpty());

  // The document alone, its colours gone: one colour, no strip, nothing to select.
  session->setCurrentRedlineDocument(std::nullopt);
  AttributedText coloured(
      u"Red "_s, {{attr::foreground, QVariant::fromValue(Color::named(Color::Named::red))}});
  coloured.append(AttributedText(u"and plain"_s));
  session->setInitialDocument(coloured);
  settle();
  const QTextBlock block = text->document()->begin();
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    EXPECT_EQ(it.fragment().charFormat().foreground().color(),
              Color::named(Color::Named::text).resolve(Appearance::light));
  }
  EXPECT_EQ(text->toPlainText(), u"Red and plain"_s);
  EXPECT_FALSE(view->findChild<QWidget*>(u"editStrip"_s)->isVisible());
  clickCharacter(*view, 1, 1, false);
  scheduler.runPending();
  EXPECT_TRUE(clicked.isEmpty());
}

// The current edit's ranges, and only they, are highlighted; at the summary nothing is.
TEST_F(InputRedlineViewTest, HighlightsTheCurrentEdit) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  const auto view = shownPreview();
  QTextEdit* text = view->textView();
  EXPECT_TRUE(view->findChild<QWidget*>(u"editStrip"_s)->isVisible());
  for (qsizetype index : {0, 1, 2}) {
    SCOPED_TRACE(index);
    session->setCurrentEditIndex(index);
    const TextEdit& edit = session->currentRedlineDocument()->edits[index];
    QString highlighted;
    for (const QTextEdit::ExtraSelection& selection : text->extraSelections()) {
      highlighted += selection.cursor.selectedText();
      EXPECT_NEAR(selection.format.background().color().alphaF(), 0.15, 0.01);
      EXPECT_NEAR(selection.format.underlineColor().alphaF(), 0.8, 0.01);
    }
    EXPECT_TRUE(highlighted.contains(*edit.originalText)) << highlighted.toStdString();
    EXPECT_TRUE(highlighted.contains(*edit.replacementText)) << highlighted.toStdString();
    for (const TextEdit& other : session->currentRedlineDocument()->edits) {
      if (other.id != edit.id) {
        EXPECT_FALSE(highlighted.contains(*other.originalText));
      }
    }
  }
  session->setCurrentEditIndex(3);
  EXPECT_TRUE(text->extraSelections().isEmpty());
}

// Each rebuild (a decision, a new redline, an appearance change) hands the text view a new
// document; the former one is deleted, not kept until the preview closes, and the highlight
// still works on the new one.
TEST_F(InputRedlineViewTest, KeepsOnlyTheDocumentItShows) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  const auto view = shownPreview();
  QTextEdit* text = view->textView();
  for (int round = 0; round < 5; ++round) {
    session->setCurrentRedlineDocument(session->currentRedlineDocument());
    ui::Palette::setCurrent(round % 2 ? Appearance::light : Appearance::dark);
  }
  ui::Palette::setCurrent(Appearance::light);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the event loop would
  EXPECT_EQ(text->findChildren<QTextDocument*>(Qt::FindDirectChildrenOnly),
            QList<QTextDocument*>{text->document()});
  session->setCurrentEditIndex(1);
  EXPECT_FALSE(text->extraSelections().isEmpty());
}

// Every step of the review dims the highlight to 0.3 and brings it back 0.1 s later; a collapsed
// preview does not pulse.
TEST_F(InputRedlineViewTest, EachStepPulsesTheHighlight) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  const auto view = shownPreview();
  PromptFlow& flow = makeFlow();
  QObject::connect(&flow, &PromptFlow::reviewStepped, view.get(), &InputRedlineView::pulse);
  flow.act(PromptKeys::Action::nextEdit);
  EXPECT_EQ(view->highlightOpacity(), InputRedlineView::kDimmedOpacity);
  scheduler.advance(std::chrono::milliseconds(99));
  EXPECT_EQ(view->highlightOpacity(), InputRedlineView::kDimmedOpacity);
  scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(view->highlightOpacity(), 1.0);

  view->setExpanded(false);
  flow.act(PromptKeys::Action::nextEdit);
  EXPECT_EQ(view->highlightOpacity(), 1.0);
}

// The text view is as tall as its text, from the next turn, so the transcript around it scrolls
// and the current edit is scrolled into view there; collapsed, nothing shows once folded shut.
TEST_F(InputRedlineViewTest, IsAsTallAsItsTextAndScrollsTheEditIntoTheTranscript) {
  QStringList lines;
  for (int i = 1; i <= 40; ++i)
    lines.append(u"Line %1 of the document"_s.arg(i));
  session->setCurrentRedlineDocument(std::nullopt);
  capture(lines.join(u'\n'));
  ASSERT_NO_FATAL_FAILURE(review({replaceBlock(2, u"Second"_s), replaceBlock(39, u"Late"_s)}));

  QScrollArea transcript;
  transcript.setWidgetResizable(true);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* view = new InputRedlineView(session, scheduler);
  layout->addWidget(view);
  layout->addStretch();
  transcript.setWidget(column);
  transcript.resize(480, 200);
  QTextEdit* text = view->textView();
  EXPECT_EQ(text->height(), 100) << "measured, but set on the next turn";
  transcript.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&transcript));
  settle();
  EXPECT_GT(text->height(), 400);
  EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << "the whole text shows";
  EXPECT_EQ(transcript.verticalScrollBar()->value(), 0);

  session->setCurrentEditIndex(1);
  scheduler.runPending();

  const QTextCursor late = text->document()->find(u"Late"_s);
  const QRect shown = text->cursorRect(late);

  const QPoint inTranscript = text->viewport()->mapTo(transcript.viewport(), shown.center());
  EXPECT_GT(transcript.verticalScrollBar()->value(), 0);
  EXPECT_TRUE(transcript.viewport()->rect().contains(inTranscript));

  // Collapsing folds the text shut over 0.2 s, expanding folds it open again to its height.
  const int tall = view->height();
  view->setExpanded(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(text->isVisible()) << "still folding";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !text->isVisible(); }, 2000));
  EXPECT_EQ(view->sizeHint().height(), 0);
  view->setExpanded(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->height() > 0 && view->height() < tall; }, 2000))
      << "opening by degrees";
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->height() == tall; }, 2000));
}

// A long text shows its beginning and the current edit at once, highlighted; the rest follows on
// the next turns, until the preview holds the whole redline.
TEST_F(InputRedlineViewTest, ALongTextShowsTheCurrentEditFirstAndTheRestAfter) {
  QStringList lines;
  for (int i = 1; i <= 600; ++i)
    lines.append(u"Line %1 of a long document, long enough to come in pieces."_s.arg(i));
  session->setCurrentRedlineDocument(std::nullopt);
  capture(lines.join(u'\n'));
  ASSERT_NO_FATAL_FAILURE(review({replaceBlock(300, u"Middle"_s), replaceBlock(590, u"Late"_s)}));
  ASSERT_EQ(session->currentEditIndex(), 0);

  InputRedlineView view(session, scheduler);
  QTextEdit* text = view.textView();
  EXPECT_TRUE(text->toPlainText().contains(u"Middle"_s));
  EXPECT_FALSE(text->toPlainText().contains(u"Late"_s)) << "not in the first frame";
  EXPECT_FALSE(text->extraSelections().isEmpty()) << "the current edit is highlighted";
  scheduler.runPending();
  const auto whole = formats::toTextDocument(session->currentRedlineDocument()->renderRedline(),
                                             formats::ColorUse::display);
  EXPECT_EQ(text->toPlainText(), whole->toPlainText());
}

// One edit of tens of thousands of characters is written a piece per turn, and no block of the
// preview holds more than kLongestBlock characters (a block is laid out whole: one of millions of
// characters held the event loop for minutes), so what a turn lays out does not grow with the
// edit; the characters shown are the redline's, and the picture shows the edit wrapped.
TEST_F(InputRedlineViewTest, AHugeUnbrokenEditIsLaidOutInBoundedBlocks) {
  const qsizetype length = 6 * InputRedlineView::kLongestBlock + 123;
  ASSERT_NO_FATAL_FAILURE(
      review({replaceBlock(1, u"One the"_s), replaceBlock(2, QString(length, u'x'))}));
  checkHugeEdit(u"unbroken-edit"_s, false);
}

TEST_F(InputRedlineViewTest, AHugeEditOfWordsIsLaidOutInBoundedBlocksBrokenAfterSpaces) {
  const QString words = u"word "_s.repeated(6 * InputRedlineView::kLongestBlock / 5 + 7);
  ASSERT_NO_FATAL_FAILURE(review({replaceBlock(1, u"One the"_s), replaceBlock(2, words)}));
  checkHugeEdit(u"long-edit"_s, true);
}

// A redline too long to draw in one turn is drawn on a worker thread: the turn that publishes it
// leaves the preview as it was (the copying of its characters is not the GUI thread's), then the
// preview shows the whole redline; one published while another is being drawn wins over it.
TEST_F(InputRedlineViewTest, ARedlineTooLongForATurnIsDrawnOnAWorkerThread) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  const RedlineDocument three = *session->currentRedlineDocument();
  InputRedlineView view(session, scheduler);
  QTextEdit* text = view.textView();
  const QString before = text->toPlainText();
  RedlineDocument huge = three;
  huge.edits[1].replacementText = QString(InputRedlineView::kLongestDrawnInTurn, u'x');
  RedlineDocument decided = three;
  decided.edits[0].isAccepted = true;
  const auto drawn = [&] {
    QThreadPool::globalInstance()->waitForDone();
    settle();
    scheduler.runPending();
  };
  // The characters of the preview's blocks, of the redline drawn whole.
  const auto characters = [](const QTextDocument& document) {
    QString all;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      all += block.text();
    return all;
  };

  session->setCurrentRedlineDocument(huge);
  EXPECT_EQ(text->toPlainText(), before) << "not drawn in the turn that published it";
  session->setCurrentRedlineDocument(decided);
  const QString decidedShown = text->toPlainText();
  EXPECT_NE(decidedShown, before) << "a short redline is drawn at once";
  drawn();
  EXPECT_EQ(text->toPlainText(), decidedShown) << "the drawing overtaken is dropped";

  session->setCurrentRedlineDocument(huge);
  EXPECT_EQ(text->toPlainText(), decidedShown);
  drawn();
  const auto whole = formats::toTextDocument(huge.renderRedline(), formats::ColorUse::display);
  EXPECT_EQ(characters(*text->document()), characters(*whole));
  EXPECT_EQ(text->extraSelections().size(), 1) << "the current edit is highlighted";
}

// While a review is open, a click into the preview brings the prompt window back to the front
// (the review keys then go to it); before a review, it does not.
TEST_F(InputRedlineViewTest, AClickWhileReviewingActivatesThePromptWindow) {
  RecordingWindowPlacement placement;
  ui::FloatingWindow prompt(placement);
  auto* view = new InputRedlineView(session, scheduler);
  prompt.setContentWidget(view);
  prompt.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));
  QWidget other;
  other.resize(100, 100);

  for (const bool reviewing : {false, true}) {
    SCOPED_TRACE(reviewing ? "reviewing" : "before the review");
    if (reviewing) {
      ASSERT_NO_FATAL_FAILURE(reviewThree());
    }
    settle();
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    clickCharacter(*view, 1, 1, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), reviewing ? &prompt : &other);
  }
}

// The removed and the inserted words read as text in both appearances (WCAG AA, 4.5:1), each on
// the ground drawn behind it: its tint over the card, or for the current edit's words the
// highlight, which the text view draws in the tint's place.
TEST_F(InputRedlineViewTest, EditsAreReadableOnTheirTintInBothAppearances) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  session->setCurrentEditIndex(1);
  auto view = shownPreview();
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
    ui::Palette::setCurrent(appearance);
    settle();
    const QColor card = ui::Palette::color(ui::PaletteColor::cardBackground, appearance);
    const QList<QTextEdit::ExtraSelection> highlights = view->textView()->extraSelections();
    ASSERT_FALSE(highlights.isEmpty());
    int tinted = 0;
    int highlighted = 0;
    for (QTextBlock block = view->textView()->document()->begin(); block.isValid();
         block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QBrush behind = fragment.charFormat().background();
        for (const QTextEdit::ExtraSelection& highlight : highlights) {
          if (fragment.position() >= highlight.cursor.selectionStart() &&
              fragment.position() < highlight.cursor.selectionEnd()) {
            behind = highlight.format.background();
            ++highlighted;
          }
        }
        if (behind.style() == Qt::NoBrush) continue;
        ++tinted;
        const QColor ground = test::over(behind.color(), card);
        const QColor ink = test::over(fragment.charFormat().foreground().color(), ground);
        EXPECT_GE(test::contrast(ink, ground), 4.5)
            << fragment.text().toStdString() << ": " << ink.name().toStdString() << " on "
            << ground.name().toStdString();
      }
    }
    EXPECT_GE(tinted, 6) << "three removals and three insertions";
    EXPECT_GE(highlighted, 2) << "the current edit's removal and insertion";
  }
  ui::Palette::setCurrent(Appearance::light);
}

// The preview of a review with the second edit current, light and dark, for a person to look at.
TEST_F(InputRedlineViewTest, SavesItsPictureLightAndDark) {
  ASSERT_NO_FATAL_FAILURE(reviewThree());
  session->setCurrentEditIndex(1);
  RecordingWindowPlacement placement;
  placement.setCompositor(true);
  ui::FloatingWindow prompt(placement);
  prompt.resize(600, 240);
  auto* view = new InputRedlineView(session, scheduler);
  prompt.setContentWidget(view);
  prompt.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    settle();
    const QString name = appearance == Appearance::dark ? u"dark"_s : u"light"_s;
    EXPECT_TRUE(test::saveArtifact(prompt.grab().toImage(), u"redline-preview-"_s + name));
  }
  ui::Palette::setCurrent(Appearance::light);
}

}  // namespace
}  // namespace velto
