#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "Artifacts.h"
#include "FakeScheduler.h"
#include "PickersTestSupport.h"
#include "TestSupport.h"
#include "pickers_ui/LibraryTreeView.h"
#include "pickers_ui/TreeView.h"
#include "prompt/input/AdditionalInfoRow.h"
#include "prompt/input/ChipFace.h"
#include "prompt/input/InputViewModel.h"
#include "ui/Palette.h"

namespace velto {

namespace focus {
inline void PrintTo(FocusField field, std::ostream* out) {
  *out << enumName(field).toStdString();
}
}  // namespace focus

namespace {

using namespace Qt::StringLiterals;
using Entry = LibrarySelection::DocumentSelection;

// The chip shows the face: its look and its parts.
bool shows(const ui::Button* chip, const ChipFace& face) {
  return chip->look() == face.style() && chip->parts() == face.parts();
}

QList<Voice> voices(int count) {
  QList<Voice> list;
  for (int index = 0; index < count; ++index) {
    Voice voice{.id = u"voice-%1"_s.arg(index, 3, 10, QChar(u'0'))};
    voice.rawData.insert(u"name"_s, u"Voice number %1"_s.arg(index + 1));
    list.append(voice);
  }
  return list;
}

// A key as the desktop delivers it: to the focus widget, after the shortcuts were offered it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, key, modifiers);
}

void click(ui::Button* chip) {
  QTest::mouseClick(chip, Qt::LeftButton, {}, chip->faceRect().center());
}

QRect globalChipRect(ui::Button* chip) {
  return QRect(chip->mapToGlobal(chip->faceRect().topLeft()), chip->faceRect().size());
}

QRect screenArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

class AdditionalInfoRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(560, 40);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 6, 20, 6);
    row = new AdditionalInfoRow(model,
                                {[this] { return voiceList; }, [this] { return library.tree; },
                                 [this] { return library.listed; }},
                                scheduler);
    layout->addWidget(row);
  }

  // The window with the row at the top of the screen, or at its bottom.
  void showAt(bool nearBottom) {
    const QRect area = screenArea();
    window.move(area.left() + 40, nearBottom ? area.bottom() - 60 : area.top() + 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  test::PickerLibrary library = test::PickerLibrary::make();
  QList<Voice> voiceList = voices(3);
  InputViewModel model;
  test::FakeScheduler scheduler;
  QWidget window;
  AdditionalInfoRow* row = nullptr;
};

TEST(PickerPopover, PlacedBelowAboveOrInsideTheScreen) {
  const QRect screen(0, 0, 800, 600);
  const QSize size(300, 150);
  struct Case {
    const char* what;
    QRect anchor;
    QRect expected;
  };
  const Case cases[] = {
      {"below, centred", QRect(200, 100, 100, 24), QRect(99, 130, 300, 150)},
      {"above near the bottom", QRect(200, 500, 100, 24), QRect(99, 344, 300, 150)},
      {"moved in from the left edge", QRect(0, 100, 100, 24), QRect(0, 130, 300, 150)},
      {"moved in from the right edge", QRect(740, 100, 60, 24), QRect(500, 130, 300, 150)},
      {"no room either way: the larger side, inside", QRect(200, 80, 100, 440),
       QRect(99, 450, 300, 150)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PickerPopover::placement(c.anchor, size, screen), c.expected);
  }
}

// From the leading edge: the screenshot toggle only with a screenshot, then the library and
// voice chips, drawn 8 px apart; the counts are the selections'.
TEST_F(AdditionalInfoRowTest, ChipsFollowTheInputViewsState) {
  showAt(false);
  EXPECT_EQ(row->chips(), (QList<ui::Button*>{row->libraryChip(), row->voiceChip()}));
  EXPECT_EQ(row->height(), AdditionalInfoRow::kHeight);

  row->setScreenshotURL(QUrl::fromLocalFile(u"/tmp/Screen at 9:05 am.png"_s));
  ASSERT_NE(row->screenshotChip(), nullptr);
  EXPECT_EQ(row->chips().first(), row->screenshotChip());
  const QList<ui::Button*> chips = row->chips();
  for (qsizetype index = 1; index < chips.size(); ++index) {
    const QRect left = globalChipRect(chips[index - 1]);
    const QRect right = globalChipRect(chips[index]);
    EXPECT_EQ(right.left() - left.right() - 1, AdditionalInfoRow::kSpacing) << index;
    EXPECT_EQ(right.center().y(), left.center().y());
  }

  model.setLibrarySelection(
      {{{u"D1"_s, Entry::full()}, {u"D2"_s, Entry::partial({u"h1"_s, u"h2"_s})}}});
  model.setVoiceSelection({{u"voice-001"_s}});
  EXPECT_TRUE(shows(row->libraryChip(), ChipFace::library(true, 2)));
  EXPECT_TRUE(shows(row->voiceChip(), ChipFace::voices(true, 1)));

  // The toggle flips the input view's flag, and back.
  EXPECT_TRUE(model.isScreenshotIncluded());
  click(row->screenshotChip());
  EXPECT_FALSE(model.isScreenshotIncluded());
  EXPECT_EQ(row->screenshotChip()->look().fill, std::nullopt);
  click(row->screenshotChip());
  EXPECT_TRUE(model.isScreenshotIncluded());

  row->setScreenshotURL(std::nullopt);
  EXPECT_EQ(row->screenshotChip(), nullptr);
  EXPECT_EQ(row->chips().first(), row->libraryChip());
}

// A screenshot that was taken but could not be saved is said in the screenshot chip, which then
// toggles nothing; a screenshot that is there takes its place.
TEST_F(AdditionalInfoRowTest, AScreenshotThatCouldNotBeSavedIsSaidInItsChip) {
  showAt(false);
  row->setScreenshotNotSaved(true);
  ASSERT_NE(row->screenshotChip(), nullptr);
  EXPECT_EQ(row->chips().first(), row->screenshotChip());
  EXPECT_TRUE(shows(row->screenshotChip(), ChipFace::screenshotNotSaved()));
  EXPECT_EQ(row->screenshotChip()->shownCaption(), u"Screenshot not saved"_s);
  EXPECT_TRUE(row->screenshotChip()->parts().keys.isEmpty());
  const bool included = model.isScreenshotIncluded();
  click(row->screenshotChip());
  EXPECT_EQ(model.isScreenshotIncluded(), included);

  const QUrl shot = QUrl::fromLocalFile(u"/tmp/Screen at 9:05:00 am.png"_s);
  row->setScreenshotURL(shot);
  EXPECT_TRUE(shows(row->screenshotChip(), ChipFace::screenshot(shot, included)));
  row->setScreenshotURL(std::nullopt);
  row->setScreenshotNotSaved(false);
  EXPECT_EQ(row->screenshotChip(), nullptr);
}

// A click moves the focus to the picker and opens it below its chip (above it when the window
// sits low on the screen); Escape in the picker, a click outside and the input view's flag
// close it.
TEST_F(AdditionalInfoRowTest, AClickOpensThePickerAtItsChip) {
  showAt(false);
  click(row->libraryChip());
  EXPECT_TRUE(model.isContextPopoverShown());
  EXPECT_EQ(model.focusedField(), FocusField::contextPopover);
  PickerPopover* popover = row->libraryPopover();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  EXPECT_EQ(QApplication::activePopupWidget(), popover);
  EXPECT_GT(popover->geometry().top(), globalChipRect(row->libraryChip()).bottom());
  scheduler.advance(TreePicker::kSearchFocusDelay);
  EXPECT_EQ(model.focusedField(), FocusField::contextPopover) << "the picker keeps its field";
  press(Qt::Key_Escape);
  EXPECT_FALSE(model.isContextPopoverShown());
  EXPECT_EQ(row->libraryPopover(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  window.hide();
  showAt(true);
  click(row->voiceChip());
  EXPECT_TRUE(model.isVoicePopoverShown());
  EXPECT_EQ(model.focusedField(), FocusField::voicePopover);
  popover = row->voicePopover();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  EXPECT_LT(popover->geometry().bottom(), globalChipRect(row->voiceChip()).top());
  EXPECT_TRUE(screenArea().contains(popover->geometry()));
  QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-20, popover->height() + 20));
  EXPECT_FALSE(model.isVoicePopoverShown());
  EXPECT_EQ(row->voicePopover(), nullptr);

  click(row->voiceChip());
  ASSERT_NE(row->voicePopover(), nullptr);
  model.setVoicePopoverShown(false);
  EXPECT_EQ(row->voicePopover(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Each popover takes what its picker asks for within its bounds, from an empty picker to one
// with far more rows than it can show.
TEST_F(AdditionalInfoRowTest, PopoversStayWithinTheirBounds) {
  showAt(false);
  struct Case {
    const char* what;
    int voices;
    bool emptyLibrary;
  };
  const Case cases[] = {{"empty", 0, true}, {"small", 1, false}, {"huge", 300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    voiceList = voices(c.voices);
    if (c.emptyLibrary) library.tree.clear();
    click(row->voiceChip());
    ASSERT_NE(row->voicePopover(), nullptr);
    const QSize voiceSize = row->voicePopover()->size();
    EXPECT_GE(voiceSize.width(), AdditionalInfoRow::kVoiceMinimum.width());
    EXPECT_GE(voiceSize.height(), AdditionalInfoRow::kVoiceMinimum.height());
    EXPECT_LE(voiceSize.width(), AdditionalInfoRow::kVoiceMaximum.width());
    EXPECT_LE(voiceSize.height(), AdditionalInfoRow::kVoiceMaximum.height());
    if (c.voices > 100) {
      EXPECT_EQ(voiceSize.height(), AdditionalInfoRow::kVoiceMaximum.height());
    }
    if (c.voices == 0) {
      // The empty picker takes no keys: Escape reaches the popup, which closes.
      QTest::keyClick(row->voicePopover(), Qt::Key_Escape);
      EXPECT_FALSE(model.isVoicePopoverShown());
    }
    model.setVoicePopoverShown(false);

    click(row->libraryChip());
    ASSERT_NE(row->libraryPopover(), nullptr);
    const QSize librarySize = row->libraryPopover()->size();
    EXPECT_GE(librarySize.width(), AdditionalInfoRow::kLibraryMinimum.width());
    EXPECT_GE(librarySize.height(), AdditionalInfoRow::kLibraryMinimum.height());
    EXPECT_LE(librarySize.width(), AdditionalInfoRow::kLibraryMaximum.width());
    EXPECT_LE(librarySize.height(), AdditionalInfoRow::kLibraryMaximum.height());
    model.setContextPopoverShown(false);
  }
}

// With no voices, the voice picker tells where voices are made and closes from its footer.
TEST_F(AdditionalInfoRowTest, AnEmptyVoicePickerSaysWhereVoicesAreMadeAndCloses) {
  voiceList.clear();
  showAt(false);
  click(row->voiceChip());
  ASSERT_NE(row->voicePopover(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(row->voicePopover()));
  auto* message = row->voicePopover()->findChild<QLabel*>(u"emptyMessage"_s);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(),
            u"No voices yet. To make one, choose Open Velto Workspace in Velto's "
            u"tray menu, then Voices: start a New draft and Generate voice from "
            u"it."_s);
  EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the text is cut";
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    QCoreApplication::processEvents();
    test::saveArtifact(row->voicePopover()->grab().toImage(), appearance == Appearance::dark
                                                                  ? u"voice-picker-empty-dark"_s
                                                                  : u"voice-picker-empty-light"_s);
  }
  ui::Palette::setCurrent(Appearance::light);
  QLabel* close = nullptr;
  for (QLabel* label : row->voicePopover()->findChildren<QLabel*>()) {
    if (label->text() == u"close"_s) close = label;
  }
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close->parentWidget(), Qt::LeftButton, {}, close->geometry().center());
  EXPECT_FALSE(model.isVoicePopoverShown());
  EXPECT_EQ(row->voicePopover(), nullptr);
}

// The voice picker hands each change over whole; the chip counts it at once. The picker starts
// from the input view's choice each time it opens.
TEST_F(AdditionalInfoRowTest, APickedVoiceCountsAtOnce) {
  showAt(false);
  click(row->voiceChip());
  scheduler.advance(TreePicker::kSearchFocusDelay);
  press(Qt::Key_Down);
  press(Qt::Key_Space);
  EXPECT_EQ(model.voiceSelection().selectedVoiceIds, (std::set<QString>{u"voice-000"_s}));
  EXPECT_EQ(row->voiceChip()->parts().caption, u"1 Voice"_s);
  press(Qt::Key_Escape);
  ASSERT_EQ(row->voicePopover(), nullptr);

  click(row->voiceChip());
  scheduler.advance(TreePicker::kSearchFocusDelay);
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  press(Qt::Key_Space);
  EXPECT_EQ(model.voiceSelection().selectedVoiceIds,
            (std::set<QString>{u"voice-000"_s, u"voice-001"_s}));
  EXPECT_EQ(row->voiceChip()->parts().caption, u"2 Voices"_s);

  // The library picker writes the input view's selection straight through.
  model.setVoicePopoverShown(false);
  click(row->libraryChip());
  scheduler.advance(TreePicker::kSearchFocusDelay);
  auto* picker = qobject_cast<LibraryTreeView*>(row->libraryPopover()->picker());
  ASSERT_NE(picker, nullptr);
  picker->model().toggleSelection(library.node(test::nodeId(u"D3"_s)));
  EXPECT_EQ(model.librarySelection().selections.size(), 1u);
  EXPECT_EQ(row->libraryChip()->parts().caption, u"1 Document"_s);
}

}  // namespace
}  // namespace velto
