#include <gtest/gtest.h>

#include "StreamEditor.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// The words the spelling pass corrects, beside those it leaves alone: words the dictionary knows in
// either spelling, and words whose suggestion it would otherwise take.
TEST(StreamEditor, CorrectsOnlyLowerCaseAsciiWordsOneEditFromTheDictionarysWord) {
  struct Case {
    const char* name;
    QString word;
    QString corrected;  // the word itself: left alone
  };
  const QList<Case> cases = {
      {"a swap", u"wrold"_s, u"world"_s},
      {"the first suggestion, in the word's case", u"smal"_s, u"small"_s},
      {"an apostrophe the word lacks", u"doesnt"_s, u"doesn't"_s},
      {"a capitalised word", u"Smal"_s, u"Smal"_s},
      {"a word in capitals", u"SMAL"_s, u"SMAL"_s},
      {"a word of two letters", u"fo"_s, u"fo"_s},
      {"a word beyond ASCII", u"sentens\u00e9"_s, u"sentens\u00e9"_s},
      {"a typographic apostrophe keeps the word whole", u"doesn\u2019t"_s, u"doesn\u2019t"_s},
      {"a word joined to a digit", u"smal2"_s, u"smal2"_s},
      {"a suggestion further away", u"xyzzy"_s, u"xyzzy"_s},
      {"a British spelling", u"colour"_s, u"colour"_s},
      {"an American spelling", u"color"_s, u"color"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer =
        standin::answerPrompt(u"fix it"_s, u"<<id:1>> It is %1 now.\n"_s.arg(c.word));
    if (c.corrected == c.word) {
      EXPECT_TRUE(answer.edits.isEmpty()) << answer.edits.value(0).text.toStdString();
      continue;
    }
    ASSERT_EQ(answer.edits.size(), 1);
    EXPECT_EQ(answer.edits[0].text, u"It is %1 now."_s.arg(c.corrected));
    EXPECT_EQ(answer.edits[0].reason, u"Corrects the spelling."_s);
  }
}

}  // namespace
}  // namespace velto
