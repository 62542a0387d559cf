/*
 * Tests for the tree pickers' Qt views, driving a LibraryTreeView or a bare TreeView over a
 * VoiceTreePicker with simulated keys and clicks. They check focus, the cursor, the selection
 * written through the owner's binding and the isPresentedChanged signal. The fixture holds the
 * library data, the owner's selection with a write counter, the bound focus field and a
 * FakeScheduler. Delayed steps, such as the search field taking the focus, happen only when a test
 * advances that scheduler by TreePicker::kSearchFocusDelay. Row geometry and drawn text are
 * checked directly through TreeRowView::layout and paint, and some tests save light and dark
 * images as artifacts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <climits>
#include <cmath>

#include "Artifacts.h"
#include "FakeScheduler.h"
#include "PickersTestSupport.h"
#include "TestSupport.h"
#include "TextRecordingDevice.h"
#include "pickers_ui/LibraryTreeView.h"
#include "pickers_ui/TreeRowView.h"
#include "pickers_ui/TreeView.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Entry = LibrarySelection::DocumentSelection;
using test::nodeId;
using test::PickerLibrary;
using ui::Palette;
using ui::PaletteColor;

// A key as the desktop delivers it: to the focus widget, after the window's shortcuts were
// offered the key.
void press(Qt::Key key, bool autoRepeat = false) {
  // The focus must already be settled, since the key goes wherever it sits; with no focus widget
  // the assertion returns from this helper only, and the test goes on.
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  // Only Space carries text, a single space, so a search field types it while other keys type
  // nothing; passing true sends the press alone, and autoRepeat marks it as a repeat of a held
  // key.
  QTest::simulateEvent(target, true, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : QString(),
                       autoRepeat);
}

void showActive(QWidget& widget) {
  widget.show();
  widget.activateWindow();
  // Activation is awaited because every later press depends on the active window's focus widget.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
}

QList<Voice> voices(int count) {
  QList<Voice> list;
  for (int index = 0; index < count; ++index) {
    // Ids are zero-padded to three digits and names count from one: index 7 gives id "voice-007"
    // and name "Voice number 8".
    Voice voice{.id = u"voice-%1"_s.arg(index, 3, 10, QChar(u'0'))};
    voice.rawData.insert(u"name"_s, u"Voice number %1"_s.arg(index + 1));
    list.append(voice);
  }
  return list;
}

// The picker light and dark, saved for a person to look at.
void saveLightAndDark(QWidget& widget, const QString& name) {
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    // Switching the palette and then processing events lets the widget repaint in the new colours
    // before it is grabbed.
    Palette::setCurrent(appearance);
    QCoreApplication::processEvents();
    const QString file = name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s);
    EXPECT_TRUE(test::saveArtifact(widget.grab().toImage(), file)) << file.toStdString();
  }
  // Light is restored so that tests run after this one start from the light palette.
  Palette::setCurrent(Appearance::light);
}

// The texts a row draws in that rectangle.
QStringList drawnTexts(const TreePickerRow& row, const QRect& rect) {
  QStandardItemModel rows(1, 1);
  // The row travels as a QVariant in Qt::UserRole of a one-cell model, which is the index the row
  // view is given to paint.
  rows.setData(rows.index(0, 0), QVariant::fromValue(row), Qt::UserRole);
  QStyleOptionViewItem option;
  option.rect = rect;
  test::TextRecordingDevice device(1000);
  QPainter painter(&device);
  TreeRowView().paint(&painter, option, rows.index(0, 0));
  // Ending the painter finishes the drawing before the recorded texts are read.
  painter.end();
  QStringList texts;
  for (const auto& drawn : device.drawn)
    texts.append(drawn.text);
  return texts;
}

class TreeViewTest : public ::testing::Test {
 protected:
  // The getter and setter both work on the fixture's `field`, so a test can see what a picker
  // writes and can change the value under it.
  FocusFieldBinding focusBinding() {
    return {[this] { return field; }, [this](std::optional<FocusField> value) { field = value; }};
  }

  // The library picker over the fixture, bound to `owner`, shown and given the search field.
  std::unique_ptr<LibraryTreeView> showLibraryPicker() {
    // The picker reads `owner` through the getter and replaces it whole through the setter;
    // ownerWrites counts those replacements, so a test can tell one toggle from two.
    auto picker = std::make_unique<LibraryTreeView>(
        library.tree,
        LibrarySelectionBinding{[this] { return owner; },
                                [this](const LibrarySelection& value) {
                                  owner = value;
                                  ++ownerWrites;
                                }},
        [this] { return library.listed; }, focusBinding(), scheduler);
    picker->resize(440, 300);
    showActive(*picker);
    // The search field gets the focus only once the fake scheduler passes this delay, so callers
    // receive a picker already typing into search.
    scheduler.advance(TreePicker::kSearchFocusDelay);
    return picker;
  }

  PickerLibrary library = PickerLibrary::make();
  LibrarySelection owner;
  int ownerWrites = 0;
  // Starts as contextPopover, the value the key test expects to find unchanged after Escape.
  std::optional<FocusField> field = FocusField::contextPopover;
  test::FakeScheduler scheduler;
};

// Without nodes the picker says what it was given to say, over the footer; Escape and a click
// on the footer close it, and other keys do nothing.
TEST_F(TreeViewTest, WithoutNodesShowsItsMessageAndClosesByEscapeOrItsFooter) {
  // Each pass builds a fresh view, closing it the first time by Escape and the second by the
  // footer.
  for (const bool byFooter : {false, true}) {
    SCOPED_TRACE(byFooter ? "footer" : "Escape");
    TreeView view(new VoiceTreePicker({}, {}, scheduler), focusBinding());
    view.setEmptyMessage(u"Nothing here yet: make some."_s);
    view.resize(300, 160);
    showActive(view);
    // With no nodes neither a search field nor a list exists.
    EXPECT_EQ(view.searchField(), nullptr);
    EXPECT_EQ(view.list(), nullptr);
    auto* message = view.findChild<QLabel*>(u"emptyMessage"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), u"Nothing here yet: make some."_s);
    EXPECT_TRUE(message->wordWrap());
    QLabel* close = nullptr;
    // The footer is found by its text; if several labels read "close", the last one found is used.
    for (QLabel* label : view.findChildren<QLabel*>()) {
      if (label->text() == u"close"_s) close = label;
    }
    ASSERT_NE(close, nullptr) << "the footer";
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &view) << "Escape must reach the picker";

    QSignalSpy closed(&view, &TreeView::isPresentedChanged);
    // Down is the "other key" here and must not close the picker.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(closed.count(), 0);
    if (byFooter) {
      // The label's geometry is in its parent's coordinates, so the click goes to the parent at
      // the label's centre.
      QTest::mouseClick(close->parentWidget(), Qt::LeftButton, {}, close->geometry().center());
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed[0][0].toBool(), false);
    // Nothing is queued on the scheduler, since without a search field there is nothing to focus
    // later.
    EXPECT_EQ(scheduler.pendingCount(), 0) << "no appear step";
    if (!byFooter) saveLightAndDark(view, u"tree-picker-empty"_s);
  }
}

// Typing goes to the search field, Down leads into the list (held, once per repeat), Space
// toggles there (held, once), Escape closes from both and wins over the window's shortcut.
TEST_F(TreeViewTest, KeysActFromTheSearchFieldAndTheList) {
  // D1 and D3 start fully chosen, so toggling D2 later makes three.
  owner = LibrarySelection{{{u"D1"_s, Entry::full()}, {u"D3"_s, Entry::full()}}};
  auto picker = std::make_unique<LibraryTreeView>(
      library.tree,
      LibrarySelectionBinding{[this] { return owner; },
                              [this](const LibrarySelection& value) {
                                owner = value;
                                ++ownerWrites;
                              }},
      [this] { return library.listed; }, focusBinding(), scheduler);
  int shortcuts = 0;
  // This window-level Escape shortcut counts activations; the count staying at zero shows the
  // picker takes Escape first.
  QShortcut escape(Qt::Key_Escape, picker.get());
  QObject::connect(&escape, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
  QSignalSpy presented(picker.get(), &LibraryTreeView::isPresentedChanged);
  TreeView& view = *picker->treeView();
  LibraryTreePicker& model = picker->model();
  picker->resize(440, 300);
  showActive(*picker);

  press(Qt::Key_Down);
  EXPECT_FALSE(model.hasCursor()) << "nothing moves before the search field has the focus";
  // Before any key F and E are already open.
  EXPECT_EQ(model.expandedNodes(), (QSet<QString>{nodeId(u"F"_s), nodeId(u"E"_s)}));
  scheduler.advance(TreePicker::kSearchFocusDelay);
  ASSERT_EQ(QApplication::focusWidget(), view.searchField());

  press(Qt::Key_Space);
  EXPECT_EQ(view.searchField()->text(), u" "_s) << "Space types into the search";
  // Escape from the search field reports the picker closed, yet the widget stays shown, so the
  // test goes on with the same picker.
  press(Qt::Key_Escape);
  ASSERT_EQ(presented.count(), 1);
  EXPECT_FALSE(presented[0][0].toBool());
  QToolButton* clear = view.findChild<QToolButton*>();
  ASSERT_TRUE(clear && clear->isVisible());
  // The clear button shows only while the search has text; a click empties the field, hides the
  // button and leaves the focus in the field.
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_TRUE(view.searchField()->text().isEmpty());
  EXPECT_FALSE(clear->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), view.searchField());

  // The first Down leaves the search for the list with the cursor on row 0, and the next two, one
  // a repeat, take it to row 2.
  press(Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), view.list());
  EXPECT_EQ(model.cursorRow(), 0);
  press(Qt::Key_Down);
  press(Qt::Key_Down, true);
  EXPECT_EQ(model.cursorRow(), 2) << "a repeat moves like a press";

  // Row 2 is D2; the repeated Space is ignored, so D2 is added once and the owner is written once.
  press(Qt::Key_Space);
  press(Qt::Key_Space, true);
  EXPECT_EQ(owner.selections.size(), 3u);
  EXPECT_TRUE(owner.selections.contains(u"D2"_s));
  EXPECT_EQ(ownerWrites, 1) << "held Space toggles once";

  // From row 2 three Ups pass rows 1 and 0 and then return to the search field, which clears the
  // cursor.
  for (int step = 0; step < 3; ++step)
    press(Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), view.searchField());
  EXPECT_FALSE(model.hasCursor());
  press(Qt::Key_Down);
  // Escape from the list must neither fire the window shortcut nor move the bound focus field away
  // from contextPopover.
  press(Qt::Key_Escape);
  EXPECT_EQ(shortcuts, 0);
  EXPECT_EQ(field, FocusField::contextPopover);
}

TEST_F(TreeViewTest, EscapeClosesFromTheList) {
  auto picker = showLibraryPicker();
  int shortcuts = 0;
  QShortcut escape(Qt::Key_Escape, picker.get());
  QObject::connect(&escape, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
  QSignalSpy presented(picker.get(), &LibraryTreeView::isPresentedChanged);
  press(Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), picker->treeView()->list());
  press(Qt::Key_Escape);
  ASSERT_EQ(presented.count(), 1);
  EXPECT_FALSE(presented[0][0].toBool());
  EXPECT_EQ(shortcuts, 0);
}

TEST_F(TreeViewTest, BindsTheFocusFieldItWasBuiltWith) {
  struct Case {
    std::optional<FocusField> built;
    FocusField bound;
  };
  // A picker built with contextPopover or voicePopover keeps that field; built with textEditor or
  // with none, it binds voicePopover.
  const Case cases[] = {
      {FocusField::contextPopover, FocusField::contextPopover},
      {FocusField::voicePopover, FocusField::voicePopover},
      {FocusField::textEditor, FocusField::voicePopover},
      {std::nullopt, FocusField::voicePopover},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.built ? enumName(*c.built).toStdString() : "none");
    field = c.built;
    TreeView view(new VoiceTreePicker(VoiceNode::fromVoices(voices(2)), {}, scheduler),
                  focusBinding());
    EXPECT_EQ(view.boundFocusField(), c.bound);
    // Showing the picker writes the bound field back over this later value.
    field = FocusField::textEditor;  // the owner moved on before the picker took the focus
    showActive(view);
    EXPECT_EQ(field, c.bound);
  }
}

// A tap on the check box toggles only, on the chevron folds only, anywhere else moves the
// cursor there and toggles.
TEST_F(TreeViewTest, TapsActByThePartOfTheRowTheyHit) {
  const auto picker = showLibraryPicker();
  QListView* list = picker->treeView()->list();
  LibraryTreePicker& model = picker->model();
  // Lays out the clicked row from its visual rect and clicks the centre of one part, chosen by a
  // pointer to a TreeRowGeometry member.
  const auto click = [&](int row, auto part) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    const TreeRowGeometry geometry = TreeRowView::layout(model.visibleRows().at(row), rect);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, (geometry.*part).center());
  };

  click(5, &TreeRowGeometry::checkbox);  // D3
  EXPECT_TRUE(owner.selections.contains(u"D3"_s));
  // A check box click toggles D3 but gives no cursor.
  EXPECT_FALSE(model.hasCursor());

  click(2, &TreeRowGeometry::name);  // D2
  EXPECT_EQ(model.cursorRow(), 2);
  EXPECT_TRUE(owner.selections.contains(u"D2"_s));
  EXPECT_EQ(QApplication::focusWidget(), list);

  // Opening D1 shows its two children above D2, so D2's cursor moves from row 2 to row 4.
  click(1, &TreeRowGeometry::chevron);  // D1 opens; the cursor stays on D2
  EXPECT_TRUE(model.expandedNodes().contains(nodeId(u"D1"_s)));
  EXPECT_EQ(model.cursorRow(), 4);
  click(4, &TreeRowGeometry::chevron);  // the cursor row's own chevron
  EXPECT_TRUE(model.expandedNodes().contains(nodeId(u"D2"_s)));
  // Only D3 and D2 are chosen, so neither chevron click toggled anything.
  EXPECT_EQ(owner.selections.size(), 2u) << "chevrons toggle nothing";
}

TEST_F(TreeViewTest, RowsIndentFourteenPixelsALevelWithinFourHundredFifty) {
  const QRect rect(0, 0, 600, TreeRowView::rowHeight());
  for (const int depth : {0, 1, 3}) {
    SCOPED_TRACE(depth);
    const TreePickerRow row{.name = u"Name"_s,
                            .icon = u"doc.text"_s,
                            .depth = depth,
                            .hasChildren = true,
                            .isCursorRow = true};
    const TreeRowGeometry geometry = TreeRowView::layout(row, rect);
    // Depth 3 puts the check box 42 pixels right of the content's left edge.
    EXPECT_EQ(geometry.checkbox.left() - geometry.content.left(), 14 * depth);
    // The row is 600 wide, but the content is capped at 450, and the background spans 466 from the
    // left edge.
    EXPECT_EQ(geometry.content.width(), 450);
    EXPECT_EQ(geometry.background, QRect(0, 0, 466, rect.height()));
    EXPECT_EQ(geometry.chevron.size(), QSize(16, 16));
    EXPECT_GT(geometry.chevron.left(), geometry.name.right());
    EXPECT_EQ(geometry.hint.right(), geometry.content.right());
  }
  const TreePickerRow chosenLeaf{.name = u"Leaf"_s, .isCursorRow = true, .isChosen = true};
  const TreeRowGeometry leaf = TreeRowView::layout(chosenLeaf, rect);
  // A row without children has no chevron, and a chosen row has no hint.
  EXPECT_TRUE(leaf.chevron.isNull());
  EXPECT_TRUE(leaf.hint.isNull()) << "no hint on a chosen row";
}

// A name is drawn whole whenever its box has room for its width, fractions of a pixel
// included, and elided only when it has not: the names at several font sizes, in a row just wide
// enough and in one a pixel narrower.
TEST_F(TreeViewTest, NamesAreElidedOnlyWhenTheyDoNotFit) {
  const QFont desktopFont = QGuiApplication::font();
  const QStringList names{u"Work"_s, u"Meeting notes"_s, u"Bud"_s, u"Budget"_s,
                          u"Plain and warm"_s};
  bool fractionRoundsDown = false;
  for (const qreal pixels : {11.0, 12.0, 13.0, 13.5, 15.0}) {
    QFont font = desktopFont;
    // Converts a pixel size to points: at 96 logical dots per inch, 12 px becomes 9 points.
    font.setPointSizeF(pixels * 72 / QGuiApplication::primaryScreen()->logicalDotsPerInch());
    QGuiApplication::setFont(font);
    // Widths are measured with the body style's font after the application font has changed.
    const QFontMetricsF metrics(ui::font(ui::TextStyle::body));
    for (const QString& name : names) {
      SCOPED_TRACE((name + u" at "_s + QString::number(pixels) + u" px"_s).toStdString());
      const qreal width = metrics.horizontalAdvance(name);
      const qreal fraction = width - std::floor(width);
      // Records a width whose fraction is below one half, where rounding to the nearest pixel
      // would make the box too narrow.
      if (fraction > 0 && fraction < 0.5) fractionRoundsDown = true;
      const TreePickerRow row{.name = name, .icon = u"waveform"_s};
      const TreeRowGeometry wide = TreeRowView::layout(row, QRect(0, 0, 450, 30));
      EXPECT_EQ(drawnTexts(row, QRect(0, 0, 450, 30)), QStringList{name});

      // The row whose name box has just the room the name takes, then one pixel less.
      const int fitting = wide.name.left() + wide.name.width() + TreeRowView::kBackgroundOutset +
                          TreeRowView::kHorizontalPadding;
      EXPECT_EQ(drawnTexts(row, QRect(0, 0, fitting, 30)), QStringList{name});
      // One pixel less must give a single text, elided with a trailing ellipsis.
      const QStringList narrower = drawnTexts(row, QRect(0, 0, fitting - 1, 30));
      ASSERT_EQ(narrower.size(), 1);
      EXPECT_TRUE(narrower[0].endsWith(u'…')) << narrower[0].toStdString();
    }
  }
  // Restores the desktop font before the check, so later tests measure with it.
  QGuiApplication::setFont(desktopFont);
  EXPECT_TRUE(fractionRoundsDown) << "no name had a width a rounding would have cut";
}

// A picker shown without nodes takes them when they come: the search row and the list replace
// the message, the search field takes the focus as on appearing, and later changes keep the
// search and the cursor; without nodes again the message comes back, and with nodes again the
// picker as it was.
TEST_F(TreeViewTest, FollowsItsNodesWhileShown) {
  // The model pointer is kept so that nodes can be changed while the view shows them.
  auto* model = new VoiceTreePicker({}, {}, scheduler);
  TreeView view(model, focusBinding());
  view.resize(320, 200);
  showActive(view);
  ASSERT_EQ(view.searchField(), nullptr);

  model->setNodes(VoiceNode::fromVoices(voices(3)));
  ASSERT_NE(view.searchField(), nullptr);
  // The list's visibility is waited for rather than checked at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.list()->isVisible(); }));
  EXPECT_EQ(view.list()->model()->rowCount(), 3);
  scheduler.advance(TreePicker::kSearchFocusDelay);
  ASSERT_EQ(QApplication::focusWidget(), view.searchField());

  // "number 1" matches only "Voice number 1" among three voices; among twelve it matches 1, 10, 11
  // and 12.
  QTest::keyClicks(view.searchField(), u"number 1"_s);
  press(Qt::Key_Down);
  ASSERT_EQ(model->cursorRow(), 0);
  model->setNodes(VoiceNode::fromVoices(voices(12)));
  EXPECT_EQ(view.searchField()->text(), u"number 1"_s);
  EXPECT_EQ(view.list()->model()->rowCount(), 4) << "1, 10, 11 and 12";
  // The cursor stays on the same voice, voice-000, across the new nodes.
  EXPECT_EQ(model->cursor()->treeId(), u"voice-000"_s);
  EXPECT_EQ(QApplication::focusWidget(), view.list());

  model->setNodes({});
  EXPECT_EQ(view.searchField(), nullptr);
  EXPECT_EQ(view.list(), nullptr);
  // Posted deletions run first, so findChild searches only live children.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* message = view.findChild<QLabel*>(u"emptyMessage"_s);
  ASSERT_NE(message, nullptr);
  // Without a message set, the view shows this default text.
  EXPECT_EQ(message->text(), u"No items available"_s);

  model->setNodes(VoiceNode::fromVoices(voices(2)));
  ASSERT_NE(view.list(), nullptr);
  EXPECT_EQ(view.searchField()->text(), u"number 1"_s);
  // The kept search "number 1" matches one of the two voices, and the focus goes back to the list,
  // where it was before the nodes went away.
  EXPECT_EQ(view.list()->model()->rowCount(), 1);
  EXPECT_EQ(QApplication::focusWidget(), view.list()) << "where the picker had it";
}

TEST_F(TreeViewTest, TheCursorRowScrollsToTheMiddle) {
  TreeView view(new VoiceTreePicker(VoiceNode::fromVoices(voices(40)), {}, scheduler),
                focusBinding());
  view.resize(320, 200);
  showActive(view);
  scheduler.advance(TreePicker::kSearchFocusDelay);
  // The first Down moves from the search into row 0, and twenty more reach row 20.
  for (int step = 0; step < 21; ++step)
    press(Qt::Key_Down);
  ASSERT_EQ(view.model().cursorRow(), 20);
  QListView* list = view.list();
  const auto offCentre = [list] {
    const QRect row = list->visualRect(list->model()->index(20, 0));
    // Distance in pixels between row 20's centre and the viewport's vertical middle.
    return std::abs(row.center().y() - list->viewport()->height() / 2);
  };
  // Centring is waited for, up to 5000 ms, and a difference of one pixel is allowed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return offCentre() <= 1; }, 5000)) << offCentre();
}

// Pictures of both pickers: the library with a partial and a full document, headings open, the
// cursor on a heading (with its "space" hint) and the pointer over another row; the voices
// searched, one of them chosen.
TEST_F(TreeViewTest, DrawsThePickersLightAndDark) {
  // D1 is partly chosen, holding only headings H1a and H1a1, and D3 is fully chosen.
  owner = LibrarySelection{
      {{u"D1"_s, Entry::partial({nodeId(u"H1a"_s), nodeId(u"H1a1"_s)})}, {u"D3"_s, Entry::full()}}};
  const auto picker = showLibraryPicker();
  LibraryTreePicker& model = picker->model();
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  // Right on row 1 opens it so that its headings show, and the next Down puts the cursor on row 2.
  press(Qt::Key_Right);
  press(Qt::Key_Down);
  ASSERT_EQ(model.cursorRow(), 2);
  QListView* list = picker->treeView()->list();
  // The pointer rests on row 5, so the picture shows a hovered row apart from the cursor row.
  const QRect hovered = list->visualRect(list->model()->index(5, 0));
  QTest::mouseMove(list->viewport(), hovered.center());
  QCoreApplication::processEvents();

  const TreeRowGeometry cursor =
      TreeRowView::layout(model.visibleRows().at(2), list->visualRect(list->model()->index(2, 0)));
  const QImage image = list->viewport()->grab().toImage();
  // Samples 2 pixels inside the left edge of the cursor row's background, at its vertical middle,
  // where the hover colour must show.
  const QPoint ground(cursor.background.left() + 2, cursor.background.center().y());
  EXPECT_EQ(image.pixelColor(ground), Palette::color(PaletteColor::voicePopupHover));
  EXPECT_FALSE(cursor.hint.isNull());
  saveLightAndDark(*picker, u"tree-picker-library"_s);

  // voice-001 is "Voice number 2"; the search "number" matches all six voices, so it is row 1 and
  // shows as fully chosen.
  VoiceSelection chosen{{u"voice-001"_s}};
  TreeView voicePicker(
      new VoiceTreePicker(VoiceNode::fromVoices(voices(6)), {.voiceSelection = chosen}, scheduler),
      focusBinding());
  voicePicker.resize(320, 200);
  showActive(voicePicker);
  scheduler.advance(TreePicker::kSearchFocusDelay);
  QTest::keyClicks(voicePicker.searchField(), u"number"_s);
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  EXPECT_EQ(voicePicker.model().visibleRows().at(1).selectionState, SelectionState::full);
  saveLightAndDark(voicePicker, u"tree-picker-voices"_s);
}

}  // namespace
}  // namespace velto
