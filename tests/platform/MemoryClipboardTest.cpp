#include <gtest/gtest.h>

#include <chrono>

#include "TestSupport.h"
#include "platform/sim/MemoryClipboard.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Representations = QList<ClipboardRepresentation>;

TEST(MemoryClipboard, SavesAnotherApplicationsItemAndPutsItBack) {
  MemoryClipboard clipboard;
  const Representations copied = {
      {u"text/html"_s, "<p>Grüße</p>"},
      {u"text/plain"_s, "Grüße"},
      {u"application/rtf"_s, "{\\rtf1 Grüße}"},
      {u"text/html"_s, "<p>a second html is not offered</p>"},
  };
  clipboard.offer(copied);
  EXPECT_TRUE(clipboard.writes().isEmpty()) << "another application's copy is not a write";
  EXPECT_EQ(clipboard.formats(),
            (QStringList{u"text/html"_s, u"text/plain"_s, u"application/rtf"_s}));
  EXPECT_EQ(clipboard.read(u"text/rtf"_s), QByteArray("{\\rtf1 Grüße}"));
  EXPECT_EQ(clipboard.read(u"image/png"_s), std::nullopt);
  EXPECT_EQ(clipboard.readText(), u"Grüße"_s);
  EXPECT_EQ(clipboard.readTextBytes(), QByteArray("Grüße")) << "the bytes, not decoded";

  const ClipboardContents saved = clipboard.save();
  clipboard.writeText(u"marker"_s);
  EXPECT_EQ(clipboard.formats(), QStringList{u"text/plain"_s});
  EXPECT_EQ(clipboard.read(u"text/html"_s), std::nullopt);
  clipboard.restore(saved);

  EXPECT_EQ(clipboard.contents(), (ClipboardContents{copied.first(3)}));
  ASSERT_EQ(clipboard.writes().size(), 2);
  EXPECT_EQ(clipboard.writes()[0], (ClipboardContents{{{u"text/plain"_s, "marker"}}}));
  EXPECT_EQ(clipboard.writes()[1], saved);
}

TEST(MemoryClipboard, EmptyContentsMeanNobodyOwnsTheClipboard) {
  MemoryClipboard clipboard;
  EXPECT_FALSE(clipboard.hasOwner());
  const ClipboardContents saved = clipboard.save();
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_EQ(clipboard.readText(), std::nullopt);

  clipboard.write({{u"text/plain;charset=utf-8"_s, "ünï"}});
  EXPECT_TRUE(clipboard.hasOwner());
  EXPECT_EQ(clipboard.readText(), u"ünï"_s);
  clipboard.restore(saved);
  EXPECT_FALSE(clipboard.hasOwner());
  EXPECT_TRUE(clipboard.formats().isEmpty());

  clipboard.writeText(QString());
  EXPECT_TRUE(clipboard.hasOwner()) << "an empty text is still something on offer";
  EXPECT_EQ(clipboard.readText(), QString());
  clipboard.write({});
  EXPECT_FALSE(clipboard.hasOwner());
  EXPECT_EQ(clipboard.writes().size(), 4);
}

// Another application's copy is a new owner, also when it owned the clipboard already; our own
// writes and an owner that lets go are not.
TEST(MemoryClipboard, CountsTheNewOwnersTheDesktopReports) {
  MemoryClipboard clipboard;
  clipboard.writeText(u"ours"_s);
  clipboard.offer({{u"text/plain"_s, "theirs"}});
  clipboard.offer({{u"text/plain"_s, "theirs again"}});
  clipboard.offer({});
  clipboard.clear();
  EXPECT_EQ(clipboard.ownerChanges(), 2u);

  clipboard.offerUnreported({{u"text/plain"_s, "reported later"}});
  EXPECT_EQ(clipboard.readText(), u"reported later"_s);
  EXPECT_EQ(clipboard.ownerChanges(), 2u);
  QCoro::Task<bool> waiting = clipboard.awaitOwnerChange(2, 10s);
  EXPECT_FALSE(waiting.isReady());
  clipboard.noteOwnerChange();
  EXPECT_TRUE(test::await(std::move(waiting)));
  EXPECT_TRUE(clipboard.awaitOwnerChange(2, 0ms).isReady()) << "already past it";
  EXPECT_FALSE(test::await(clipboard.awaitOwnerChange(3, 0ms)));
}

}  // namespace
}  // namespace velto
