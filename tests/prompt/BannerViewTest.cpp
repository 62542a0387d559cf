#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "SessionFixture.h"
#include "capture/CaptureError.h"
#include "prompt/transcript/BannerView.h"
#include "ui/Button.h"
#include "ui/Spinner.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// The banner over a session, with the input view's expansion flag as a plain Boolean.
class BannerViewTest : public test::SessionFixture {
 protected:
  void build() {
    banner = std::make_unique<BannerView>(*session,
                                          BannerView::DocumentExpansion{[this] { return expanded; },
                                                                        [this](bool value) {
                                                                          expanded = value;
                                                                          ++expansionWrites;
                                                                        }});
    banner->setAttribute(Qt::WA_DontShowOnScreen);
    banner->resize(600, BannerView::kHeight);
    banner->show();
  }

  QStringList buttonLabels() const {
    QStringList labels;
    for (const ui::Button* button : banner->buttons()) {
      labels.append(button->text() + (button->isEnabled() ? u""_s : u" (disabled)"_s));
    }
    return labels;
  }

  // A click on the bar away from the buttons: on the status text.
  void clickBar() { QTest::mouseClick(banner.get(), Qt::LeftButton, {}, QPoint(30, 24)); }

  bool expanded = false;
  int expansionWrites = 0;
  std::unique_ptr<BannerView> banner;
};

TEST_F(BannerViewTest, FollowsTheSessionThroughAReviewAndAnApply) {
  session->setDocumentSource(u"Mail"_s, QDateTime(QDate(2024, 5, 1), QTime(15, 45)));
  build();
  EXPECT_EQ(banner->height(), 48);
  EXPECT_EQ(banner->statusText(), u"Mail · 4 words · 3:45 PM"_s);
  EXPECT_EQ(buttonLabels(), QStringList{u"Refresh"_s});

  script({replaceBlock(1, "Hello world"), done()});
  send(u"Fix"_s);
  EXPECT_EQ(banner->statusText(), u"Generating suggestions"_s);
  test::runQueued();  // new children show on the next turn
  ASSERT_TRUE(banner->loadingPill());
  EXPECT_TRUE(banner->loadingPill()->findChild<ui::Spinner*>()->isAnimating());
  ASSERT_TRUE(settled());
  EXPECT_FALSE(banner->loadingPill());

  // A response with edits: folded, Open; the button unfolds the document.
  EXPECT_EQ(banner->statusText(), u"1 suggestion to review · Review changes"_s);
  EXPECT_EQ(buttonLabels(), QStringList{u"Open"_s});
  EXPECT_EQ(banner->buttons()[0]->symbol(), u"arrow.down.document"_s);
  EXPECT_TRUE(banner->buttons()[0]->isFilled());
  banner->buttons()[0]->click();
  test::runQueued();
  EXPECT_TRUE(expanded);
  EXPECT_EQ(banner->statusText(), u"1 suggestion to review · Apply accepted changes"_s);
  EXPECT_EQ(buttonLabels(), QStringList{u"Apply (disabled)"_s});

  // A click on the disabled Apply is not a click on the bar.
  const ui::Button* apply = banner->buttons()[0];
  QTest::mouseClick(banner.get(), Qt::LeftButton, {},
                    apply->mapTo(banner.get(), apply->rect().center()));
  EXPECT_TRUE(expanded);

  session->acceptAllEdits();
  EXPECT_EQ(banner->statusText(),
            u"1 accepted · 0 rejected · 0 remaining · Apply accepted changes"_s);
  EXPECT_EQ(buttonLabels(), QStringList{u"Apply"_s});

  // The bar folds and unfolds; reviewed, Open shows the chevron.
  clickBar();
  EXPECT_FALSE(expanded);
  EXPECT_EQ(banner->statusText(), u"1 accepted · 0 rejected · 0 remaining · Review changes"_s);
  EXPECT_EQ(banner->buttons()[0]->symbol(), u"chevron.up"_s);
  clickBar();
  EXPECT_TRUE(expanded);
  EXPECT_EQ(expansionWrites, 3);

  // Apply writes the document back; idle again, Previous offers the undo.
  banner->buttons()[0]->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return field->text.text().startsWith(u"Hello world"_s); }, 10000));
  // The write-back ends once the application has stopped reading the document.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return session->documentVersions().last().writeBack == WriteBackStatus::written; },
      10000));
  EXPECT_EQ(session->currentChatState(), ChatState::idle);
  EXPECT_EQ(buttonLabels(), (QStringList{u"Previous"_s, u"Refresh"_s}));
  EXPECT_EQ(banner->statusText(), u"Mail · 4 words · 3:45 PM"_s);
  banner->buttons()[0]->click();
  EXPECT_EQ(session->currentChatState(), ChatState::reviewing);
  test::runQueued();
}

// Refresh asks for the document to be read again; what the read finds shows in the line.
TEST_F(BannerViewTest, RefreshReadsTheDocumentAgain) {
  build();
  field->text = AttributedText(u"One two  three\nfour five"_s);
  QSignalSpy asked(banner.get(), &BannerView::refreshRequested);
  banner->buttons().last()->click();
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(banner->buttons().last()->focusPolicy(), Qt::NoFocus) << "a click leaves the keys";
  QSignalSpy refreshed(session.get(), &ChatViewModel::lastRefreshInfoChanged);
  session->refreshDocumentFromSource();
  ASSERT_TRUE(refreshed.wait(10000));
  EXPECT_TRUE(banner->statusText().contains(u" · 5 words · "_s))
      << banner->statusText().toStdString();
}

