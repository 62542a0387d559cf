#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>

#include "Artifacts.h"
#include "TextRecordingDevice.h"
#include "chat_model/ChatMessage.h"
#include "chat_model/RedlineDocument.h"
#include "core/Color.h"
#include "ui/Palette.h"

namespace velto::test {

// Numbers, times and day periods as written in the United States, for the life of the object.
class EnglishLocale {
 public:
  EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~EnglishLocale() { QLocale::setDefault(previous_); }

 private:
  QLocale previous_;
};

// A redline over a short text whose edits carry these decisions (nothing: pending).
inline RedlineDocument redlineWith(std::initializer_list<std::optional<bool>> decisions) {
  QList<TextEdit> edits;
  qsizetype offset = 0;
  for (const std::optional<bool>& decision : decisions) {
    TextEdit edit;
    edit.type = EditType::insert;
    edit.range = {offset, 0};
    edit.replacementText = QStringLiteral("x");
    edit.isAccepted = decision;
    edit.orderIndex = offset++;
    edits.append(edit);
  }
  return RedlineDocument(AttributedText(QStringLiteral("Some text")), edits, {});
}

inline ChatMessage messageWith(const QString& prompt, std::optional<QString> thinking,
                               std::optional<QString> text, RedlineDocument redline = {}) {
  ChatMessage message;
  message.userPrompt = prompt;
  message.thinkingContent = std::move(thinking);
  message.messageToUser = std::move(text);
  message.redlineDocument = std::move(redline);
  return message;
}

// Draws what the factory makes, on the prompt window's card, light and dark, and saves the two
// pictures as <name>-light.png and <name>-dark.png for a person to look at. What they show must
// hold in each: every text drawn inside the card's width, the two appearances drawn apart, and
// whatever `check` asks of what was made.
inline void saveLightAndDark(const QString& name, int width,
                             const std::function<QWidget*(QWidget* card)>& make,
                             const std::function<void(QWidget* made)>& check = {}) {
  QImage light;
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    const QString picture = name + (appearance == Appearance::dark ? QStringLiteral("-dark")
                                                                   : QStringLiteral("-light"));
    SCOPED_TRACE(picture.toStdString());
    ui::Palette::setCurrent(appearance);
    QWidget card;
    card.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&card);
    layout->setContentsMargins(0, 0, 0, 0);
    card.setFixedWidth(width);
    card.show();
    // Built on a window that is already shown, as the prompt window builds its entries.
    QWidget* made = make(&card);
    layout->addWidget(made);
    // As a scroll area lays out its content: as high as the content needs at that width, once
    // what was built before the first show has been measured again.
    for (int round = 0; round < 2; ++round) {
      QCoreApplication::sendPostedEvents();
      for (QLayout* inner : card.findChildren<QLayout*>())
        inner->invalidate();
      card.resize(width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                     : layout->totalSizeHint().height());
    }
    QImage image(card.size(), QImage::Format_ARGB32);
    image.fill(ui::Palette::color(ui::PaletteColor::cardBackground));
    QPainter painter(&image);
    card.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    saveArtifact(image, picture);

    TextRecordingDevice texts(std::max(card.width(), card.height()));
    card.render(&texts, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_FALSE(texts.drawn.isEmpty());
    for (const TextRecordingDevice::DrawnText& text : texts.drawn)
      EXPECT_LE(text.right, width + 0.5)
          << "runs past the card's edge: " << text.text.left(40).toStdString();
    if (appearance == Appearance::light)
      light = image;
    else
      EXPECT_TRUE(image != light) << "the dark picture is the light one";
    if (check) check(made);
  }
  ui::Palette::setCurrent(Appearance::light);
}

}  // namespace velto::test
