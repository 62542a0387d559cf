#pragma once

#include <QDeadlineTimer>
#include <QUrl>
#include <chrono>

namespace velto {

class UrlOpener;

// Opens the hosted sign-up and sign-in pages in the browser. Those pages come back with a
// callback link that carries a session's tokens; such a link is only taken while a sign-in
// started here is pending, so that no other page or process can sign the user in to an
// account of its choosing.
class HostedSignInPages {
 public:
  enum class Page { signUp, signIn };

  HostedSignInPages(QUrl site, UrlOpener& browser,
                    std::chrono::milliseconds pendingFor = std::chrono::minutes(10));

  // Opens the page and marks a sign-in as pending; false when the address or the browser fails.
  bool open(Page page);
  bool isPending() const;
  // True once for a pending sign-in, which it ends.
  bool takePending();

  static QUrl pageUrl(const QUrl& site, Page page);

 private:
  QUrl site_;
  UrlOpener& browser_;
  std::chrono::milliseconds pendingFor_;
  QDeadlineTimer pendingUntil_{QDeadlineTimer::Forever};
  bool pending_ = false;
};

}  // namespace velto