// A word processor whose copy's HTML drops a space and marks everything bold: the capture reads
// the plain text, and before anything is applied the bar says that Apply leaves the field's
// formatting out. A read that gets the formatting takes the notice away.
TEST_F(BannerViewTest, SaysWhenTheFormattingCouldNotBeRead) {
  const QString notice = u"Formatting not read · Apply leaves it out"_s;
  const auto shows = [&](const QString& text) {
    const auto labels = banner->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
      return label->isVisibleTo(banner.get()) && label->text() == text;
    });
  };
  const auto refresh = [&] {
    QSignalSpy refreshed(session.get(), &ChatViewModel::lastRefreshInfoChanged);
    session->refreshDocumentFromSource();
    return refreshed.wait(10000);
  };
  build();
  EXPECT_FALSE(shows(notice));

  field->copyFormats = {u"text/html"_s, u"text/plain"_s};
  field->copiedHtml = [](const AttributedText& copied) {
    return (u"<b>"_s + QString(copied.text()).remove(u' ') + u"</b>"_s).toUtf8();
  };
  ASSERT_TRUE(refresh());
  EXPECT_EQ(session->currentDocument().text(), kDocument) << "the plain text";
  EXPECT_TRUE(shows(notice)) << "idle, before a prompt";
  script({replaceBlock(1, "Hello world"), done()});
  send(u"Fix"_s);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(shows(notice)) << "reviewing, folded";
  expanded = true;
  session->acceptEdit(session->currentRedlineDocument()->edits[0].id);
  ASSERT_TRUE(banner->buttons()[0]->isEnabled());
  EXPECT_TRUE(shows(notice)) << "beside the Apply button";
  EXPECT_EQ(banner->height(), 48);
  test::saveLightAndDark(u"banner-plain-text-notice"_s, 600, [&](QWidget* card) {
    return new BannerView(
        *session, {[this] { return expanded; }, [this](bool value) { expanded = value; }}, card);
  });
  test::await(session->applyChanges());

  field->copiedHtml = nullptr;
  ASSERT_TRUE(refresh());
  EXPECT_FALSE(shows(notice)) << "the formatting read again";
}

// A read that could not check the field's caret (an editor that ignores the arrows, with Shift
// too) says so beside the document, so that the user looks before typing there; a read that could
// takes the notice away.
TEST_F(BannerViewTest, SaysWhenTheCursorCouldNotBePutBack) {
  const QString notice = CaptureError::caretNotPutBackText();
  const auto refresh = [&] {
    QSignalSpy refreshed(session.get(), &ChatViewModel::lastRefreshInfoChanged);
    session->refreshDocumentFromSource();
    // Each check's copy, which never comes, is waited for as a selection's copy may take.
    return refreshed.wait(40000);
  };
  build();
  EXPECT_TRUE(banner->noticeText().isEmpty());
  field->ignoredShortcuts = {Shortcut::left, Shortcut::right, Shortcut::selectLeft,
                             Shortcut::selectRight};
  ASSERT_TRUE(refresh());
  EXPECT_EQ(session->currentDocument().text(), kDocument);
  EXPECT_TRUE(session->documentCaretNotPutBack());
  EXPECT_EQ(banner->noticeText(), notice);
  test::saveLightAndDark(u"banner-cursor-not-put-back"_s, 600, [&](QWidget* card) {
    return new BannerView(
        *session, {[this] { return expanded; }, [this](bool value) { expanded = value; }}, card);
  });
  field->ignoredShortcuts.clear();
  field->caret = 3;
  ASSERT_TRUE(refresh());
  EXPECT_TRUE(banner->noticeText().isEmpty()) << "the cursor put back";
}

TEST_F(BannerViewTest, TheApplicationsNameIsShownAsWritten) {
  session->setDocumentSource(u"<b>x</b>"_s, QDateTime(QDate(2024, 5, 1), QTime(9, 5)));
  build();
  EXPECT_EQ(banner->statusText(), u"<b>x</b> · 4 words · 9:05 AM"_s);
  const auto labels = banner->findChildren<QLabel*>();
  const auto status = std::find_if(labels.begin(), labels.end(), [&](const QLabel* label) {
    return label->text() == banner->statusText();
  });
  ASSERT_NE(status, labels.end());
  EXPECT_EQ((*status)->textFormat(), Qt::PlainText);
}

// The bar in its states, light and dark, for a person to look at.
TEST_F(BannerViewTest, Screenshots) {
  session->setDocumentSource(u"Mail"_s, QDateTime(QDate(2024, 5, 1), QTime(15, 45)));
  const auto shoot = [&](const QString& name) {
    test::saveLightAndDark(name, 600, [&](QWidget* card) {
      auto* bar = new BannerView(
          *session, {[this] { return expanded; }, [this](bool value) { expanded = value; }}, card);
      return bar;
    });
  };
  shoot(u"banner-idle"_s);
  script({thinking("Hmm"), replaceBlock(1, "Hello world"), replaceBlock(2, "Second LINE"), done()});
  send(u"Fix"_s);
  shoot(u"banner-generating"_s);
  ASSERT_TRUE(settled());
  shoot(u"banner-review-folded"_s);
  expanded = true;
  shoot(u"banner-review-disabled"_s);
  session->acceptEdit(session->currentRedlineDocument()->edits[0].id);
  shoot(u"banner-review-apply"_s);
}

}  // namespace
}  // namespace velto
