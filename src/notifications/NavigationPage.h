#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace velto {

// The pages of the native navigation: the home page and the two pages of the voice list.
class NavigationPage {
 public:
  enum Case { home, voicesAll, voicesDrafts };

  constexpr NavigationPage() = default;                    // home
  constexpr NavigationPage(Case value) : value_(value) {}  // NOLINT: a page is its case

  // The page whose raw value is exactly `raw` (case-sensitive, untrimmed); nothing otherwise.
  static std::optional<NavigationPage> fromRaw(QStringView raw);
  static constexpr std::array<NavigationPage, 3> allCases() {
    return {NavigationPage(home), NavigationPage(voicesAll), NavigationPage(voicesDrafts)};
  }

  // "Home", "All", "Drafts": the page's identity (id, hash), not its case name, so a table.
  QString rawValue() const;
  QString id() const { return rawValue(); }
  constexpr Case value() const { return value_; }

  friend constexpr bool operator==(NavigationPage, NavigationPage) = default;
  friend size_t qHash(NavigationPage page, size_t seed = 0) { return qHash(page.rawValue(), seed); }

 private:
  Case value_ = home;
};

}  // namespace velto

Q_DECLARE_METATYPE(velto::NavigationPage)
