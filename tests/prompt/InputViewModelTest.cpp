#include <gtest/gtest.h>

#include "PublishedProperties.h"
#include "prompt/input/InputViewModel.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

TEST(InputViewModel, PublishesEveryValueAfterStoringIt) {
  InputViewModel model;
  test::PublishedProperties watch(model);
  EXPECT_TRUE(watch.allNotify());
  model.setPrompt(u"Shorter"_s);
  model.setFocusedField(FocusField::textEditor);
  model.setScreenshotIncluded(false);
  model.setVoiceSelection({{u"v1"_s}});
  model.setLibrarySelection({{{u"D1"_s, LibrarySelection::DocumentSelection::full()}}});
  model.setVoicePopoverShown(true);
  model.setContextPopoverShown(true);
  model.setShowSubmitButton(true);
  model.setFocusedField(std::nullopt);
  EXPECT_TRUE(watch.readNewValuesOnNotify({u"prompt"_s, u"focusedField"_s,
                                           u"isScreenshotIncluded"_s, u"voiceSelection"_s,
                                           u"librarySelection"_s, u"isVoicePopoverShown"_s,
                                           u"isContextPopoverShown"_s, u"showSubmitButton"_s}));
}

// The input view gives the focus back to the prompt editor when a popover closes, in a slot of
// the flag's signal. The toggle moves the focus before it flips the flag, so that slot has the
// last word and the focus never stays on a closed popover.
TEST(InputViewModel, TogglesMoveTheFocusBeforeFlippingThePopover) {
  InputViewModel model;
  QList<std::optional<FocusField>> focusAtFlip;
  const auto giveBackOnClose = [&](bool shown) {
    focusAtFlip.append(model.focusedField());
    if (!shown) model.setFocusedField(FocusField::textEditor);
  };
  QObject::connect(&model, &InputViewModel::isVoicePopoverShownChanged, giveBackOnClose);
  QObject::connect(&model, &InputViewModel::isContextPopoverShownChanged, giveBackOnClose);

  model.toggleVoicePopover();
  EXPECT_TRUE(model.isVoicePopoverShown());
  model.toggleVoicePopover();
  EXPECT_FALSE(model.isVoicePopoverShown());
  EXPECT_EQ(model.focusedField(), FocusField::textEditor);

  model.toggleContextPopover();
  model.toggleContextPopover();
  EXPECT_EQ(model.focusedField(), FocusField::textEditor);
  EXPECT_EQ(focusAtFlip, (QList<std::optional<FocusField>>{
                             FocusField::voicePopover, FocusField::voicePopover,
                             FocusField::contextPopover, FocusField::contextPopover}));
}

}  // namespace
}  // namespace velto
