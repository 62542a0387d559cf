#pragma once

#include <map>
#include <optional>
#include <string>

// The web pages of the hosted services as a browser sees them: the sign-in and sign-up forms,
// the page that hands the session to Velto, and the release page of the update feed. Plain
// HTML; every text put into a page is escaped. Only the hand-over page has a script: it opens
// the callback link, which no page shows unless the user clicks "Show the link".
namespace velto::standin::pages {

// The built-in test user's password; the sign-in page names it, this being a stand-in.
inline constexpr auto kTestUserPassword = "velto";

// The form of /login (sign-in) or /signup, with the e-mail address typed before and the reason
// the last attempt was refused (both may be empty). A `redirectTo` the page was opened with goes
// with the form and its link to the other page.
std::string signInForm(const std::string& email, const std::string& refusal,
                       const std::optional<std::string>& redirectTo);
std::string signUpForm(const std::string& email, const std::string& refusal,
                       const std::optional<std::string>& redirectTo);
// What a page opened with a redirect_to that is not Velto's shows.
std::string redirectRefusedPage(const std::string& redirectTo);
// What the browser shows while it opens the callback link (and buttons to open it again and to
// show it, for a user who gives it to Velto by hand).
std::string callbackPage(const std::string& link);
// The link a callback page opens, as its script reads it (empty when the page opens none).
std::string callbackLinkIn(const std::string& page);
// The release page the update feed points at.
std::string releasePage(const std::string& version);

// The fields of an application/x-www-form-urlencoded body ("+" is a space); the first of each
// name counts.
std::map<std::string, std::string> formFields(const std::string& body);

}  // namespace velto::standin::pages
