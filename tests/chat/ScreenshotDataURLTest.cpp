/*
 * Tests that screenshotDataURL turns a local image file into a base64 PNG data URL, and gives
 * std::nullopt for anything it cannot read. The first case saves a JPEG with a text entry and
 * checks the prefix, PNG signature, pixel size, missing metadata and lack of line breaks. The
 * second case uses a text file named .png, a missing file and a remote URL.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "chat_model/DocumentTextProcessor.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

TEST(ScreenshotDataURL, ReencodesAnyImageAsPng) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  // The text entry is what the empty textKeys check below looks for in the decoded PNG.
  image.setText(u"Description"_s, u"private note"_s);
  const QString jpeg = folder.filePath(u"shot.jpg"_s);
  ASSERT_TRUE(image.save(jpeg, "JPEG"));

  const auto url = DocumentTextProcessor::screenshotDataURL(QUrl::fromLocalFile(jpeg));
  ASSERT_TRUE(url.has_value());
  const QString prefix = u"data:image/png;base64,"_s;
  ASSERT_TRUE(url->startsWith(prefix));
  // AbortOnBase64DecodingErrors makes any stray character give an empty array, so the signature
  // check fails instead of passing on partly decoded data.
  const QByteArray png = QByteArray::fromBase64(url->sliced(prefix.size()).toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
  EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
  const QImage decoded = QImage::fromData(png, "PNG");
  EXPECT_EQ(decoded.size(), QSize(40, 30));
  EXPECT_TRUE(decoded.textKeys().isEmpty()) << "nothing but the pixels goes out";
  EXPECT_FALSE(url->contains(u'\n'));
}

TEST(ScreenshotDataURL, NothingForWhatCannotBeRead) {
  QTemporaryDir folder;
  const QString notAnImage = folder.filePath(u"notes.png"_s);
  QFile file(notAnImage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("just text");
  file.close();

  EXPECT_EQ(DocumentTextProcessor::screenshotDataURL(QUrl::fromLocalFile(notAnImage)),
            std::nullopt);
  EXPECT_EQ(DocumentTextProcessor::screenshotDataURL(
                QUrl::fromLocalFile(folder.filePath(u"missing.png"_s))),
            std::nullopt);
  // A remote URL gives nothing too, even though its name ends in .png.
  EXPECT_EQ(DocumentTextProcessor::screenshotDataURL(QUrl(u"https://example.com/shot.png"_s)),
            std::nullopt);
}

}  // namespace
}  // namespace velto
