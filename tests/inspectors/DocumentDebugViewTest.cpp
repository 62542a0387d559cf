/*
 * Tests the document inspector window through DocumentDebugWindowController. The controller builds
 * the main window, the DocumentDebugView and its model from the library, account, clipboard, state
 * file and scheduler the fixture provides. Widgets are found by object name, and each stacked
 * widget reports its current page's name, so the list and content states are read as page names.
 * openWindow launches the library, shows the window and waits for the first load before handing
 * back the view. saveLightAndDark saves screenshots in both palettes for a person to look at.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "Artifacts.h"
#include "DocumentInspectorFixture.h"
#include "FakeScheduler.h"
#include "core/Settings.h"
#include "core/StateFile.h"
#include "inspectors/document/DocumentDebugView.h"
#include "inspectors/document/DocumentDebugViewModel.h"
#include "inspectors/document/DocumentDebugWindowController.h"
#include "inspectors/document/DocumentRowView.h"
#include "inspectors/document/HeadingTreeView.h"
#include "inspectors/host/CopiedNote.h"
#include "platform/sim/MemoryClipboard.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test::kLibraryOrder;
using test::kOutlineIds;
using ui::Palette;
using ui::PaletteColor;
using ui::TextStyle;

// What a stacked widget shows: the object name of its current page.
QString shownPage(QWidget& view, const char* stack) {
  // Gives "(none)" when the stack or its page is missing, so the comparison fails with a readable
  // value and nothing is dereferenced.
  auto* pages = view.findChild<QStackedWidget*>(QString::fromLatin1(stack));
  EXPECT_NE(pages, nullptr) << stack;
  return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : u"(none)"_s;
}

QString text(QWidget& view, const char* name) {
  // Records a failure and gives an empty string when no label has that name.
  auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
  EXPECT_NE(label, nullptr) << name;
  return label ? label->text() : QString();
}

// Every heading view of the outline, depth first.
QList<HeadingTreeView*> allHeadingViews(const QList<HeadingTreeView*>& views) {
  QList<HeadingTreeView*> all;
  // Each view comes before its children, so the order matches kOutlineIds, which lists the outline
  // depth first.
  for (HeadingTreeView* view : views) {
    all.append(view);
    all.append(allHeadingViews(view->childViews()));
  }
  return all;
}

HeadingTreeView* headingView(DocumentDebugView& view, const QString& id) {
  // Gives the first view with that heading id, or nullptr when none has it.
  for (HeadingTreeView* heading : allHeadingViews(view.headingViews())) {
    if (heading->headingId() == id) return heading;
  }
  return nullptr;
}

class DocumentDebugViewTest : public test::DocumentInspectorFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(settingsDir.isValid()); }

  // Held answers are released and loading awaited before the controller is destroyed. Queued work
  // runs last, after the window is gone.
  void TearDown() override {
    standIn.releaseHeld();
    if (controller) waitForLoad(controller->view()->model());
    controller.reset();
    test::runQueued();
  }

  // The controller over the seeded library, its window shown and its first load ended.
  DocumentDebugView& openWindow(const std::string& seed = test::kLibrarySeed) {
    launchLibrary(seed);
    controller = makeController();
    controller->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    waitForLoad(controller->view()->model());
    return *controller->view();
  }

  std::unique_ptr<DocumentDebugWindowController> makeController() {
    // The FakeScheduler given here drives the CopiedNote's hide timers, so the copy tests control
    // time.
    return std::make_unique<DocumentDebugWindowController>(*library, *account, clipboard, state,
                                                           scheduler);
  }

  void clickRow(DocumentDebugView& view, const QString& id) {
    for (DocumentRowView* row : view.rows()) {
      if (row->documentId() == id) {
        QTest::mouseClick(row, Qt::LeftButton);
        return;
      }
    }
    // A missing row is recorded as a failure and nothing is clicked.
    ADD_FAILURE() << "no row " << id.toStdString();
  }

  QPushButton* button(DocumentDebugView& view, const char* name) {
    auto* found = view.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Stays nullopt until something is copied.
  std::optional<QString> clipboardText() const { return clipboard.readText(); }

  // The window light and dark, for a person to look at.
  void saveLightAndDark(const QString& name) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      // Switching the palette and processing events lets the window repaint before it is grabbed.
      // The palette is set back to light afterwards so later tests start light.
      Palette::setCurrent(appearance);
      QCoreApplication::processEvents();
      const QString file = name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s);
      EXPECT_TRUE(test::saveArtifact(controller->window()->grab().toImage(), file));
    }
    Palette::setCurrent(Appearance::light);
  }

  // The order matters, since members are built in declaration order. settings needs the folder's
  // path, and state needs settings.
  QTemporaryDir settingsDir;
  Settings settings{settingsDir.filePath(u"velto.conf"_s)};
  StateFile state{settingsDir.filePath(u"state.conf"_s), settings};
  MemoryClipboard clipboard;
  test::FakeScheduler scheduler;
  std::unique_ptr<DocumentDebugWindowController> controller;
};

// The window gets its size before it is shown: 900 × 700 for the content plus the toolbar's
// height.
TEST_F(DocumentDebugViewTest, TheWindowOpensWithItsTitleSizeAndToolbar) {
  launchLibrary();
  controller = makeController();
  QMainWindow* window = controller->window();
  EXPECT_FALSE(window->isVisible()) << "until shown";
  // 900 × 700 below the toolbar (the offscreen screen is smaller: shown, it is fitted to it).
  EXPECT_EQ(window->size(), QSize(900, 700 + window->findChild<QToolBar*>()->sizeHint().height()));
  controller->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  waitForLoad(controller->view()->model());
  DocumentDebugView& view = *controller->view();
  EXPECT_EQ(window->windowTitle(), u"Document Debug Inspector"_s);
  EXPECT_EQ(view.minimumSize(), QSize(800, 600));
  auto* toolbar = window->findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_EQ(toolbar->actions().size(), 1);
  EXPECT_EQ(toolbar->actions()[0]->toolTip(), u"Refresh documents"_s);
  EXPECT_EQ(view.rows().size(), kLibraryOrder.size());

  // Show again: the same window comes forward.
  window->showMinimized();
  controller->show();
  EXPECT_EQ(controller->window(), window);
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(DocumentDebugViewTest, TheListShowsASpinnerWhileLoadingThenRowsOrNothingFound) {
  DocumentDebugView& view = openWindow();
  EXPECT_EQ(shownPage(view, "listState"), u"documentRows"_s);
  const QList<DocumentRowView*> rows = view.rows();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_TRUE(rows[0]->isSelected());
  EXPECT_FALSE(rows[1]->isSelected());
  // The accessible name is the document's name followed by its folder when it has one.
  EXPECT_EQ(rows[0]->accessibleName(), u"Outline, Notes"_s);
  EXPECT_EQ(rows[1]->accessibleName(), u"Second"_s) << "no folder: the name alone";

  // A refresh (the toolbar's action is never disabled) whose answer is held back: only the
  // spinner, while the content pane keeps the selected document.
  scriptPage({}, 0);
  QAction* refresh = view.refreshAction();
  EXPECT_TRUE(refresh->isEnabled());
  refresh->trigger();
  EXPECT_EQ(shownPage(view, "listState"), u"loading"_s);
  EXPECT_TRUE(refresh->isEnabled());
  EXPECT_EQ(text(view, "documentName"), u"Outline"_s);
  saveLightAndDark(u"document-inspector-loading"_s);

  // Once released, the empty answer turns the list to its "no documents" page.
  standIn.releaseHeld();
  waitForLoad(view.model());
  EXPECT_EQ(shownPage(view, "listState"), u"noDocuments"_s);
  EXPECT_EQ(text(view, "noDocuments"), u"No documents found"_s);
}

TEST_F(DocumentDebugViewTest, ARowClickShowsThatDocumentsHeaderAndOutline) {
  DocumentDebugView& view = openWindow();
  EXPECT_EQ(shownPage(view, "documentContent"), u"documentPage"_s);
  EXPECT_EQ(text(view, "documentName"), u"Outline"_s);
  EXPECT_EQ(text(view, "documentId"), u"Document ID: outline"_s);
  QStringList shown;
  for (HeadingTreeView* heading : allHeadingViews(view.headingViews()))
    shown.append(heading->headingId());
  // On open every heading view is present, so the whole outline shows.
  EXPECT_EQ(shown, kOutlineIds) << "the whole outline is open";
  saveLightAndDark(u"document-inspector-outline"_s);

  clickRow(view, u"second"_s);
  EXPECT_TRUE(view.rows()[1]->isSelected());
  EXPECT_FALSE(view.rows()[0]->isSelected());
  EXPECT_EQ(text(view, "documentName"), u"Second"_s);
  EXPECT_EQ(text(view, "documentId"), u"Document ID: second"_s);
  ASSERT_EQ(view.headingViews().size(), 1);
  EXPECT_EQ(view.headingViews()[0]->headingId(), u"heading-0-only"_s);

  // A document without an outline switches the body to the "no headings" page.
  clickRow(view, u"untyped"_s);
  EXPECT_EQ(shownPage(view, "documentBody"), u"noHeadings"_s);
  EXPECT_EQ(text(view, "noHeadings"), u"No headings found in document"_s);
}

TEST_F(DocumentDebugViewTest, HeadingRowsIndentAndOpenTheirTextByTheChevron) {
  DocumentDebugView& view = openWindow();
  HeadingTreeView* deep = headingView(view, u"heading-2-deep"_s);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->level(), 2);
  EXPECT_FALSE(deep->showContent());
  QTest::mouseClick(deep->chevron(), Qt::LeftButton);
  ASSERT_TRUE(deep->showContent());
  EXPECT_EQ(deep->contentText(), u"Deeper text."_s);
  auto* box = deep->findChild<QWidget*>(u"contentBox"_s);
  ASSERT_NE(box, nullptr);
  // Posted layout requests are processed so the box has its final geometry before it is measured.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_TRUE(box->isVisible());
  // The box starts at (level + 1) × 20 + 20, which is 80 for level 2. The chevron before it sits
  // at level × 20, which is 40.
  EXPECT_EQ(box->mapTo(deep, QPoint(0, 0)).x(), (2 + 1) * 20 + 20);
  EXPECT_LE(box->height(), HeadingTreeView::kContentMaxHeight);
  // The chevron sits one 20-point step further in per level.
  EXPECT_EQ(deep->chevron()->mapTo(deep, QPoint(0, 0)).x(), 2 * 20);
  auto* quoted = headingView(view, u"heading-5-quoted"_s);
  QTest::mouseClick(quoted->chevron(), Qt::LeftButton);
  EXPECT_EQ(quoted->contentText(), u"No content found"_s);
  saveLightAndDark(u"document-inspector-open-heading"_s);

  // A refresh of the same document rebuilds the outline and keeps the open texts; selecting
  // another document forgets them.
  const QPointer<HeadingTreeView> before(headingView(view, u"heading-2-deep"_s));
  ASSERT_FALSE(before.isNull());
  // Reloading the same document rebuilds its rows but keeps the open texts by heading id. Headings
  // that were closed, such as heading-0-intro, stay closed.
  test::await(view.model().loadDocuments());
  // The old rows are gone (comparing addresses would not tell: a new row may take the old one's).
  ASSERT_TRUE(before.isNull()) << "rebuilt";
  ASSERT_NE(headingView(view, u"heading-2-deep"_s), nullptr);
  EXPECT_TRUE(headingView(view, u"heading-2-deep"_s)->showContent());
  EXPECT_TRUE(headingView(view, u"heading-5-quoted"_s)->showContent());
  EXPECT_FALSE(headingView(view, u"heading-0-intro"_s)->showContent());
  // Selecting another document and coming back forgets every open text.
  clickRow(view, u"second"_s);
  clickRow(view, u"outline"_s);
  for (HeadingTreeView* heading : allHeadingViews(view.headingViews()))
    EXPECT_FALSE(heading->showContent()) << heading->headingId().toStdString();
}

TEST_F(DocumentDebugViewTest, TheLevelTableGivesBadgeColoursAndFonts) {
  struct Case {
    qint64 level;
    HeadingLevelStyle style;
  };
  // Levels 1 to 6 each have their own colour, and only 1 to 3 have their own font. Level 0 and
  // level 7, outside the table, fall back to gray and body.
  const Case cases[] = {
      {0, {PaletteColor::systemGray, TextStyle::body}},
      {1, {PaletteColor::systemBlue, TextStyle::title3}},
      {2, {PaletteColor::systemGreen, TextStyle::headline}},
      {3, {PaletteColor::systemOrange, TextStyle::subheadline}},
      {4, {PaletteColor::systemPurple, TextStyle::body}},
      {5, {PaletteColor::systemPink, TextStyle::body}},
      {6, {PaletteColor::systemRed, TextStyle::body}},
      {7, {PaletteColor::systemGray, TextStyle::body}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(headingLevelStyle(c.level), c.style) << c.level;

  // Badges read "H" and the level as the document gives it, also out of the table's range.
  DocumentDebugView& view = openWindow(R"(
    "documents":[{"id":"levels","name":"Levels","content_json":{"type":"doc","content":[
      {"type":"heading","attrs":{"level":0},"content":[{"type":"text","text":"Zero"}]},
      {"type":"heading","attrs":{"level":7},"content":[{"type":"text","text":"Seven"}]}]}}])");
  QStringList badges;
  for (HeadingTreeView* heading : allHeadingViews(view.headingViews()))
    badges.append(heading->findChild<QLabel*>(u"levelBadge"_s)->text());
  // Badges show the raw level even where the style falls back.
  EXPECT_EQ(badges, (QStringList{"H0", "H7"}));
}

TEST_F(DocumentDebugViewTest, TheViewSwitchKeepsItsValueAcrossSelections) {
  DocumentDebugView& view = openWindow();
  QPushButton* toggle = button(view, "viewSwitch");
  EXPECT_EQ(toggle->text(), u"Show Full Document"_s);
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(toggle->text(), u"Show Headings"_s);
  EXPECT_EQ(shownPage(view, "documentBody"), u"fullDocument"_s);
  auto* fullText = view.findChild<QPlainTextEdit*>(u"fullDocumentText"_s);
  EXPECT_TRUE(fullText->toPlainText().startsWith(u"# Intro\nWelcome."_s));
  saveLightAndDark(u"document-inspector-full"_s);

  // The switch keeps showing the full document across selections, and the text follows the newly
  // selected document.
  clickRow(view, u"untyped"_s);
  EXPECT_EQ(toggle->text(), u"Show Headings"_s);
  EXPECT_EQ(fullText->toPlainText(), u"Kept.\n# Kept too"_s);
  clickRow(view, u"bare"_s);
  EXPECT_EQ(fullText->toPlainText(), u"Failed to parse document content"_s);
}

TEST_F(DocumentDebugViewTest, CopyAllPutsTheTextOnTheClipboardAndFlashesCopied) {
  DocumentDebugView& view = openWindow();
  QTest::mouseClick(button(view, "viewSwitch"), Qt::LeftButton);
  auto* note = view.findChild<CopiedNote*>();
  ASSERT_NE(note, nullptr);

  QTest::mouseClick(button(view, "copyAll"), Qt::LeftButton);
  EXPECT_EQ(clipboardText(), view.model().fullDocumentContent());
  // The copy carries an HTML form as well as plain text.
  EXPECT_TRUE(clipboard.formats().contains(u"text/html"_s)) << "with its rich forms";
  EXPECT_TRUE(note->isShowing());

  // A second press 1 s later: the note hides 1.5 s after the first.
  scheduler.advance(1000ms);
  clickRow(view, u"bare"_s);
  QTest::mouseClick(button(view, "copyAll"), Qt::LeftButton);
  EXPECT_EQ(clipboardText(), u"Failed to parse document content"_s);
  scheduler.advance(499ms);
  EXPECT_TRUE(note->isShowing());
  scheduler.advance(1ms);
  EXPECT_FALSE(note->isShowing());
}

TEST_F(DocumentDebugViewTest, CtrlShiftCCopiesOnlyWhileTheFullDocumentShows) {
  DocumentDebugView& view = openWindow();
  QMainWindow* window = controller->window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Keys go to the focused widget when there is one, otherwise to the window, so the shortcut
  // works wherever focus is.
  const auto press = [&] {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_C,
                    Qt::ControlModifier | Qt::ShiftModifier);
  };

  press();
  // With the outline showing, the shortcut copies nothing.
  EXPECT_EQ(clipboardText(), std::nullopt) << "the outline shows";

  QPushButton* toggle = button(view, "viewSwitch");
  toggle->setFocus();
  QTest::mouseClick(toggle, Qt::LeftButton);
  press();
  EXPECT_EQ(clipboardText(), view.model().fullDocumentContent()) << "focus on the switch";

  // The clipboard is cleared so the next check cannot pass on the earlier copy.
  clipboard.clear();
  view.findChild<QPlainTextEdit*>(u"fullDocumentText"_s)->setFocus();
  press();
  EXPECT_EQ(clipboardText(), view.model().fullDocumentContent()) << "focus in the text";
}

TEST_F(DocumentDebugViewTest, ASecondControllerRestoresTheSavedGeometry) {
  openWindow();
  QMainWindow* window = controller->window();
  // The window manager may move or shrink the window to fit the screen. The place read back after
  // processing events is the one expected to be saved.
  window->setGeometry(QRect(40, 50, 1000, 760));
  // Where it ends up once fitted inside the screen (offscreen: 800 × 800) is the place kept.
  QCoreApplication::processEvents();
  const QRect placed = window->geometry();
  waitForLoad(controller->view()->model());
  // Destroying the controller writes the geometry into the state file under kGeometryKey.
  controller.reset();
  EXPECT_FALSE(state.value(DocumentDebugWindowController::kGeometryKey).isEmpty());

  controller = makeController();
  controller->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
  // A new controller over the same state file restores exactly the saved place.
  EXPECT_EQ(controller->window()->geometry(), placed);
}

}  // namespace
}  // namespace velto
