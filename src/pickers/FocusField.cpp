/*
 * Gives each focus field its enumerator name as a string; a value outside the enumeration yields
 * an empty string.
 */
#include "pickers/FocusField.h"

namespace velto {

using namespace Qt::StringLiterals;

QString rawValue(FocusField field) {
  switch (field) {
    case FocusField::textEditor:
      return u"textEditor"_s;
    case FocusField::voicePopover:
      return u"voicePopover"_s;
    case FocusField::contextPopover:
      return u"contextPopover"_s;
    case FocusField::editReview:
      return u"editReview"_s;
  }
  return {};
}

}  // namespace velto
