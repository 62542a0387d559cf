#pragma once

#include <QUrl>

namespace velto {

// Whether a URL from the page may be opened in the user's browser or mail program: http and
// https with a host, and mailto. Never file:, javascript:, data: or the program's own links.
bool isOpenableExternalUrl(const QUrl& url);

}  // namespace velto
