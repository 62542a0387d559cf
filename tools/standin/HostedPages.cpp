/*
 * Builds the hosted HTML pages as strings. page wraps a title and body in one styled document,
 * form builds the sign-in and sign-up forms on top of it, and callbackPage emits the only script,
 * which opens the callback link. Text reaches the HTML through escaped, and the link reaches the
 * script through scriptString, whose output callbackLinkIn parses back. formFields decodes what
 * those forms post.
 */
#include "HostedPages.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>
#include <string_view>

namespace velto::standin::pages {
namespace {

std::string escaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// A JavaScript string literal that stays one inside a <script> element.
std::string scriptString(const std::string& text) {
  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '<' || byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      literal += escape;
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
         escaped(title) +
         "</title><style>"
         "body{font-family:sans-serif;background:#f4f4f5;color:#18181b;margin:0}"
         "main{max-width:22rem;margin:4rem auto;background:#fff;padding:2rem;border-radius:8px;"
         "box-shadow:0 1px 3px #0002}"
         "label{display:block;margin:1rem 0 .25rem}"
         "input{width:100%;box-sizing:border-box;padding:.5rem;font-size:1rem}"
         "button{margin-top:1.5rem;width:100%;padding:.6rem;font-size:1rem;border:0;"
         "border-radius:6px;background:#4f46e5;color:#fff}"
         ".refusal{color:#b91c1c}.note{color:#52525b;font-size:.9rem}"
         "</style></head><body><main><h1>" +
         escaped(title) + "</h1>\n" + body + "</main></body></html>\n";
}

// The path with the redirect_to it goes on with, escaped for an attribute.
std::string withRedirect(const std::string& path, const std::optional<std::string>& redirectTo) {
  if (!redirectTo) return path;
  return escaped(path + "?redirect_to=" +
                 QUrl::toPercentEncoding(QString::fromStdString(*redirectTo)).toStdString());
}

std::string form(const std::string& title, const std::string& action, const std::string& submit,
                 const std::string& email, const std::string& refusal,
                 const std::optional<std::string>& redirectTo, const std::string& after) {
  std::string body;
  // The refusal paragraph appears only when a reason is given; role alert has screen readers
  // announce it.
  if (!refusal.empty())
    body += "<p class=\"refusal\" role=\"alert\">" + escaped(refusal) + "</p>\n";
  // action goes in unescaped; both callers pass a fixed path.
  body += "<form method=\"post\" action=\"" + action + "\">\n";
  // The redirect travels as a hidden field, so the POST handler gets it back along with the
  // credentials.
  if (redirectTo) {
    body += "<input type=\"hidden\" name=\"redirect_to\" value=\"" + escaped(*redirectTo) + "\">\n";
  }
  body +=
      "<label for=\"email\">E-mail</label>"
      "<input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" required "
      "autofocus value=\"" +
      escaped(email) +
      "\">\n"
      "<label for=\"password\">Password</label>"
      "<input id=\"password\" name=\"password\" type=\"password\" required>\n"
      "<button type=\"submit\">" +
      escaped(submit) + "</button>\n</form>\n" + after;
  return page(title, body);
}

}  // namespace

std::string signInForm(const std::string& email, const std::string& refusal,
                       const std::optional<std::string>& redirectTo) {
  return form("Sign in to Velto", "/login", "Sign in", email, refusal, redirectTo,
              std::string("<p class=\"note\">This is the local stand-in of the sign-in service. "
                          "Its test account: test@velto.invalid, password ") +
                  kTestUserPassword + ".</p>\n<p><a href=\"" + withRedirect("/signup", redirectTo) +
                  "\">Create an account</a></p>\n");
}

std::string signUpForm(const std::string& email, const std::string& refusal,
                       const std::optional<std::string>& redirectTo) {
  return form("Create your Velto account", "/signup", "Sign up", email, refusal, redirectTo,
              "<p class=\"note\">The password needs at least 6 characters.</p>\n"
              "<p><a href=\"" +
                  withRedirect("/login", redirectTo) + "\">I have an account</a></p>\n");
}

std::string redirectRefusedPage(const std::string& redirectTo) {
  return page("Sign in to Velto",
              "<p class=\"refusal\" role=\"alert\">The sign-in cannot return to " +
                  escaped(redirectTo) +
                  ": it is not an address of Velto.</p>\n"
                  "<p class=\"note\">Start the sign-in again from Velto.</p>\n");
}

std::string callbackPage(const std::string& link) {
  // The link goes to the browser by script, never as text, a link or the page's address: a
  // browser that cannot hand it over shows only this page, never the tokens. Only a click on
  // "Show the link" puts it on the page, for a user who gives it to Velto by hand.
  const std::string open = "location.replace(" + scriptString(link) + ")";
  const std::string show =
      "var field=document.getElementById('link');field.value=" + scriptString(link) +
      ";field.hidden=false;field.select()";
  // The same script text goes into the onclick attribute HTML-escaped, which the browser undoes
  // before running it, and into the closing script element raw, which is the form callbackLinkIn
  // looks for.
  return page("Opening Velto",
              "<p>You are signed in. Your browser hands the sign-in to Velto now; if it asks "
              "whether to open Velto, allow it.</p>\n"
              "<p><button type=\"button\" onclick=\"" +
                  escaped(open) +
                  "\">Open Velto</button></p>\n"
                  "<p class=\"note\">Nothing happens where no program on this computer takes "
                  "Velto's links: scripts/run-demo sets one up while the demo runs. Sign in again "
                  "from Velto once it runs. Where it could not set one up, it says how to give "
                  "Velto the link yourself.</p>\n"
                  "<p><button type=\"button\" onclick=\"" +
                  escaped(show) +
                  "\">Show the link</button></p>\n"
                  "<textarea id=\"link\" readonly hidden rows=\"8\" aria-label=\"The link\" "
                  "style=\"width:100%;box-sizing:border-box;word-break:break-all\"></textarea>\n"
                  "<script>" +
                  open + ";</script>\n");
}

std::string callbackLinkIn(const std::string& page) {
  // Matches only the raw script at the end of callbackPage: in the onclick copies the quote is
  // escaped to &quot; and no <script> precedes them.
  constexpr std::string_view start = "<script>location.replace(\"";
  const size_t at = page.find(start);
  if (at == std::string::npos) return {};
  std::string link;
  // The first raw quote ends the literal, because scriptString escapes every quote inside it.
  for (size_t i = at + start.size(); i < page.size() && page[i] != '"'; ++i) {
    if (page[i] == '\\' && page.compare(i, 2, "\\u") == 0 && i + 6 <= page.size()) {
      link += static_cast<char>(std::stoi(page.substr(i + 2, 4), nullptr, 16));
      i += 5;
    } else {
      link += page[i];
    }
  }
  return link;
}

std::string releasePage(const std::string& version) {
  return page("Velto " + version,
              "<p>Velto " + escaped(version) +
                  " is the newest release the local stand-in announces.</p>\n"
                  "<p class=\"note\">The stand-in has nothing to download: a real feed points "
                  "at the release's own page.</p>\n");
}

std::map<std::string, std::string> formFields(const std::string& body) {
  QString text = QString::fromStdString(body);
  // QUrlQuery does not read '+' as a space, so each plus becomes %20 first. A literal plus is sent
  // as %2B and still decodes to '+'.
  text.replace(u'+', QStringLiteral("%20"));
  std::map<std::string, std::string> fields;
  // emplace leaves a name already present untouched, so a repeated field keeps its first value.
  for (const auto& [name, value] : QUrlQuery(text).queryItems(QUrl::FullyDecoded)) {
    fields.emplace(name.toStdString(), value.toStdString());
  }
  return fields;
}

}  // namespace velto::standin::pages
