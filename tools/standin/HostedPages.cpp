#include "HostedPages.h"

#include <QString>
#include <QUrlQuery>

namespace velto::standin::pages {
namespace {

std::string escaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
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

std::string form(const std::string& title, const std::string& action, const std::string& submit,
                 const std::string& email, const std::string& refusal, const std::string& after) {
  std::string body;
  if (!refusal.empty())
    body += "<p class=\"refusal\" role=\"alert\">" + escaped(refusal) + "</p>\n";
  body += "<form method=\"post\" action=\"" + action +
          "\">\n"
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

std::string signInForm(const std::string& email, const std::string& refusal) {
  return form("Sign in to Velto", "/login", "Sign in", email, refusal,
              std::string("<p class=\"note\">This is the local stand-in of the sign-in service. "
                          "Its test account: test@velto.invalid, password ") +
                  kTestUserPassword + ".</p>\n<p><a href=\"/signup\">Create an account</a></p>\n");
}

std::string signUpForm(const std::string& email, const std::string& refusal) {
  return form("Create your Velto account", "/signup", "Sign up", email, refusal,
              "<p class=\"note\">The password needs at least 6 characters.</p>\n"
              "<p><a href=\"/login\">I have an account</a></p>\n");
}

std::string callbackPage(const std::string& link) {
  return page("Opening Velto",
              "<p>You are signed in. Your browser opens Velto now.</p>\n<p><a href=\"" +
                  escaped(link) +
                  "\">Open Velto</a> if nothing happens. Where no program takes Velto's links "
                  "(a build that is not installed), hand the link over yourself:</p>\n"
                  "<pre>velto '" +
                  escaped(link) + "'</pre>\n");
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
  text.replace(u'+', QStringLiteral("%20"));
  std::map<std::string, std::string> fields;
  for (const auto& [name, value] : QUrlQuery(text).queryItems(QUrl::FullyDecoded)) {
    fields.emplace(name.toStdString(), value.toStdString());
  }
  return fields;
}

}  // namespace velto::standin::pages
