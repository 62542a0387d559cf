// The table of applications: how each one's field is read where the accessibility bus does not
// show it (the bus, where it does, is always read first). Adding an application is one row here
// and its measurement (X11CaptureRedoTest, velto_bench_capture).
#include "capture/Applications.h"

#include <vector>

namespace velto::applications {

using namespace Qt::StringLiterals;

namespace {

const std::vector<Application>& table() {
  static const std::vector<Application> rows{
      // Measured exact with no edit: a copy with nothing selected copies nothing, and the
      // selections keep their anchor. Not Firefox: its copy of a selection that begins at a
      // paragraph's end leaves that break out, and its copies can come later than the wait that
      // tells a copy of nothing. gedit's answers to pings came after its copy (each copy of the
      // road's, after Shift+Ctrl+Home or Shift+Ctrl+End, seen by the first answer in 200 of 200,
      // and a lone copy just after another program took the clipboard in 150 of 150, with a
      // spinning process per core beside).
      {"gedit", {u"gedit"_s}, {}, Road::copies, false, false, true},
      // Mousepad's copy can come after its answers when the clipboard changed hands just before
      // (17 to 103 ms after the third answer in 10 of 137 such copies; a refresh right after a
      // capture read its text without the words before the caret): a copy of nothing is known
      // only by the wait.
      {"Mousepad", {u"mousepad"_s}, {}, Road::copies, false},
      // Chromium's rich fields, also in a browser or an application built on Chromium under a
      // class of its own (its bus names the toolkit). Its browser answers pings while its page
      // still copies (with a spinning process per core beside, its copy came after the third
      // answer in 15 of 40), so a copy of nothing is known only by the wait.
      {"Chromium", {u"chromium"_s}, u"Chromium"_s, Road::copies, false, true},
      // Its copy with nothing selected takes the caret's line, and the caret to the line's start;
      // but it shows every selection in PRIMARY.
      {"KWrite", {u"kwrite"_s}, {}, Road::shiftMoves, false},
      // The marker with the redo step, measured: AbiWord's undo drops the selection, Writer's
      // keeps the characters it gave back selected.
      {"AbiWord", {u"abiword"_s}, {}, Road::marker, true},
      {"LibreOffice Writer", {u"libreoffice-writer"_s}, {}, Road::marker, true},
      // Terminals and editors whose Ctrl+C, Ctrl+V or Ctrl+Z mean something else: never driven
      // (the setting capture/excludedWindowClasses replaces this list).
      {"Terminals and modal editors",
       {u"xterm"_s,
        u"uxterm"_s,
        u"gnome-terminal"_s,
        u"gnome-terminal-server"_s,
        u"konsole"_s,
        u"kitty"_s,
        u"alacritty"_s,
        u"urxvt"_s,
        u"rxvt"_s,
        u"xfce4-terminal"_s,
        u"tilix"_s,
        u"terminator"_s,
        u"wezterm"_s,
        u"org.wezfurlong.wezterm"_s,
        u"foot"_s,
        u"st"_s,
        u"st-256color"_s,
        u"sakura"_s,
        u"lxterminal"_s,
        u"qterminal"_s,
        u"mate-terminal"_s,
        u"terminology"_s,
        u"guake"_s,
        u"yakuake"_s,
        u"tilda"_s,
        u"emacs"_s,
        u"gvim"_s},
       {},
       Road::notRead,
       false},
  };
  return rows;
}

bool known(const Application& row, const QStringList& known) {
  for (const QString& name : row.windowClasses) {
    if (known.contains(name)) return true;
  }
  return false;
}

}  // namespace

const Application& anyOther() {
  // No edit proved exact there: the marker, whose undone paste the redo step replaces (where no
  // harmless step can replace it, an empty document or one of breaks alone, it stays).
  static const Application row{"Any other application", {}, {}, Road::marker, true};
  return row;
}

const Application& of(const FocusedElement& element, const QStringList& knownClasses,
                      const std::optional<QString>& toolkit) {
  const QString windowClass = element.windowClass.toLower();
  const QString instance = element.windowInstance.toLower();
  for (const Application& row : table()) {
    if (row.road == Road::notRead || !known(row, knownClasses)) continue;
    if (row.windowClasses.contains(windowClass) || row.windowClasses.contains(instance)) {
      return row;
    }
  }
  if (toolkit) {
    for (const Application& row : table()) {
      if (row.road == Road::notRead || !known(row, knownClasses)) continue;
      if (!row.toolkit.isEmpty() && row.toolkit == *toolkit) return row;
    }
  }
  return anyOther();
}

QStringList measuredClasses() {
  QStringList classes;
  for (const Application& row : table()) {
    if (row.road != Road::notRead) classes += row.windowClasses;
  }
  return classes;
}

QStringList notReadClasses() {
  QStringList classes;
  for (const Application& row : table()) {
    if (row.road == Road::notRead) classes += row.windowClasses;
  }
  return classes;
}

}  // namespace velto::applications
