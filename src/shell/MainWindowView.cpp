/*
 * Builds the signed-out screen as two fixed panels: a picture with the greeting and logo, and a
 * column of notes and buttons with a status area beneath it. Each note is driven by a local lambda
 * that runs once for the current state and then on every matching signal from the authentication
 * manager or the hosted sign-in pages. So what is shown always comes from those two services, and
 * the view itself stores only references to them and the settings file name. Each button clears
 * any recorded sign-in failure before it starts a new attempt, so a stale red line goes away as
 * soon as the user tries again.
 */
#include "shell/MainWindowView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "service/AuthenticationManager.h"
#include "shell/PictureView.h"
#include "shell/Surface.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/StandardColours.h"
#include "ui/TextStyles.h"

namespace velto::shell {

using ui::PaletteColor;
using Mode = ui::ImageAssets::ContentMode;

namespace {

// Left inset of the greeting and logo inside the welcome panel.
constexpr int kLeading = 48;
// Vertical gap between the items of the right column, also used as the top margin of the status
// area.
constexpr int kGap = 12;
constexpr int kButtonRadius = 8;
constexpr qreal kBorderWidth = 0.9;
constexpr QSize kLogoSize{223, 80};
constexpr QSize kGoogleImageSize{20, 20};
constexpr int kGoogleImageSpacing = 8;
constexpr int kDividerInset = 24;
// Space above the address row and between the address field and its Copy button.
constexpr int kAddressGap = 6;
constexpr QSize kCopyButtonSize{64, 28};

// Hands out a callback that calls schemeColor() each time it is invoked, rather than a colour
// fixed once here.
ColorSource scheme() {
  return [] { return schemeColor(); };
}

// The bordered look of the panel's buttons; "Sign up" fills its face instead.
ui::Button::Style bordered() {
  // The window button style with the body font and the scheme tint for the caption; the grey
  // stroke is added on top of it.
  ui::Button::Style style =
      ui::Button::Style::window(ui::font(ui::TextStyle::body), kButtonRadius, schemeTint());
  style.stroke = PaletteColor::systemGray;
  style.strokeWidth = kBorderWidth;
  return style;
}

// Every button gets the panel's shared size of 294 × 36; a caller that needs another size, such as
// Copy, overrides it afterwards.
ui::Button* makeButton(const QString& objectName, ui::Button::Style style,
                       ui::Button::Parts parts) {
  auto* button = new ui::Button(std::move(style), std::move(parts));
  button->setObjectName(objectName);
  button->setFixedSize(MainWindowView::kButtonSize);
  return button;
}

// A reason inside a sentence ends as one.
QString sentence(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.endsWith(u'.') || trimmed.endsWith(u'!') ||
      trimmed.endsWith(u'?')) {
    return trimmed;
  }
  return trimmed + u'.';
}

// A centred, wrapping note that starts hidden and empty; its text and visibility are set later by
// the state lambdas.
ui::Label* makeNote(const QString& objectName, PaletteColor color) {
  auto* note = new ui::Label(QString(), ui::font(ui::TextStyle::body), paletteSource(color));
  note->setObjectName(objectName);
  note->setAlignment(Qt::AlignHCenter);
  note->setWordWrap(true);
  note->setVisible(false);
  return note;
}

}  // namespace

// Rounds up to whole minutes and never goes below one: 90 000 ms reads "2 minutes", 600 000 ms
// reads "10 minutes", and 0 ms reads "1 minute".
QString MainWindowView::waitText(std::chrono::milliseconds wait) {
  const auto minutes = std::max<qint64>(1, std::chrono::ceil<std::chrono::minutes>(wait).count());
  return minutes == 1 ? tr("1 minute") : tr("%1 minutes").arg(minutes);
}

