/*
 * Checks how key names become key caps and how the indicator widget lays those caps out and
 * colours them. keyCaps turns each name into one cap that holds either text or an icon name. The
 * indicator shows one label per cap, coloured with the palette's secondary foreground unless a
 * colour was given. Each test that switches Palette::setCurrent sets it back to light at the end,
 * so the next test starts from the light appearance.
 */
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "TestSupport.h"
#include "ui/IconRegistry.h"
#include "ui/KeyboardShortcutIndicator.h"
#include "ui/Palette.h"

namespace velto::ui {

// Lets gtest print a KeyCap in failure messages as its text or its icon name; it sits in velto::ui
// so argument-dependent lookup finds it.
void PrintTo(const KeyCap& cap, std::ostream* out) {
  *out << (cap.icon.isEmpty() ? "text " + cap.text.toStdString()
                              : "icon " + cap.icon.toStdString());
}

namespace {

// Builds a cap with text only, the counterpart of icon() below; every expected cap sets exactly
// one of the two fields.
KeyCap text(const char* shown) {
  return {QString::fromUtf8(shown), {}};
}
KeyCap icon(const char* name) {
  return {{}, QString::fromLatin1(name)};
}

TEST(KeyboardShortcutIndicator, KeysReadAsOnLinux) {
  // The expected Ctrl text comes from Qt's native text for the modifier with any '+' removed, so
  // the case matches whatever the platform calls the key.
  const QString ctrl = QKeySequence(Qt::CTRL).toString(QKeySequence::NativeText).remove('+');
  ASSERT_FALSE(ctrl.isEmpty());
  struct Case {
    QStringList keys;
    QList<KeyCap> caps;
  };
  // An empty list gives no caps, letters and names like esc become upper-case text, and "return"
  // and "return.left" both give the same icon.
  const Case cases[] = {
      {{}, {}},
      {{"d"}, {text("D")}},
      {{"esc"}, {text("ESC")}},
      {{"ctrl"}, {{ctrl, {}}}},
      {{"shift"}, {text("Shift")}},
      {{"return"}, {icon("return.left")}},
      {{"return.left"}, {icon("return.left")}},
      {{"arrow.up.arrow.down"}, {icon("arrow.up.arrow.down")}},
      {{"space"}, {icon("space")}},
      {{"ctrl", "shift", "k"}, {{ctrl, {}}, text("Shift"), text("K")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.join(' ').toStdString());
    const QList<KeyCap> caps = keyCaps(c.keys);
    EXPECT_EQ(caps, c.caps);
    for (const KeyCap& cap : caps) {
      EXPECT_NE(cap.text.isEmpty(), cap.icon.isEmpty()) << "a text or an icon, never both";
      if (!cap.icon.isEmpty()) {
        // An icon cap must name an icon the registry can draw.
        EXPECT_TRUE(IconRegistry::contains(cap.icon));
      }
    }
  }
}

// One element per key, 2 px apart; the default colour is the palette's secondary foreground of
// the appearance, a given colour stays.
TEST(KeyboardShortcutIndicator, LaysOutOneElementPerKeyInItsColour) {
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    Palette::setCurrent(appearance);
    KeyboardShortcutIndicator hint({"ctrl", "arrow.up.arrow.down", "d"});
    EXPECT_EQ(hint.color(), Palette::color(PaletteColor::secondaryForeground, appearance));
    hint.adjustSize();
    const QList<QLabel*> labels = hint.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0]->palette().color(QPalette::WindowText), hint.color());
    EXPECT_FALSE(labels[1]->pixmap().isNull());
    EXPECT_TRUE(labels[1]->text().isEmpty());
    // right() is inclusive, so left − right − 1 counts the pixels between two labels; e.g. right
    // 19 and left 22 leave a gap of 2.
    EXPECT_EQ(labels[1]->geometry().left() - labels[0]->geometry().right() - 1, 2);
    EXPECT_EQ(labels[2]->geometry().left() - labels[1]->geometry().right() - 1, 2);
  }
  // Puts the shared current appearance back to light for the tests that follow.
  Palette::setCurrent(Appearance::light);

  KeyboardShortcutIndicator empty({});
  EXPECT_TRUE(empty.findChildren<QLabel*>().isEmpty());

  KeyboardShortcutIndicator red({"d"}, QColor(Qt::red));
  // A colour given at construction survives a change of appearance.
  red.setAppearance(Appearance::dark);
  EXPECT_EQ(red.color(), QColor(Qt::red));
  // One that was given no colour follows the palette when the appearance changes.
  KeyboardShortcutIndicator following({"d"});
  // Switching the current palette after construction recolours both the indicator and its label.
  Palette::setCurrent(Appearance::dark);
  EXPECT_EQ(following.color(), Palette::color(PaletteColor::secondaryForeground, Appearance::dark));
  ASSERT_EQ(following.findChildren<QLabel*>().size(), 1);
  EXPECT_EQ(following.findChildren<QLabel*>()[0]->palette().color(QPalette::WindowText),
            following.color());
  Palette::setCurrent(Appearance::light);
}

// A few hints on a card, light and dark, for a person to look at.
TEST(KeyboardShortcutIndicator, Screenshot) {
  const QList<QStringList> shortcuts = {
      {"ctrl", "return"}, {"ctrl", "shift", "d"}, {"arrow.up.arrow.down"}, {"esc"}, {"space"},
  };
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    Palette::setCurrent(appearance);
    QWidget card;
    card.setAutoFillBackground(true);
    QPalette colours = card.palette();
    colours.setColor(QPalette::Window, Palette::color(PaletteColor::cardBackground, appearance));
    card.setPalette(colours);
    auto* column = new QVBoxLayout(&card);
    for (const QStringList& keys : shortcuts)
      column->addWidget(new KeyboardShortcutIndicator(keys));
    card.adjustSize();
    const QImage shot = card.grab().toImage();
    EXPECT_GT(shot.width(), 0);
    EXPECT_TRUE(
        shot.save(test::artifactPath(QStringLiteral("key-hints-%1.png")
                                         .arg(appearance == Appearance::dark ? "dark" : "light"))));
  }
  Palette::setCurrent(Appearance::light);
}

}  // namespace
}  // namespace velto::ui
