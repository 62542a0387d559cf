#include <gtest/gtest.h>

#include <chrono>

#include "FakeScheduler.h"
#include "PickersTestSupport.h"
#include "TestSupport.h"
#include "pickers/TreePickerModel.h"

namespace velto {

namespace picking {
inline void PrintTo(SelectionState state, std::ostream* out) {
  *out << enumName(state).toStdString();
}
}  // namespace picking

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Entry = LibrarySelection::DocumentSelection;
using test::nodeId;
using test::PickerLibrary;

std::set<QString> headings(std::initializer_list<const char*> names) {
  std::set<QString> ids;
  for (const char* name : names)
    ids.insert(nodeId(QString::fromUtf8(name)));
  return ids;
}

LibrarySelection selection(std::map<QString, Entry> entries) {
  return LibrarySelection{std::move(entries)};
}

// A library picker over the fixture that records what it hands its owner.
struct LibraryPicker {
  explicit LibraryPicker(std::optional<LibrarySelection> start = std::nullopt,
                         const PickerLibrary& library = PickerLibrary::make())
      : library(library),
        model(library.tree,
              TreePickerSetup{
                  .librarySelection = std::move(start),
                  .onLibrarySelectionChanged =
                      [this](const LibrarySelection& changed) { handed.append(changed); },
                  .documents = [this] { return this->library.listed; },
              },
              scheduler) {}

  void toggle(const QString& name) { model.toggleSelection(library.node(nodeId(name))); }
  // The cursor row's node, by the fixture's short name where it has one.
  QString cursorId() const { return model.cursor() ? model.cursor()->id : QString(); }
  QStringList visibleIds() const {
    QStringList ids;
    for (const auto& [node, depth] : model.visibleNodes())
      ids.append(node.id);
    return ids;
  }
  // Shows the picker and lets the search field take the focus.
  void appear() {
    model.handleAppear();
    scheduler.advance(TreePicker::kSearchFocusDelay);
  }

  PickerLibrary library;
  test::FakeScheduler scheduler;
  QList<LibrarySelection> handed;
  LibraryTreePicker model;
};

QStringList ids(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* name : names)
    list.append(nodeId(QString::fromUtf8(name)));
  return list;
}

