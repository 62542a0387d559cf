/*
 * Maps each navigation page case to its fixed raw string, and back again by scanning allCases()
 * for an exact match.
 */
#include "notifications/NavigationPage.h"

namespace velto {

using namespace Qt::StringLiterals;

std::optional<NavigationPage> NavigationPage::fromRaw(QStringView raw) {
  for (const NavigationPage page : allCases()) {
    if (raw == page.rawValue()) return page;
  }
  return std::nullopt;
}

QString NavigationPage::rawValue() const {
  switch (value_) {
    case home:
      return u"Home"_s;
    case voicesAll:
      return u"All"_s;
    case voicesDrafts:
      return u"Drafts"_s;
  }
  // Every enumerator returns above; the empty string only satisfies the return type.
  Q_UNREACHABLE();
  return {};
}

}  // namespace velto