MainWindowView::MainWindowView(AuthenticationManager& authenticationManager,
                               HostedSignInPages& signInPages, QString settingsFile,
                               QWidget* parent)
    : QWidget(parent),
      authenticationManager_(authenticationManager),
      signInPages_(signInPages),
      settingsFile_(std::move(settingsFile)) {
  // The two panels, each kPanelWidth (390) wide, fill the 780-pixel width exactly.
  setFixedSize(kSize);
  // The view opens with no button focused, so that the first Tab reaches the first button
  // (and Space opens nothing before it): it holds the focus itself when shown.
  setFocusPolicy(Qt::ClickFocus);
  // No margins and no spacing, so the two panels meet edge to edge.
  auto* panels = new QHBoxLayout(this);
  panels->setContentsMargins(0, 0, 0, 0);
  panels->setSpacing(0);

  // Left: the welcome over the background picture.
  auto* left = new PictureView(QStringLiteral("OnboardingWindowBackground"), Mode::fill, this);
  left->setObjectName(QStringLiteral("welcomePanel"));
  left->setFixedSize(kPanelWidth, kSize.height());
  auto* welcome = new QVBoxLayout(left);
  // Only a left inset is set; the stretches added before and after the text and logo centre them
  // vertically.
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
  // The logo is a picture with no text, so it gets an accessible name of its own.
  logo->setAccessibleName(QStringLiteral("Velto"));
  welcome->addWidget(logo);
  welcome->addStretch();
  panels->addWidget(left);

  // Right: the ways in, centred on the window's background colour.
  auto* right = new Surface(paletteSource(PaletteColor::appBackgroundColor), this);
  right->setObjectName(QStringLiteral("signInPanel"));
  right->setFixedSize(kPanelWidth, kSize.height());
  auto* outer = new QVBoxLayout(right);
  // Margins, not an alignment, centre the column: wrapped lines are measured at its own width.
  const int inset = (kPanelWidth - kButtonSize.width()) / 2;
  outer->setContentsMargins(inset, 0, inset, 0);
  auto* column = new QWidget(right);
  column->setFixedWidth(kButtonSize.width());
  // Below the column, in the room under it, where the sign-in stands: the buttons stay where
  // they are when it shows.
  auto* below = new QWidget(right);
  below->setObjectName(QStringLiteral("signInAttempt"));
  below->setFixedWidth(kButtonSize.width());
  outer->addStretch(1);
  outer->addWidget(column);
  // The stretch above and the status area below get equal shares of the spare height. The status
  // area already has its room when a note appears in it, so the buttons above do not move.
  outer->addWidget(below, 1);

  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  // Why the user is here again: the service ended the session they had.
  auto* sessionEnded = new ui::Label(kSessionEndedText, ui::font(ui::TextStyle::body),
                                     paletteSource(PaletteColor::systemRed));
  sessionEnded->setObjectName(QStringLiteral("sessionEndedText"));
  sessionEnded->setAlignment(Qt::AlignHCenter);
  sessionEnded->setWordWrap(true);
  stack->addWidget(sessionEnded);
  // Why the last sign-in failed, or why the session ended when signing in again cannot help;
  // it stands in for the line above.
  ui::Label* failed = makeNote(QStringLiteral("signInFailedText"), PaletteColor::systemRed);
  stack->addWidget(failed);
  // A failure hides the session-ended line, so at most one of these two red lines shows. The
  // failure's kind selects the message; every kind except keyRefused puts the failure's reason
  // into %1.
  const auto tellFailure = [this, sessionEnded, failed] {
    const auto& failure = authenticationManager_.signInFailure();
    sessionEnded->setVisible(authenticationManager_.hasSessionEnded() && !failure);
    failed->setVisible(failure.has_value());
    if (!failure) return;
    using Kind = AuthenticationManager::SignInFailure::Kind;
    switch (failure->kind) {
      case Kind::linkInvalid:
        failed->setText(kLinkInvalidText);
        break;
      case Kind::keyRefused:
        failed->setText(
            kKeyRefusedText.arg(settingsFile_.isEmpty() ? tr("Velto's settings") : settingsFile_));
        break;
      case Kind::unreachable:
        failed->setText(kUnreachableText.arg(failure->reason));
        break;
      case Kind::notFinished:
        failed->setText(kNotFinishedText.arg(failure->reason));
        break;
    }
  };
  // Runs once for the state at construction and then on both signals; using this as the context
  // drops the connections when the view is destroyed.
  tellFailure();
  connect(&authenticationManager_, &AuthenticationManager::sessionEndedChanged, this, tellFailure);
  connect(&authenticationManager_, &AuthenticationManager::signInFailureChanged, this, tellFailure);
  // Why nobody is signed in although someone may be: the keyring would not give the session.
  auto* unreadable = new ui::Label(QString(), ui::font(ui::TextStyle::body),
                                   paletteSource(PaletteColor::systemRed));
  unreadable->setObjectName(QStringLiteral("sessionUnreadableText"));
  unreadable->setAlignment(Qt::AlignHCenter);
  unreadable->setWordWrap(true);
  // A reason shows the message with the keyring's words in %1, and no reason clears and hides it.
  // This line is independent of the failure line, so both can show together.
  const auto tellUnreadable = [unreadable](const std::optional<QString>& reason) {
    unreadable->setText(reason ? kSessionUnreadableText.arg(*reason) : QString());
    unreadable->setVisible(reason.has_value());
  };
  tellUnreadable(authenticationManager_.sessionReadFailure());
  connect(&authenticationManager_, &AuthenticationManager::sessionReadFailureChanged, unreadable,
          tellUnreadable);
  stack->addWidget(unreadable);
  stack->addSpacing(kGap);
  auto* excited = new ui::Label(kExcitedText, ui::font(ui::TextStyle::body),
                                paletteSource(PaletteColor::mutedForeground));
  excited->setObjectName(QStringLiteral("excitedText"));
  excited->setAlignment(Qt::AlignHCenter);
  stack->addWidget(excited);

  // White caption on an accent fill, which marks "Sign up" as the main way in.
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

  // Insets the divider 24 pixels from both edges of the column.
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

  // The bordered style plus a 20 × 20 picture set 8 pixels from the caption.
  ui::Button::Style withPicture = bordered();
  withPicture.pictureSize = kGoogleImageSize;
  withPicture.spacing = kGoogleImageSpacing;
  ui::Button* google =
      makeButton(QStringLiteral("googleButton"), withPicture,
                 {.picture = QStringLiteral("GoogleImage"), .caption = tr("Continue with Google")});
  connect(google, &ui::Button::clicked, this, &MainWindowView::signInWithGoogle);
  stack->addSpacing(kGap);
  stack->addWidget(google);

  // Where the hosted sign-in stands, with the page's address to open by hand.
  auto* belowStack = new QVBoxLayout(below);
  // The top margin separates the status area from the last button.
  belowStack->setContentsMargins(0, kGap, 0, 0);
  belowStack->setSpacing(0);
  ui::Label* attempt = makeNote(QStringLiteral("signInAttemptText"), PaletteColor::mutedForeground);
  belowStack->addWidget(attempt);
  auto* addressRow = new QWidget(below);
  addressRow->setObjectName(QStringLiteral("signInAddressRow"));
  auto* addressLayout = new QHBoxLayout(addressRow);
  addressLayout->setContentsMargins(0, kAddressGap, 0, 0);
  addressLayout->setSpacing(kAddressGap);
  auto* address = new QLineEdit(addressRow);
  address->setObjectName(QStringLiteral("signInAddress"));
  // Read-only, so the address can be selected and copied but not edited.
  address->setReadOnly(true);
  address->setFont(ui::font(ui::TextStyle::body));
  address->setAccessibleName(tr("Sign-in page address"));
  ui::followAppearance(address);
  addressLayout->addWidget(address, 1);
  ui::Button* copy =
      makeButton(QStringLiteral("copyAddressButton"), bordered(), {.caption = tr("Copy")});
  // Replaces the 294 × 36 that makeButton gave it.
  copy->setFixedSize(kCopyButtonSize);
  // Puts the field's whole text on the system clipboard and then selects it, so the user sees what
  // was copied.
  connect(copy, &ui::Button::clicked, address, [address] {
    QGuiApplication::clipboard()->setText(address->text());
    address->selectAll();
  });
  addressLayout->addWidget(copy);
  // Hidden until an attempt carries an address.
  addressRow->setVisible(false);
  belowStack->addWidget(addressRow);
  // The stretch keeps the note and the address at the top of the status area.
  belowStack->addStretch();
  // The address row follows whether the attempt has an address, separately from the stage. The
  // cursor goes back to 0 so a long address shows its start. The note is muted grey only while
  // waiting and red for the failure stages, and Stage::none hides and clears it.
  const auto tellAttempt = [this, attempt, addressRow,
                            address](const HostedSignInPages::Attempt& now) {
    using Stage = HostedSignInPages::Attempt::Stage;
    attempt->setVisible(now.stage != Stage::none);
    addressRow->setVisible(!now.address.isEmpty());
    address->setText(now.address.toString());
    address->setCursorPosition(0);
    attempt->setColor(now.stage == Stage::waiting ? PaletteColor::mutedForeground
                                                  : PaletteColor::systemRed);
    switch (now.stage) {
      case Stage::none:
        attempt->clear();
        break;
      case Stage::waiting:
        attempt->setText(kWaitingText);
        break;
      case Stage::browserFailed:
        // sentence() makes sure the browser's words end before "Open this address" begins.
        attempt->setText(kBrowserFailedText.arg(sentence(now.reason)));
        break;
      case Stage::noLinkCame:
        // The wait is read from pendingFor() when the change arrives; for example, 600 000 ms is
        // shown as "10 minutes".
        attempt->setText(kNoLinkText.arg(waitText(signInPages_.pendingFor())));
        break;
    }
  };
  // Shows the current attempt first, then follows each change.
  tellAttempt(signInPages_.attempt());
  connect(&signInPages_, &HostedSignInPages::attemptChanged, this, tellAttempt);
  panels->addWidget(right);
}

void MainWindowView::showEvent(QShowEvent* event) {
  // The base handler runs before the focus check.
  QWidget::showEvent(event);
  // A window that is shown gives the focus to its first button unless something holds it.
  if (!window()->focusWidget()) setFocus(Qt::OtherFocusReason);
}

void MainWindowView::signInWithGoogle() {
  // Clears the previous failure so its red line goes away as the new attempt begins.
  authenticationManager_.clearSignInFailure();
  // Not awaited: the account logs the outcome and publishes a sign-in; a failure or a cancel
  // changes nothing here, and the button stays ready for another try.
  authenticationManager_.signInWithGoogle();
}

void MainWindowView::openAuthPage(HostedSignInPages::Page page) {
  // Clears the previous failure first, as the Google path does, and then asks the hosted pages to
  // open the chosen page.
  authenticationManager_.clearSignInFailure();
  signInPages_.open(page);
}

}  // namespace velto::shell