// Toggles go by the whole subtree (a heading takes its sub-headings along), check boxes by the
// node and its direct children; every toggle hands the whole working copy to the owner.
TEST(TreePickerSelection, TogglesAndCheckBoxesFollowTheLibraryRules) {
  using S = SelectionState;
  struct Case {
    const char* what;
    LibrarySelection start;
    QStringList toggles;
    LibrarySelection expected;
    std::vector<std::pair<const char*, SelectionState>> states;
  };
  const Case cases[] = {
      {"a folder with nothing chosen chooses all its listed documents",
       {},
       {"F"},
       selection({{"D1", Entry::full()}, {"D2", Entry::full()}}),
       {{"F", S::full}, {"D1", S::full}, {"H1a1", S::full}}},
      {"a partly chosen folder becomes full",
       selection({{"D1", Entry::partial(headings({"H2"}))}}),
       {"F"},
       selection({{"D1", Entry::full()}, {"D2", Entry::full()}}),
       {{"F", S::full}}},
      {"a folder of partial documents reads full and its toggle removes them all",
       selection({{"D1", Entry::partial(headings({"H2"}))},
                  {"D2", Entry::partial(headings({"Detail"}))}}),
       {},
       selection({{"D1", Entry::partial(headings({"H2"}))},
                  {"D2", Entry::partial(headings({"Detail"}))}}),
       {{"F", S::full}, {"D1", S::partial}, {"D2", S::partial}, {"Intro", S::none}}},
      {"... and its toggle removes them all",
       selection({{"D1", Entry::partial(headings({"H2"}))},
                  {"D2", Entry::partial(headings({"Detail"}))}}),
       {"F"},
       {},
       {{"F", S::none}, {"D1", S::none}}},
      {"a folder the library lists nothing under changes nothing, twice",
       selection({{"D3", Entry::full()}}),
       {"E", "E"},
       selection({{"D3", Entry::full()}}),
       {{"E", S::none}, {"DE", S::none}, {"D3", S::full}}},
      {"a document whose partial set holds every heading reads full and is removed",
       selection({{"D1", Entry::partial(headings({"H1", "H1a", "H1a1", "H2"}))}}),
       {"D1"},
       {},
       {{"D1", S::none}}},
      {"a document missing a heading becomes full",
       selection({{"D1", Entry::partial(headings({"H1", "H2"}))}}),
       {"D1"},
       selection({{"D1", Entry::full()}}),
       {{"D1", S::full}, {"H1a1", S::full}}},
      {"a leaf heading: partial with its id, then no entry",
       {},
       {"H2", "H2"},
       {},
       {{"H2", S::none}, {"D1", S::none}}},
      {"a heading takes its sub-headings at every depth",
       {},
       {"H1"},
       selection({{"D1", Entry::partial(headings({"H1", "H1a", "H1a1"}))}}),
       {{"H1", S::full}, {"H1a", S::full}, {"H2", S::none}, {"D1", S::partial}, {"F", S::partial}}},
      {"... and gives them back, with the entry", {}, {"H1", "H1"}, {}, {{"H1", S::none}}},
      {"in a full document a heading with sub-headings leaves only its own id",
       selection({{"D1", Entry::full()}}),
       {"H1"},
       selection({{"D1", Entry::partial(headings({"H1a", "H1a1", "H2"}))}}),
       {{"H1", S::none}, {"H1a", S::full}, {"D1", S::partial}}},
      {"... and toggled again the document is full once more",
       selection({{"D1", Entry::full()}}),
       {"H1", "H1"},
       selection({{"D1", Entry::full()}}),
       {{"H1", S::full}, {"D1", S::full}}},
      {"a partial set that grows to every heading becomes full",
       selection({{"D1", Entry::partial(headings({"H1", "H1a", "H1a1"}))}}),
       {"H2"},
       selection({{"D1", Entry::full()}}),
       {{"D1", S::full}}},
      {"a first pick covering every heading stays partial yet reads full",
       {},
       {"Intro"},
       selection({{"D2", Entry::partial(headings({"Intro", "Detail"}))}}),
       {{"D2", S::full}, {"Intro", S::full}, {"F", S::partial}}},
      {"a chosen heading reads by its direct children only",
       selection({{"D1", Entry::partial(headings({"H1", "H1a"}))}}),
       {},
       selection({{"D1", Entry::partial(headings({"H1", "H1a"}))}}),
       {{"H1", S::full}, {"H1a", S::partial}, {"H1a1", S::none}}},
      {"a heading not chosen reads none whatever lies below it",
       selection({{"D1", Entry::partial(headings({"H1a", "H1a1"}))}}),
       {},
       selection({{"D1", Entry::partial(headings({"H1a", "H1a1"}))}}),
       {{"H1", S::none}, {"H1a", S::full}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryPicker picker(c.start);
    for (const QString& name : c.toggles)
      picker.toggle(name);
    EXPECT_EQ(picker.model.localSelection(), c.expected);
    ASSERT_EQ(picker.handed.size(), c.toggles.size()) << "one hand-over per toggle";
    if (!picker.handed.isEmpty()) {
      EXPECT_EQ(picker.handed.last(), c.expected);
    }
    for (const auto& [name, state] : c.states) {
      EXPECT_EQ(picker.model.selectionState(picker.library.node(nodeId(QString::fromUtf8(name)))),
                state)
          << name;
    }
  }
}

TEST(TreePickerSelection, EachToggleFlipsTheDocumentAndHandsTheSelectionOn) {
  LibraryPicker picker(selection({{"D1", Entry::partial(headings({"H1", "H1a", "H1a1", "H2"}))}}));
  const auto d1 = [&] { return picker.model.selectionState(picker.library.node(nodeId(u"D1"_s))); };
  ASSERT_EQ(d1(), SelectionState::full);
  picker.toggle(u"D1"_s);
  EXPECT_EQ(d1(), SelectionState::none) << "a document shown as full is deselected";
  ASSERT_EQ(picker.handed.size(), 1);
  EXPECT_FALSE(picker.handed.last().selections.contains(u"D1"_s));
  picker.toggle(u"D1"_s);
  EXPECT_EQ(d1(), SelectionState::full) << "otherwise the whole document is selected";
  ASSERT_EQ(picker.handed.size(), 2);
  EXPECT_EQ(picker.handed.last().selections.at(u"D1"_s), Entry::full());
  picker.toggle(u"E"_s);
  EXPECT_EQ(picker.handed.size(), 3) << "every toggle hands the selection on";
}

TEST(TreePickerSelection, VoicesAreChosenOrNot) {
  Voice alice{.id = u"v1"_s};
  Voice bob{.id = u"v2"_s};
  test::FakeScheduler scheduler;
  QList<VoiceSelection> handed;
  VoiceTreePicker picker(
      VoiceNode::fromVoices({alice, bob}),
      {.onVoiceSelectionChanged = [&handed](const VoiceSelection& s) { handed.append(s); }},
      scheduler);
  EXPECT_TRUE(picker.localSelection().selectedVoiceIds.empty()) << "none given, none ticked";

  const VoiceNode node{alice};
  picker.toggleSelection(node);
  EXPECT_EQ(picker.selectionState(node), SelectionState::full);
  EXPECT_TRUE(picker.isChosen(node));
  picker.toggleSelection(node);
  EXPECT_EQ(picker.localSelection(), VoiceSelection{});
  EXPECT_EQ(picker.selectionState(node), SelectionState::none);
  ASSERT_EQ(handed.size(), 2);
  EXPECT_EQ(handed[0].selectedVoiceIds, std::set<QString>{u"v1"_s});
  EXPECT_EQ(handed[1], VoiceSelection{});
  EXPECT_FALSE(picker.visibleRows().first().hasChildren) << "a voice is a leaf";
}

TEST(VoiceNode, IsNamedByItsRawDataOrItsId) {
  struct Case {
    const char* what;
    QString id;
    std::optional<RawValue> name;
    QString shown;
  };
  const QString family = u"👨\u200D👩\u200D👧"_s;
  const Case cases[] = {
      {"a name", u"0123456789"_s, RawValue(u"Formal"_s), u"Formal"_s},
      {"an empty name", u"0123456789"_s, RawValue(QString()), u"Voice 01234567"_s},
      {"a number", u"0123456789"_s, RawValue(qint64(7)), u"Voice 01234567"_s},
      {"no name", u"0123456789"_s, std::nullopt, u"Voice 01234567"_s},
      {"a short id", u"abc"_s, std::nullopt, u"Voice abc"_s},
      {"blanks only", u"0123456789"_s, RawValue(u"   "_s), u"   "_s},
      {"characters, not code units", family + u"abcdefghij"_s, std::nullopt,
       u"Voice "_s + family + u"abcdefg"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Voice voice{.id = c.id};
    if (c.name) voice.rawData.insert(u"name"_s, *c.name);
    const VoiceNode node{voice};
    EXPECT_EQ(node.treeName(), c.shown);
    EXPECT_EQ(node.treeIcon(), u"waveform"_s);
    EXPECT_EQ(node.treeId(), c.id);
  }
}

// The keys on the virtual clock: nothing before the search field has the focus, Down into the
// list, no wrap at either end, Up back to the search, folding without moving.
TEST(TreePickerNavigation, KeysMoveTheCursorThroughTheVisibleRows) {
  LibraryPicker picker(selection({{"D3", Entry::full()}, {"D2", Entry::full()}}));
  LibraryTreePicker& model = picker.model;
  EXPECT_EQ(model.localSelection().selections.size(), 2u);
  EXPECT_FALSE(model.cursor());
  EXPECT_TRUE(model.expandedNodes().isEmpty());
  EXPECT_EQ(model.internalFocus(), std::nullopt);

  model.handleAppear();
  EXPECT_EQ(picker.visibleIds(), ids({"F", "D1", "D2", "E", "DE", "D3"}))
      << "roots with children open, documents stay closed";
  picker.scheduler.advance(99ms);
  model.handleDownArrow();
  EXPECT_FALSE(model.handleSpace());
  EXPECT_EQ(model.internalFocus(), std::nullopt);
  EXPECT_FALSE(model.cursor()) << "keys wait for the search field";
  picker.scheduler.advance(1ms);
  EXPECT_EQ(model.internalFocus(), TreeViewFocus::search);

  // In the search field Up, Left, Right and Space do nothing.
  model.handleUpArrow();
  model.handleLeftArrow();
  model.handleRightArrow();
  EXPECT_FALSE(model.handleSpace());
  EXPECT_EQ(model.internalFocus(), TreeViewFocus::search);
  EXPECT_EQ(model.expandedNodes().size(), 2);

  model.handleDownArrow();
  EXPECT_EQ(model.internalFocus(), TreeViewFocus::list);
  EXPECT_EQ(picker.cursorId(), nodeId(u"F"_s));
  for (int step = 0; step < 7; ++step)
    model.handleDownArrow();
  EXPECT_EQ(picker.cursorId(), nodeId(u"D3"_s)) << "the last row keeps the cursor";
  EXPECT_EQ(model.cursorRow(), 5);

  model.handleLeftArrow();
  model.handleRightArrow();
  EXPECT_EQ(model.expandedNodes().size(), 2) << "a leaf neither folds nor unfolds";

  // Right unfolds D1 under the cursor without moving it; Left folds it away again.
  for (int step = 0; step < 4; ++step)
    model.handleUpArrow();
  EXPECT_EQ(picker.cursorId(), nodeId(u"D1"_s));
  model.handleRightArrow();
  EXPECT_EQ(picker.cursorId(), nodeId(u"D1"_s));
  EXPECT_EQ(picker.visibleIds().mid(1, 4), ids({"D1", "H1", "H2", "D2"}));
  model.handleDownArrow();
  model.handleDownArrow();
  EXPECT_EQ(picker.cursorId(), nodeId(u"H2"_s));

  // A cursor folded away goes to the first root on the next key, and stops there.
  model.toggleExpansion(1);
  EXPECT_EQ(model.cursorRow(), std::nullopt);
  model.handleDownArrow();
  EXPECT_EQ(picker.cursorId(), nodeId(u"F"_s));
  EXPECT_EQ(model.cursorRow(), 0);

  // Space toggles the cursor row only while the list has the focus and a cursor.
  EXPECT_TRUE(model.handleSpace());
  EXPECT_EQ(picker.handed.size(), 1);
  EXPECT_EQ(picker.handed.last().selections.size(), 3u) << "F's documents join D3";

  model.handleUpArrow();
  EXPECT_EQ(model.internalFocus(), TreeViewFocus::search);
  EXPECT_FALSE(model.cursor()) << "Up on the first row returns to the search";

  model.setInternalFocus(TreeViewFocus::list);
  EXPECT_FALSE(model.handleSpace()) << "no cursor: passed on";
  EXPECT_EQ(picker.handed.size(), 1);

  model.handleEscape();
  EXPECT_FALSE(model.isPresented());
}

TEST(TreePickerNavigation, SearchLeadsIntoTheListOnlyWithMatches) {
  LibraryPicker picker;
  LibraryTreePicker& model = picker.model;
  picker.appear();

  model.setSearchText(u"nothing like it"_s);
  model.handleDownArrow();
  model.submitSearch();
  EXPECT_EQ(model.internalFocus(), TreeViewFocus::search);
  EXPECT_FALSE(model.cursor());

  model.setSearchText(u"d3"_s);
  model.submitSearch();
  EXPECT_EQ(model.internalFocus(), TreeViewFocus::list);
  EXPECT_EQ(picker.cursorId(), nodeId(u"D3"_s)) << "Return puts the cursor on the first root left";

  // Focus back to the search field clears the cursor; Down takes it to the first root again.
  model.setInternalFocus(TreeViewFocus::search);
  EXPECT_FALSE(model.cursor());
  model.setSearchText(u"h"_s);
  model.handleDownArrow();
  EXPECT_EQ(picker.cursorId(), nodeId(u"F"_s));
}

TEST(TreePickerSearch, FiltersRootsAndExpandsOnlyToGrandchildren) {
  struct Case {
    const char* query;
    QStringList roots;
    QSet<QString> expanded;
  };
  const Case cases[] = {
      {"H2", ids({"F"}), {nodeId(u"F"_s), nodeId(u"D1"_s)}},
      {"h1A", ids({"F"}), {nodeId(u"D1"_s), nodeId(u"H1"_s), nodeId(u"H1a"_s)}},
      {"de", ids({"F", "E"}), {nodeId(u"E"_s), nodeId(u"D2"_s), nodeId(u"Intro"_s)}},
      {"h1a1", ids({"F"}), {nodeId(u"H1"_s), nodeId(u"H1a"_s)}},
      {" h", {}, {}},
      {"d",
       ids({"F", "E", "D3"}),
       {nodeId(u"F"_s), nodeId(u"E"_s), nodeId(u"D2"_s), nodeId(u"Intro"_s)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    LibraryPicker picker;
    picker.model.setSearchText(QString::fromUtf8(c.query));
    QStringList roots;
    for (const auto& root : picker.model.filteredNodes())
      roots.append(root.id);
    EXPECT_EQ(roots, c.roots);
    EXPECT_EQ(picker.model.expandedNodes(), c.expanded);
  }

  // A heading's match opens its document and folder, which then list every child; clearing
  // the search brings every root back and closes nothing.
  LibraryPicker picker;
  picker.model.setSearchText(u"h2"_s);
  EXPECT_EQ(picker.visibleIds(), ids({"F", "D1", "H1", "H2", "D2"}));
  picker.model.setSearchText(QString());
  EXPECT_EQ(picker.visibleIds(), ids({"F", "D1", "H1", "H2", "D2", "E", "D3"}));

  // "h1a1" lies three levels below F: F stays folded, and the match stays out of sight.
  LibraryPicker deep;
  deep.model.setSearchText(u"H1A1"_s);
  EXPECT_EQ(deep.visibleIds(), ids({"F"}));
}

TEST(TreePickerSearch, SeesOnlyTheDisplayedName) {
  const QString longText = u"Quarterly planning notes for Engineering"_s;  // 40 characters
  PickerLibrary library;
  library.listed = {test::document(u"L"_s, u"L"_s, test::doc(test::heading(2, longText)))};
  library.tree = LibraryContextNode::buildTree({}, library.listed);
  for (const auto& [query, found] : std::vector<std::pair<QString, bool>>{
           {u"QUARTERLY PLANNING NOTES FO"_s, true},
           {u"notes fo..."_s, true},
           {u"notes for"_s, false},
           {u"engineering"_s, false},
       }) {
    SCOPED_TRACE(query.toStdString());
    LibraryPicker picker(std::nullopt, library);
    picker.model.setSearchText(query);
    EXPECT_EQ(picker.model.filteredNodes().size(), found ? 1 : 0);
  }
}

// The owner's nodes change while the picker shows (a load ends, the library changes): the
// search, the open and folded nodes and the cursor on its node stay; a root that now has
// children opens as on appearing; a cursor whose node is gone goes.
TEST(TreePickerNodes, NewNodesKeepTheSearchTheFoldsAndTheCursor) {
  const PickerLibrary full = PickerLibrary::make();
  PickerLibrary first = full;
  LibraryContextNode emptyFolder = full.node(nodeId(u"F"_s));
  emptyFolder.children = QList<LibraryContextNode>{};
  first.tree = {emptyFolder, full.node(nodeId(u"D3"_s))};  // the folders before their documents
  LibraryPicker picker(std::nullopt, first);
  LibraryTreePicker& model = picker.model;
  picker.appear();
  model.handleDownArrow();
  model.handleDownArrow();
  ASSERT_EQ(picker.cursorId(), nodeId(u"D3"_s));

  model.setNodes(full.tree);
  EXPECT_EQ(picker.visibleIds(), ids({"F", "D1", "D2", "E", "DE", "D3"}));
  EXPECT_EQ(picker.cursorId(), nodeId(u"D3"_s));
  EXPECT_EQ(model.cursorRow(), 5);
  EXPECT_EQ(model.internalFocus(), TreeViewFocus::list);

  model.toggleExpansion(3);  // E
  model.setSearchText(u"d3"_s);
  model.setNodes(full.tree);
  EXPECT_EQ(model.searchText(), u"d3"_s);
  EXPECT_EQ(picker.visibleIds(), ids({"D3"}));
  EXPECT_EQ(model.cursorRow(), 0);
  model.setSearchText(QString());
  EXPECT_EQ(picker.visibleIds(), ids({"F", "D1", "D2", "E", "D3"})) << "E stays folded";

  model.setNodes({full.node(nodeId(u"F"_s))});
  EXPECT_FALSE(model.hasCursor()) << "its node is gone";
  EXPECT_EQ(picker.visibleIds(), ids({"F", "D1", "D2"}));
}

// Two headings with one text share an id; the cursor still walks every row, both ways.
TEST(TreePickerNavigation, DuplicateHeadingsDoNotTrapTheCursor) {
  PickerLibrary library;
  library.listed = {test::document(
      u"B"_s, u"Book"_s,
      test::doc(test::heading(2, u"Chapter 1"_s) + u',' + test::heading(3, u"Summary"_s) + u',' +
                test::heading(2, u"Chapter 2"_s) + u',' + test::heading(3, u"Summary"_s) + u',' +
                test::heading(2, u"Appendix"_s)))};
  library.tree = LibraryContextNode::buildTree({}, library.listed);
  LibraryPicker picker(std::nullopt, library);
  LibraryTreePicker& model = picker.model;
  picker.appear();
  model.setSearchText(u"summary"_s);
  model.setSearchText(QString());
  ASSERT_EQ(model.visibleNodes().size(), 6);

  model.handleDownArrow();
  QList<qsizetype> walked{*model.cursorRow()};
  for (int step = 0; step < 6; ++step) {
    model.handleDownArrow();
    walked.append(*model.cursorRow());
  }
  EXPECT_EQ(walked, (QList<qsizetype>{0, 1, 2, 3, 4, 5, 5}));
  const QList<TreePickerRow> rows = model.visibleRows();
  EXPECT_EQ(std::ranges::count_if(rows, &TreePickerRow::isCursorRow), 1);

  walked.clear();
  for (int step = 0; step < 5; ++step) {
    model.handleUpArrow();
    walked.append(*model.cursorRow());
  }
  EXPECT_EQ(walked, (QList<qsizetype>{4, 3, 2, 1, 0}));
  model.handleUpArrow();
  EXPECT_EQ(model.internalFocus(), TreeViewFocus::search);
}

// Rows carry what the list draws: depth, fold state, check box, and the "space" hint on the
// cursor row while its node is not chosen (a folder's as soon as one of its documents is).
TEST(TreePickerRows, CarryTheCursorHintAndTheCheckBox) {
  LibraryPicker picker;
  LibraryTreePicker& model = picker.model;
  picker.appear();
  model.handleDownArrow();
  QList<TreePickerRow> rows = model.visibleRows();
  ASSERT_EQ(rows.size(), 6);
  EXPECT_TRUE(rows[0].showsSpaceHint());
  EXPECT_FALSE(rows[1].showsSpaceHint());
  EXPECT_EQ(rows[1].depth, 1);
  EXPECT_TRUE(rows[0].hasChildren && rows[0].isExpanded);
  EXPECT_TRUE(rows[1].hasChildren && !rows[1].isExpanded);
  EXPECT_FALSE(rows[5].hasChildren);

  model.tapRow(2);  // D2: the cursor moves there, and D2 is chosen
  rows = model.visibleRows();
  EXPECT_TRUE(rows[2].isCursorRow);
  EXPECT_FALSE(rows[2].showsSpaceHint());
  EXPECT_EQ(rows[0].selectionState, SelectionState::partial);
  EXPECT_TRUE(rows[0].isChosen);

  model.toggleRow(5);  // the check box of D3: the cursor stays
  EXPECT_EQ(model.cursorRow(), 2);
  EXPECT_EQ(model.visibleRows()[5].selectionState, SelectionState::full);
  model.toggleExpansion(0);
  EXPECT_EQ(model.visibleNodes().size(), 4) << "the chevron folds F";
  EXPECT_EQ(picker.handed.size(), 2);
}

}  // namespace
}  // namespace velto
