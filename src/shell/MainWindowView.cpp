#include "shell/MainWindowView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "service/AuthenticationManager.h"
#include "shell/PictureView.h"
#include "shell/Surface.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextStyles.h"

namespace velto::shell {

using ui::PaletteColor;
using Mode = ui::ImageAssets::ContentMode;

namespace {

constexpr int kLeading = 48;
constexpr int kGap = 12;
constexpr int kButtonRadius = 8;
constexpr qreal kBorderWidth = 0.9;
constexpr QSize kLogoSize{223, 80};
constexpr QSize kGoogleImageSize{20, 20};
constexpr int kGoogleImageSpacing = 8;
constexpr int kDividerInset = 24;

ColorSource scheme() {
  return [] { return schemeColor(); };
}

// The bordered look of the panel's buttons; "Sign up" fills its face instead.
ui::Button::Style bordered() {
  ui::Button::Style style =
      ui::Button::Style::window(ui::font(ui::TextStyle::body), kButtonRadius, schemeTint());
  style.stroke = PaletteColor::systemGray;
  style.strokeWidth = kBorderWidth;
  return style;
}

ui::Button* makeButton(const QString& objectName, ui::Button::Style style,
                       ui::Button::Parts parts) {
  auto* button = new ui::Button(std::move(style), std::move(parts));
  button->setObjectName(objectName);
  button->setFixedSize(MainWindowView::kButtonSize);
  return button;
}

}  // namespace

MainWindowView::MainWindowView(AuthenticationManager& authenticationManager,
                               HostedSignInPages& signInPages, QWidget* parent)
    : QWidget(parent), authenticationManager_(authenticationManager), signInPages_(signInPages) {
  setFixedSize(kSize);
  // The view opens with no button focused, so that the first Tab reaches the first button
  // (and Space opens nothing before it): it holds the focus itself when shown.
  setFocusPolicy(Qt::ClickFocus);
  auto* panels = new QHBoxLayout(this);
  panels->setContentsMargins(0, 0, 0, 0);
  panels->setSpacing(0);

  // Left: the welcome over the background picture.
  auto* left = new PictureView(QStringLiteral("OnboardingWindowBackground"), Mode::fill, this);
  left->setObjectName(QStringLiteral("welcomePanel"));
  left->setFixedSize(kPanelWidth, kSize.height());
  auto* welcome = new QVBoxLayout(left);
  welcome->setContentsMargins(kLeading, 0, 0, 0);
  welcome->setSpacing(0);
  welcome->addStretch();
  auto* welcomeText = new ui::Label(tr("Welcome to"), ui::font(ui::TextStyle::title), scheme());
  welcomeText->setObjectName(QStringLiteral("welcomeText"));
  welcome->addWidget(welcomeText);
  welcome->addSpacing(kGap);
  auto* logo = new PictureView(QStringLiteral("LogoHorizontalTickBig"), Mode::fit);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setFixedSize(kLogoSize);
  logo->setAccessibleName(QStringLiteral("Velto"));
  welcome->addWidget(logo);
  welcome->addStretch();
  panels->addWidget(left);

  // Right: the ways in, centred on the window's background colour.
  auto* right = new Surface(paletteSource(PaletteColor::appBackgroundColor), this);
  right->setObjectName(QStringLiteral("signInPanel"));
  right->setFixedSize(kPanelWidth, kSize.height());
  auto* outer = new QVBoxLayout(right);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* column = new QWidget(right);
  column->setFixedWidth(kButtonSize.width());
  outer->addStretch();
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch();

  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  // Why the user is here again: the service ended the session they had.
  auto* sessionEnded = new ui::Label(kSessionEndedText, ui::font(ui::TextStyle::body),
                                     paletteSource(PaletteColor::systemRed));
  sessionEnded->setObjectName(QStringLiteral("sessionEndedText"));
  sessionEnded->setAlignment(Qt::AlignHCenter);
  sessionEnded->setWordWrap(true);
  sessionEnded->setVisible(authenticationManager_.hasSessionEnded());
  connect(&authenticationManager_, &AuthenticationManager::sessionEndedChanged, sessionEnded,
          &QWidget::setVisible);
  stack->addWidget(sessionEnded);
  // Why nobody is signed in although someone may be: the keyring would not give the session.
  auto* unreadable = new ui::Label(QString(), ui::font(ui::TextStyle::body),
                                   paletteSource(PaletteColor::systemRed));
  unreadable->setObjectName(QStringLiteral("sessionUnreadableText"));
  unreadable->setAlignment(Qt::AlignHCenter);
  unreadable->setWordWrap(true);
  const auto tellUnreadable = [unreadable](const std::optional<QString>& reason) {
    unreadable->setText(reason ? kSessionUnreadableText.arg(*reason) : QString());
    unreadable->setVisible(reason.has_value());
  };
  tellUnreadable(authenticationManager_.sessionReadFailure());
  connect(&authenticationManager_, &AuthenticationManager::sessionReadFailureChanged, unreadable,
          tellUnreadable);
  stack->addWidget(unreadable);
  stack->addSpacing(kGap);
  auto* excited =
      new ui::Label(tr("We're excited to Velto with you"), ui::font(ui::TextStyle::body),
                    paletteSource(PaletteColor::mutedForeground));
  excited->setObjectName(QStringLiteral("excitedText"));
  excited->setAlignment(Qt::AlignHCenter);
  stack->addWidget(excited);

  ui::Button::Style filled = ui::Button::Style::window(ui::font(ui::TextStyle::body), kButtonRadius,
                                                       ui::Tint::fixed(Qt::white));
  filled.fill = PaletteColor::accentColor;
  ui::Button* signUp =
      makeButton(QStringLiteral("signUpButton"), filled, {.caption = tr("Sign up")});
  connect(signUp, &ui::Button::clicked, this,
          [this] { openAuthPage(HostedSignInPages::Page::signUp); });
  stack->addSpacing(kGap);
  stack->addWidget(signUp);

  ui::Button* signIn =
      makeButton(QStringLiteral("signInButton"), bordered(), {.caption = tr("Sign in")});
  connect(signIn, &ui::Button::clicked, this,
          [this] { openAuthPage(HostedSignInPages::Page::signIn); });
  stack->addSpacing(kGap);
  stack->addWidget(signIn);

  auto* dividerRow = new QHBoxLayout;
  dividerRow->setContentsMargins(kDividerInset, 0, kDividerInset, 0);
  Surface* divider = Surface::divider();
  divider->setObjectName(QStringLiteral("divider"));
  dividerRow->addWidget(divider);
  stack->addSpacing(kGap);
  stack->addLayout(dividerRow);

  auto* orContinue = new ui::Label(tr("or continue with"), ui::font(ui::TextStyle::body),
                                   paletteSource(PaletteColor::primaryLabel));
  orContinue->setObjectName(QStringLiteral("orContinueText"));
  orContinue->setAlignment(Qt::AlignHCenter);
  stack->addSpacing(kGap);
  stack->addWidget(orContinue);

  ui::Button::Style withPicture = bordered();
  withPicture.pictureSize = kGoogleImageSize;
  withPicture.spacing = kGoogleImageSpacing;
  ui::Button* google =
      makeButton(QStringLiteral("googleButton"), withPicture,
                 {.picture = QStringLiteral("GoogleImage"), .caption = tr("Continue with Google")});
  connect(google, &ui::Button::clicked, this, &MainWindowView::signInWithGoogle);
  stack->addSpacing(kGap);
  stack->addWidget(google);
  panels->addWidget(right);
}

void MainWindowView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window that is shown gives the focus to its first button unless something holds it.
  if (!window()->focusWidget()) setFocus(Qt::OtherFocusReason);
}

void MainWindowView::signInWithGoogle() {
  // Not awaited: the account logs the outcome and publishes a sign-in; a failure or a cancel
  // changes nothing here, and the button stays ready for another try.
  authenticationManager_.signInWithGoogle();
}

void MainWindowView::openAuthPage(HostedSignInPages::Page page) {
  signInPages_.open(page);
}

}  // namespace velto::shell
