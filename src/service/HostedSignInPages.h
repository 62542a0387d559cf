#pragma once

#include <QObject>
#include <QUrl>
#include <chrono>

#include "core/Scheduler.h"
#include "service/SignInCallback.h"

namespace velto {

class UrlOpener;

// Opens the hosted sign-up and sign-in pages in the browser. Those pages come back with a
// callback link that carries a session's tokens; such a link is only taken while a sign-in
// started here is pending, so that no other page or process can sign the user in to an
// account of its choosing. It tells where the sign-in last asked for stands, so that the user
// can open its page by hand when the browser does not, and hears when no link came back.
class HostedSignInPages : public QObject {
  Q_OBJECT

 public:
  enum class Page { signUp, signIn };

  struct Attempt {
    enum class Stage {
      none,           // nothing asked for, or its link came back
      waiting,        // the page is open in the browser, or should be
      browserFailed,  // the browser ended at once (reason): the page can be opened by hand
      noLinkCame,     // the wait ran out without a link: a link now would be ignored
    };
    Stage stage = Stage::none;
    QUrl address;    // the page's, while it waits
    QString reason;  // the browser's words when it failed
    bool operator==(const Attempt&) const = default;
  };

  static constexpr std::chrono::milliseconds kPendingFor = std::chrono::minutes(10);

  // `callback`: this Velto's sign-in link (service/SignInCallback.h), which the pages come back
  // with. A pending sign-in runs out through the scheduler.
  HostedSignInPages(QUrl site, UrlOpener& browser, QUrl callback = SignInCallback::forInstance({}),
                    std::chrono::milliseconds pendingFor = kPendingFor,
                    Scheduler& scheduler = QtScheduler::shared(), QObject* parent = nullptr);

  // Opens the page and marks a sign-in as pending, also when the browser cannot open it (its
  // address is offered to open by hand); false, with nothing pending, when the site does not
  // use https.
  bool open(Page page);
  bool isPending() const;
  // True once for a pending sign-in, which it ends.
  bool takePending();
  const Attempt& attempt() const { return attempt_; }
  std::chrono::milliseconds pendingFor() const { return pendingFor_; }
  // For the sign-ins opened from now on.
  void setPendingFor(std::chrono::milliseconds pendingFor) { pendingFor_ = pendingFor; }

  // The page of the site; one for another callback than the installed Velto's names it in its
  // `redirect_to`, fully percent-encoded.
  static QUrl pageUrl(const QUrl& site, Page page, const QUrl& callback);

 signals:
  void attemptChanged(const velto::HostedSignInPages::Attempt& attempt);

 private:
  void setAttempt(Attempt attempt);

  QUrl site_;
  UrlOpener& browser_;
  QUrl callback_;
  std::chrono::milliseconds pendingFor_;
  Scheduler& scheduler_;
  bool pending_ = false;
  quint64 opened_ = 0;  // grows with every page opened, so that an older browser's end is not told
  Attempt attempt_;
};

}  // namespace velto
