/*
 * Tests NavigationPage's parsing of raw values, its case order, id and hash, and that
 * NavigationStateManager starts on home and publishes changes to its selected page.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include "PublishedProperties.h"
#include "notifications/NavigationStateManager.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

TEST(NavigationPage, ReadsOnlyTheExactRawValues) {
  // Only exact, case-sensitive raw values with no surrounding spaces parse; the case name
  // "voicesAll" is not a raw value.
  const std::pair<QString, std::optional<NavigationPage>> cases[] = {
      {u"Home"_s, NavigationPage::home},
      {u"All"_s, NavigationPage::voicesAll},
      {u"Drafts"_s, NavigationPage::voicesDrafts},
      {u"home"_s, std::nullopt},
      {u"all"_s, std::nullopt},
      {u"DRAFTS"_s, std::nullopt},
      {u""_s, std::nullopt},
      {u" Home"_s, std::nullopt},
      {u"Home "_s, std::nullopt},
      {u"voicesAll"_s, std::nullopt},
  };
  for (const auto& [raw, page] : cases) {
    EXPECT_EQ(NavigationPage::fromRaw(raw), page) << raw.toStdString();
  }
  // Each case round-trips through its raw value. Its id equals that value, and with the same seed
  // it hashes like the string.
  for (const NavigationPage page : NavigationPage::allCases()) {
    EXPECT_EQ(NavigationPage::fromRaw(page.rawValue()), page);
    EXPECT_EQ(page.id(), page.rawValue());
    EXPECT_EQ(qHash(page, 7), qHash(page.rawValue(), 7));
  }
}

TEST(NavigationPage, ListsItsCasesInOrder) {
  const auto all = NavigationPage::allCases();
  const std::vector<NavigationPage> pages(all.begin(), all.end());
  EXPECT_EQ(pages, (std::vector<NavigationPage>{NavigationPage::home, NavigationPage::voicesAll,
                                                NavigationPage::voicesDrafts}));
  EXPECT_EQ(NavigationPage(NavigationPage::voicesAll).id(), u"All"_s);
  // The three cases are distinct under the set's equality and hash.
  EXPECT_EQ(QSet<NavigationPage>(pages.begin(), pages.end()).size(), 3);
}

TEST(NavigationStateManager, StartsAtHomeAndPublishesTheSelection) {
  NavigationStateManager navigation;
  test::PublishedProperties published(navigation);
  EXPECT_EQ(navigation.selectedPage(), NavigationPage::home);
  navigation.setSelectedPage(NavigationPage::voicesDrafts);
  EXPECT_EQ(navigation.selectedPage(), NavigationPage::voicesDrafts);
  // The change must reach observers as a notification of selectedPage, with the new value
  // readable.
  EXPECT_TRUE(published.readNewValuesOnNotify({u"selectedPage"_s}));
}

}  // namespace
}  // namespace velto
