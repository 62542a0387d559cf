// The program as `main` builds it (over a simulated desktop) against the stand-in, as the demo
// runs it: "fix the typos" over a newcomer's misspellings proposes the dictionary's words, and
// Apply writes them into the field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "Artifacts.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "prompt/review/EditReviewWindow.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;

class DemoTyposTest : public testing::Test {
 protected:
  // A fatal failure here skips the test body, so the body always starts with a signed-in program.
  void SetUp() override { ASSERT_TRUE(sim.startSignedIn(standIn)); }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();
  }

  AppServices& services() { return sim.services(); }
  FloatingWindowController& prompt() { return services().promptWindow(); }

  StandIn standIn;
  test::SimulatedProgram sim;
  Log::Capture log;
};

TEST_F(DemoTyposTest, FixTheTyposCorrectsCommonMisspellings) {
  // Each misspelling gets its own line in the same sentence, so line i of the written text is
  // checked against cases[i]. "alot" becomes two words, which a per-word count would miss.
  const std::pair<QString, QString> cases[] = {
      {u"smal"_s, u"small"_s},
      {u"sentense"_s, u"sentence"_s},
      {u"chnage"_s, u"change"_s},
      {u"tomorow"_s, u"tomorrow"_s},
      {u"teh"_s, u"the"_s},
      {u"recieve"_s, u"receive"_s},
      {u"wich"_s, u"which"_s},
      {u"seperate"_s, u"separate"_s},
      {u"definately"_s, u"definitely"_s},
      {u"occured"_s, u"occurred"_s},
      {u"untill"_s, u"until"_s},
      {u"alot"_s, u"a lot"_s},
  };
  QStringList typed;
  for (const auto& [wrong, right] : cases)
    typed.append(u"We saw %1 here."_s.arg(wrong));
  // The field's text is "We saw smal here.\nWe saw sentense here.\n…", twelve lines in all.
  SimTextField& field = sim.desktop.open(u"Mousepad"_s, AttributedText(typed.join(u'\n')), 0);

  sim.desktop.focus(&field);
  // Releasing the hot key opens the prompt window. The wait ends once a session and a window exist
  // and showing has finished.
  ASSERT_TRUE(sim.hotKeys.release());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return prompt().chatViewModel() && !prompt().isShowing() && prompt().window(); },
      10000))
      << "the prompt window did not open";
  // The shared_ptr keeps the session reachable for the checks that follow.
  const std::shared_ptr<ChatViewModel> session = prompt().chatViewModel();
  ASSERT_TRUE(QTest::qWaitForWindowActive(prompt().window()));
  // Once the prompt window is active, its focus widget receives the typed request.
  QWidget* typing = QApplication::focusWidget();
  ASSERT_TRUE(typing);
  QTest::keyClicks(typing, u"fix the typos"_s);
  QTest::keyClick(typing, Qt::Key_Return);
  // On a timeout, the captured log is printed to show where the request stopped.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 15000))
      << log.lines().join(u'\n').toStdString();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return services().editReview().window() && services().editReview().window()->isVisible();
      },
      5000))
      << "the review panel did not come up";
  // Pictures of both panels are saved in each appearance. Light is restored afterwards so the rest
  // of the test runs in it.
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    QApplication::processEvents();
    const QString name = appearance == Appearance::light ? u"light"_s : u"dark"_s;
    EXPECT_TRUE(test::saveArtifact(prompt().window()->grab().toImage(), u"demo-typos-"_s + name));
    EXPECT_TRUE(test::saveArtifact(services().editReview().window()->grab().toImage(),
                                   u"demo-typos-review-"_s + name));
  }
  ui::Palette::setCurrent(Appearance::light);

  QWidget* window = prompt().window();
  // After Ctrl+Shift+A the session must be able to apply. The outcome is read from the session's
  // document versions.
  QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(session->canApply());
  QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
  // Exactly one version, whose write-back has left pending: the write into the field has ended.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& versions = session->documentVersions();
        return versions.size() == 1 && versions[0].writeBack != WriteBackStatus::pending;
      },
      10000));
  // Twelve lines go in, so twelve must come back. "alot" → "a lot" changes a line's text but not
  // the count.
  const QStringList written = field.text.text().split(u'\n');
  ASSERT_EQ(written.size(), typed.size()) << field.text.text().toStdString();
  for (qsizetype i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(cases[i].first.toStdString());
    EXPECT_EQ(written[i], u"We saw %1 here."_s.arg(cases[i].second));
  }
}

}  // namespace
}  // namespace velto
